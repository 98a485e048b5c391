#include "platform/image/Image.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/image/ImageError.hpp"
#include "platform/image/internal/ColorManagement.hpp"
#include "platform/image/internal/Homography.hpp"
#include "platform/image/internal/ImageNode.hpp"

namespace platform {

using imagedetail::BuildContext;
using imagedetail::Node;
using imagedetail::PixelFunction;
using imagedetail::PixelRect;
using vips::VImage;

namespace {

using NodePtr = std::shared_ptr<const Node>;

// The part of `area` that `extent` covers; the whole area for infinite extents.
PixelRect covered(const Rect& extent, const PixelRect& area) {
  if (extent.isInfinite()) return area;
  return area.intersection(PixelRect::fromRect(extent));
}

class EmptyNode : public Node {
 public:
  EmptyNode() : Node({0, 0, 0, 0}) {}
  VImage build(const BuildContext&, const PixelRect& area) const override {
    return imagedetail::transparent(area.width, area.height);
  }
};

float toWorking(double encoded, WorkingSpace space) {
  const auto v = static_cast<float>(encoded);
  return space == WorkingSpace::linear ? imagedetail::srgbToLinear(v) : v;
}

class ConstantNode : public Node {
 public:
  explicit ConstantNode(RGBA color) : Node(Rect::infinite()), color_(color) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const float c[4] = {toWorking(color_.red, context.space), toWorking(color_.green, context.space),
                        toWorking(color_.blue, context.space), static_cast<float>(color_.alpha)};
    return imagedetail::constantImage(area.width, area.height, c);
  }

 private:
  RGBA color_;
};

// A per-pixel operation; the function may depend on the working space. A
// chain of them runs as one pass over the pixels.
class PointNode : public Node {
 public:
  using Factory = std::function<PixelFunction(const BuildContext&)>;
  PointNode(NodePtr child, Factory factory)
      : Node(child->extent(), child->colorSpaceName()), child_(std::move(child)), factory_(std::move(factory)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    std::vector<PixelFunction> chain{factory_(context)};
    const Node* base = child_.get();
    while (const auto* point = dynamic_cast<const PointNode*>(base)) {
      chain.push_back(point->factory_(context));
      base = point->child_.get();
    }
    std::reverse(chain.begin(), chain.end());
    VImage source = base->build(context, inner);
    VImage result;
    if (chain.size() == 1) {
      result = imagedetail::pointOperation(source, chain.front());
    } else {
      result = imagedetail::pointOperation(source, [chain](const float* in, float* out, int n) {
        constexpr int chunk = 256;
        float a[4 * chunk], b[4 * chunk];
        for (int done = 0; done < n; done += chunk) {
          const int m = std::min(chunk, n - done);
          const float* from = in + 4 * done;
          for (std::size_t k = 0; k < chain.size(); ++k) {
            float* to = k + 1 == chain.size() ? out + 4 * done : (k % 2 ? b : a);
            chain[k](from, to, m);
            from = to;
          }
        }
      });
    }
    return imagedetail::place(result, inner, area);
  }

 private:
  NodePtr child_;
  Factory factory_;
};

class CompositeNode : public Node {
 public:
  CompositeNode(NodePtr top, NodePtr bottom)
      : Node(top->extent().united(bottom->extent()), top->colorSpaceName()), top_(std::move(top)), bottom_(std::move(bottom)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    VImage over = imagedetail::pointOperation2(
        top_->build(context, inner), bottom_->build(context, inner),
        [](const float* a, const float* b, float* out, int n) {
          for (int i = 0; i < n; ++i, a += 4, b += 4, out += 4) {
            const float keep = b[3] * (1 - a[3]);
            const float alpha = a[3] + keep;
            if (alpha > 0) {
              for (int c = 0; c < 3; ++c) out[c] = (a[c] * a[3] + b[c] * keep) / alpha;
            } else {
              out[0] = out[1] = out[2] = 0;
            }
            out[3] = alpha;
          }
        });
    return imagedetail::place(over, inner, area);
  }

