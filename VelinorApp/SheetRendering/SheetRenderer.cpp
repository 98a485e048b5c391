/*
 * Renders a sheet document to a temporary TIFF raster and moves finished rasters to their
 * destination. Placed images are fetched from the source cache, edited, turned, converted for the
 * output mode, fitted into their frames and composited over white paper. The final render then
 * writes that composition strip by strip, drawing marks into each strip before it is sampled for
 * black or flat rows. Unmanaged device documents take a separate path through a calibration
 * composer. The last probe and last failure are kept on the renderer and cleared at the start of a
 * render, so they describe the latest one.
 */
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "VelinorApp/Negatives/ImageEditCube.hpp"
#include "VelinorApp/SheetRendering/SheetMarks.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/image/RenderCancellation.hpp"

namespace app {

namespace fs = std::filesystem;
using platform::Image;
using platform::ImageError;
using platform::PixelFormat;
using platform::Rect;

namespace {

// Never returns, so callers need no return statement after it.
[[noreturn]] void saveFailed(const fs::path& path, const std::string& why) {
  throw ImageError(ImageError::Kind::writeFailed, "The sheet could not be saved to " + path.string() + ": " + why);
}

// Cancellation is found through the current token, not passed in; without a token the render
// counts as not cancelled.
bool tokenCancelled() {
  const auto token = platform::RenderCancellation::current();
  return token && token->isCancelled();
}

// 8-bit pixels averaged over blocks of factor × factor (a partial block at
// the right and bottom edges is left out).
platform::Bitmap blockAveraged(const platform::Bitmap& pixels, int factor) {
  // Shrinks by summing whole blocks in integers, with one row of sums as working memory. The
  // factor must be at least 1, and the pixels 8 bits per component. A 2000 x 1500 image at factor
  // 6 becomes 333 x 250, leaving out the last 2 columns.
  platform::Bitmap out;
  out.format = pixels.format;
  out.colorSpace = pixels.colorSpace;
  out.premultiplied = pixels.premultiplied;
  out.width = pixels.width / factor;
  out.height = pixels.height / factor;
  const int channels = platform::channelCount(pixels.format);
  out.data.resize(out.bytesPerRow() * static_cast<std::size_t>(std::max(0, out.height)));
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(out.width) * channels);
  const std::uint32_t count = static_cast<std::uint32_t>(factor) * static_cast<std::uint32_t>(factor);
  for (int y = 0; y < out.height; ++y) {
    // The sums belong to one output row and must start at zero again for the next.
    std::fill(sums.begin(), sums.end(), 0u);
    for (int dy = 0; dy < factor; ++dy) {
      // The source pointer moves through factor pixels for each output pixel, so the two inner
      // loops read a row in memory order.
      const std::uint8_t* from = pixels.row(y * factor + dy);
      std::uint32_t* sum = sums.data();
      for (int x = 0; x < out.width; ++x, sum += channels)
        for (int dx = 0; dx < factor; ++dx, from += channels)
          for (int c = 0; c < channels; ++c) sum[c] += from[c];
    }
    std::uint8_t* to = out.row(y);
    // Adding half the count rounds to nearest: at factor 2, a sum of 10 gives (10 + 2) / 4 = 3
    // rather than 2.
    for (std::size_t i = 0; i < sums.size(); ++i) to[i] = static_cast<std::uint8_t>((sums[i] + count / 2) / count);
  }
  return out;
}

// The preview's own pixels brought down by whole blocks to no less than the
// size it takes in `frame` (raster pixels) once turned; none when that
// would not make it smaller.
std::optional<Image> previewNearFrameSize(const SourceImageCache::Entry& entry, std::int64_t quarterTurns,
                                          const Rect& frame) {
  // Bitmaps that are missing, empty, deeper than 8 bits or shorter than their stated size are
  // declined here, and the caller keeps the normal preview.
  const platform::Bitmap* pixels = entry.nsImage.get();
  if (!pixels || pixels->width <= 0 || pixels->height <= 0 || platform::bytesPerComponent(pixels->format) != 1 ||
      pixels->data.size() < pixels->bytesPerRow() * static_cast<std::size_t>(pixels->height))
    return std::nullopt;
  // After an odd number of quarter turns the width fills the frame's height, so the sides are
  // swapped for the comparison. The pixels themselves are not turned yet.
  const bool across = (quarterTurns & 1) != 0;
  const double k = std::min(frame.width / (across ? pixels->height : pixels->width),
                            frame.height / (across ? pixels->width : pixels->height));
  // Written as negated comparisons so that NaN is declined as well. A scale above one half leaves
  // no whole factor of 2 or more.
  if (!(k > 0) || !(k <= 0.5)) return std::nullopt;
  // Rounding the factor down keeps the result at or above the fitted size: a 2000 x 1500 preview
  // in a 300 x 300 frame has k = 0.15, so 6.67 becomes 6 and the width 333. The shorter side caps
  // the factor so that at least one block remains.
  const int factor = static_cast<int>(std::min(1 / k, double(std::min(pixels->width, pixels->height))));
  if (factor < 2) return std::nullopt;
  return Image::fromBitmap(blockAveraged(*pixels, factor)).withSourceOf(entry.preview);
}

// x becomes width − x, as the negative renderer mirrors.
Image mirroredAcrossWidth(const Image& image) {
  // The shift by the width brings the mirrored image back to its old place when its extent starts
  // at x = 0.
  return image.transformed(platform::AffineTransform{-1, 0, 0, 1, image.extent().width, 0});
}

}  // namespace

