#pragma once
// Internal to platform_image: the recipe nodes behind platform::Image and the
// libvips helpers that evaluate them. Nothing outside platform/image includes
// this header.
#include <vips/vips8>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/RGBA.hpp"
#include "platform/image/Rect.hpp"
#include "platform/image/WorkingSpace.hpp"

namespace platform::imagedetail {

// Whole pixels in image coordinates (bottom-left origin). A vips image for an
// area has its pixel (0, 0) at the area's top-left corner.
struct PixelRect {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  std::int64_t maxX() const { return x + width; }
  std::int64_t maxY() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  PixelRect intersection(const PixelRect& o) const;
  static PixelRect fromRect(const Rect& r);  // the integral rectangle
};

// Whether `inner` lies within `outer`.
bool contains(const PixelRect& outer, const PixelRect& inner);

struct BuildContext {
  WorkingSpace space = WorkingSpace::linear;
};

// An opaque image in the narrowest layout that holds it: one band (gray,
// r = g = b) or three (RGB). `encoded`: unsigned 8- or 16-bit samples,
// sRGB-encoded. `working`: floats in the working space. `lookup`: a one-band
// index image (8 or 16 bits) whose values are `table[index]` in the working
// space, so chains of point operations stay one table lookup.
struct Narrow {
  enum class Kind { encoded, working, lookup };
  vips::VImage image;
  Kind kind = Kind::encoded;
  std::shared_ptr<const std::vector<float>> table;
  int bands() const { return image.bands(); }
};

// What a recipe's (first) source was before it was brought to sRGB: its
// colour space's name, and whether it is a gray picture whose values were
// taken as stored (no profile converted them).
struct SourceColor {
  SourceColor() = default;
  SourceColor(std::optional<std::string> colorSpaceName, bool gray = false)  // NOLINT: names alone convert
      : name(std::move(colorSpaceName)), storedGray(gray) {}
  std::optional<std::string> name;
  bool storedGray = false;
};

class Node {
 public:
  explicit Node(Rect extent, SourceColor source = {}) : extent_(extent), source_(std::move(source)) {}
  virtual ~Node() = default;
  const Rect& extent() const { return extent_; }
  const std::optional<std::string>& colorSpaceName() const { return source_.name; }
  const SourceColor& sourceColor() const { return source_; }
  // The pixels of `area` as a four-band float image with straight alpha in the
  // working space; transparent outside this node's extent.
  virtual vips::VImage build(const BuildContext& context, const PixelRect& area) const = 0;
  // Where the node is opaque and narrow: the pixels inside can come from
  // buildNarrow(), and the node is transparent outside. Nothing when the
  // node has no such shape.
  virtual std::optional<PixelRect> opaqueBounds() const { return std::nullopt; }
  // The same pixels as build() in a narrow layout, for an area within
  // opaqueBounds(); nothing when the node cannot keep them narrow, and the
  // caller falls back to build().
  virtual std::optional<Narrow> buildNarrow(const BuildContext&, const PixelRect&) const { return std::nullopt; }
  std::optional<Narrow> narrow(const BuildContext& context, const PixelRect& area) const {
    const auto bounds = opaqueBounds();
    if (!bounds || area.isEmpty() || !contains(*bounds, area)) return std::nullopt;
    return buildNarrow(context, area);
  }
  // The narrow pixels turned gray, w·(r, g, b) + offset in the working space,
  // as one band of working floats. The mix is linear, so nodes that only
  // resample, move or select pixels apply it to their inputs first and then
  // handle one band instead of three.
  virtual std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                                const std::array<double, 3>& w, double offset) const;
  std::optional<Narrow> narrowGray(const BuildContext& context, const PixelRect& area, const std::array<double, 3>& w,
                                   double offset) const {
    const auto bounds = opaqueBounds();
    if (!bounds || area.isEmpty() || !contains(*bounds, area)) return std::nullopt;
    return buildNarrowGray(context, area, w, offset);
  }

 private:
  Rect extent_;
  SourceColor source_;
};

// Pixels already decoded or lazily loaded, four-band float, sRGB-encoded.
// `native`, when given, is the same picture as stored: one or three bands of
// unsigned 8- or 16-bit sRGB-encoded samples without alpha, or, with
// `nativeTable`, one band of samples whose sRGB-encoded values the table
// holds (a gray file converted by its profile).
class SourceNode : public Node {
 public:
  SourceNode(vips::VImage srgb, Rect extent, SourceColor source, std::optional<vips::VImage> native = std::nullopt,
             std::shared_ptr<const std::vector<float>> nativeTable = nullptr);
  vips::VImage build(const BuildContext& context, const PixelRect& area) const override;
  std::optional<PixelRect> opaqueBounds() const override;
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override;

