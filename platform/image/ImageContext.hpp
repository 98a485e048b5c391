#pragma once
#include <functional>
#include <optional>

#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/RGBA.hpp"
#include "platform/image/Rect.hpp"
#include "platform/image/WorkingSpace.hpp"

namespace platform {

// How a render runs. Cancellation is checked before every strip: the
// `isCancelled` callback when one is given, and the RenderCancellation token
// published for the calling thread.
struct RenderOptions {
  // The region rendered, made integral; the image's extent when absent.
  std::optional<Rect> region;
  // Rows per strip; ImageContext::rowsPerStrip when absent.
  std::optional<int> rowsPerStrip;
  std::function<bool()> isCancelled;
  // Told the fraction of rows done after each strip.
  std::function<void(double)> progress;
  // Called with each finished strip (rows from the top) before it goes on, so
  // a caller can sample it or draw into it while it passes.
  std::function<void(Bitmap& strip, int firstRow)> editStrip;
  // At most this many of the library's threads work on each strip; all of
  // them when absent. Each thread holds its own input rows, so a large
  // reduction uses less memory with fewer.
  std::optional<int> maximumThreads;
  // Gray renders: each sample is the pixel's encoded gray itself (device
  // values, for negatives and sheets whose recipe already made them Gray
  // Gamma 2.2), not its sRGB colour converted to Gray Gamma 2.2.
  bool grayAsEncoded = false;
};

// Evaluates image recipes. The working space is fixed when the context is made
// and decides where colour operations compute (see WorkingSpace.hpp). A context
// holds no mutable state; any number of threads may use one.
class ImageContext {
 public:
  explicit ImageContext(WorkingSpace workingSpace = WorkingSpace::linear);
  WorkingSpace workingSpace() const { return space_; }

  // The mean colour of the pixels whose centres lie inside `rect` (a negative
  // width or height counts from the opposite corner); when no centre does, the
  // pixel under the rectangle's centre. Averaged in the working space with
  // every pixel weighted equally (transparent outside the image), returned
  // sRGB-encoded with straight alpha; an empty rectangle gives (0, 0, 0, 0).
  // Costs time in proportion to the rectangle, not to the image.
  RGBA areaAverage(const Image& image, const Rect& rect) const;

  // Renders into a bitmap: rgba8/rgba16/rgbaFloat in sRGB with premultiplied
  // alpha, gray8/gray16 in Generic Gray Gamma 2.2 (converted by LittleCMS from
  // the sRGB colours premultiplied by alpha, as if drawn over black; or,
  // with grayAsEncoded, the encoded gray taken as it is).
  // Throws ImageError: emptyImage for an empty region, infiniteExtent for an
  // unbounded image without a region, cancelled when a strip check says so,
  // corrupt when a source fails to decode.
  Bitmap render(const Image& image, PixelFormat format, const RenderOptions& options = {}) const;

  // The same, handing each strip to `sink` (rows from the top of the region;
  // `firstRow` counts from the top) instead of keeping the whole raster.
  using StripSink = std::function<void(const Bitmap& strip, int firstRow)>;
  void renderStrips(const Image& image, PixelFormat format, const StripSink& sink,
                    const RenderOptions& options = {}) const;
  // The same for a sink that keeps each strip's pixels past the call: it may
  // swap the strip's bytes for a buffer of its own, which a later strip fills.
  using StripTaker = std::function<void(Bitmap& strip, int firstRow)>;
  void renderStripsHandingOver(const Image& image, PixelFormat format, const StripTaker& take,
                               const RenderOptions& options = {}) const;

  // The default strip height. RGBA: 64 MiB worth of rows while a row holds at
  // most 1 MiB, else 64 rows. Gray (whose strips go through RGBA first): at
  // least 256 rows, else as many as fit 64 MiB of RGBA, at most the height.
  static int rowsPerStrip(PixelFormat format, int width, int height);

 private:
  // The strips of renderStrips; with `whole`, written straight into its rows
  // (the sink then is not called) unless a strip must be edited first.
  void renderRows(const Image& image, PixelFormat format, const StripTaker& sink, const RenderOptions& options,
                  Bitmap* whole) const;

  WorkingSpace space_;
};

// Drops the operations the library keeps for reuse, and with them the pixels
// of images nothing else holds (a decoded preview's larger intermediate, a
// load of a file that has since changed). Images still held keep working.
void dropCachedImageWork();

}  // namespace platform
