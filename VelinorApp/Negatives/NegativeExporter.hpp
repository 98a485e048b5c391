#pragma once
#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"

#include <filesystem>
#include <functional>
#include <optional>

namespace app {

enum class NegativeFileFormat { tiff16, tiff8, png8 };

// Renders images (negatives, soft proofs, whole sheets) in horizontal strips
// and writes them. Before every strip the render checks the
// RenderCancellation token published for the calling thread, so a render on a
// background thread stops at the next strip once another thread cancels it.
// Holds no mutable state: one exporter may serve several threads.
class NegativeExporter {
 public:
  // A context working in sRGB, as negatives and proofs need.
  NegativeExporter();
  // Shares the caller's context (the digital-negative window previews and
  // saves through one).
  explicit NegativeExporter(platform::ImageContext context);

  platform::ImageContext context;

  // Receives the finished raster before it is handed back (rows from the top).
  using DrawStep = std::function<void(platform::Bitmap&)>;
  using ProgressStep = std::function<void(double)>;

  // sRGB, premultiplied alpha, rgba8 or rgba16. None for an empty or
  // non-finite extent, a failed allocation, a failed or cancelled render.
  std::optional<platform::Bitmap> renderRGB(const platform::Image& image, int bitsPerComponent,
                                            const DrawStep& draw = {}) const;
  // Gray Gamma 2.2 without alpha, gray8 or gray16, each sample the image's
  // encoded gray as it is (negatives and sheets hold device values); the
  // same failures.
  std::optional<platform::Bitmap> renderGray(const platform::Image& image, int bitsPerComponent,
                                             const ProgressStep& progress = {}, const DrawStep& draw = {}) const;

  // Gray render and write in one: 16 bits for tiff16, else 8. Streams strips
  // into the file, so the whole raster is never in memory; false when the
  // render fails, is cancelled or the file cannot be written, and then the
  // file at `path` is as it was. `dpi` is written as the resolution tag.
  bool exportImage(const platform::Image& image, const std::filesystem::path& path, NegativeFileFormat format,
                   std::optional<double> dpi = std::nullopt) const;
  // PNG for png8, TIFF otherwise, whatever the path's extension. `dpi`, when
  // given, is written as the resolution tag. False when nothing was written.
  bool write(const platform::Bitmap& bitmap, const std::filesystem::path& path, NegativeFileFormat format,
             std::optional<double> dpi = std::nullopt) const;

  // Strip heights. RGBA: 64 MiB of rows while a row holds at most 1 MiB, else
  // 64 rows. Gray (rendered through RGBA strips): at least 256 rows, else as
  // many RGBA rows as fit 64 MiB, at most the height.
  static int rgbRowsPerStrip(int width, int bitsPerComponent);
  static int grayRowsPerStrip(int width, int height, int bitsPerComponent);
  // The pixel rectangle a render covers: the extent made integral; none when
  // it is empty, not finite or too large to address.
  static std::optional<platform::Rect> renderArea(const platform::Image& image);
};

// Saves a soft proof or preview: JPEG at quality 0.9, or TIFF. True when the
// file was written; a failure leaves the old file in place.
bool writeProofImage(const platform::Bitmap& bitmap, const std::filesystem::path& path, bool asJPEG);

}  // namespace app
