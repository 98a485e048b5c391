#pragma once
// Internal to platform_image: the recipe nodes behind platform::Image and the
// libvips helpers that evaluate them. Nothing outside platform/image includes
// this header.
#include <vips/vips8>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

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

struct BuildContext {
  WorkingSpace space = WorkingSpace::linear;
};

class Node {
 public:
  explicit Node(Rect extent, std::optional<std::string> colorSpaceName = std::nullopt)
      : extent_(extent), colorSpaceName_(std::move(colorSpaceName)) {}
  virtual ~Node() = default;
  const Rect& extent() const { return extent_; }
  const std::optional<std::string>& colorSpaceName() const { return colorSpaceName_; }
  // The pixels of `area` as a four-band float image with straight alpha in the
  // working space; transparent outside this node's extent.
  virtual vips::VImage build(const BuildContext& context, const PixelRect& area) const = 0;

 private:
  Rect extent_;
  std::optional<std::string> colorSpaceName_;
};

// Pixels already decoded or lazily loaded, four-band float, sRGB-encoded.
class SourceNode : public Node {
 public:
  SourceNode(vips::VImage srgb, Rect extent, std::optional<std::string> colorSpaceName)
      : Node(extent, std::move(colorSpaceName)), image_(std::move(srgb)) {}
  vips::VImage build(const BuildContext& context, const PixelRect& area) const override;

 private:
  vips::VImage image_;
};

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
vips::VImage pointOperation2(const vips::VImage& a, const vips::VImage& b, PixelFunction2 function);
// Resamples `in` (covering `inArea`) into `outArea`: each output pixel centre
// is mapped back through `inverse` and sampled bilinearly (or nearest),
// premultiplied, transparent outside `in`.
vips::VImage resample(const vips::VImage& in, const PixelRect& inArea, const PixelRect& outArea,
                      InverseMap inverse, bool nearest);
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
