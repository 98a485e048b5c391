/*
 * Starts libvips and builds the lazy image operations that rendering is made of: per-pixel
 * functions, resampling, placement and colour conversion. Building an operation records a state
 * object and a callback; pixels are computed when a region is asked for, possibly on several
 * threads, so the callbacks only read their state. `generated` is the shared builder for
 * operations with inputs and ties the state's lifetime to the output image. PixelRect areas have y
 * pointing up while libvips rows run down, so rows are counted from an area's maxY. Working pixels
 * are four floats, RGB not multiplied by alpha, and libvips must be running before the first image
 * is made.
 */
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/image/ImageError.hpp"
#include "platform/image/internal/ImageNode.hpp"

namespace platform::imagedetail {

using vips::VImage;

// Areas that merely touch share no pixel: x from 0 to 10 and from 10 to 20 give x0 = x1 = 10,
// returned as an empty rect and never with a negative size.
PixelRect PixelRect::intersection(const PixelRect& o) const {
  const std::int64_t x0 = std::max(x, o.x), y0 = std::max(y, o.y);
  const std::int64_t x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

// An infinite rect has no bounds that fit an integer, so it comes back empty, just like an empty
// one. A caller that means "everything" must cut it to a finite area first.
PixelRect PixelRect::fromRect(const Rect& r) {
  if (r.isEmpty() || r.isInfinite()) return {0, 0, 0, 0};
  const Rect i = r.integral();
  return {static_cast<std::int64_t>(i.x), static_cast<std::int64_t>(i.y),
          static_cast<std::int64_t>(i.width), static_cast<std::int64_t>(i.height)};
}

// Cheap to call again once libvips runs. If the start throws, call_once leaves its flag unset and
// the next call tries again.
void ensureVips() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (VIPS_INIT("velinor")) throw ImageError(ImageError::Kind::fileNotReadable, "The image library could not start.");
    // Keep the operation cache small: renders of large sheets must not pin
    // their intermediate results in memory.
    vips_cache_set_max(50);
    // The three limits work side by side: exceeding one of them is enough for libvips to drop old
    // entries.
    vips_cache_set_max_mem(64 * 1024 * 1024);
    vips_cache_set_max_files(20);
    // Bitmaps and strips come in pieces of megabytes. After the first such
    // piece is freed glibc would raise its mapping threshold and serve the
    // next ones from the heap, which keeps them resident once freed; a fixed
    // threshold hands every large piece back when it is freed.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    // Decoder warnings about damaged files reach the user as ImageError, not
    // as lines on standard error.
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                      [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
}

namespace {

// One of the two functions is set: f2 for generate2, fo for generateOutput. Calling the empty one
// would throw.
struct Holder {
  PixelFunction2 f2;
  OutputFunction fo;
};

void destroyHolder(gpointer data) { delete static_cast<Holder*>(data); }

// `seq` is this thread's region on the input, opened by vips_start_one. It has to be prepared
// before its addresses are valid. Rows are handled one at a time because a region's lines may have
// padding between them; the count passed on is in pixels, not samples.
int generateOutput(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(seq);
  const VipsRect* r = &out->valid;
  if (vips_region_prepare(in, r)) return -1;
  auto* h = static_cast<Holder*>(b);
  for (int y = 0; y < r->height; ++y) {
    const auto* p = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in, r->left, r->top + y));
    h->fo(p, VIPS_REGION_ADDR(out, r->left, r->top + y), r->width);
  }
  return 0;
}

// `seq` is the array of regions that vips_start_many opened, in the order of the inputs. Both are
// read at the output's own coordinates, so the two images must be aligned and equal in size.
int generate2(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto** in = static_cast<VipsRegion**>(seq);
  const VipsRect* r = &out->valid;
  if (vips_region_prepare(in[0], r) || vips_region_prepare(in[1], r)) return -1;
  auto* h = static_cast<Holder*>(b);
  for (int y = 0; y < r->height; ++y) {
    const auto* p = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in[0], r->left, r->top + y));
    const auto* p2 = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in[1], r->left, r->top + y));
    auto* q = reinterpret_cast<float*>(VIPS_REGION_ADDR(out, r->left, r->top + y));
    h->f2(p, p2, q, r->width);
  }
  return 0;
}

// The callbacks cast rows to float and step four samples a pixel without looking, so a wrong
// layout has to be stopped while the operation is built.
VImage fourFloat(const VImage& in) {
  if (in.bands() != 4 || in.format() != VIPS_FORMAT_FLOAT)
    throw ImageError(ImageError::Kind::unsupportedColorModel, "Internal image layout mismatch.");
  return in;
}

}  // namespace

