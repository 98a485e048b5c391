#include "platform/image/ImageContext.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/ImageError.hpp"
#include "platform/image/RenderCancellation.hpp"
#include "platform/image/internal/ColorManagement.hpp"
#include "platform/image/internal/ImageNode.hpp"
#include "platform/image/internal/VipsErrors.hpp"

namespace platform {

using imagedetail::PixelRect;
using vips::VImage;

namespace {

inline std::uint16_t quantize16(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 65535;
  return static_cast<std::uint16_t>(v * 65535.0f + 0.5f);
}
inline std::uint8_t quantize8(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// A gray sample that is the pixel's own encoded gray, as if drawn over black.
inline float encodedGray(const float* in) {
  if (in[0] == in[1] && in[1] == in[2]) return in[0] * in[3];
  return (0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2]) * in[3];
}

VImage outputStage(const VImage& encoded, PixelFormat format, bool grayAsEncoded) {
  if (grayAsEncoded && format == PixelFormat::gray16)
    return imagedetail::outputOperation(encoded, 1, VIPS_FORMAT_USHORT, [](const float* in, void* out, int n) {
      auto* q = static_cast<std::uint16_t*>(out);
      for (int i = 0; i < n; ++i, in += 4) q[i] = quantize16(encodedGray(in));
    });
  if (grayAsEncoded && format == PixelFormat::gray8)
    return imagedetail::outputOperation(encoded, 1, VIPS_FORMAT_UCHAR, [](const float* in, void* out, int n) {
      auto* q = static_cast<std::uint8_t*>(out);
      for (int i = 0; i < n; ++i, in += 4) q[i] = quantize8(encodedGray(in));
    });
  switch (format) {
    case PixelFormat::rgba16:
      return imagedetail::outputOperation(encoded, 4, VIPS_FORMAT_USHORT, [](const float* in, void* out, int n) {
        auto* q = static_cast<std::uint16_t*>(out);
        for (int i = 0; i < n; ++i, in += 4, q += 4) {
          q[0] = quantize16(in[0] * in[3]); q[1] = quantize16(in[1] * in[3]);
          q[2] = quantize16(in[2] * in[3]); q[3] = quantize16(in[3]);
        }
      });
    case PixelFormat::rgba8:
      return imagedetail::outputOperation(encoded, 4, VIPS_FORMAT_UCHAR, [](const float* in, void* out, int n) {
        auto* q = static_cast<std::uint8_t*>(out);
        for (int i = 0; i < n; ++i, in += 4, q += 4) {
          q[0] = quantize8(in[0] * in[3]); q[1] = quantize8(in[1] * in[3]);
          q[2] = quantize8(in[2] * in[3]); q[3] = quantize8(in[3]);
        }
      });
    case PixelFormat::rgbaFloat:
      return imagedetail::outputOperation(encoded, 4, VIPS_FORMAT_FLOAT, [](const float* in, void* out, int n) {
        auto* q = static_cast<float*>(out);
        for (int i = 0; i < n; ++i, in += 4, q += 4) {
          q[0] = in[0] * in[3]; q[1] = in[1] * in[3]; q[2] = in[2] * in[3]; q[3] = in[3];
        }
      });
    case PixelFormat::gray16:
      return imagedetail::outputOperation(encoded, 1, VIPS_FORMAT_USHORT, [](const float* in, void* out, int n) {
        std::uint16_t rgba[4 * 256];
        auto* q = static_cast<std::uint16_t*>(out);
        for (int done = 0; done < n;) {
          const int chunk = std::min(256, n - done);
          for (int i = 0; i < chunk; ++i, in += 4) {
            rgba[4 * i] = quantize16(in[0] * in[3]); rgba[4 * i + 1] = quantize16(in[1] * in[3]);
            rgba[4 * i + 2] = quantize16(in[2] * in[3]); rgba[4 * i + 3] = 65535;
          }
          imagedetail::convertSRGBToGray16(rgba, q + done, chunk);
          done += chunk;
        }
      });
    case PixelFormat::gray8:
      return imagedetail::outputOperation(encoded, 1, VIPS_FORMAT_UCHAR, [](const float* in, void* out, int n) {
        std::uint8_t rgba[4 * 256];
        auto* q = static_cast<std::uint8_t*>(out);
        for (int done = 0; done < n;) {
          const int chunk = std::min(256, n - done);
          for (int i = 0; i < chunk; ++i, in += 4) {
            rgba[4 * i] = quantize8(in[0] * in[3]); rgba[4 * i + 1] = quantize8(in[1] * in[3]);
            rgba[4 * i + 2] = quantize8(in[2] * in[3]); rgba[4 * i + 3] = 255;
          }
          imagedetail::convertSRGBToGray8(rgba, q + done, chunk);
          done += chunk;
        }
      });
    default:
      throw ImageError(ImageError::Kind::unsupportedColorModel, "Renders go into gray or RGBA bitmaps only.");
  }
}

using imagedetail::Narrow;

// The encoded value (0…1) each index of a one-band narrow image stands for,
// with the index image; 16-bit indices where the values are floats.
struct EncodedIndex {
  VImage index;
  std::vector<float> encoded;
};

EncodedIndex encodedIndex(const Narrow& n, WorkingSpace space) {
  EncodedIndex e;
  switch (n.kind) {
    case Narrow::Kind::encoded: {
      e.index = n.image;
      const int levels = n.image.format() == VIPS_FORMAT_UCHAR ? 256 : 65536;
      e.encoded.resize(static_cast<std::size_t>(levels));
      for (int i = 0; i < levels; ++i)
        e.encoded[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(levels - 1);
      break;
    }
    case Narrow::Kind::lookup:
      e.index = n.image;
      e.encoded = *n.table;
      if (space == WorkingSpace::linear)
        for (float& v : e.encoded) v = imagedetail::linearToSRGB(v);
      break;
    case Narrow::Kind::working: {
      const VImage encoded = space == WorkingSpace::linear ? imagedetail::linearToEncodedImage(n.image) : n.image;
      e.index = imagedetail::quantizedIndex(encoded);
      e.encoded.resize(65536);
      for (int i = 0; i < 65536; ++i) e.encoded[static_cast<std::size_t>(i)] = static_cast<float>(i) / 65535.0f;
      break;
    }
  }
  return e;
}

// The gray output sample of every encoded value: quantized, then converted
// by LittleCMS as the float path converts each pixel.
// With no conversion the quantized value itself.
template <class Sample, class Quantize, class Convert>
std::vector<Sample> grayTable(const std::vector<float>& encoded, Quantize quantize, Convert convert, bool asEncoded) {
  const std::size_t count = encoded.size();
  std::vector<Sample> rgba(4 * count), gray(count);
  for (std::size_t i = 0; i < count; ++i) {
    rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = gray[i] = quantize(encoded[i]);
    rgba[4 * i + 3] = std::numeric_limits<Sample>::max();
  }
  if (!asEncoded) convert(rgba.data(), gray.data(), static_cast<int>(count));
  return gray;
}

// The render's output layout straight from a narrow image, where one exists.
std::optional<VImage> narrowOutputStage(const Narrow& n, PixelFormat format, WorkingSpace space, bool grayAsEncoded) {
  if (isGray(format)) {
    if (n.bands() != 1) return std::nullopt;
    // Gray output is one table: encoded value, quantized, through LittleCMS
    // unless the values are taken as they are.
    const EncodedIndex e = encodedIndex(n, space);
    if (format == PixelFormat::gray16)
      return e.index
          .maplut(imagedetail::tableImage(
              grayTable<std::uint16_t>(e.encoded, quantize16, imagedetail::convertSRGBToGray16, grayAsEncoded)))
          .cast(VIPS_FORMAT_USHORT);
    return e.index
        .maplut(imagedetail::tableImage(
            grayTable<std::uint8_t>(e.encoded, quantize8, imagedetail::convertSRGBToGray8, grayAsEncoded)))
        .cast(VIPS_FORMAT_UCHAR);
  }
  VImage colour;
  double top = 1;
  VipsBandFormat target = VIPS_FORMAT_FLOAT;
  if (format == PixelFormat::rgba8) { top = 255; target = VIPS_FORMAT_UCHAR; }
  if (format == PixelFormat::rgba16) { top = 65535; target = VIPS_FORMAT_USHORT; }
  if (n.kind == Narrow::Kind::encoded) {
    const bool eight = n.image.format() == VIPS_FORMAT_UCHAR;
    if (target == VIPS_FORMAT_FLOAT) colour = n.image.cast(VIPS_FORMAT_FLOAT).linear(1.0 / (eight ? 255.0 : 65535.0), 0.0);
    else if (eight == (target == VIPS_FORMAT_UCHAR)) colour = n.image;
    else if (eight) colour = n.image.cast(VIPS_FORMAT_USHORT).linear(257.0, 0.0).cast(VIPS_FORMAT_USHORT);
    else colour = n.image.linear(255.0 / 65535.0, 0.5).cast(VIPS_FORMAT_UCHAR);
  } else if (n.kind == Narrow::Kind::lookup) {
    const EncodedIndex e = encodedIndex(n, space);
    if (target == VIPS_FORMAT_FLOAT) {
      colour = e.index.maplut(imagedetail::tableImage(e.encoded));
    } else if (target == VIPS_FORMAT_UCHAR) {
      std::vector<std::uint8_t> t(e.encoded.size());
      for (std::size_t i = 0; i < t.size(); ++i) t[i] = quantize8(e.encoded[i]);
      colour = e.index.maplut(imagedetail::tableImage(t));
    } else {
      std::vector<std::uint16_t> t(e.encoded.size());
      for (std::size_t i = 0; i < t.size(); ++i) t[i] = quantize16(e.encoded[i]);
      colour = e.index.maplut(imagedetail::tableImage(t));
    }
  } else {
    const VImage encoded = space == WorkingSpace::linear ? imagedetail::linearToEncodedImage(n.image) : n.image;
    colour = target == VIPS_FORMAT_FLOAT ? encoded.cast(VIPS_FORMAT_FLOAT) : encoded.linear(top, 0.5).cast(target);
  }
  colour = colour.cast(target);
  if (colour.bands() == 1) colour = VImage::bandjoin({colour, colour, colour});
  return colour.bandjoin_const({top}).cast(target);
}

// The part of `area` inside the image's opaque bounds, when it has them;
// the image is transparent in the rest of the area.
std::optional<PixelRect> opaquePart(const Image& image, const PixelRect& area) {
  const auto bounds = image.node()->opaqueBounds();
  if (!bounds) return std::nullopt;
  const PixelRect inner = bounds->intersection(area);
  if (inner.isEmpty()) return std::nullopt;
  return inner;
}

// What a transparent pixel renders as in `format`: zeros, or for converted
// gray the conversion of black.
double transparentSample(PixelFormat format, bool grayAsEncoded) {
  if (grayAsEncoded) return 0;
  if (format == PixelFormat::gray16) {
    const std::uint16_t black[4] = {0, 0, 0, 65535};
    std::uint16_t gray = 0;
    imagedetail::convertSRGBToGray16(black, &gray, 1);
    return gray;
  }
  if (format == PixelFormat::gray8) {
    const std::uint8_t black[4] = {0, 0, 0, 255};
    std::uint8_t gray = 0;
    imagedetail::convertSRGBToGray8(black, &gray, 1);
    return gray;
  }
  return 0;
}

// Rows of at most 4 Mpx are computed on the calling thread, band by band,
// which costs less than starting the thread pool for a small patch.
template <class RowSum>
void forEachRow(const VImage& pixels, RowSum rowSum) {
  const int w = pixels.width(), h = pixels.height();
  const int rowsPerBand = std::max(1, 4'000'000 / std::max(1, w));
  VipsRegion* region = vips_region_new(pixels.get_image());
  if (!region) throw vips::VError();
  for (int top = 0; top < h; top += rowsPerBand) {
    VipsRect r{0, top, w, std::min(rowsPerBand, h - top)};
    if (vips_region_prepare(region, &r)) {
      g_object_unref(region);
      throw vips::VError();
    }
    for (int y = 0; y < r.height; ++y) rowSum(VIPS_REGION_ADDR(region, 0, r.top + y), w);
  }
  g_object_unref(region);
}

// Four-band float straight RGBA, summed premultiplied.
void sumPremultiplied(const VImage& pixels, double sum[4]) {
  forEachRow(pixels, [&](const VipsPel* pel, int w) {
    const auto* p = reinterpret_cast<const float*>(pel);
    double row[4] = {0, 0, 0, 0};
    for (int x = 0; x < w; ++x, p += 4) {
      row[0] += static_cast<double>(p[0]) * p[3];
      row[1] += static_cast<double>(p[1]) * p[3];
      row[2] += static_cast<double>(p[2]) * p[3];
      row[3] += p[3];
    }
    for (int b = 0; b < 4; ++b) sum[b] += row[b];
  });
}

// Opaque samples summed as they are stored, through the table of their
// working-space values.
void sumNarrow(const Narrow& narrow, WorkingSpace space, double sum[4]) {
  const VImage pixels = narrow.kind == Narrow::Kind::working ? narrow.image.cast(VIPS_FORMAT_FLOAT) : narrow.image;
  const int bands = pixels.bands();
  const bool eight = pixels.format() == VIPS_FORMAT_UCHAR;
  const std::vector<float>* table = narrow.kind == Narrow::Kind::lookup ? narrow.table.get()
                                    : narrow.kind == Narrow::Kind::encoded
                                        ? &imagedetail::workingValues(eight ? 256 : 65536, space)
                                        : nullptr;
  forEachRow(pixels, [&](const VipsPel* p, int w) {
    double row[3] = {0, 0, 0};
    const int n = w * bands;
    if (!table) {
      const auto* f = reinterpret_cast<const float*>(p);
      for (int i = 0; i < n; ++i) row[i % bands] += f[i];
    } else if (eight) {
      for (int i = 0; i < n; ++i) row[i % bands] += (*table)[p[i]];
    } else {
      const auto* s = reinterpret_cast<const std::uint16_t*>(p);
      for (int i = 0; i < n; ++i) row[i % bands] += (*table)[s[i]];
    }
    for (int b = 0; b < 3; ++b) sum[b] += row[bands == 1 ? 0 : b];
    sum[3] += w;
  });
}

bool cancelled(const RenderOptions& options) {
  if (options.isCancelled && options.isCancelled()) return true;
  return false;
}

// When a render stops early, every region still asked for is left as it is
// and reported done: the strip it belongs to is dropped. The library is never
// killed or failed mid-way, which its thread pool can answer with an abort
// (an assertion on its stop flag that the killing thread races).
struct Skip {
  const RenderCancellation* token = nullptr;
  const std::atomic<bool>* stopped = nullptr;
  bool now() const { return (stopped && stopped->load()) || (token && token->isCancelled()); }
};

int passRegion(VipsRegion* out, void* seq, void*, void* skip, gboolean*) {
  if (static_cast<const Skip*>(skip)->now()) return 0;
  // Computed straight into the memory asked for: pointing `out` at the
  // input's own region instead would make the library copy every strip.
  return vips_region_prepare_to(static_cast<VipsRegion*>(seq), out, &out->valid, out->valid.left, out->valid.top);
}

// A pass-through image of its own, outside the library's operation cache, so
// the threads set on it never reach another render, that answers a cancelled
// token or a stop (`skip`, which must outlive it) inside the strip.
VImage ownImage(const VImage& input, const Skip* skip) {
  VipsImage* out = vips_image_new();
  if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_THINSTRIP, input.get_image(), nullptr) != 0 ||
      vips_image_generate(out, vips_start_one, passRegion, vips_stop_one, input.get_image(),
                          const_cast<Skip*>(skip)) != 0) {
    g_object_unref(out);
    throw vips::VError();
  }
  return VImage(out);
}

// Streams an image's rows strip by strip without a pause between strips: the
// library's disc sink renders on all its threads ahead of the writer into
// two buffers of its own and hands the rows on in order, on a thread of its
// own; they are gathered here into strips of the height asked for, which the
// calling thread takes in order. At most one finished strip waits, so memory
// stays a few strips whatever the image's height.
class StripFeed {
 public:
  StripFeed(const VImage& output, const Bitmap& shape, int rowsPerStrip, std::optional<int> maximumThreads,
            const std::shared_ptr<RenderCancellation>& token)
      : token_(token),
        skip_{token_.get(), &skipping_},
        image_(ownImage(output, &skip_)),
        shape_(shape),
        rows_(rowsPerStrip),
        height_(output.height()) {
    if (maximumThreads) vips_image_set_int(image_.get_image(), VIPS_META_CONCURRENCY, std::max(1, *maximumThreads));
    filling_ = fresh(0);
    worker_ = std::thread([this] { run(); });
  }
  StripFeed(const StripFeed&) = delete;
  StripFeed& operator=(const StripFeed&) = delete;
  ~StripFeed() { stop(); }