 private:
  NodePtr top_, bottom_;
};

class CropNode : public Node {
 public:
  CropNode(NodePtr child, Rect rect)
      : Node(child->extent().intersection(rect), child->colorSpaceName()), child_(std::move(child)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    return imagedetail::place(child_->build(context, inner), inner, area);
  }

 private:
  NodePtr child_;
};

class NearestNode : public Node {
 public:
  explicit NearestNode(NodePtr child) : Node(child->extent(), child->colorSpaceName()), child_(std::move(child)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    return child_->build(context, area);
  }

 private:
  NodePtr child_;
};

// Geometry through an inverse map from output to source positions.
class ResampleNode : public Node {
 public:
  ResampleNode(NodePtr child, Rect extent, imagedetail::InverseMap inverse)
      : Node(extent, child->colorSpaceName()), child_(std::move(child)), inverse_(std::move(inverse)),
        nearest_(dynamic_cast<const NearestNode*>(child_.get()) != nullptr) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double x : {static_cast<double>(inner.x), static_cast<double>(inner.maxX())}) {
      for (double y : {static_cast<double>(inner.y), static_cast<double>(inner.maxY())}) {
        double sx, sy;
        inverse_(x, y, &sx, &sy);
        minX = std::min(minX, sx); maxX = std::max(maxX, sx);
        minY = std::min(minY, sy); maxY = std::max(maxY, sy);
      }
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
      return imagedetail::transparent(area.width, area.height);
    PixelRect source{static_cast<std::int64_t>(std::floor(minX)) - 2, static_cast<std::int64_t>(std::floor(minY)) - 2, 0, 0};
    source.width = static_cast<std::int64_t>(std::ceil(maxX)) + 2 - source.x;
    source.height = static_cast<std::int64_t>(std::ceil(maxY)) + 2 - source.y;
    source = covered(child_->extent(), source);
    if (source.isEmpty()) return imagedetail::transparent(area.width, area.height);
    VImage out = imagedetail::resample(child_->build(context, source), source, inner, inverse_, nearest_);
    return imagedetail::place(out, inner, area);
  }

 private:
  NodePtr child_;
  imagedetail::InverseMap inverse_;
  bool nearest_;
};

// Transforms that move whole pixels: flips, quarter turns and whole-pixel
// shifts. The matrix is a signed permutation in the library's own pixel grid
// (x right, y down): m = {a, b, c, d} with u' = a·u + b·v, v' = c·u + d·v.
class ExactNode : public Node {
 public:
  ExactNode(NodePtr child, Rect extent, AffineTransform inverse, std::array<int, 4> m)
      : Node(extent, child->colorSpaceName()), child_(std::move(child)), inverse_(inverse), m_(m) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    const Point p0 = inverse_.apply({static_cast<double>(inner.x), static_cast<double>(inner.y)});
    const Point p1 = inverse_.apply({static_cast<double>(inner.maxX()), static_cast<double>(inner.maxY())});
    const PixelRect source{static_cast<std::int64_t>(std::llround(std::min(p0.x, p1.x))),
                           static_cast<std::int64_t>(std::llround(std::min(p0.y, p1.y))),
                           static_cast<std::int64_t>(std::llround(std::fabs(p1.x - p0.x))),
                           static_cast<std::int64_t>(std::llround(std::fabs(p1.y - p0.y)))};
    VImage image = child_->build(context, source);
    const auto [a, b, c, d] = m_;
    if (a == 1 && d == 1) {
    } else if (a == -1 && d == 1) {
      image = image.flip(VIPS_DIRECTION_HORIZONTAL);
    } else if (a == 1 && d == -1) {
      image = image.flip(VIPS_DIRECTION_VERTICAL);
    } else if (a == -1 && d == -1) {
      image = image.rot(VIPS_ANGLE_D180);
    } else if (b == -1 && c == 1) {
      image = image.rot(VIPS_ANGLE_D90);
    } else if (b == 1 && c == -1) {
      image = image.rot(VIPS_ANGLE_D270);
    } else if (b == 1 && c == 1) {
      image = image.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
    } else {
      image = image.rot(VIPS_ANGLE_D270).flip(VIPS_DIRECTION_HORIZONTAL);
    }
    return imagedetail::place(image, inner, area);
  }

 private:
  NodePtr child_;
  AffineTransform inverse_;
  std::array<int, 4> m_;
};

bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }
bool isUnit(double v) { return v == 0 || v == 1 || v == -1; }

PixelFunction premultiply() {
  return [](const float* in, float* out, int n) {
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
      out[0] = in[0] * in[3]; out[1] = in[1] * in[3]; out[2] = in[2] * in[3]; out[3] = in[3];
    }
  };
}
PixelFunction unpremultiply() {
  return [](const float* in, float* out, int n) {
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
      if (in[3] > 0) {
        out[0] = in[0] / in[3]; out[1] = in[1] / in[3]; out[2] = in[2] / in[3]; out[3] = in[3];
      } else {
        out[0] = out[1] = out[2] = out[3] = 0;
      }
    }
  };
}

class LanczosNode : public Node {
 public:
  LanczosNode(NodePtr child, double sx, double sy)
      : Node(scaled(child->extent(), sx, sy), child->colorSpaceName()), child_(std::move(child)), sx_(sx), sy_(sy) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect full = PixelRect::fromRect(child_->extent());
    if (full.isEmpty()) return imagedetail::transparent(area.width, area.height);
    VImage in = imagedetail::pointOperation(child_->build(context, full), premultiply());
    // Large reductions first average whole blocks, then Lanczos covers the
    // rest: the library's Lanczos alone widens its kernel with the factor.
    const int kx = sx_ < 0.5 ? static_cast<int>(std::floor(0.5 / sx_)) : 1;
    const int ky = sy_ < 0.5 ? static_cast<int>(std::floor(0.5 / sy_)) : 1;
    double rx = sx_, ry = sy_;
    if (kx > 1 || ky > 1) {
      in = in.shrink(kx, ky);
      rx = std::max(1.0, std::round(static_cast<double>(full.width) * sx_)) / in.width();
      ry = std::max(1.0, std::round(static_cast<double>(full.height) * sy_)) / in.height();
    }
    VImage out = in.resize(rx, VImage::option()->set("vscale", ry)->set("kernel", VIPS_KERNEL_LANCZOS3));
    out = imagedetail::pointOperation(out, unpremultiply());
    const PixelRect placed{static_cast<std::int64_t>(std::lround(static_cast<double>(full.x) * sx_)),
                           static_cast<std::int64_t>(std::lround(static_cast<double>(full.y) * sy_)),
                           out.width(), out.height()};
    return imagedetail::place(out, placed, area);
  }

 private:
  static Rect scaled(const Rect& r, double sx, double sy) {
    if (r.isInfinite()) return r;
    return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
  }
  NodePtr child_;
  double sx_, sy_;
};

Rect boundingRect(const std::array<Point, 4>& p) {
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

std::array<Point, 4> cornersClockwiseFromTopLeft(const Rect& r) {
  return {Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}, Point{r.maxX(), r.minY()},
          Point{r.minX(), r.minY()}};
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

Image::Image() : node_(std::make_shared<EmptyNode>()) {}
Image::Image(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

const Rect& Image::extent() const { return node_->extent(); }
const std::optional<std::string>& Image::sourceColorSpaceName() const { return node_->colorSpaceName(); }
bool Image::isEmpty() const { return node_->extent().isEmpty(); }

Image Image::constant(RGBA color) { return Image(std::make_shared<ConstantNode>(color)); }

Image Image::fromBitmap(const Bitmap& bitmap) {
  imagedetail::ensureVips();
  if (bitmap.width <= 0 || bitmap.height <= 0) return Image();
  const std::size_t needed = bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height);
  if (bitmap.data.size() < needed)
    throw ImageError(ImageError::Kind::corrupt, "The pixel buffer is smaller than its size says.");
  VipsBandFormat format = VIPS_FORMAT_UCHAR;
  if (bytesPerComponent(bitmap.format) == 2) format = VIPS_FORMAT_USHORT;
  if (bitmap.format == PixelFormat::rgbaFloat) format = VIPS_FORMAT_FLOAT;
  VipsImage* raw = vips_image_new_from_memory_copy(bitmap.data.data(), needed, bitmap.width, bitmap.height,
                                                  channelCount(bitmap.format), format);
  if (!raw) throw ImageError(ImageError::Kind::tooLarge, "There is not enough memory for the image.");
  VImage image = imagedetail::toFloatRGBA(VImage(raw));
  if (hasAlpha(bitmap.format) && bitmap.premultiplied) image = imagedetail::pointOperation(image, unpremultiply());
  if (bitmap.colorSpace == BitmapColorSpace::grayGamma22 && isGray(bitmap.format)) {
    image = imagedetail::pointOperation(image, [](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        out[3] = in[3];
        imagedetail::convertGrayToSRGB(in, out, 1);
      }
    });
  }
  std::optional<std::string> name;
  if (bitmap.colorSpace == BitmapColorSpace::sRGB) name = "sRGB IEC61966-2.1";
  if (bitmap.colorSpace == BitmapColorSpace::grayGamma22) name = "Generic Gray Gamma 2.2 Profile";
  return Image(std::make_shared<imagedetail::SourceNode>(
      image, Rect{0, 0, static_cast<double>(bitmap.width), static_cast<double>(bitmap.height)}, name));
}