VImage transparent(std::int64_t width, std::int64_t height) {
  const float zero[4] = {0, 0, 0, 0};
  return constantImage(width, height, zero);
}

// Computes 0 * 1 + color for each band of a black image, so even a large constant area needs no
// full-size buffer. The colour is copied, and the pointer need not outlive the call.
VImage constantImage(std::int64_t width, std::int64_t height, const float color[4]) {
  ensureVips();
  VImage black = VImage::black(static_cast<int>(width), static_cast<int>(height),
                               VImage::option()->set("bands", 4));
  return black.cast(VIPS_FORMAT_FLOAT)
      .linear({1, 1, 1, 1}, {color[0], color[1], color[2], color[3]});
}

namespace {

// An image computed by `generate` from `inputs`, owning `state` (freed with
// `destroy`) and holding references to its inputs. `shape` overrides the size
// and layout copied from the first input.
struct Shape {
  int width, height, bands;
  VipsBandFormat format;
};

// Takes one or two inputs; from the second branch on, only the first two are used. Throws VError
// on failure, with `state` already freed.
VImage generated(const std::vector<VImage>& inputs, VipsDemandStyle style, VipsGenerateFn generate, void* state,
                 GDestroyNotify destroy, std::optional<Shape> shape = std::nullopt) {
  VipsImage* out = vips_image_new();
  // Attached before anything can fail, so dropping `out` frees the state exactly once on each
  // path. Callers must not delete it themselves.
  g_object_set_data_full(G_OBJECT(out), "velinor-state", state, destroy);
  for (const VImage& input : inputs) {
    // vips_object_local hands a reference to `out`, to be released with it. Without the extra ref,
    // that would release the caller's.
    g_object_ref(input.get_image());
    vips_object_local(out, input.get_image());
  }
  void* source = inputs.front().get_image();
  VipsStartFn start = vips_start_one;
  VipsStopFn stop = vips_stop_one;
  int failed = 0;
  if (inputs.size() == 1) {
    failed = vips_image_pipelinev(out, style, inputs.front().get_image(), nullptr);
  } else {
    // The array is allocated against `out` and lives as long as it does. It doubles as the
    // argument from which vips_start_many opens its regions.
    VipsImage** array = vips_allocate_input_array(out, inputs[0].get_image(), inputs[1].get_image(), nullptr);
    failed = !array || vips_image_pipeline_array(out, style, array);
    source = array;
    start = vips_start_many;
    stop = vips_stop_many;
  }
  // Has to follow the pipeline call, which copies the first input's fields and would overwrite
  // these.
  if (!failed && shape)
    vips_image_init_fields(out, shape->width, shape->height, shape->bands, shape->format, VIPS_CODING_NONE,
                           VIPS_INTERPRETATION_MULTIBAND, 1.0, 1.0);
  if (failed || vips_image_generate(out, start, generate, stop, source, state)) {
    g_object_unref(out);
    throw vips::VError();
  }
  return VImage(out);
}

}  // namespace

// Wraps the function so that generateOutput can serve both kinds of operation. With no Shape
// given, the output keeps the input's four floats, which is what makes the cast of `q` valid.
VImage pointOperation(const VImage& in, PixelFunction function) {
  OutputFunction same = [f = std::move(function)](const float* p, void* q, int n) { f(p, static_cast<float*>(q), n); };
  return generated({fourFloat(in)}, VIPS_DEMAND_STYLE_THINSTRIP, generateOutput, new Holder{{}, std::move(same)},
                   destroyHolder);
}

// `function` must write `bands` samples of `format` for each pixel, because the output rows are
// sized from this Shape.
VImage outputOperation(const VImage& in, int bands, VipsBandFormat format, OutputFunction function) {
  return generated({fourFloat(in)}, VIPS_DEMAND_STYLE_THINSTRIP, generateOutput, new Holder{{}, std::move(function)},
                   destroyHolder, Shape{in.width(), in.height(), bands, format});
}

VImage pointOperation2(const VImage& a, const VImage& b, PixelFunction2 function) {
  return generated({fourFloat(a), fourFloat(b)}, VIPS_DEMAND_STYLE_THINSTRIP, generate2,
                   new Holder{std::move(function), {}}, destroyHolder);
}