  // The next strip and its first row, in order; none after the last. Throws
  // the library's error when rendering failed. A strip taken after the token
  // was cancelled may be incomplete.
  std::optional<std::pair<Bitmap, int>> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    if (!ready_.empty()) {
      auto strip = std::move(ready_.front());
      ready_.pop_front();
      changed_.notify_all();
      return strip;
    }
    if (failed_) throw vips::VError(failure_);
    return std::nullopt;
  }
  // A strip's buffer back for reuse.
  void recycle(Bitmap&& strip) {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(strip.data));
  }
  // Stops rendering: the regions still asked for are skipped and the rows
  // still coming dropped; waits until the library is done.
  void stop() {
    skipping_ = true;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

 private:
  Bitmap fresh(int top) {
    Bitmap strip = shape_;
    strip.height = std::min(rows_, height_ - top);
    {
      std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        strip.data = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    strip.data.resize(strip.bytesPerRow() * static_cast<std::size_t>(strip.height));
    return strip;
  }
  void run() {
    const int result = vips_sink_disc(image_.get_image(), &StripFeed::written, this);
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (result != 0) {
      failed_ = true;
      failure_ = vips_error_buffer();
      vips_error_clear();
    }
    changed_.notify_all();
  }
  // Called by the sink in order, with a band of whole rows.
  static int written(VipsRegion* region, VipsRect* area, void* self) { return static_cast<StripFeed*>(self)->take(region, area); }
  int take(VipsRegion* region, VipsRect* area) {
    if (skipping_) return 0;
    const std::size_t rowBytes = filling_.bytesPerRow();
    for (int y = area->top; y < area->top + area->height; ++y) {
      std::memcpy(filling_.row(y - fillingTop_), VIPS_REGION_ADDR(region, 0, y), rowBytes);
      if (y + 1 - fillingTop_ < filling_.height) continue;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_.empty() || stopped_; });
        if (stopped_) return 0;
        ready_.emplace_back(std::move(filling_), fillingTop_);
      }
      changed_.notify_all();
      fillingTop_ = y + 1;
      if (fillingTop_ < height_) filling_ = fresh(fillingTop_);
    }
    return 0;
  }

  std::shared_ptr<RenderCancellation> token_;
  std::atomic<bool> skipping_{false};
  const Skip skip_;
  VImage image_;
  const Bitmap shape_;
  const int rows_, height_;
  // The sink's thread's alone.
  Bitmap filling_;
  int fillingTop_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<Bitmap, int>> ready_;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers of strips passed on, for reuse
  bool stopped_ = false, finished_ = false, failed_ = false;
  std::string failure_;
  std::thread worker_;  // last: starts once the rest is made
};

}  // namespace