 private:
  vips::VImage image_;
  std::optional<vips::VImage> native_;
  std::shared_ptr<const std::vector<float>> encodedTable_, linearTable_;
};

// The native layout a SourceNode can keep: 1 or 3 bands, 8 or 16 bits, no
// alpha, no packed coding.
bool isNativeNarrow(const vips::VImage& image);
// Narrow images converted: to working-space floats (tables applied), to
// four-band float straight RGBA in the working space, or with `bands` bands.
Narrow toWorking(const Narrow& narrow, WorkingSpace space);
// The working-space value of every 8-bit (levels 256) or 16-bit (65536)
// encoded sample, built once.
const std::vector<float>& workingValues(int levels, WorkingSpace space);
vips::VImage widen(const Narrow& narrow, WorkingSpace space);
Narrow withBands(const Narrow& narrow, int bands);
// Two narrow images brought to one layout (kind, sample format, bands).
void unify(Narrow& a, Narrow& b, WorkingSpace space);
// Encoded samples widened to 16 bits, so resampling keeps precision.
Narrow atLeast16Bits(const Narrow& narrow);
// A lookup table of `values` as a vips image, n × 1, one band.
vips::VImage tableImage(const std::vector<float>& values);
vips::VImage tableImage(const std::vector<std::uint16_t>& values);
vips::VImage tableImage(const std::vector<std::uint8_t>& values);
// sRGB transfer on a float image by library operations.
vips::VImage linearToEncodedImage(const vips::VImage& linear);
// The 16-bit index of a float image (values clamped to 0…1).
vips::VImage quantizedIndex(const vips::VImage& values);

void ensureVips();

// `count` pixels of four floats in, the same out.
using PixelFunction = std::function<void(const float* in, float* out, int count)>;
using PixelFunction2 = std::function<void(const float* a, const float* b, float* out, int count)>;
using InverseMap = std::function<void(double x, double y, double* sourceX, double* sourceY)>;

vips::VImage transparent(std::int64_t width, std::int64_t height);
vips::VImage constantImage(std::int64_t width, std::int64_t height, const float color[4]);
vips::VImage pointOperation(const vips::VImage& in, PixelFunction function);
// Four floats per pixel in, `bands` samples of `format` per pixel out.
using OutputFunction = std::function<void(const float* in, void* out, int count)>;
vips::VImage outputOperation(const vips::VImage& in, int bands, VipsBandFormat format, OutputFunction function);
// An image without inputs, computed a block of rows at a time by
// `fill(top, left, width, height, out, rowBytes)` in its own sample format
// (top counts from the top; row y of the block starts at out + y * rowBytes).
using BlockFunction = std::function<void(int top, int left, int width, int height, VipsPel* out, std::size_t rowBytes)>;
vips::VImage generatedBlocks(int width, int height, int bands, VipsBandFormat format, BlockFunction fill);
vips::VImage pointOperation2(const vips::VImage& a, const vips::VImage& b, PixelFunction2 function);
// Resamples `in` (covering `inArea`) into `outArea`: each output pixel centre
// is mapped back through `inverse` and sampled bilinearly (or nearest),
// premultiplied, transparent outside `in`.
vips::VImage resample(const vips::VImage& in, const PixelRect& inArea, const PixelRect& outArea,
                      InverseMap inverse, bool nearest);
// A float image enlarged along one axis by `scale` (> 1) with a Lanczos-3
// kernel, edges extended by copies: output pixel o samples the input around
// (o + 0.5) / scale − 0.5. The library itself enlarges through a generic
// affine interpolator, several times slower.
vips::VImage lanczosEnlarged(const vips::VImage& in, double scale, bool horizontal);
// A float image (any bands) resampled bilinearly through a homography:
// output pixel (u, v) samples `in` at (x / w, y / w) with (x, y, w) =
// m · (u, v, 1), in the grid where integers fall on pixel centres. Samples
// are clamped to the image; callers keep them inside.
vips::VImage homographyBilinear(const vips::VImage& in, int width, int height, const std::array<double, 9>& m);
// `image` covering `imageArea` placed into `area`, transparent elsewhere.
vips::VImage place(const vips::VImage& image, const PixelRect& imageArea, const PixelRect& area);

// sRGB transfer, extended to negative values by symmetry.
float srgbToLinear(float encoded);
float linearToSRGB(float linear);
vips::VImage encodedToWorking(const vips::VImage& srgb, WorkingSpace space);
vips::VImage workingToEncoded(const vips::VImage& working, WorkingSpace space);

// Four-band float, sRGB-encoded, straight alpha, from any 8/16-bit/float
// gray, gray+alpha, RGB or RGBA vips image. Throws ImageError otherwise.
vips::VImage toFloatRGBA(const vips::VImage& native);

}  // namespace platform::imagedetail