namespace {

// Passes the whole block in one call, row before column. The last argument is the distance between
// rows in bytes, which can exceed the width of the block.
int generateBlock(VipsRegion* out, void*, void* a, void*, gboolean*) {
  const auto* fill = static_cast<const BlockFunction*>(a);
  const VipsRect* r = &out->valid;
  (*fill)(r->top, r->left, r->width, r->height, VIPS_REGION_ADDR(out, r->left, r->top),
          static_cast<std::size_t>(VIPS_REGION_LSKIP(out)));
  return 0;
}

void destroyBlockFunction(gpointer data) { delete static_cast<BlockFunction*>(data); }

}  // namespace

VImage generatedBlocks(int width, int height, int bands, VipsBandFormat format, BlockFunction fill) {
  ensureVips();
  VipsImage* out = vips_image_new();
  auto* state = new BlockFunction(std::move(fill));
  g_object_set_data_full(G_OBJECT(out), "velinor-state", state, destroyBlockFunction);
  vips_image_init_fields(out, width, height, bands, format, VIPS_CODING_NONE, VIPS_INTERPRETATION_MULTIBAND, 1.0, 1.0);
  // Without inputs there are no fields to copy, so the size and format set above stand. No start
  // or stop function is needed either.
  if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_ANY, nullptr) ||
      vips_image_generate(out, nullptr, generateBlock, nullptr, state, nullptr)) {
    g_object_unref(out);
    throw vips::VError();
  }
  return VImage(out);
}

namespace {

// inArea and outArea place the source and the result in image space; `inverse` leads from an
// output point to the source point shown there.
struct ResampleState {
  PixelRect inArea, outArea;
  InverseMap inverse;
  bool nearest;
  int inWidth, inHeight;
};

void destroyResample(gpointer data) { delete static_cast<ResampleState*>(data); }

// Vips coordinates of an image-space point: u to the right from the area's
// left edge, v down from its top edge; pixel i spans [i, i + 1).
inline void toVips(const PixelRect& area, double x, double y, double* u, double* v) {
  *u = x - static_cast<double>(area.x);
  *v = static_cast<double>(area.maxY()) - y;
}

// Maps each output pixel back into the source and samples there. The source box comes from the
// tile's corners alone, so `inverse` must not reach beyond the box of the mapped corners, give or
// take the margin; whatever lies outside the box reads as transparent.
int generateResample(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(seq);
  auto* s = static_cast<ResampleState*>(b);
  const VipsRect* r = &out->valid;
  // Bounding box of the source pixels this tile needs.
  double minU = 1e300, minV = 1e300, maxU = -1e300, maxV = -1e300;
  const double cornersX[2] = {static_cast<double>(r->left), static_cast<double>(r->left + r->width)};
  const double cornersY[2] = {static_cast<double>(r->top), static_cast<double>(r->top + r->height)};
  for (double cu : cornersX) {
    for (double cv : cornersY) {
      const double x = static_cast<double>(s->outArea.x) + cu;
      const double y = static_cast<double>(s->outArea.maxY()) - cv;
      double sx, sy, u, v;
      s->inverse(x, y, &sx, &sy);
      toVips(s->inArea, sx, sy, &u, &v);
      minU = std::min(minU, u); maxU = std::max(maxU, u);
      minV = std::min(minV, v); maxV = std::max(maxV, v);
    }
  }
  VipsRect need;
  bool haveSource = std::isfinite(minU) && std::isfinite(minV) && std::isfinite(maxU) && std::isfinite(maxV);
  if (haveSource) {
    // The margin of 2 leaves room for the bilinear neighbours and rounding: corners at u = 10.2
    // and 14.7 ask for columns 8 up to, but not including, 17. The limits are clamped as doubles,
    // before the conversion to int, which a far-off point would overflow.
    const double l = std::max(0.0, std::floor(minU) - 2), t = std::max(0.0, std::floor(minV) - 2);
    const double rr = std::min(static_cast<double>(s->inWidth), std::ceil(maxU) + 2);
    const double bb = std::min(static_cast<double>(s->inHeight), std::ceil(maxV) + 2);
    haveSource = rr > l && bb > t;
    if (haveSource) {
      need.left = static_cast<int>(l);
      need.top = static_cast<int>(t);
      need.width = static_cast<int>(rr - l);
      need.height = static_cast<int>(bb - t);
      if (vips_region_prepare(in, &need)) return -1;
    }
  }
  // Multiplies colour by alpha so that transparent neighbours add no colour of their own.
  // haveSource is tested first because `need` is unset without it.
  auto pixel = [&](long i, long j, float* premultiplied) {
    if (!haveSource || i < need.left || j < need.top || i >= need.left + need.width || j >= need.top + need.height) {
      premultiplied[0] = premultiplied[1] = premultiplied[2] = premultiplied[3] = 0;
      return;
    }
    const auto* p = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in, static_cast<int>(i), static_cast<int>(j)));
    premultiplied[0] = p[0] * p[3];
    premultiplied[1] = p[1] * p[3];
    premultiplied[2] = p[2] * p[3];
    premultiplied[3] = p[3];
  };
  for (int row = 0; row < r->height; ++row) {
    auto* q = reinterpret_cast<float*>(VIPS_REGION_ADDR(out, r->left, r->top + row));
    // The half steps aim at pixel centres, and the subtraction turns rows counted downwards into y
    // pointing up.
    const double y = static_cast<double>(s->outArea.maxY()) - (r->top + row + 0.5);
    for (int col = 0; col < r->width; ++col, q += 4) {
      const double x = static_cast<double>(s->outArea.x) + r->left + col + 0.5;
      double sx, sy, u, v;
      s->inverse(x, y, &sx, &sy);
      toVips(s->inArea, sx, sy, &u, &v);
      float acc[4] = {0, 0, 0, 0};
      if (!std::isfinite(u) || !std::isfinite(v)) {
        // stays transparent
      } else if (s->nearest) {
        pixel(static_cast<long>(std::floor(u)), static_cast<long>(std::floor(v)), acc);
      } else {
        // Centres lie at half positions, so half a pixel is taken off to find the left and upper
        // neighbours. For u = 3.25, uc is 2.75: pixel 2 gets weight 0.25 and pixel 3 gets 0.75.
        const double uc = u - 0.5, vc = v - 0.5;
        const double fu0 = std::floor(uc), fv0 = std::floor(vc);
        const auto i0 = static_cast<long>(fu0), j0 = static_cast<long>(fv0);
        const auto fu = static_cast<float>(uc - fu0), fv = static_cast<float>(vc - fv0);
        float p00[4], p10[4], p01[4], p11[4];
        pixel(i0, j0, p00);
        pixel(i0 + 1, j0, p10);
        pixel(i0, j0 + 1, p01);
        pixel(i0 + 1, j0 + 1, p11);
        for (int c = 0; c < 4; ++c) {
          const float top = p00[c] + (p10[c] - p00[c]) * fu;
          const float bottom = p01[c] + (p11[c] - p01[c]) * fu;
          acc[c] = top + (bottom - top) * fv;
        }
      }
      // Divides the alpha out again. Halfway between opaque red and a transparent pixel, acc is
      // (0.5, 0, 0, 0.5) and the result is full red at alpha 0.5. Zero alpha is written as all
      // zeros, avoiding a division by zero.
      if (acc[3] > 0) {
        q[0] = acc[0] / acc[3];
        q[1] = acc[1] / acc[3];
        q[2] = acc[2] / acc[3];
        q[3] = acc[3];
      } else {
        q[0] = q[1] = q[2] = q[3] = 0;
      }
    }
  }
  return 0;
}

}  // namespace