ImageContext::ImageContext(WorkingSpace workingSpace) : space_(workingSpace) { imagedetail::ensureVips(); }

void dropCachedImageWork() {
  imagedetail::ensureVips();
  static std::mutex lock;
  std::lock_guard guard(lock);
  const int kept = vips_cache_get_max();
  vips_cache_set_max(0);  // trims every cached operation
  vips_cache_set_max(kept);
}

int ImageContext::rowsPerStrip(PixelFormat format, int width, int height) {
  constexpr long long budget = 64LL * 1024 * 1024;
  if (isGray(format)) {
    const long long b = (format == PixelFormat::gray16 ? 8LL : 4LL) * width;
    const long long fit = b > budget ? 0 : budget / std::max(1LL, b);
    return static_cast<int>(std::max(256LL, std::min(fit, static_cast<long long>(height))));
  }
  const long long b = static_cast<long long>(bytesPerPixel(format == PixelFormat::rgbaFloat ? PixelFormat::rgba16 : format)) * width;
  if (b <= 1024 * 1024) return static_cast<int>(budget / std::max(1LL, b));
  return 64;
}

RGBA ImageContext::areaAverage(const Image& image, const Rect& rect) const {
  const Rect r = rect.standardized();
  if (!(r.width > 0) || !(r.height > 0) || r.isInfinite()) return {0, 0, 0, 0};
  std::int64_t x0 = static_cast<std::int64_t>(std::ceil(r.minX() - 0.5));
  std::int64_t x1 = static_cast<std::int64_t>(std::ceil(r.maxX() - 0.5));
  std::int64_t y0 = static_cast<std::int64_t>(std::ceil(r.minY() - 0.5));
  std::int64_t y1 = static_cast<std::int64_t>(std::ceil(r.maxY() - 0.5));
  if (x1 <= x0) { x0 = static_cast<std::int64_t>(std::floor(r.center().x)); x1 = x0 + 1; }
  if (y1 <= y0) { y0 = static_cast<std::int64_t>(std::floor(r.center().y)); y1 = y0 + 1; }
  const PixelRect area{x0, y0, x1 - x0, y1 - y0};
  return imagedetail::translatingVipsErrors([&] {
    const double count = static_cast<double>(area.width) * static_cast<double>(area.height);
    double sum[4] = {0, 0, 0, 0};
    std::optional<Narrow> narrow;
    if (const auto inner = opaquePart(image, area)) narrow = image.node()->narrow({space_}, *inner);
    if (narrow) sumNarrow(*narrow, space_, sum);
    else sumPremultiplied(image.node()->build({space_}, area), sum);
    double mean[4];
    for (int b = 0; b < 4; ++b) mean[b] = sum[b] / count;
    RGBA result{0, 0, 0, mean[3]};
    if (mean[3] > 0) {
      double c[3] = {mean[0] / mean[3], mean[1] / mean[3], mean[2] / mean[3]};
      if (space_ == WorkingSpace::linear) {
        for (double& v : c) {
          const double a = std::fabs(v);
          const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
          v = v < 0 ? -e : e;
        }
      }
      result.red = c[0];
      result.green = c[1];
      result.blue = c[2];
    }
    return result;
  });
}