Image Image::colorMatrix(std::array<double, 4> r, std::array<double, 4> g, std::array<double, 4> b,
                         std::array<double, 4> a, std::array<double, 4> bias) const {
  float m[4][5];
  const std::array<double, 4>* rows[4] = {&r, &g, &b, &a};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = static_cast<float>((*rows[i])[static_cast<std::size_t>(j)]);
    m[i][4] = static_cast<float>(bias[static_cast<std::size_t>(i)]);
  }
  std::array<float, 20> flat;
  std::copy(&m[0][0], &m[0][0] + 20, flat.begin());
  return Image(std::make_shared<PointNode>(node_, [flat](const BuildContext&) -> PixelFunction {
    return [flat](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float p[4] = {in[0], in[1], in[2], in[3]};
        for (int c = 0; c < 4; ++c) {
          const float* row = &flat[static_cast<std::size_t>(c * 5)];
          out[c] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3] * p[3] + row[4];
        }
      }
    };
  }));
}

Image Image::colorInvert() const {
  return Image(std::make_shared<PointNode>(node_, [](const BuildContext&) -> PixelFunction {
    return [](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        out[0] = 1 - in[0]; out[1] = 1 - in[1]; out[2] = 1 - in[2]; out[3] = in[3];
      }
    };
  }));
}

Image Image::colorClamp(RGBA lo, RGBA hi) const {
  const float mn[4] = {static_cast<float>(lo.red), static_cast<float>(lo.green), static_cast<float>(lo.blue),
                       static_cast<float>(lo.alpha)};
  const float mx[4] = {static_cast<float>(hi.red), static_cast<float>(hi.green), static_cast<float>(hi.blue),
                       static_cast<float>(hi.alpha)};
  std::array<float, 8> limits{mn[0], mn[1], mn[2], mn[3], mx[0], mx[1], mx[2], mx[3]};
  return Image(std::make_shared<PointNode>(node_, [limits](const BuildContext&) -> PixelFunction {
    return [limits](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4)
        for (int c = 0; c < 4; ++c)
          out[c] = std::min(limits[static_cast<std::size_t>(c + 4)], std::max(limits[static_cast<std::size_t>(c)], in[c]));
    };
  }));
}

Image Image::colorMap(const Image& gradient) const {
  if (gradient.isEmpty() || gradient.extent().isInfinite()) return *this;
  NodePtr strip = gradient.node();
  return Image(std::make_shared<PointNode>(node_, [strip](const BuildContext& context) -> PixelFunction {
    const PixelRect all = PixelRect::fromRect(strip->extent());
    const PixelRect bottom{all.x, all.y, all.width, 1};
    VImage row = strip->build(context, bottom);
    std::size_t size = 0;
    void* memory = row.write_to_memory(&size);
    auto entries = std::make_shared<std::vector<float>>(static_cast<const float*>(memory),
                                                        static_cast<const float*>(memory) + size / sizeof(float));
    g_free(memory);
    return [entries](const float* in, float* out, int n) {
      const std::vector<float>& e = *entries;
      const int count = static_cast<int>(e.size() / 4);
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float key = clamp01(0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2]);
        const float position = key * static_cast<float>(count - 1);
        int k = static_cast<int>(position);
        if (k > count - 1) k = count - 1;
        const int k2 = std::min(count - 1, k + 1);
        const float f = position - static_cast<float>(k);
        const float* a = &e[static_cast<std::size_t>(k * 4)];
        const float* b = &e[static_cast<std::size_t>(k2 * 4)];
        out[0] = a[0] + (b[0] - a[0]) * f;
        out[1] = a[1] + (b[1] - a[1]) * f;
        out[2] = a[2] + (b[2] - a[2]) * f;
        out[3] = in[3] * (a[3] + (b[3] - a[3]) * f);
      }
    };
  }));
}

