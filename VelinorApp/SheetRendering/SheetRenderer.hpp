#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/SheetRendering/SheetRenderProbe.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/core/LockedTemporaryFolder.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/PixelFormat.hpp"

namespace app {

// A finished sheet raster. It is never held as one frame in memory: the
// render streams it into an uncompressed TIFF (with its resolution tag) in a
// private temporary folder, removed with the raster; saving links or copies
// that file into place. The folder holds a lock for the raster's life, so a
// later launch can tell a folder left by a process that ended mid-render
// (killed, or quit without unwinding) from one a running process uses.
class SheetRaster {
 public:
  SheetRaster(const SheetRaster&) = delete;
  SheetRaster& operator=(const SheetRaster&) = delete;
  SheetRaster(SheetRaster&& other) noexcept;
  SheetRaster& operator=(SheetRaster&& other) noexcept;
  ~SheetRaster();

  int width() const { return width_; }
  int height() const { return height_; }
  platform::PixelFormat format() const { return format_; }
  int bitsPerComponent() const { return platform::bytesPerPixel(format_) / platform::channelCount(format_) * 8; }
  double ppi() const { return ppi_; }
  const std::filesystem::path& file() const { return file_; }

  // Puts the TIFF at path, replacing what is there only when complete.
  // mayCommit, when given, is asked just before the file goes into place;
  // false then leaves path as it was and returns false.
  // Throws platform::ImageError (writeFailed).
  bool saveAs(const std::filesystem::path& path, const std::function<bool()>& mayCommit = {}) const;

  // Rows [firstRow, firstRow + rows) counted from the top, as stored, in the
  // raster's format. Throws platform::ImageError.
  platform::Bitmap readRows(int firstRow, int rows) const;

  static constexpr const char* folderPrefix = "velinor-sheet-";

  // A raster in a new private folder; the caller writes file(). Throws
  // platform::ImageError (writeFailed) saying why no folder could be made.
  static SheetRaster make(int width, int height, platform::PixelFormat format, double ppi);

  // Removes the sheet folders in `temporaryFolder` that no running process
  // holds, and returns how many went. A folder without a lock (one being
  // made this moment, or left by an older build) goes only once it is a
  // minute old. Never throws.
  static int removeAbandonedFolders(const std::filesystem::path& temporaryFolder);

 private:
  SheetRaster() = default;
  platform::LockedTemporaryFolder folder_;
  std::filesystem::path file_;
  int width_ = 0, height_ = 0;
  platform::PixelFormat format_ = platform::PixelFormat::gray16;
  double ppi_ = 720;
};

class SheetRenderer {
 public:
  enum class SourceDetail { full, preview };
  // A text and a fraction 0…1, on the rendering thread.
  using Progress = std::function<void(const std::string& text, double fraction)>;
  // The calibration sheet of an unmanagedDeviceRGB layout, 8-bit RGBA, or none.
  using CalibrationComposer = std::function<std::optional<platform::Bitmap>(const SheetDocument&, double ppi)>;

  explicit SheetRenderer(std::shared_ptr<SourceImageCache> cache, SourceDetail detail = SourceDetail::full);

  // The whole paper at ppi, 8 or 16 bits per component; none when the paper is
  // empty, rasterising fails or the render was cancelled (through the token
  // published for this thread).
  std::optional<SheetRaster> renderFinalSheet(SheetDocument document, int bitsPerComponent,
                                              const std::optional<std::string>& caption, const Progress& progress,
                                              double ppi);

  // One placed image in its source's pixel space, before fitting; none when
  // its source cannot be had.
  std::optional<platform::Image> renderTile(const PlacedImage& image, const SheetDocument& document) const;
  // The whole sheet as a lazy image of the raster size; none when that is empty.
  std::optional<platform::Image> composeSheet(const SheetDocument& document, double ppi) const;
  // The rows of the raster that should show image content (see expectedContentRows).
  std::vector<bool> expectedContentRows(const SheetDocument& document, int height, double ppi) const;

  const std::optional<SheetRenderProbe>& lastProbe() const { return lastProbe_; }
  // Why the last render gave no raster when the user can mend it (no
  // temporary folder to write it in); none otherwise.
  const std::optional<std::string>& lastFailure() const { return lastFailure_; }
  void setCalibrationComposer(CalibrationComposer composer) { calibrationComposer_ = std::move(composer); }

  // Raster pixels of a paper side at ppi, rounded half away from zero.
  static std::int64_t rasterSide(double points, double ppi);

 private:
  std::optional<SheetRaster> renderCalibrationSheet(const SheetDocument& document, const Progress& progress, double ppi);
  // SheetRaster::make, its failure kept as lastFailure.
  SheetRaster madeRaster(int width, int height, platform::PixelFormat format, double ppi);
  // With nearFrame (the frame in raster pixels), a preview is first averaged
  // down near that size: for a quick reference, not for output.
  std::optional<platform::Image> renderTile(const PlacedImage& image, const SheetDocument& document,
                                            const std::optional<platform::Rect>& nearFrame) const;
  std::optional<platform::Image> composeSheet(const SheetDocument& document, double ppi, bool sourcesNearFrameSize) const;

  DigitalNegativeRenderer negativeRenderer_;  // sRGB working colour space
  std::shared_ptr<SourceImageCache> cache_;
  SourceDetail sourceDetail_;
  std::optional<SheetRenderProbe> lastProbe_;
  std::optional<std::string> lastFailure_;
  CalibrationComposer calibrationComposer_;
};

// The tile scaled to fit inside target (aspect kept; Lanczos unless the scale
// is within 1e-4 of 1) and centred on whole pixels; none when it cannot be.
std::optional<platform::Image> fitTile(const platform::Image& tile, const platform::Rect& target);
// Turned by quarter turns; only the two low bits count.
platform::Image orientedImage(const platform::Image& image, std::int64_t quarterTurns);

}  // namespace app