// ---- SheetRaster

SheetRaster::SheetRaster(SheetRaster&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::exchange(other.file_, {})), width_(other.width_),
      height_(other.height_), format_(other.format_), ppi_(other.ppi_) {}

// The folder and the file path move together, since the path lies inside the folder. The source's
// path is emptied so it no longer names a file that now belongs to this raster.
SheetRaster& SheetRaster::operator=(SheetRaster&& other) noexcept {
  if (this == &other) return *this;
  folder_ = std::move(other.folder_);
  file_ = std::exchange(other.file_, {});
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  ppi_ = other.ppi_;
  return *this;
}

SheetRaster::~SheetRaster() = default;

// Creates the folder but no file: file() names where the writer has to put the TIFF. A folder that
// cannot be made is reported as an ImageError, so that callers handle one kind of write failure.
SheetRaster SheetRaster::make(int width, int height, PixelFormat format, double ppi) {
  SheetRaster raster;
  try {
    raster.folder_ = platform::LockedTemporaryFolder::make(folderPrefix);
  } catch (const std::exception& error) {
    throw ImageError(ImageError::Kind::writeFailed, error.what());
  }
  raster.file_ = raster.folder_.path() / "sheet.tif";
  raster.width_ = width;
  raster.height_ = height;
  raster.format_ = format;
  raster.ppi_ = ppi;
  return raster;
}

// Matches folders by the same prefix that make uses, so a change of prefix would leave older
// folders behind.
int SheetRaster::removeAbandonedFolders(const fs::path& temporaryFolder) {
  platform::workPoint("raster sweep");
  const int removed = platform::LockedTemporaryFolder::removeAbandoned(temporaryFolder, {folderPrefix});
  if (removed > 0)
    sheetOutputLog().info("removed " + std::to_string(removed) + " sheet raster folder(s) left by a render that never ended");
  return removed;
}

