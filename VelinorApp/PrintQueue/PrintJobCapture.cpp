/*
 * Records a sheet on its way to the printer as a job with image rows, and rebuilds sheets,
 * tickets, captions and thumbnails from such records. makeJob writes the profile texts and
 * placement JSON that document and placedImage later read, so a change to one side has to be
 * matched on the other. Thumbnails go through a renderer installed with setSheetRendering, which
 * is the only state shared here and is guarded by a mutex. backfillThumbnails chains the way back:
 * ticket, sheet, rendering, JPEG, store.
 */
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"

#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Sheets/SheetJSON.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/print/PrintTicket.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace app {

namespace {

// Guards the function returned by rendering(); take it around each read or replacement of that
// function, but not while calling it.
std::mutex renderingLock;
// A function-local static is built on first use, so a renderer can be installed during start-up
// whatever the order of static initialization.
PrintJobCapture::SheetRendering& rendering() {
  static PrintJobCapture::SheetRendering shared;
  return shared;
}

// Trims blanks and tabs but not line breaks.
bool blank(const std::string& text) { return platform::trim(text).empty(); }

std::optional<std::string> intentName(SorvaneRenderingIntent intent) { return rawValue(intent); }

// Lab (D65 white) to encoded sRGB, clamped.
platform::RGBA labToSRGB(const CIELab& lab) {
  // Inverse of the CIE Lab curve: a cube above 6/29, a straight line below it. Neutral L 50 gives
  // fy = 66/116 = 0.569 and Y = 0.184, which encodes to about 0.466, or 119 of 255.
  const auto f = [](double t) { return t > 6.0 / 29.0 ? t * t * t : 3 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0); };
  const double fy = (lab.L + 16) / 116;
  const double x = 0.95047 * f(fy + lab.a / 500);
  const double y = f(fy);
  const double z = 1.08883 * f(fy - lab.b / 200);
  const auto encode = [](double linear) {
    // Clamping has to come before the power: colours outside sRGB give negative linear values, and
    // std::pow of a negative base with a fractional exponent is NaN.
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  };
  return {encode(3.2404542 * x - 1.5371385 * y - 0.4985314 * z),
          encode(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z),
          encode(0.0556434 * x - 0.2040259 * y + 1.0572252 * z), 1};
}

}  // namespace

void PrintJobCapture::setSheetRendering(SheetRendering replacement) {
  std::lock_guard guard(renderingLock);
  rendering() = std::move(replacement);
}

std::optional<std::string> PrintJobCapture::jobName(const SheetDocument& document) {
  if (document.images.empty()) return std::nullopt;
  auto name = document.images.front().sourceURL.stem().string();
  if (document.images.size() >= 2) name += " + " + std::to_string(document.images.size() - 1) + " more";
  return name;
}

// The chosen setting is returned as stored, not trimmed; trimming serves only the blank test.
std::optional<std::string> PrintJobCapture::qtrCurve(const platform::PrintInfo& printInfo) {
  if (const auto curve = printInfo.textSetting("ripCurve1"); curve && *curve != "-" && !blank(*curve)) return curve;
  if (const auto set = printInfo.textSetting("SorvaneCurveSet"); set && *set != "None" && !blank(*set)) return set;
  return std::nullopt;
}