// `inArea` must describe the pixels of `in` one to one, since source rows are counted from its
// maxY. Small tiles suit this access, as a rotated strip would need a large part of the source.
VImage resample(const VImage& in, const PixelRect& inArea, const PixelRect& outArea, InverseMap inverse,
                bool nearest) {
  const VImage source = fourFloat(in);
  auto* state = new ResampleState{inArea, outArea, std::move(inverse), nearest, source.width(), source.height()};
  return generated({source}, VIPS_DEMAND_STYLE_SMALLTILE, generateResample, state, destroyResample,
                   Shape{static_cast<int>(outArea.width), static_cast<int>(outArea.height), 4, VIPS_FORMAT_FLOAT});
}

namespace {

// The Lanczos kernel reaches 3 samples to either side, so 6 positions can have a weight other than
// zero.
constexpr int kTaps = 6;

struct EnlargeState {
  bool horizontal;
  // Source width or height, whichever is being enlarged; taps are clamped to inLength - 1.
  int inLength;
  std::vector<int> first;       // first tap per output position, unclamped
  std::vector<int> taps;        // kTaps input positions per output position, clamped to the input
  std::vector<float> weights;   // kTaps per output position, summing to 1
};

void destroyEnlarge(gpointer data) { delete static_cast<EnlargeState*>(data); }

// sinc(x) * sinc(x / 3), with the 3 of the second denominator moved to the front. Zero is handled
// apart because the formula would be 0 / 0 there.
double lanczos3(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// Each output position is a weighted sum of six source samples along one axis; the other axis
// passes through unchanged. Positions, weights and taps were all worked out in lanczosEnlarged.
int generateEnlarge(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(seq);
  const auto* s = static_cast<const EnlargeState*>(b);
  const VipsRect* r = &out->valid;
  const int o0 = s->horizontal ? r->left : r->top;
  const int o1 = (s->horizontal ? r->left + r->width : r->top + r->height) - 1;
  // `first` never decreases along the axis, so the tile's first and last positions bound the taps
  // it needs. The limits are clamped like the taps, which therefore stay within the prepared
  // region.
  const int lo = std::max(0, s->first[static_cast<std::size_t>(o0)]);
  const int hi = std::min(s->inLength - 1, s->first[static_cast<std::size_t>(o1)] + kTaps - 1);
  VipsRect need = s->horizontal ? VipsRect{lo, r->top, hi - lo + 1, r->height} : VipsRect{r->left, lo, r->width, hi - lo + 1};
  if (vips_region_prepare(in, &need)) return -1;
  const int bands = out->im->Bands;
  auto tap = [&](int o, int k) { return s->taps[static_cast<std::size_t>(o) * kTaps + static_cast<std::size_t>(k)]; };
  if (s->horizontal) {
    for (int y = 0; y < r->height; ++y) {
      // `p` points at source column lo, not column 0, which is why lo is subtracted from each tap
      // below.
      const auto* p = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in, lo, r->top + y));
      auto* q = reinterpret_cast<float*>(VIPS_REGION_ADDR(out, r->left, r->top + y));
      for (int x = 0; x < r->width; ++x) {
        const int o = r->left + x;
        const float* w = &s->weights[static_cast<std::size_t>(o) * kTaps];
        const int* t = &s->taps[static_cast<std::size_t>(o) * kTaps];
        // The same sum as the loop below, written out for images of a single band.
        if (bands == 1) {
          *q++ = w[0] * p[t[0] - lo] + w[1] * p[t[1] - lo] + w[2] * p[t[2] - lo] + w[3] * p[t[3] - lo] +
                 w[4] * p[t[4] - lo] + w[5] * p[t[5] - lo];
          continue;
        }
        for (int c = 0; c < bands; ++c) {
          float sum = 0;
          for (int k = 0; k < kTaps; ++k) sum += w[k] * p[(t[k] - lo) * bands + c];
          *q++ = sum;
        }
      }
    }
  } else {
    // Vertically, a sample combines with those straight above and below it, so bands need no
    // separate treatment and the row is one run of width * bands floats.
    const int n = r->width * bands;
    for (int y = 0; y < r->height; ++y) {
      const int o = r->top + y;
      const float* w = &s->weights[static_cast<std::size_t>(o) * kTaps];
      const float* rows[kTaps];
      for (int k = 0; k < kTaps; ++k) rows[k] = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in, r->left, tap(o, k)));
      auto* q = reinterpret_cast<float*>(VIPS_REGION_ADDR(out, r->left, o));
      for (int i = 0; i < n; ++i) {
        float sum = 0;
        for (int k = 0; k < kTaps; ++k) sum += w[k] * rows[k][i];
        q[i] = sum;
      }
    }
  }
  return 0;
}

}  // namespace