// Prepares the file under a temporary name beside the target and renames it at the end, so readers
// of the target see the old file or the complete new one. Returns false when mayCommit declines
// and throws when saving fails.
bool SheetRaster::saveAs(const fs::path& path, const std::function<bool()>& mayCommit) const {
  platform::sweepStalePartialFiles(path.parent_path());
  // The temporary file lies in the target's own folder because a rename replaces a file atomically
  // only within one file system.
  std::string pattern = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  // mkstemp replaces the six X characters in place, so the pattern afterwards holds the real name.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) saveFailed(path, std::strerror(errno));
  ::close(fd);
  const fs::path temporary = pattern;
  std::error_code error;
  // A hard link costs nothing on the same file system; elsewhere, a copy.
  fs::remove(temporary, error);
  // link fails when the name exists, which is why the placeholder from mkstemp is removed first.
  // Afterwards both names share the same data, and removing the raster's own name does not delete
  // it.
  if (::link(file_.c_str(), temporary.c_str()) != 0) {
    fs::copy_file(file_, temporary, fs::copy_options::overwrite_existing, error);
    if (error) {
      fs::remove(temporary, error);
      saveFailed(path, error.message());
    }
  }
  // Asked as late as possible, after the slow copy, so a decision made in the meantime still
  // counts. When it declines, an existing target stays untouched.
  if (mayCommit && !mayCommit()) {
    fs::remove(temporary, error);
    return false;
  }
  fs::rename(temporary, path, error);
  if (error) {
    // A second error code keeps the rename's own reason for the message while the clean-up runs.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    saveFailed(path, error.message());
  }
  return true;
}

// Reads a range counted from the top, such as one print band, without holding the whole sheet as a
// bitmap. A range outside the raster throws.
platform::Bitmap SheetRaster::readRows(int firstRow, int rows) const {
  if (firstRow < 0 || rows <= 0 || firstRow + rows > height_)
    throw ImageError(ImageError::Kind::emptyImage, "No such rows in the sheet raster");
  platform::ImageReadOptions options;
  // The file holds values already meant for the device, so a colour conversion on reading would
  // change the tones.
  options.colorManaged = false;
  const Image image = platform::readImage(file_, options);
  platform::RenderOptions render;
  // Image space has y upwards: the first 100 rows of a 3300-row raster are the region starting at
  // y = 3200.
  render.region = Rect{0, double(height_ - firstRow - rows), double(width_), double(rows)};
  render.grayAsEncoded = true;  // stored device values, as they were written
  return platform::ImageContext(platform::WorkingSpace::sRGB).render(image, format_, render);
}

// ---- geometry

Image orientedImage(const Image& image, std::int64_t quarterTurns) {
  // Masking with 3 also handles negative and repeated turns: -1 & 3 is 3, and 5 & 3 is 1.
  switch (quarterTurns & 3) {
    case 1: return image.oriented(6);
    case 2: return image.oriented(3);
    case 3: return image.oriented(8);
    default: return image;
  }
}

// Scales the tile to fit inside the target with its aspect kept, then centres it. A 3000 x 2000
// tile in a 1200 x 1200 target gets k = 0.4, becomes 1200 x 800 and leaves 200 pixels above and
// below.
std::optional<Image> fitTile(const Image& tile, const Rect& target) {
  const Rect extent = tile.extent();
  if (extent.isInfinite() || extent.isEmpty() || !(target.width > 0) || !(target.height > 0)) return std::nullopt;
  const double k = std::min(target.width / extent.width, target.height / extent.height);
  Image scaled = tile;
  // A tile already at its size skips resampling, which would soften it for no gain.
  if (std::abs(k - 1) > 0.0001) {
    scaled = tile.lanczosScaled(k, 1.0);
    // Falls back to a plain transform when the Lanczos filter yields an empty image.
    if (scaled.isEmpty()) scaled = tile.transformed(platform::AffineTransform::scale(k, k));
  }
  const Rect s = scaled.extent();
  if (s.isInfinite() || s.isEmpty()) return std::nullopt;
  // Whole-pixel offsets keep the placement from resampling the tile a second time. The scaled
  // extent's own origin is subtracted because it need not be 0.
  const double dx = std::round(target.minX() + (target.width - s.width) / 2 - s.minX());
  const double dy = std::round(target.minY() + (target.height - s.height) / 2 - s.minY());
  return scaled.transformed(platform::AffineTransform::translation(dx, dy));
}

// Converts points to whole pixels: 612 points at 300 ppi give 2550. Values that are not finite,
// not positive or not below a billion give 0, which composeSheet takes as no sheet. The limit also
// keeps the result within an int.
std::int64_t SheetRenderer::rasterSide(double points, double ppi) {
  const double pixels = std::round(points * ppi / 72.0);
  return std::isfinite(pixels) && pixels > 0 && pixels < 1e9 ? static_cast<std::int64_t>(pixels) : 0;
}