// Rows come out in the order of document.images. Failing to encode the ticket or a placement costs
// only that field; the job and its rows are still returned.
std::pair<PrintJobRecord, std::vector<PrintJobImage>> PrintJobCapture::makeJob(const SheetDocument& document,
                                                                               const platform::PrintInfo& printInfo,
                                                                               const std::string& sourceApp,
                                                                               const std::string& status,
                                                                               const SourceImageCache& cache) {
  PrintJobRecord job;
  const auto ticket = MediaPresetCapture::capture(printInfo);
  job.createdAt = platform::Clock::system().now();
  job.sourceApp = sourceApp;
  job.jobName = jobName(document);
  job.status = status;
  job.paperSize = ticket.paper;
  job.mediaName = ticket.mediaType;
  job.quality = ticket.quality;
  job.qtrCurve = qtrCurve(printInfo);
  job.outputMode = rawValue(document.layout.outputMode);
  // document() compares these fixed texts literally and takes any other profile for a file path,
  // so they must stay identical in both places. Gray leaves the profile absent, and absence is
  // what reads back as gray.
  switch (document.layout.pixelColorMode) {
    case PixelColorMode::grayGamma22:
      break;
    case PixelColorMode::printerManagedRGB:
      job.profile = "Printer Managed";
      break;
    case PixelColorMode::appManagedRGB:
      job.profile = document.layout.colorProfilePath;
      job.intent = intentName(document.layout.colorIntent);
      break;
    case PixelColorMode::unmanagedDeviceRGB:
      job.profile = "No Color Management";
      break;
  }
  // Without this blob printInfo() has nothing to decode, and backfillThumbnails passes the job
  // over.
  try {
    const auto encoded = platform::encodePrintTicket(printInfo);
    job.vendorBlob = std::vector<std::uint8_t>(encoded.begin(), encoded.end());
  } catch (const std::exception&) {
  }

  std::vector<PrintJobImage> rows;
  for (const auto& placed : document.images) {
    PrintJobImage row;
    // The frame as placed is the starting value; it stands when the cache does not know the
    // image's pixel size.
    row.filePath = placed.sourceURL.string();
    row.x = placed.frame.x;
    row.y = placed.frame.y;
    row.w = placed.frame.width;
    row.h = placed.frame.height;
    row.marginTop = placed.margins.top;
    row.marginRight = placed.margins.right;
    row.marginBottom = placed.margins.bottom;
    row.marginLeft = placed.margins.left;
    row.markStyle = rawValue(placed.markStyle);
    // The placement carries the image's own JSON, which placedImage prefers to the columns; if
    // this fails, the columns alone have to restore the image.
    try {
      const auto json = placed.toJSON().dump();
      row.placement = std::vector<std::uint8_t>(json.begin(), json.end());
    } catch (const std::exception&) {
    }
    const auto entry = cache.cachedEntry(placed.sourceURL);
    if (entry && entry->pixelSize.width > 0 && entry->pixelSize.height > 0) {
      // An odd number of quarter turns swaps width and height. Testing the low bit also works for
      // negative turns, where % 2 would give -1.
      const bool turned = (placed.rotationQuarterTurns & 1) == 1;
      const double xExtent = turned ? entry->pixelSize.height : entry->pixelSize.width;
      const double yExtent = turned ? entry->pixelSize.width : entry->pixelSize.height;
      // Fits the image inside its frame and centres it, so the row holds the area the picture
      // covers, not the frame. 3000 x 2000 pixels in a 300 x 300 frame give s = 0.1, a 300 x 200
      // area, and y moved down by 50.
      const double s = std::min(placed.frame.width / xExtent, placed.frame.height / yExtent);
      row.w = xExtent * s;
      row.h = yExtent * s;
      row.x = placed.frame.x + (placed.frame.width - row.w) / 2;
      row.y = placed.frame.y + (placed.frame.height - row.h) / 2;
      // A frame of zero width fits to zero width; the test keeps it out of the division and leaves
      // scale absent.
      if (row.w > 0) {
        // Frame units are 1/72 inch. 3000 pixels across 300 points are 3000 / 4.1667 = 720 ppi;
        // against a source resolution of 360 that makes the scale 360 * 100 / 720 = 50 percent.
        const double ppi = xExtent / (row.w / 72);
        if (ppi > 0) {
          // Stands in when the source states no resolution, or one that is not positive.
          double resolution = 360;
          if (const auto again = cache.cachedEntry(placed.sourceURL); again && again->sourceDPI) {
            // Follows the same swap as xExtent: on a turned image the horizontal run of pixels is
            // the source's height, so its vertical resolution applies.
            const double dpi = turned ? again->sourceDPI->height : again->sourceDPI->width;
            if (dpi > 0) resolution = dpi;
          }
          row.scale = resolution * 100 / ppi;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  return {std::move(job), std::move(rows)};
}

// Prefers the stored placement JSON, with the row's own path replacing the one inside it, so the
// file_path column decides which file is used. Without readable JSON the image is rebuilt from the
// columns: the frame is then the fitted area makeJob recorded, and the rotation is a guess.
PlacedImage PrintJobCapture::placedImage(const PrintJobImage& row) {
  if (row.placement) {
    try {
      auto placed = PlacedImage::fromJSON(nlohmann::json::parse(row.placement->begin(), row.placement->end()));
      placed.sourceURL = row.filePath;
      return placed.withNewID();
    } catch (const std::exception&) {
      // Broken placement data: the columns still say where the image went.
    }
  }
  PlacedImage placed(UUID::random(), row.filePath, Rect{row.x, row.y, row.w, row.h});
  placed.rotationQuarterTurns = inferredQuarterTurns(row);
  placed.margins.top = row.marginTop;
  placed.margins.left = row.marginLeft;
  placed.margins.bottom = row.marginBottom;
  placed.margins.right = row.marginRight;
  // A mark style this build does not know reads as none instead of losing the whole image.
  placed.markStyle = fromRawValue<TrimMarkStyle>(row.markStyle).value_or(TrimMarkStyle::none);
  return placed;
}

std::vector<PlacedImage> PrintJobCapture::placedImages(const std::vector<PrintJobImage>& rows) {
  std::vector<PlacedImage> images;
  for (const auto& row : rows) images.push_back(placedImage(row));
  return images;
}

// Guesses the rotation by comparing the shape of the printed area with the shape in the file's
// header. A shape counts as wide or tall only beyond 2 percent, so nearly square images stay at 0.
// An area of 200 x 300 with a 3000 x 2000 file gives 1. The result is 0 or 1, since shape alone
// cannot tell a quarter turn from three, or none from a half turn.
int PrintJobCapture::inferredQuarterTurns(const PrintJobImage& row) {
  // Written as a negation so that NaN sizes also end here.
  if (!(row.w > 0 && row.h > 0)) return 0;
  const auto header = SourceImageCache::headerInfo(row.filePath);
  if (!header) return 0;
  const double pw = header->pixelSize.width, ph = header->pixelSize.height;
  if (row.w > row.h * 1.02 && ph > pw * 1.02) return 1;
  if (row.w * 1.02 < row.h && ph * 1.02 < pw) return 1;
  return 0;
}

// Paper, printable area and orientation come from the ticket, colour handling from the job, and
// the images from the rows.
std::optional<SheetDocument> PrintJobCapture::document(const PrintJobRecord& job,
                                                       const std::vector<PrintJobImage>& rows,
                                                       const platform::PrintInfo& printInfo) {
  SheetDocument document;
  auto& layout = document.layout;
  layout.paperSize = {printInfo.paperSize.width, printInfo.paperSize.height};
  layout.imageableBounds = {printInfo.imageablePageBounds.x, printInfo.imageablePageBounds.y,
                            printInfo.imageablePageBounds.width, printInfo.imageablePageBounds.height};
  layout.orientation = printInfo.orientation == platform::PrintOrientation::landscape ? PaperOrientation::landscape
                                                                                       : PaperOrientation::portrait;
  // Fixed, whatever job.outputMode says. makeThumbnail tones only qtrPositive sheets, so a sheet
  // rebuilt here is rendered untoned.
  layout.outputMode = SheetOutputMode::positivePrint;
  layout.showRegistrationMarks = false;
  layout.showProfileLabels = false;
  layout.mirrorDefault = false;
  // Reads back the profile texts makeJob writes; the two fixed texts must be tested before the
  // value is treated as a path.
  if (!job.profile) {
    layout.pixelColorMode = PixelColorMode::grayGamma22;
  } else if (*job.profile == "Printer Managed") {
    layout.pixelColorMode = PixelColorMode::printerManagedRGB;
  } else if (*job.profile == "No Color Management") {
    layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  } else {
    std::error_code error;
    // The error_code overload turns an unreadable path into "not there" instead of an exception.
    if (!std::filesystem::exists(*job.profile, error)) return std::nullopt;
    layout.pixelColorMode = PixelColorMode::appManagedRGB;
    layout.colorProfilePath = job.profile;
    // An absent or unknown intent falls back to relative colorimetric; only a lost profile makes
    // the job unusable.
    layout.colorIntent = job.intent ? fromRawValue<SorvaneRenderingIntent>(*job.intent)
                                          .value_or(SorvaneRenderingIntent::relativeColorimetric)
                                    : SorvaneRenderingIntent::relativeColorimetric;
  }
  document.images = placedImages(rows);
  return document;
}

// Joins colour handling, media and quality, in that order, skipping what is absent. "Printer
// Managed", media type 42 and quality High read "Printer Managed · Media 42 · High". Gray adds no
// part, so a gray sheet without media or quality has no summary.
std::optional<std::string> PrintJobCapture::settingsSummary(const SheetDocument& document,
                                                            const platform::PrintInfo& printInfo) {
  std::vector<std::string> lines;
  const auto& layout = document.layout;
  switch (layout.pixelColorMode) {
    case PixelColorMode::grayGamma22:
      break;
    case PixelColorMode::printerManagedRGB:
      lines.emplace_back("Printer Managed");
      break;
    case PixelColorMode::appManagedRGB:
      if (layout.colorProfilePath)
        lines.push_back(std::filesystem::path(*layout.colorProfilePath).stem().string() + " (" +
                        rawValue(layout.colorIntent) + ")");
      break;
    case PixelColorMode::unmanagedDeviceRGB:
      lines.emplace_back("No Color Management");
      break;
  }
  const auto ticket = MediaPresetCapture::capture(printInfo);
  if (ticket.mediaType && !ticket.mediaType->empty())
    lines.push_back(platform::parseInteger(*ticket.mediaType) ? "Media " + *ticket.mediaType : *ticket.mediaType);
  if (ticket.quality && !ticket.quality->empty()) lines.push_back(*ticket.quality);
  if (lines.empty()) return std::nullopt;
  std::string summary;
  // The two escaped bytes are the UTF-8 middle dot. The space after them also ends the hex escape,
  // which would otherwise swallow a following hex digit.
  for (const auto& line : lines) summary += (summary.empty() ? "" : " \xC2\xB7 ") + line;
  return summary;
}

std::optional<platform::PrintInfo> PrintJobCapture::printInfo(const PrintJobRecord& job) {
  if (!job.vendorBlob) return std::nullopt;
  try {
    return platform::decodePrintTicket(std::span<const std::uint8_t>(*job.vendorBlob));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Wraps the job's recorded columns in a temporary preset to reuse the preset comparison. The
// vendor blob is not consulted, so jobs without one can be compared too.
std::vector<std::string> PrintJobCapture::ticketMismatches(const PrintJobRecord& job,
                                                           const platform::PrintInfo& printInfo) {
  MediaPreset preset(job.jobName.value_or("job"));
  preset.paperSize = job.paperSize;
  preset.mediaName = job.mediaName;
  preset.quality = job.quality;
  return MediaPresetCapture::mismatches(preset, printInfo);
}

std::optional<std::vector<std::uint8_t>> PrintJobCapture::jpegData(const platform::Image& image, double quality) {
  try {
    // An empty image has no pixels to encode and counts as a failure.
    if (image.extent().width <= 0 || image.extent().height <= 0) return std::nullopt;
    const platform::ImageContext context(platform::WorkingSpace::sRGB);
    // Opaque over white; the JPEG writer drops the alpha channel.
    const auto bitmap = context.render(image.composited({1, 1, 1, 1}), platform::PixelFormat::rgba8);
    platform::ImageWriteOptions options;
    options.type = platform::ImageFileType::jpeg;
    options.jpegQuality = quality;
    return platform::encodeImage(bitmap, options);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> PrintJobCapture::imageThumbnail(const std::filesystem::path& file) {
  try {
    return jpegData(platform::readThumbnail(file, 192), 0.8);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// 46080 is 640 pixels times 72 points per inch. Letter paper, 792 points long, gives 58.2 ppi and
// thus 640 pixels. Above 1920 points the floor of 24 takes over, so 3000 points become 1000
// pixels. The paper size must be positive, which makeThumbnail checks first.
double PrintJobCapture::thumbnailResolution(const SheetDocument& document) {
  const double longer = std::max(document.layout.paperSize.width, document.layout.paperSize.height);
  return std::max(46080 / longer, 24.0);
}

// The loop only searches for a profile: the first one with a usable ramp tones the entire sheet,
// and later images are not looked at.
std::optional<platform::Image> PrintJobCapture::tonedSheetImage(const platform::Image& sheet,
                                                                const SheetDocument& document) {
  for (const auto& placed : document.images) {
    // Only on negative film does an image's own profile come before the document's default.
    const auto& profile = document.layout.outputMode == SheetOutputMode::negativeFilm && placed.profile
                              ? placed.profile
                              : document.defaultProfile;
    if (!profile || !profile->ramps) continue;
    // Lightness from the target, tone from the measured print.
    const auto ramp = SoftProofRamps::combinedRamp(profile->ramps->target, profile->ramps->measured);
    if (ramp.empty()) continue;
    // 256 steps from the darkest sample to the lightest.
    std::vector<CIELab> sorted = ramp;
    // Interpolation needs lightness to rise along the strip. The stable sort keeps samples of
    // equal lightness in ramp order, so the result is repeatable.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CIELab& a, const CIELab& b) { return a.L < b.L; });
    platform::Bitmap strip;
    strip.width = 256;
    strip.height = 1;
    strip.format = platform::PixelFormat::rgba8;
    strip.premultiplied = false;
    strip.data.resize(256 * 4);
    for (int i = 0; i < 256; ++i) {
      // Spreads the samples evenly over the strip: with 21 of them, step 128 falls at 10.04, which
      // is sample 10 plus 4 percent of the way to 11. Step 255 lands exactly on the last sample,
      // where high must be capped to stay inside the vector.
      const double position = sorted.size() == 1 ? 0 : i / 255.0 * static_cast<double>(sorted.size() - 1);
      const auto low = static_cast<std::size_t>(std::floor(position));
      const auto high = std::min(low + 1, sorted.size() - 1);
      const double t = position - static_cast<double>(low);
      const CIELab lab(sorted[low].L + (sorted[high].L - sorted[low].L) * t,
                       sorted[low].a + (sorted[high].a - sorted[low].a) * t,
                       sorted[low].b + (sorted[high].b - sorted[low].b) * t);
      const auto rgb = labToSRGB(lab);
      auto* pixel = &strip.data[static_cast<std::size_t>(i) * 4];
      // labToSRGB clamps its channels to 0..1, so the rounded values fit a byte.
      pixel[0] = static_cast<std::uint8_t>(std::lround(rgb.red * 255));
      pixel[1] = static_cast<std::uint8_t>(std::lround(rgb.green * 255));
      pixel[2] = static_cast<std::uint8_t>(std::lround(rgb.blue * 255));
      pixel[3] = 255;
    }
    return sheet.colorMap(platform::Image::fromBitmap(strip));
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> PrintJobCapture::makeThumbnail(const SheetDocument& document,
                                                                        SourceImageCache* cache) {
  // Guards the division in thumbnailResolution; the negated form also rejects NaN.
  if (!(document.layout.paperSize.width > 0 && document.layout.paperSize.height > 0)) return std::nullopt;
  SheetRendering render;
  {
    // Copies the function under the lock and calls it after release, so a slow rendering does not
    // hold up setSheetRendering.
    std::lock_guard guard(renderingLock);
    render = rendering();
  }
  if (!render) return std::nullopt;
  // Declared at this level because the cache pointer refers to it until the rendering is done.
  std::unique_ptr<SourceImageCache> own;
  if (!cache) {
    own = std::make_unique<SourceImageCache>(1600);
    cache = own.get();
  }
  std::optional<platform::Image> sheet;
  try {
    sheet = render(document, 8, thumbnailResolution(document), *cache);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!sheet) return std::nullopt;
  // A positive without a usable ramp falls through to the untoned sheet.
  if (document.layout.outputMode == SheetOutputMode::qtrPositive) {
    if (const auto toned = tonedSheetImage(*sheet, document)) return jpegData(*toned, 0.8);
  }
  return jpegData(*sheet, 0.8);
}

// Two passes, sheets and then images, each with its own outer try, so a failing query in the first
// does not stop the second. The inner tries limit a failure to one job or one image. The counts
// cover only thumbnails whose store call returned without throwing.
std::pair<int, int> PrintJobCapture::backfillThumbnails(const std::shared_ptr<shared::SorvaneDatabase>& database) {
  if (!database) return {0, 0};
  PrintJobStore jobs(database);
  int sheets = 0, images = 0;
  try {
    for (const auto& job : jobs.jobsWithoutSheetThumbnail()) {
      // A quit waits for this work before main returns; the rest waits for the next launch.
      if (platform::backgroundWorkEnding()) return {sheets, images};
      // The id is needed to store the result, the blob to recover paper size and orientation.
      if (!job.id || !job.vendorBlob) continue;
      try {
        const auto info = printInfo(job);
        if (!info) continue;
        const auto doc = document(job, jobs.images(*job.id), *info);
        if (!doc) continue;
        // Passing no cache gives each job its own, released before the next job starts.
        const auto data = makeThumbnail(*doc);
        if (!data) continue;
        jobs.setSheetThumbnail(*data, *job.id);
        ++sheets;
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  try {
    for (const auto& row : jobs.imagesWithoutThumbnail()) {
      if (platform::backgroundWorkEnding()) return {sheets, images};
      if (!row.id) continue;
      std::error_code error;
      // Missing files are passed over without an exception, thanks to the error_code overload.
      if (!std::filesystem::is_regular_file(row.filePath, error)) continue;
      try {
        const auto data = imageThumbnail(row.filePath);
        if (!data) continue;
        jobs.setThumbnail(*data, *row.id);
        ++images;
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception&) {
  }
  if (sheets > 0 || images > 0)
    platform::traceLine("[JobThumbnails] backfilled " + std::to_string(sheets) + " sheet + " + std::to_string(images) +
                        " image thumbnail(s)");
  return {sheets, images};
}

}  // namespace app