Image Image::colorCube(int dimension, std::vector<float> data) const {
  if (dimension < 2 || data.size() != static_cast<std::size_t>(dimension) * dimension * dimension * 4)
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The colour cube data does not match its dimension.");
  auto cube = std::make_shared<const std::vector<float>>(std::move(data));
  return Image(std::make_shared<PointNode>(node_, [cube, dimension](const BuildContext& context) -> PixelFunction {
    const bool linear = context.space == WorkingSpace::linear;
    return [cube, dimension, linear](const float* in, float* out, int n) {
      const std::vector<float>& c = *cube;
      const int d = dimension;
      const float top = static_cast<float>(d - 1);
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        float rgb[3];
        for (int k = 0; k < 3; ++k) rgb[k] = clamp01(linear ? imagedetail::linearToSRGB(in[k]) : in[k]) * top;
        int i0[3], i1[3];
        float f[3];
        for (int k = 0; k < 3; ++k) {
          i0[k] = std::min(d - 1, static_cast<int>(rgb[k]));
          i1[k] = std::min(d - 1, i0[k] + 1);
          f[k] = rgb[k] - static_cast<float>(i0[k]);
        }
        float result[4] = {0, 0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
          const int ri = (corner & 1) ? i1[0] : i0[0];
          const int gi = (corner & 2) ? i1[1] : i0[1];
          const int bi = (corner & 4) ? i1[2] : i0[2];
          const float w = ((corner & 1) ? f[0] : 1 - f[0]) * ((corner & 2) ? f[1] : 1 - f[1]) *
                          ((corner & 4) ? f[2] : 1 - f[2]);
          if (w == 0) continue;
          const float* e = &c[static_cast<std::size_t>(((bi * d + gi) * d + ri) * 4)];
          for (int k = 0; k < 4; ++k) result[k] += w * e[k];
        }
        for (int k = 0; k < 3; ++k) out[k] = linear ? imagedetail::srgbToLinear(result[k]) : result[k];
        out[3] = in[3] * result[3];
      }
    };
  }));
}

Image Image::colorKernel(ColorKernel kernel) const {
  auto shared = std::make_shared<const ColorKernel>(std::move(kernel));
  return Image(std::make_shared<PointNode>(node_, [shared](const BuildContext&) -> PixelFunction {
    return [shared](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) (*shared)(in, out);
    };
  }));
}

Image Image::composited(const Image& background) const {
  return Image(std::make_shared<CompositeNode>(node_, background.node()));
}

Image Image::composited(RGBA color) const {
  return composited(constant(color)).cropped(extent());
}

Image Image::cropped(const Rect& rect) const {
  return Image(std::make_shared<CropNode>(node_, rect.standardized()));
}

Image Image::samplingNearest() const { return Image(std::make_shared<NearestNode>(node_)); }