// ---- renderer

SheetRenderer::SheetRenderer(std::shared_ptr<SourceImageCache> cache, SourceDetail detail)
    : cache_(std::move(cache)), sourceDetail_(detail), calibrationComposer_(composeCalibrationSheet) {}

std::optional<Image> SheetRenderer::renderTile(const PlacedImage& image, const SheetDocument& document) const {
  return renderTile(image, document, std::nullopt);
}

// Produces one image's pixels as the output needs them, still at source scale; fitting into the
// frame is left to composeSheet. nearFrame matters just for preview detail, where it allows a
// smaller source. Without a cache or a cache entry there is no tile.
std::optional<Image> SheetRenderer::renderTile(const PlacedImage& image, const SheetDocument& document,
                                               const std::optional<Rect>& nearFrame) const {
  if (!cache_) return std::nullopt;
  const auto entry = cache_->entry(image.sourceURL);
  if (!entry) return std::nullopt;
  Image turned = sourceDetail_ == SourceDetail::preview ? entry->preview : entry->full;
  if (nearFrame && sourceDetail_ == SourceDetail::preview)
    if (auto small = previewNearFrameSize(*entry, image.rotationQuarterTurns, *nearFrame)) turned = std::move(*small);
  // Edits are applied before turning, so they act on the image in its own orientation.
  turned = orientedImage(applyImageEdits(image.edits, turned), image.rotationQuarterTurns);

  const SheetLayout& layout = document.layout;
  // In this mode the tile is neither mirrored nor converted through the managed gray path, so that
  // values meant for the device are left alone.
  const bool deviceValues = layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB;
  bool mirror = mirrorFlag(image, layout);

  if (layout.isColorPositive()) {
    const Rect e = turned.extent();
    if (deviceValues || !mirror || e.isInfinite() || e.isEmpty()) return turned;
    // Maps x to minX + maxX - x, which mirrors the image within its own extent wherever that
    // begins: an extent from 10 to 110 stays at 10 to 110.
    return turned.transformed(platform::AffineTransform{-1, 0, 0, 1, e.minX() + e.maxX(), 0});
  }
  // Positive gray output returns before any profile is looked up, so correction curves have no
  // effect on it.
  if (layout.isPositiveOutput()) {
    const Image gray = deviceValues ? negativeRenderer_.desaturate(turned) : negativeRenderer_.deviceGray(turned);
    if (deviceValues || !mirror) return gray;
    return mirroredAcrossWidth(gray);
  }

  // negativeFilm
  if (deviceValues) mirror = false;
  const ProcessKind kind = document.effectiveProcessKind(image);
  const auto profile = document.effectiveProfile(image);
  std::optional<std::vector<double>> curve;
  if (profile) {
    curve = profile->curve;
    // A profile that does not state its domain is taken as made for negatives.
    const CorrectionDomain domain = profile->curveDomain.value_or(CorrectionDomain::negative);
    const CorrectionDomain wanted = kind == ProcessKind::negative ? CorrectionDomain::negative : CorrectionDomain::positive;
    // A curve measured in the other domain is flipped before use. A positive process with a curve
    // that states no domain therefore gets the flipped curve.
    if (domain != wanted) curve = CorrectionCurveOrientation::flipped(*curve);
  }
  // The negative renderer takes mirror and curve itself. Positive processes do the same steps
  // below one by one, because their tones are not inverted.
  if (kind == ProcessKind::negative) return negativeRenderer_.render(turned, mirror, curve);
  Image gray = negativeRenderer_.deviceGray(turned);
  if (mirror) gray = mirroredAcrossWidth(gray);
  // An empty curve means no correction and leaves the gray values as they are.
  if (curve && !curve->empty()) gray = negativeRenderer_.applyCurve(*curve, gray);
  return gray;
}

std::optional<Image> SheetRenderer::composeSheet(const SheetDocument& document, double ppi) const {
  return composeSheet(document, ppi, false);
}