// Stretches one axis, so a full enlargement takes two calls, one for each direction. `scale` must
// be positive; the kernel is not widened for values under 1, where source samples would be
// skipped.
VImage lanczosEnlarged(const VImage& source, double scale, bool horizontal) {
  const VImage in = source.cast(VIPS_FORMAT_FLOAT);
  auto* state = new EnlargeState;
  state->horizontal = horizontal;
  state->inLength = horizontal ? in.width() : in.height();
  // Rounded to the nearest length but at least 1: 3 samples at 1.5 give 4.5 and thus 5.
  const int outLength = static_cast<int>(std::max<long>(1, std::lround(state->inLength * scale)));
  state->first.resize(static_cast<std::size_t>(outLength));
  state->weights.resize(static_cast<std::size_t>(outLength) * kTaps);
  state->taps.resize(static_cast<std::size_t>(outLength) * kTaps);
  for (int o = 0; o < outLength; ++o) {
    // Converts between pixel centres. At scale 2, output 3 lies at 3.5 / 2 - 0.5 = 1.25, so
    // `first` is -1 and the taps run from -1 to 4.
    const double centre = (o + 0.5) / scale - 0.5;
    const int first = static_cast<int>(std::floor(centre)) - 2;
    state->first[static_cast<std::size_t>(o)] = first;
    double w[kTaps], total = 0;
    // Six samples of the kernel do not add up to exactly 1; dividing by the total keeps flat areas
    // at their level.
    for (int k = 0; k < kTaps; ++k) total += (w[k] = lanczos3(centre - (first + k)));
    for (int k = 0; k < kTaps; ++k) {
      state->weights[static_cast<std::size_t>(o) * kTaps + k] = static_cast<float>(w[k] / total);
      // Taps outside the image repeat its edge sample: -1 to 4 becomes 0, 0, 1, 2, 3, 4 when the
      // input has at least 5 samples.
      state->taps[static_cast<std::size_t>(o) * kTaps + k] = std::min(std::max(first + k, 0), state->inLength - 1);
    }
  }
  const Shape shape{horizontal ? outLength : in.width(), horizontal ? in.height() : outLength, in.bands(),
                    VIPS_FORMAT_FLOAT};
  return generated({in}, VIPS_DEMAND_STYLE_SMALLTILE, generateEnlarge, state, destroyEnlarge, shape);
}