Image Image::transformed(const AffineTransform& given) const {
  if (isEmpty()) return *this;
  // Quarter turns built from sines and cosines land a hair off whole numbers.
  AffineTransform t = given;
  for (double* v : {&t.a, &t.b, &t.c, &t.d})
    if (std::fabs(*v - std::round(*v)) < 1e-12) *v = std::round(*v);
  for (double* v : {&t.tx, &t.ty})
    if (std::fabs(*v - std::round(*v)) < 1e-9) *v = std::round(*v);
  if (std::fabs(t.determinant()) < 1e-12) return Image();
  Rect out = extent();
  if (!out.isInfinite()) {
    std::array<Point, 4> corners = cornersClockwiseFromTopLeft(extent());
    for (Point& p : corners) p = t.apply(p);
    out = boundingRect(corners);
  }
  const AffineTransform inverse = t.inverted();
  const Rect e = extent();
  if (!e.isInfinite() && isUnit(t.a) && isUnit(t.b) && isUnit(t.c) && isUnit(t.d) &&
      std::fabs(std::fabs(t.determinant()) - 1) < 1e-12 && isWhole(t.tx) && isWhole(t.ty)) {
    // x right / y up to the library's x right / y down flips the sign of b and c.
    const std::array<int, 4> m{static_cast<int>(t.a), static_cast<int>(-t.c), static_cast<int>(-t.b), static_cast<int>(t.d)};
    return Image(std::make_shared<ExactNode>(node_, out, inverse, m));
  }
  return Image(std::make_shared<ResampleNode>(node_, out, [inverse](double x, double y, double* sx, double* sy) {
    const Point p = inverse.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }));
}

Image Image::oriented(int orientation) const {
  if (orientation < 2 || orientation > 8 || isEmpty() || extent().isInfinite()) return *this;
  const Rect e = extent();
  const double x0 = e.x, y0 = e.y, w = e.width, h = e.height;
  const bool swap = orientation >= 5;
  const double H = swap ? w : h;
  auto source = [=](double X, double Y, double* sx, double* sy) {
    const double p = X - x0, q = (y0 + H) - Y;  // top-left coordinates of the result
    double sp = p, sq = q;
    switch (orientation) {
      case 2: sp = w - p; break;
      case 3: sp = w - p; sq = h - q; break;
      case 4: sq = h - q; break;
      case 5: sp = q; sq = p; break;
      case 6: sp = q; sq = h - p; break;
      case 7: sp = w - q; sq = h - p; break;
      case 8: sp = w - q; sq = p; break;
      default: break;
    }
    *sx = x0 + sp;
    *sy = y0 + h - sq;
  };
  // The map is affine; read it off at three points and let transformed() pick
  // the whole-pixel path.
  double ox, oy, xx, xy, yx, yy;
  source(0, 0, &ox, &oy);
  source(1, 0, &xx, &xy);
  source(0, 1, &yx, &yy);
  const AffineTransform inverse{xx - ox, xy - oy, yx - ox, yy - oy, ox, oy};
  return transformed(inverse.inverted());
}

Image Image::lanczosScaled(double scale, double aspectRatio) const {
  if (isEmpty() || extent().isInfinite() || !(scale > 0) || !(aspectRatio > 0)) return *this;
  return Image(std::make_shared<LanczosNode>(node_, scale * aspectRatio, scale));
}

Image Image::perspectiveTransformed(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft) const {
  if (isEmpty() || extent().isInfinite()) return *this;
  const std::array<Point, 4> to{topLeft, topRight, bottomRight, bottomLeft};
  const auto inverse = imagedetail::Homography::through(to, cornersClockwiseFromTopLeft(extent()));
  if (!inverse) return *this;
  const imagedetail::Homography h = *inverse;
  return Image(std::make_shared<ResampleNode>(node_, boundingRect(to), [h](double x, double y, double* sx, double* sy) {
    const Point p = h.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }));
}

Image Image::perspectiveCorrected(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft) const {
  if (isEmpty() || extent().isInfinite()) return *this;
  auto length = [](Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const double w = std::round((length(topLeft, topRight) + length(bottomLeft, bottomRight)) / 2);
  const double h = std::round((length(topLeft, bottomLeft) + length(topRight, bottomRight)) / 2);
  if (!(w >= 1) || !(h >= 1)) return *this;
  const Rect out{0, 0, w, h};
  const auto map = imagedetail::Homography::through(cornersClockwiseFromTopLeft(out),
                                                    {topLeft, topRight, bottomRight, bottomLeft});
  if (!map) return *this;
  const imagedetail::Homography m = *map;
  return Image(std::make_shared<ResampleNode>(node_, out, [m](double x, double y, double* sx, double* sy) {
    const Point p = m.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }));
}

}  // namespace platform