// Builds a description of the sheet in raster pixels with y upwards. Gives nothing for a paper
// size without pixels, while an image that cannot be rendered or fitted is skipped and leaves
// white paper in its frame.
std::optional<Image> SheetRenderer::composeSheet(const SheetDocument& document, double ppi, bool sourcesNearFrameSize) const {
  const double s = ppi / 72.0;
  const std::int64_t width = rasterSide(document.layout.paperSize.width, ppi);
  const std::int64_t height = rasterSide(document.layout.paperSize.height, ppi);
  if (width <= 0 || height <= 0) return std::nullopt;
  const Rect raster{0, 0, double(width), double(height)};
  // A constant image has no bounds, so it is cropped to the paper before anything is laid over it.
  Image sheet = Image::constant({1, 1, 1, 1}).cropped(raster);
  for (const auto& placed : document.images) {
    const Rect f = placed.frame;
    const Rect frame{f.x * s, f.y * s, f.width * s, f.height * s};
    const auto tile = renderTile(placed, document, sourcesNearFrameSize ? std::optional<Rect>(frame) : std::nullopt);
    if (!tile) continue;
    auto fitted = fitTile(*tile, frame);
    if (!fitted) continue;
    // Repeats the test of renderTile, so that the position is adjusted exactly when the tile was
    // mirrored.
    const bool mirrored = document.layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB &&
                          mirrorFlag(placed, document.layout);
    if (mirrored) {
      // Turned over in place: the moved tile shows only where the unmirrored
      // one would, never on the paper beside its frame.
      const Rect e = fitted->extent();
      const double shift = std::round(mirroredTileShift(e.minX(), e.maxX(), 0, double(width)));
      if (shift != 0) fitted = fitted->transformed(platform::AffineTransform::translation(shift, 0)).cropped(e);
    }
    // Images are laid down in document order, so later ones cover earlier ones where frames
    // overlap.
    sheet = fitted->composited(sheet);
  }
  // Cuts off frames that reach past the paper, so the extent equals the raster size that the
  // renderer reads from it.
  return sheet.cropped(raster);
}

// Renders a small gray copy of the sheet and lets the free function of the same name compare it
// with the frames. It costs a second composition, so it is called when flat rows have been found.
std::vector<bool> SheetRenderer::expectedContentRows(const SheetDocument& document, int height, double ppi) const {
  // 550 rows for a letter page: enough to tell a chart's white rows from its
  // patches, and quick beside the render itself.
  const double referencePPI = std::min(ppi, 50.0);
  std::optional<platform::Bitmap> reference;
  try {
    // From the cache's previews (reading the full sources again would cost as
    // much as the render), without curves, which take long to set up and
    // make no varying row flat, and each preview first averaged down near
    // its frame's size: whole previews turned gray and resampled in floating
    // point took more memory than the render itself, and a fifth of its time.
    const SheetRenderer previews(cache_, SourceDetail::preview);
    // Works on a copy, since the profiles are stripped from it.
    SheetDocument plain = document;
    plain.defaultProfile.reset();
    for (auto& image : plain.images) image.profile.reset();
    if (const auto small = previews.composeSheet(plain, referencePPI, true))
      reference = platform::ImageContext(platform::WorkingSpace::sRGB).render(*small, PixelFormat::gray8);
  } catch (const std::exception&) {
    reference.reset();  // then every frame row counts
  }
  const double s = ppi / 72.0;
  std::vector<ExpectedFrame> frames;
  for (const auto& placed : document.images) {
    const Rect f = placed.frame.standardized();
    frames.push_back({Rect{f.minX() * s, height - f.maxY() * s, f.width * s, f.height * s},
                      cache_ && cache_->entry(placed.sourceURL).has_value()});
  }
  return app::expectedContentRows(height, frames, reference ? &*reference : nullptr);
}

// Keeps the message in lastFailure_ before passing the error on, because the callers catch it and
// return an empty result.
SheetRaster SheetRenderer::madeRaster(int width, int height, PixelFormat format, double ppi) {
  try {
    return SheetRaster::make(width, height, format, ppi);
  } catch (const ImageError& error) {
    lastFailure_ = error.what();
    throw;
  }
}