namespace {

// `m` is a 3 by 3 matrix stored row by row, leading from output pixel to source pixel.
struct HomographyState {
  std::array<double, 9> m;
  int inWidth, inHeight;
};

void destroyHomography(gpointer data) { delete static_cast<HomographyState*>(data); }

// Like generateResample, but whole coordinates are pixel centres here, points outside the source
// repeat its edge, and each band is interpolated by itself with no weighting by alpha.
int generateHomography(VipsRegion* out, void* seq, void*, void* b, gboolean*) {
  auto* in = static_cast<VipsRegion*>(seq);
  const auto* s = static_cast<const HomographyState*>(b);
  const auto& m = s->m;
  const VipsRect* r = &out->valid;
  double minU = 1e300, minV = 1e300, maxU = -1e300, maxV = -1e300;
  // Takes the centres of the tile's corner pixels, hence the - 1. They bound the whole tile as
  // long as w keeps its sign across it.
  for (double u : {static_cast<double>(r->left), static_cast<double>(r->left + r->width - 1)})
    for (double v : {static_cast<double>(r->top), static_cast<double>(r->top + r->height - 1)}) {
      const double w = m[6] * u + m[7] * v + m[8];
      const double su = (m[0] * u + m[1] * v + m[2]) / w, sv = (m[3] * u + m[4] * v + m[5]) / w;
      minU = std::min(minU, su); maxU = std::max(maxU, su);
      minV = std::min(minV, sv); maxV = std::max(maxV, sv);
    }
  // The comparisons are negated so that NaN, which fails each of them, ends at lo. Clamping before
  // the cast keeps huge values out of int's range problems.
  auto clampTo = [](double x, int lo, int hi) {
    if (!(x >= lo)) return lo;
    if (!(x <= hi)) return hi;
    return static_cast<int>(x);
  };
  // rr and bb are the last column and row included, not one past them, so the box holds at least
  // one pixel even when the tile maps wholly outside the source.
  const int l = clampTo(std::floor(minU) - 1, 0, s->inWidth - 1), t = clampTo(std::floor(minV) - 1, 0, s->inHeight - 1);
  const int rr = clampTo(std::ceil(maxU) + 1, 0, s->inWidth - 1), bb = clampTo(std::ceil(maxV) + 1, 0, s->inHeight - 1);
  VipsRect need{l, t, rr - l + 1, bb - t + 1};
  if (vips_region_prepare(in, &need)) return -1;
  const int bands = out->im->Bands;
  // Region lines are measured in bytes, while `base` is indexed in floats.
  const auto stride = static_cast<std::size_t>(VIPS_REGION_LSKIP(in) / sizeof(float));
  const auto* base = reinterpret_cast<const float*>(VIPS_REGION_ADDR(in, l, t));
  for (int y = 0; y < r->height; ++y) {
    const double v = r->top + y;
    auto* q = reinterpret_cast<float*>(VIPS_REGION_ADDR(out, r->left, r->top + y));
    for (int x = 0; x < r->width; ++x) {
      const double u = r->left + x;
      const double w = m[6] * u + m[7] * v + m[8];
      // Limits the point to the prepared box. Where the box ends at the source's border, this is
      // what repeats the edge pixels.
      const double su = std::clamp((m[0] * u + m[1] * v + m[2]) / w, static_cast<double>(l), static_cast<double>(rr));
      const double sv = std::clamp((m[3] * u + m[4] * v + m[5]) / w, static_cast<double>(t), static_cast<double>(bb));
      const int i0 = std::min(static_cast<int>(su), rr), j0 = std::min(static_cast<int>(sv), bb);
      // In the last column or row the neighbour is the pixel itself, so nothing past the prepared
      // region is read.
      const int i1 = std::min(i0 + 1, rr), j1 = std::min(j0 + 1, bb);
      const auto fu = static_cast<float>(su - i0), fv = static_cast<float>(sv - j0);
      const float* p00 = base + static_cast<std::size_t>(j0 - t) * stride + static_cast<std::size_t>(i0 - l) * bands;
      const float* p10 = base + static_cast<std::size_t>(j0 - t) * stride + static_cast<std::size_t>(i1 - l) * bands;
      const float* p01 = base + static_cast<std::size_t>(j1 - t) * stride + static_cast<std::size_t>(i0 - l) * bands;
      const float* p11 = base + static_cast<std::size_t>(j1 - t) * stride + static_cast<std::size_t>(i1 - l) * bands;
      for (int c = 0; c < bands; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * fu;
        const float bottom = p01[c] + (p11[c] - p01[c]) * fu;
        *q++ = top + (bottom - top) * fv;
      }
    }
  }
  return 0;
}

}  // namespace