void ImageContext::renderStrips(const Image& image, PixelFormat format, const StripSink& sink,
                                const RenderOptions& options) const {
  renderRows(image, format, [&](Bitmap& strip, int top) { sink(strip, top); }, options, nullptr);
}

void ImageContext::renderStripsHandingOver(const Image& image, PixelFormat format, const StripTaker& take,
                                           const RenderOptions& options) const {
  renderRows(image, format, take, options, nullptr);
}

void ImageContext::renderRows(const Image& image, PixelFormat format, const StripTaker& sink,
                              const RenderOptions& options, Bitmap* whole) const {
  Rect region = options.region ? options.region->standardized() : image.extent();
  if (region.isInfinite())
    throw ImageError(ImageError::Kind::infiniteExtent, "The image has no bounds; crop it before rendering.");
  const PixelRect area = PixelRect::fromRect(region);
  if (area.isEmpty()) throw ImageError(ImageError::Kind::emptyImage, "The image has no pixels to render.");
  if (area.width > 1'000'000 || area.height > 1'000'000)
    throw ImageError(ImageError::Kind::tooLarge, "The image is too large to render.");
  if (format == PixelFormat::rgb8 || format == PixelFormat::rgb16)
    throw ImageError(ImageError::Kind::unsupportedColorModel, "Renders go into gray or RGBA bitmaps only.");
  const int width = static_cast<int>(area.width), height = static_cast<int>(area.height);
  const int rows = std::max(1, options.rowsPerStrip ? *options.rowsPerStrip : rowsPerStrip(format, width, height));
  imagedetail::translatingVipsErrors([&] {
    std::optional<VImage> narrowOutput;
    if (const auto inner = opaquePart(image, area))
      if (const auto narrow = image.node()->narrow({space_}, *inner))
        if ((narrowOutput = narrowOutputStage(*narrow, format, space_, options.grayAsEncoded)) &&
            !(inner->width == area.width && inner->height == area.height))
          narrowOutput = narrowOutput->embed(
              static_cast<int>(inner->x - area.x), static_cast<int>(area.maxY() - inner->maxY()), width, height,
              VImage::option()->set("background", std::vector<double>{transparentSample(format, options.grayAsEncoded)}));
    const VImage output =
        narrowOutput ? *narrowOutput
                     : outputStage(imagedetail::workingToEncoded(image.node()->build({space_}, area), space_), format,
                                   options.grayAsEncoded);
    Bitmap strip;
    strip.format = format;
    strip.colorSpace = isGray(format) ? BitmapColorSpace::grayGamma22 : BitmapColorSpace::sRGB;
    strip.premultiplied = true;
    strip.width = width;
    const bool direct = whole && !options.editStrip;
    if (whole) {
      *whole = strip;
      whole->height = height;
      whole->data.resize(whole->bytesPerRow() * static_cast<std::size_t>(height));
    }
    const std::shared_ptr<RenderCancellation> token = RenderCancellation::current();
    if (!direct) {
      // Strips that are handed on or edited: rendered ahead without a pause
      // between strips, taken here in order.
      if (cancelled(options) || (token && token->isCancelled()))
        throw ImageError(ImageError::Kind::cancelled, "The render was cancelled.");
      StripFeed feed(output, strip, rows, options.maximumThreads, token);
      const ImageError stopped(ImageError::Kind::cancelled, "The render was cancelled.");
      for (;;) {
        std::optional<std::pair<Bitmap, int>> next;
        try {
          next = feed.next();
        } catch (const vips::VError&) {
          if (token && token->isCancelled()) throw stopped;
          throw;
        }
        if (!next) break;
        auto& [piece, top] = *next;
        // A strip that the token may have left incomplete goes no further.
        if (token && token->isCancelled()) throw stopped;
        if (options.editStrip) options.editStrip(piece, top);
        const int end = top + piece.height;
        if (whole) std::memcpy(whole->row(top), piece.data.data(), piece.data.size());
        else sink(piece, top);
        if (options.progress) options.progress(static_cast<double>(end) / height);
        feed.recycle(std::move(piece));
        if (end < height && cancelled(options)) throw stopped;
      }
      if (token && token->isCancelled()) throw stopped;
      return 0;
    }
    // Written by the library's threads straight into the whole raster's rows.
    const Skip skip{token.get(), nullptr};
    const VImage answering = token ? ownImage(output, &skip) : output;
    for (int top = 0; top < height; top += rows) {
      if (cancelled(options) || (token && token->isCancelled()))
        throw ImageError(ImageError::Kind::cancelled, "The render was cancelled.");
      const int n = std::min(rows, height - top);
      VImage part = (n == height) ? answering : answering.extract_area(0, top, width, n);
      strip.height = n;
      const std::size_t bytes = strip.bytesPerRow() * static_cast<std::size_t>(n);
      VImage target = VImage::new_from_memory(whole->row(top), bytes, width, n, part.bands(), part.format());
      if (options.maximumThreads)
        vips_image_set_int(target.get_image(), VIPS_META_CONCURRENCY, std::max(1, *options.maximumThreads));
      part.write(target);
      // A cancelled token leaves the strip incomplete: the render stops here.
      if (token && token->isCancelled()) throw ImageError(ImageError::Kind::cancelled, "The render was cancelled.");
      if (options.progress) options.progress(static_cast<double>(top + n) / height);
    }
    return 0;
  });
}

Bitmap ImageContext::render(const Image& image, PixelFormat format, const RenderOptions& options) const {
  Bitmap result;
  renderRows(image, format, {}, options, &result);
  return result;
}

}  // namespace platform