// Writes the composer's bitmap as it is, without marks, strips or colour profile. A missing
// composer, a composer without a result and a failed write all lead to an empty result.
std::optional<SheetRaster> SheetRenderer::renderCalibrationSheet(const SheetDocument& document, const Progress& progress,
                                                                 double ppi) {
  if (progress) progress("Rendering calibration sheet…", 0.1);
  std::optional<SheetRaster> result;
  lastProbe_.reset();
  lastFailure_.reset();
  if (calibrationComposer_) {
    if (auto bitmap = calibrationComposer_(document, ppi)) {
      // The whole bitmap is in memory here, so it is scanned directly. The probe is kept even if
      // the file cannot be written afterwards.
      lastProbe_ = SheetRenderProbe::scan(*bitmap, SheetRenderProbe::sampleCount);
      if (lastProbe_->isPartlyBlack())
        sheetOutputLog().error("renderFinalSheet: CALIBRATION SHEET IS PARTLY BLACK — " + lastProbe_->description());
      try {
        SheetRaster raster = madeRaster(bitmap->width, bitmap->height, bitmap->format, ppi);
        platform::ImageWriteOptions options;
        options.dpi = ppi;
        options.embedProfile = false;  // device values
        platform::writeImageFile(*bitmap, raster.file(), options);
        // Assigned after the write has succeeded, so a returned raster has its file.
        result = std::move(raster);
      } catch (const std::exception& error) {
        sheetOutputLog().error(std::string("renderFinalSheet: calibration sheet not written — ") + error.what());
      }
    }
  }
  // Reported whether or not a sheet was made; the returned value tells which.
  if (progress) progress("Done", 1.0);
  return result;
}