// `width` and `height` set the output's size alone; `m` must already lead from its pixels to those
// of `source`.
VImage homographyBilinear(const VImage& source, int width, int height, const std::array<double, 9>& m) {
  const VImage in = source.cast(VIPS_FORMAT_FLOAT);
  auto* state = new HomographyState{m, in.width(), in.height()};
  return generated({in}, VIPS_DEMAND_STYLE_SMALLTILE, generateHomography, state, destroyHomography,
                   Shape{width, height, in.bands(), VIPS_FORMAT_FLOAT});
}

// Cuts or pads `image`, which covers imageArea, until it covers `area`. Equal areas return the
// image itself, and areas with nothing in common give a transparent one.
VImage place(const VImage& image, const PixelRect& imageArea, const PixelRect& area) {
  if (imageArea.x == area.x && imageArea.y == area.y && imageArea.width == area.width &&
      imageArea.height == area.height)
    return image;
  const PixelRect common = imageArea.intersection(area);
  if (common.isEmpty()) return transparent(area.width, area.height);
  VImage part = image;
  if (common.width != imageArea.width || common.height != imageArea.height) {
    // Rows are counted from the top, so the cut starts at the difference of the upper edges: an
    // image from y = 0 to 100 cut to 20 to 80 skips 100 - 80 = 20 rows.
    part = image.extract_area(static_cast<int>(common.x - imageArea.x),
                              static_cast<int>(imageArea.maxY() - common.maxY()),
                              static_cast<int>(common.width), static_cast<int>(common.height));
  }
  if (common.width == area.width && common.height == area.height) return part;
  // The offsets are now measured from `area`, again from its upper edge for rows. The black border
  // is zero in each band, so it is transparent as well.
  return part.embed(static_cast<int>(common.x - area.x), static_cast<int>(area.maxY() - common.maxY()),
                    static_cast<int>(area.width), static_cast<int>(area.height),
                    VImage::option()->set("extend", VIPS_EXTEND_BLACK));
}