// Runs the whole render: compose, check the size, write the strips with marks and sampling, then
// judge the samples. An empty result means no usable raster. Black or flat rows are logged but do
// not withhold it.
std::optional<SheetRaster> SheetRenderer::renderFinalSheet(SheetDocument document, int bitsPerComponent,
                                                           const std::optional<std::string>& caption,
                                                           const Progress& progress, double ppi) {
  if (document.layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB)
    return renderCalibrationSheet(document, progress, ppi);

  lastProbe_.reset();
  lastFailure_.reset();
  if (progress) progress("Compositing…", 0.02);
  // Must come before the first memory line, or the peak would still be that of an earlier render.
  resetRenderMemoryPeak();
  logRenderMemory("render start");
  const auto sheet = composeSheet(document, ppi);
  if (!sheet) return std::nullopt;
  logRenderMemory("sheet CIImage composed");

  const bool wide = bitsPerComponent == 16;
  const bool color = document.layout.isColorPositive();
  // Colour uses four channels although paper is opaque, so a 16-bit colour pixel takes 8 bytes
  // against 2 for gray.
  const PixelFormat format = color ? (wide ? PixelFormat::rgba16 : PixelFormat::rgba8)
                                   : (wide ? PixelFormat::gray16 : PixelFormat::gray8);
  const int width = static_cast<int>(sheet->extent().width), height = static_cast<int>(sheet->extent().height);
  // The raster is one classic TIFF, which ends at 4 GiB: refuse at once rather than after the render.
  const double bytes = double(width) * height * double(platform::bytesPerPixel(format));
  // The size is computed in double, which cannot overflow as an int would, and 16 MiB are kept
  // free below the limit. In 16-bit colour, 20000 x 20000 is 3.2 billion bytes and passes, while
  // 24000 x 24000 is 4.6 billion and is refused.
  if (bytes > 4294967295.0 - 16 * 1048576.0) {
    sheetOutputLog().error("renderFinalSheet: " + std::to_string(width) + "x" + std::to_string(height) +
                           " is too large for one raster file");
    return std::nullopt;
  }

  // Marks are drawn into each strip as it passes, before the probe sees it.
  std::optional<platform::Overlay> overlay;
  // The overlay is drawn once for the whole sheet and then laid into the strips, so a mark
  // crossing a strip boundary stays in one piece.
  if (sheetNeedsOverlays(document) && cache_) {
    overlay.emplace(width, height);
    drawMarksAndLabels(document, *cache_, *overlay, caption, ppi / 72.0, std::chrono::system_clock::now());
  }
  // The area is in raster pixels from the top, matching the row numbers the strips arrive with.
  SheetRowSampler sampler(width, height, SheetRenderProbe::sampleCount, imageArea(document, height, ppi));
  platform::RenderOptions options;
  options.grayAsEncoded = !color;  // the tiles hold device values already
  // The callback captures locals by reference and must not outlive this call. Sampling after the
  // overlay measures the pixels that reach the file.
  options.editStrip = [&](platform::Bitmap& strip, int firstRow) {
    if (overlay) overlay->drawInto(strip, firstRow);
    sampler.add(strip, firstRow);
  };
  if (progress && (!color || overlay))
    options.progress = [&](double f) {
      // Maps the writer's 0 to 1 onto 0.05 to 0.90, so halfway reports 0.475 and the later steps
      // keep their share.
      if (!color) progress("Rendering sheet…", 0.05 + 0.85 * f);
      if (overlay && f >= 1) progress("Drawing marks and labels…", 0.92);
    };

  std::optional<SheetRaster> raster;
  if (color && progress) progress("Rendering color…", 0.1);
  try {
    // Held in a local until the write returns; on an exception `raster` stays empty and the
    // unfinished one goes out of scope.
    SheetRaster made = madeRaster(width, height, format, ppi);
    platform::ImageWriteOptions write;
    write.dpi = ppi;
    platform::writeImageFile(platform::ImageContext(platform::WorkingSpace::sRGB), *sheet, format, made.file(), write, options);
    raster = std::move(made);
  } catch (const ImageError& error) {
    // A cancelled render is an expected outcome and gets no error line.
    if (error.kind() != ImageError::Kind::cancelled)
      sheetOutputLog().error(std::string("renderFinalSheet: rasterising failed — ") + error.what());
  } catch (const std::exception& error) {
    sheetOutputLog().error(std::string("renderFinalSheet: rasterising failed — ") + error.what());
  }
  if (color && progress) progress("Rendering color…", 0.9);
  if (!raster) return std::nullopt;
  // Catches a cancellation that arrived after the last strip, so a finished raster is not handed
  // to a caller that gave it up.
  if (tokenCancelled()) return std::nullopt;

  logRenderMemory("render complete");
  // Set here at last, so a cancelled or failed managed render leaves no probe behind.
  lastProbe_ = sampler.probe();
  if (imageArea(document, height, ppi)) {
    // Only a sheet with flat rows needs to know which of them its images
    // have themselves (a chart's white rows): most sheets never pay for the
    // reference, and none holds it beside the render.
    double flat = sampler.flatRowFraction();
    // Replaces the first fraction with one over the rows that should show content. A chart whose
    // flat rows are its own white gaps thus drops to 0 or near it.
    if (flat > 0) flat = sampler.flatRowFraction(expectedContentRows(document, height, ppi));
    logImageAreaCheck(flat, "render");
  }
  // Widened before multiplying, and rounded down: 2550 x 3300 logs as 8 Mpx.
  const long long megapixels = static_cast<long long>(width) * height / 1000000;
  sheetOutputLog().info("renderFinalSheet: " + std::to_string(width) + "x" + std::to_string(height) + " (" +
                        std::to_string(megapixels) + " Mpx, " + std::to_string(bitsPerComponent) + "-bit" +
                        (overlay ? ", overlays drawn in place" : "") + ")" + " — " + lastProbe_->description());
  // Logged as an error besides the summary line, so it stands out; the raster is still returned,
  // and lastProbe_ lets the caller decide.
  if (lastProbe_->isPartlyBlack())
    sheetOutputLog().error("renderFinalSheet: PAGE IS PARTLY BLACK — " + lastProbe_->description());
  if (progress) progress("Done", 1.0);
  return raster;
}

}  // namespace app