namespace {

// Number of steps between 0 and 1; the tables hold one entry more, so that 1 itself has one.
constexpr int kTableSize = 65536;

// The sRGB curve mirrored for negative values and continued above 1, so colours outside the usual
// range survive a conversion and its way back.
float exactToLinear(float c) {
  const float a = std::fabs(c);
  const float v = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
  return c < 0 ? -v : v;
}
float exactToSRGB(float c) {
  const float a = std::fabs(c);
  const float v = a <= 0.0031308f ? a * 12.92f : 1.055f * std::pow(a, 1.0f / 2.4f) - 0.055f;
  return c < 0 ? -v : v;
}

// Both tables are built on first use, under call_once as render threads may arrive together. They
// are never resized afterwards, so pointers to their data stay valid for the operations that keep
// them.
const std::vector<float>& table(bool toLinear) {
  static std::vector<float> linearTable, encodedTable;
  static std::once_flag once;
  std::call_once(once, [] {
    linearTable.resize(kTableSize + 1);
    encodedTable.resize(kTableSize + 1);
    for (int i = 0; i <= kTableSize; ++i) {
      const double x = static_cast<double>(i) / kTableSize;
      linearTable[i] = static_cast<float>(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
      encodedTable[i] = static_cast<float>(x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
    }
  });
  return toLinear ? linearTable : encodedTable;
}

// Blends the two nearest entries; c must lie within 0 to 1. For c = 0.5, p is 32768 and the entry
// is returned as it is.
inline float lookup(const float* t, float c) {
  const float p = c * kTableSize;
  const int i = static_cast<int>(p);
  // c = 1 lands on the last entry, which has no successor to blend with.
  if (i >= kTableSize) return t[kTableSize];
  const float f = p - static_cast<float>(i);
  return t[i] + (t[i + 1] - t[i]) * f;
}

// Values outside 0 to 1 are computed directly. NaN fails the range test too, so it never becomes a
// table index.
inline float toLinearWith(const float* t, float c) { return (c >= 0 && c <= 1) ? lookup(t, c) : exactToLinear(c); }
inline float toSRGBWith(const float* t, float c) {
  // The encoding is steep near black; the table would blur it there.
  return (c >= 0.0031308f && c <= 1) ? lookup(t, c) : exactToSRGB(c);
}

}  // namespace

// Goes through the same table as the image conversions, so a single colour and a pixel of equal
// value come out alike.
float srgbToLinear(float c) { return toLinearWith(table(true).data(), c); }
float linearToSRGB(float c) { return toSRGBWith(table(false).data(), c); }

// Applies a transfer curve to the three colours and passes alpha through. The lambda keeps the
// bare pointer `t`, so the table has to outlive the image.
template <float (*Transfer)(const float*, float)>
VImage throughTransfer(const VImage& image, const float* t) {
  return pointOperation(image, [t](const float* in, float* out, int n) {
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
      out[0] = Transfer(t, in[0]);
      out[1] = Transfer(t, in[1]);
      out[2] = Transfer(t, in[2]);
      out[3] = in[3];
    }
  });
}

// In the sRGB working space the values stay encoded, so the image is returned untouched; otherwise
// they become linear.
VImage encodedToWorking(const VImage& srgb, WorkingSpace space) {
  if (space == WorkingSpace::sRGB) return srgb;
  return throughTransfer<toLinearWith>(srgb, table(true).data());
}

VImage workingToEncoded(const VImage& working, WorkingSpace space) {
  if (space == WorkingSpace::sRGB) return working;
  return throughTransfer<toSRGBWith>(working, table(false).data());
}

// Brings an image of one to four bands to four floats, with integer samples scaled to 0 to 1.
// Floating point samples are taken as they are, without clamping.
VImage toFloatRGBA(const VImage& native) {
  VImage image = native;
  double scale;
  switch (image.format()) {
    case VIPS_FORMAT_UCHAR: scale = 1.0 / 255.0; break;
    case VIPS_FORMAT_USHORT: scale = 1.0 / 65535.0; break;
    case VIPS_FORMAT_UINT: scale = 1.0 / 4294967295.0; break;
    case VIPS_FORMAT_FLOAT: case VIPS_FORMAT_DOUBLE: scale = 1.0; break;
    default:
      throw ImageError(ImageError::Kind::unsupportedColorModel,
                       "The image uses signed or complex samples, which cannot be shown.");
  }
  const int bands = image.bands();
  // Checked before the conversion, because the cases below give a meaning to one to four bands
  // only.
  if (bands < 1 || bands > 4)
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The image has " + std::to_string(bands) + " channels, which cannot be converted to RGB.");
  image = image.cast(VIPS_FORMAT_FLOAT);
  // The lists need one entry for each band of the source, as the bands are not joined to four
  // until later.
  if (scale != 1.0) image = image.linear(std::vector<double>(static_cast<std::size_t>(bands), scale),
                                         std::vector<double>(static_cast<std::size_t>(bands), 0.0));
  // One band is grey and two are grey with alpha; the grey is repeated for red, green and blue.
  // Images without alpha get a constant 1, and four bands pass through as RGBA.
  if (bands == 1) {
    image = VImage::bandjoin({image, image, image}).bandjoin_const({1.0});
  } else if (bands == 2) {
    VImage g = image.extract_band(0), a = image.extract_band(1);
    image = VImage::bandjoin({g, g, g, a});
  } else if (bands == 3) {
    image = image.bandjoin_const({1.0});
  }
  // The samples now run from 0 to 1, which no longer fits a label such as sRGB, where libvips
  // expects 0 to 255.
  return image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_MULTIBAND));
}

// Places first, so that only the requested area goes through the transfer curve. The transparent
// padding is unaffected by that order, since the curve maps 0 to 0.
vips::VImage SourceNode::build(const BuildContext& context, const PixelRect& area) const {
  const PixelRect mine = PixelRect::fromRect(extent());
  return encodedToWorking(place(image_, mine, area), context.space);
}

}  // namespace platform::imagedetail
