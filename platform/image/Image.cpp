/*
 * Describes images as trees of nodes that hold recipes, not results: an Image method usually wraps
 * the current node in a new one and leaves the old image as it was. Pixels are made when a node is
 * asked for a rectangle in a plane whose y points up. build() answers with four float bands in the
 * working space, colours not multiplied by alpha. buildNarrow() and buildNarrowGray() answer with
 * fewer bands and no alpha, and count on the rectangle lying inside opaqueBounds(). Requests
 * travel down to the children; the images that come back have their rows from the top, so row
 * offsets are taken from maxY().
 */
#include "platform/image/Image.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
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
using imagedetail::SourceColor;
using vips::VImage;

namespace {

using NodePtr = std::shared_ptr<const Node>;
using imagedetail::Narrow;

// A rectangle that stands for "everywhere".
constexpr std::int64_t kEverywhere = std::int64_t{1} << 40;
// Runs from −2^40 to 2^40 on both axes, which leaves 64-bit sums and intersections far from
// overflow. It also serves as a marker: opaqueBounds() of an endless node returns exactly this
// rectangle, and sameRect() recognises it.
const PixelRect kUnbounded{-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere};

bool sameRect(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Opaque bounds that fill the node's whole-pixel extent, so that the node is
// transparent outside them whatever its operations do there.
std::optional<PixelRect> fillingExtent(const std::optional<PixelRect>& bounds, const Rect& extent) {
  if (!bounds) return std::nullopt;
  // An endless extent has no whole-pixel rectangle to compare with, so only the marker itself
  // counts as filling it.
  if (extent.isInfinite()) return sameRect(*bounds, kUnbounded) ? bounds : std::nullopt;
  if (!sameRect(*bounds, PixelRect::fromRect(extent))) return std::nullopt;
  return bounds;
}

// The part of `area` that `extent` covers; the whole area for infinite extents.
PixelRect covered(const Rect& extent, const PixelRect& area) {
  if (extent.isInfinite()) return area;
  return area.intersection(PixelRect::fromRect(extent));
}

// Stands for an image without pixels: its extent has no size, yet a request for an area still gets
// an image of that size, wholly transparent.
class EmptyNode : public Node {
 public:
  EmptyNode() : Node({0, 0, 0, 0}) {}
  VImage build(const BuildContext&, const PixelRect& area) const override {
    return imagedetail::transparent(area.width, area.height);
  }
};

// Takes one sRGB-encoded colour component to the working space. Alpha must not go through here, as
// it has no transfer curve.
float toWorking(double encoded, WorkingSpace space) {
  const auto v = static_cast<float>(encoded);
  return space == WorkingSpace::linear ? imagedetail::srgbToLinear(v) : v;
}

class ConstantNode : public Node {
 public:
  explicit ConstantNode(RGBA color) : Node(Rect::infinite()), color_(color) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    // Only the three colours are converted; alpha is stored as given.
    const float c[4] = {toWorking(color_.red, context.space), toWorking(color_.green, context.space),
                        toWorking(color_.blue, context.space), static_cast<float>(color_.alpha)};
    return imagedetail::constantImage(area.width, area.height, c);
  }
  std::optional<PixelRect> opaqueBounds() const override {
    // Anything short of exactly 1 needs an alpha band, which the narrow form lacks.
    if (color_.alpha != 1) return std::nullopt;
    return kUnbounded;
  }
  // Gives one band when the three components are equal, else three. Exact 16-bit samples are
  // preferred, with floats for colours that 16 bits would change.
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    const bool gray = color_.red == color_.green && color_.green == color_.blue;
    std::vector<double> values{color_.red};
    if (!gray) values = {color_.red, color_.green, color_.blue};
    bool whole = true;
    // True when each component falls on a 16-bit step. 0.2 × 65535 = 13107 does, so it stays an
    // integer; 0.5 × 65535 = 32767.5 does not, so the colour goes to the float branch, as does a
    // value outside 0…1.
    for (double v : values) whole = whole && v >= 0 && v <= 1 && std::fabs(v * 65535 - std::round(v * 65535)) < 1e-9;
    // An image of zeros with one band per value; adding a constant to each band then paints the
    // colour.
    const VImage black = VImage::black(static_cast<int>(area.width), static_cast<int>(area.height),
                                       VImage::option()->set("bands", static_cast<int>(values.size())));
    if (whole) {
      std::vector<double> samples;
      // Rounding first matters because the cast to 16 bits drops the fraction, and the product may
      // sit a hair below the whole number.
      for (double v : values) samples.push_back(std::round(v * 65535));
      return Narrow{black.linear(std::vector<double>(values.size(), 1.0), samples).cast(VIPS_FORMAT_USHORT),
                    Narrow::Kind::encoded, nullptr};
    }
    std::vector<double> working;
    for (double v : values) working.push_back(toWorking(v, context.space));
    return Narrow{black.linear(std::vector<double>(values.size(), 1.0), working).cast(VIPS_FORMAT_FLOAT),
                  Narrow::Kind::working, nullptr};
  }

 private:
  RGBA color_;
};

// A linear ramp. Its parameter is made by the library's own operations from
// pixel positions; gray opaque ramps stay one band of 16-bit samples.
class GradientNode : public Node {
 public:
  GradientNode(Point start, RGBA startColor, Point end, RGBA endColor)
      : Node(Rect::infinite()), start_(start), end_(end), from_(startColor), to_(endColor) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    // One parameter drives all four bands, each being from + step × t. The mixing is done on
    // encoded values, and only the finished ramp goes to the working space.
    const VImage t = parameter(area);
    const std::vector<double> from{from_.red, from_.green, from_.blue, from_.alpha};
    const std::vector<double> step{to_.red - from_.red, to_.green - from_.green, to_.blue - from_.blue,
                                   to_.alpha - from_.alpha};
    // The copy changes the tag and not the samples: the bands are to be taken as plain numbers,
    // without a colour meaning derived from the joined inputs.
    const VImage encoded = VImage::bandjoin({t, t, t, t}).linear(step, from).cast(VIPS_FORMAT_FLOAT).copy(
        VImage::option()->set("interpretation", VIPS_INTERPRETATION_MULTIBAND));
    return imagedetail::encodedToWorking(encoded, context.space);
  }
  std::optional<PixelRect> opaqueBounds() const override {
    // With both ends at alpha 1 each mix of them has alpha 1 as well.
    if (from_.alpha != 1 || to_.alpha != 1) return std::nullopt;
    return kUnbounded;
  }
  std::optional<Narrow> buildNarrow(const BuildContext&, const PixelRect& area) const override {
    const bool gray = from_.red == from_.green && from_.green == from_.blue && to_.red == to_.green &&
                      to_.green == to_.blue;
    // The gray ramp needs equal components at both ends; a gray start with a coloured end takes
    // the three-band way below.
    if (gray) return Narrow{grayRows(area), Narrow::Kind::encoded, nullptr};
    const VImage t = parameter(area);
    // The added 0.5 turns the truncating cast into rounding: 0.5 becomes 32767.5 + 0.5 = 32768.
    const std::vector<double> from{65535.0 * from_.red + 0.5, 65535.0 * from_.green + 0.5, 65535.0 * from_.blue + 0.5};
    const std::vector<double> step{65535.0 * (to_.red - from_.red), 65535.0 * (to_.green - from_.green),
                                   65535.0 * (to_.blue - from_.blue)};
    return Narrow{VImage::bandjoin({t, t, t}).linear(step, from).cast(VIPS_FORMAT_USHORT), Narrow::Kind::encoded,
                  nullptr};
  }

 private:
  // One band of 16-bit samples made a block of rows at a time: along a row
  // the parameter grows by a constant step, a horizontal ramp repeats its
  // first row and a vertical one fills each row with one sample.
  VImage grayRows(const PixelRect& area) const {
    const double dx = end_.x - start_.x, dy = end_.y - start_.y;
    const double d2 = dx * dx + dy * dy;
    double a = 0, b = 0, c = 0;  // a length doubles cannot square: the start colour, as on the float path
    // The squared length can underflow to 0 or overflow to infinity. The three coefficients then
    // stay 0, and each sample is the start colour.
    if (d2 > 0 && std::isfinite(d2)) {
      a = dx / d2;
      // Negative because rows are counted downwards while y grows upwards.
      b = -dy / d2;
      // The parameter at the centre of the area's top left pixel. For a ramp from (0, 0) to (4, 0)
      // over an area starting at x = 0, a = 4 / 16 = 0.25 and c = 0.5 × 4 / 16 = 0.125, so the
      // four columns get 0.125, 0.375, 0.625 and 0.875.
      c = ((static_cast<double>(area.x) + 0.5 - start_.x) * dx + (static_cast<double>(area.maxY()) - 0.5 - start_.y) * dy) / d2;
    }
    const double from = from_.red, span = to_.red - from_.red;
    // The generator captures copies of the numbers instead of the node, so it does not depend on
    // how long the node lives.
    return imagedetail::generatedBlocks(
        static_cast<int>(area.width), static_cast<int>(area.height), 1, VIPS_FORMAT_USHORT,
        [a, b, c, from, span](int top, int left, int width, int height, VipsPel* out, std::size_t rowBytes) {
          for (int y = 0; y < height; ++y) {
            auto* q = reinterpret_cast<std::uint16_t*>(out + rowBytes * static_cast<std::size_t>(y));
            // With b at 0 the rows are alike. Row 0 of the block has to be computed first, since
            // it is the source of the copies.
            if (y > 0 && b == 0) {
              std::memcpy(q, out, sizeof(std::uint16_t) * static_cast<std::size_t>(width));
            } else {
              const double rowStart = c + b * (top + y);
              // A ramp without horizontal change has one value per row; rampRow() relies on a not
              // being 0.
              if (a == 0) std::fill_n(q, width, rampSample(rowStart, from, span));
              else rampRow(q, rowStart, a, left, width, from, span);
            }
          }
        });
  }
  // Clamps the parameter before conversion, so positions before the start or after the end take
  // the end colours.
  static std::uint16_t rampSample(double t, double from, double span) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return unclampedSample(t, from, span);
  }
  // Adds 0.5 and truncates, which rounds values that are not negative. A ramp from 0 to 1 at t =
  // 0.125 gives 8191.875 + 0.5, stored as 8192. The parameter and the mixed colour must lie in
  // 0…1, or the result does not fit 16 bits.
  static std::uint16_t unclampedSample(double t, double from, double span) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(65535.0 * (from + span * t) + 0.5));
  }
  // The parameter is monotone along a row (so is its rounding), so the
  // columns where it lies inside [0, 1] are one run; outside it the samples
  // are the two ends' and inside no clamp is needed, which lets the compiler
  // vectorize the loop.
  static void rampRow(std::uint16_t* q, double rowStart, double a, int left, int width, double from, double span) {
    // Multiplied out for each column instead of summed step by step: errors do not build up, and a
    // column gets the same value whichever block it falls in.
    const auto t = [&](int i) { return rowStart + a * static_cast<double>(left + i); };
    // The first column at or after `low` (within [low, width]) where `past` holds.
    const auto firstWhere = [&](int low, auto past) {
      // Binary search, valid because the condition, once true along the row, stays true. The
      // answer is width when it holds nowhere.
      int high = width;
      while (low < high) {
        const int mid = low + (high - low) / 2;
        if (past(t(mid))) high = mid;
        else low = mid + 1;
      }
      return low;
    };
    // A falling ramp enters the range through 1 and leaves it through 0, so the conditions and the
    // end colours swap.
    const bool rising = a > 0;
    const int inside = rising ? firstWhere(0, [](double v) { return !(v < 0); }) : firstWhere(0, [](double v) { return !(v > 1); });
    // For a = 0.25 and a row starting at −0.375, eight columns run −0.375, −0.125, 0.125, … 0.875,
    // 1.125, 1.375. That gives inside = 2 and beyond = 6: two columns of the start colour, four
    // computed, two of the end colour.
    const int beyond = rising ? firstWhere(inside, [](double v) { return v > 1; }) : firstWhere(inside, [](double v) { return v < 0; });
    std::fill_n(q, inside, rampSample(rising ? 0 : 1, from, span));
    for (int i = inside; i < beyond; ++i) q[i] = unclampedSample(t(i), from, span);
    std::fill_n(q + beyond, width - beyond, rampSample(rising ? 1 : 0, from, span));
  }
  // t = clamp(((p − start) · d) / |d|², 0, 1) at each pixel centre p.
  VImage parameter(const PixelRect& area) const {
    const double dx = end_.x - start_.x, dy = end_.y - start_.y;
    const double d2 = dx * dx + dy * dy;
    // Used twice: as the answer for a length that cannot be squared, and as the lower limit of the
    // clamp.
    const VImage zero = VImage::black(static_cast<int>(area.width), static_cast<int>(area.height)).cast(VIPS_FORMAT_FLOAT);
    if (!(d2 > 0) || !std::isfinite(d2)) return zero;
    // Pixel (u, v), v down from the area's top, has its centre at
    // (area.x + u + 0.5, area.maxY() − v − 0.5).
    const double a = dx / d2, b = -dy / d2;
    // The same constant as in grayRows(), so the gray and the coloured path place a ramp alike.
    const double c = ((static_cast<double>(area.x) + 0.5 - start_.x) * dx +
                      (static_cast<double>(area.maxY()) - 0.5 - start_.y) * dy) / d2;
    const VImage xy = VImage::xyz(static_cast<int>(area.width), static_cast<int>(area.height));
    double weights[2] = {a, b};
    // The position image has u and v as its two bands; the 2 × 1 matrix reduces them to a·u + b·v,
    // and c is added to that.
    const VImage t = xy.recomb(VImage::new_matrix(2, 1, weights, 2)).linear(1.0, c).cast(VIPS_FORMAT_FLOAT);
    const VImage low = (t < 0.0).ifthenelse(zero, t);
    // The zeros plus 1 make an image of ones, the upper limit. Both limits are applied per pixel
    // by choosing between images.
    return (low > 1.0).ifthenelse(zero.linear(1.0, 1.0), low).cast(VIPS_FORMAT_FLOAT);
  }

  Point start_, end_;
  RGBA from_, to_;
};

// A per-pixel operation; the function may depend on the working space. A
// chain of them runs as one pass over the pixels.
class PointNode : public Node {
 public:
  using Factory = std::function<PixelFunction(const BuildContext&)>;
  // `matrix`, for a colour matrix: four rows of four weights and a bias.
  PointNode(NodePtr child, Factory factory, std::optional<std::array<float, 20>> matrix = std::nullopt)
      : Node(child->extent(), child->sourceColor()), child_(std::move(child)), factory_(std::move(factory)),
        matrix_(matrix) {}
  // A point operation cannot be trusted to keep the outside of its child transparent, so a child
  // that is opaque in only a part of its extent offers nothing here.
  std::optional<PixelRect> opaqueBounds() const override {
    return fillingExtent(child_->opaqueBounds(), child_->extent());
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    // Gathers this node and the point nodes directly beneath it, down to the first node of another
    // type. That base supplies the samples and the gathered nodes become one table.
    std::vector<const PointNode*> nodes{this};
    const Node* base = child_.get();
    while (const auto* point = dynamic_cast<const PointNode*>(base)) {
      nodes.push_back(point);
      base = point->child_.get();
    }
    // Collected from the top down, but applied from the base up.
    std::reverse(nodes.begin(), nodes.end());
    std::optional<Narrow> start;
    std::size_t first = 0;
    const auto& m = nodes.front()->matrix_;
    // With alpha at 1, the alpha weight acts as one more constant and is added to the bias. Only
    // the deepest node may be folded in this way, since it is the one that sees the base's
    // colours.
    if (m && isGrayMatrix(*m)) {
      // Colour turns gray through a matrix whose colour rows agree; the
      // nodes below apply it before they resample.
      start = base->narrowGray(context, area, {(*m)[0], (*m)[1], (*m)[2]}, static_cast<double>((*m)[3] + (*m)[4]));
      // The matrix is already contained in the samples; running its function again would apply it
      // twice.
      first = 1;
    } else {
      start = base->narrow(context, area);
    }
    // Three bands cannot be indexed by one value, so no narrow form is offered.
    if (!start || start->bands() != 1) return std::nullopt;
    Narrow current = *start;
    // The matrix was the whole chain, so there is nothing left to tabulate.
    if (first == nodes.size()) return current;
    // One band: the rest of the chain is a function of one value, tabulated
    // over every sample the index can hold.
    VImage index;
    std::size_t n = 65536;
    switch (current.kind) {
      case Narrow::Kind::lookup:
        index = current.image;
        // Index values are positions in the child's table, so the new table needs the same number
        // of entries.
        n = current.table->size();
        break;
      case Narrow::Kind::encoded:
        index = current.image;
        // 8-bit samples can hold only 256 values, which makes for a much smaller table.
        n = index.format() == VIPS_FORMAT_UCHAR ? 256 : 65536;
        break;
      case Narrow::Kind::working:
        // Quantized where 16 bits are even: the encoded value.
        index = imagedetail::quantizedIndex(context.space == WorkingSpace::linear
                                                ? imagedetail::linearToEncodedImage(current.image)
                                                : current.image);
        break;
    }
    // The table depends only on the working space and what the index stands
    // for, so every later average of this image (an eyedropper follows the
    // pointer) reuses it instead of running the chain 65536 times again.
    const TableKey key{context.space, current.kind, n, current.kind == Narrow::Kind::lookup ? current.table : nullptr};
    std::shared_ptr<const std::vector<float>> table;
    bool cached = false;
    {
      // The lock covers the look at the cache and not the tabulation. Two threads may therefore
      // build the same table at once; each uses its own, and the later store replaces the earlier.
      const std::lock_guard lock(tableMutex_);
      if (tableCache_ && tableCache_->key == key) {
        table = tableCache_->table;
        cached = true;
      }
    }
    if (!cached) {
      table = tabulate(context, key, nodes, first);
      const std::lock_guard lock(tableMutex_);
      // One entry is kept, for the latest key. A null table is stored as well, so a chain that
      // turned out not to stay gray is not run again for the same key.
      tableCache_ = CachedTable{key, table};
    }
    if (!table) return std::nullopt;
    return Narrow{index, Narrow::Kind::lookup, std::move(table)};
  }
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    // Asks each point node in the chain for its function, then builds the base once for the
    // covered part of the area.
    std::vector<PixelFunction> chain{factory_(context)};
    const Node* base = child_.get();
    while (const auto* point = dynamic_cast<const PointNode*>(base)) {
      chain.push_back(point->factory_(context));
      base = point->child_.get();
    }
    std::reverse(chain.begin(), chain.end());
    VImage source = base->build(context, inner);
    VImage result;
    // A single function can work straight from the source to the output and needs no intermediate
    // buffers.
    if (chain.size() == 1) {
      result = imagedetail::pointOperation(source, chain.front());
    } else {
      result = imagedetail::pointOperation(source, [chain](const float* in, float* out, int n) {
        // Works through 256 pixels at a time, so that the intermediate results fit two small stack
        // buffers whatever n is.
        constexpr int chunk = 256;
        float a[4 * chunk], b[4 * chunk];
        for (int done = 0; done < n; done += chunk) {
          const int m = std::min(chunk, n - done);
          const float* from = in + 4 * done;
          for (std::size_t k = 0; k < chain.size(); ++k) {
            // The buffers alternate so that a function does not read where it writes. With three
            // functions: input to a, a to b, b to output.
            float* to = k + 1 == chain.size() ? out + 4 * done : (k % 2 ? b : a);
            chain[k](from, to, m);
            from = to;
          }
        }
      });
    }
    // Puts the result back into the requested area, of which it may cover only a part.
    return imagedetail::place(result, inner, area);
  }

  // What a chain table was made from. A lookup's own table is held, so its
  // address cannot be reused by another table while the entry lives.
  struct TableKey {
    WorkingSpace space;
    Narrow::Kind kind;
    std::size_t size;
    // Compared by address, not by content, and null unless the kind is a lookup.
    std::shared_ptr<const std::vector<float>> inputs;
    bool operator==(const TableKey&) const = default;
  };
  struct CachedTable {
    TableKey key;
    std::shared_ptr<const std::vector<float>> table;  // none: the chain does not stay gray
  };

  // The chain from node `first` on, over every value the index stands for.
  static std::shared_ptr<const std::vector<float>> tabulate(const BuildContext& context, const TableKey& key,
                                                            const std::vector<const PointNode*>& nodes,
                                                            std::size_t first) {
    // Runs the chain over n opaque gray pixels, one for each index value, and keeps one channel of
    // the result. Returns null when a pixel comes out tinted or not opaque.
    const std::size_t n = key.size;
    std::vector<float> inputs;
    if (key.kind == Narrow::Kind::lookup) {
      // A lookup's index stands for the values of the child's table, which are in the working
      // space already.
      inputs = *key.inputs;
    } else {
      // Otherwise index i stands for the encoded value i / (n − 1): with 256 levels, 51 means 51 /
      // 255 = 0.2. It is taken to the working space because the chain's functions expect that.
      inputs.resize(n);
      for (std::size_t i = 0; i < n; ++i)
        inputs[i] = toWorking(static_cast<float>(i) / static_cast<float>(n - 1), context.space);
    }
    std::vector<float> a(4 * n), b(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
      a[4 * i] = a[4 * i + 1] = a[4 * i + 2] = inputs[i];
      a[4 * i + 3] = 1;
    }
    for (std::size_t k = first; k < nodes.size(); ++k) {
      nodes[k]->factory_(context)(a.data(), b.data(), static_cast<int>(n));
      // After the swap the newest result is in a, also when the loop has nothing to run.
      std::swap(a, b);
    }
    auto table = std::make_shared<std::vector<float>>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const float* p = &a[4 * i];
      // The comparison is exact: a difference in the last bit would already be lost by storing one
      // channel.
      if (p[3] != 1 || p[0] != p[1] || p[1] != p[2]) return nullptr;
      (*table)[i] = p[0];
    }
    return table;
  }

  // The 20 numbers are four rows of five: weights for red, green, blue and alpha, then the bias.
  // Gray out means that the first three rows agree. The alpha row must ignore colour and take
  // alpha 1 to 1, hence the sum of its alpha weight and bias.
  static bool isGrayMatrix(const std::array<float, 20>& m) {
    for (int j = 0; j < 5; ++j)
      if (m[static_cast<std::size_t>(j)] != m[static_cast<std::size_t>(5 + j)] ||
          m[static_cast<std::size_t>(j)] != m[static_cast<std::size_t>(10 + j)])
        return false;
    return m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] + m[19] == 1;
  }

 private:
  NodePtr child_;
  Factory factory_;
  std::optional<std::array<float, 20>> matrix_;
  // Guards tableCache_. Both are mutable because narrow builds are const and may still fill the
  // cache.
  mutable std::mutex tableMutex_;
  mutable std::optional<CachedTable> tableCache_;
};

class CompositeNode : public Node {
 public:
  // Covers whatever either layer covers, and reports the source colour of the top layer.
  CompositeNode(NodePtr top, NodePtr bottom)
      : Node(top->extent().united(bottom->extent()), top->sourceColor()), top_(std::move(top)), bottom_(std::move(bottom)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    VImage over = imagedetail::pointOperation2(
        top_->build(context, inner), bottom_->build(context, inner),
        [](const float* a, const float* b, float* out, int n) {
          for (int i = 0; i < n; ++i, a += 4, b += 4, out += 4) {
            // The share of the bottom that shows through the top. White at alpha 0.5 over opaque
            // black: keep = 1 × 0.5, alpha = 1, colour = (1 × 0.5 + 0 × 0.5) / 1 = 0.5.
            const float keep = b[3] * (1 - a[3]);
            const float alpha = a[3] + keep;
            // Colours are stored undivided by nothing but their own alpha, so the sum is divided
            // by the new alpha. Where both layers are transparent that would be 0 / 0, and black
            // is written instead.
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
  std::optional<PixelRect> opaqueBounds() const override {
    const auto bottom = bottom_->opaqueBounds();
    const auto top = top_->opaqueBounds();
    // A top reaching past the bottom would make an opaque shape that one rectangle may not
    // describe, so the top must lie within the bottom.
    if (!bottom || !top || !imagedetail::contains(*bottom, *top)) return std::nullopt;
    return bottom;
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    // Reads the top's bounds without a check: the caller must already have received bounds from
    // this node, which requires both layers to have them.
    const PixelRect topArea = top_->opaqueBounds()->intersection(area);
    // An opaque top over the whole area hides the bottom.
    if (sameRect(topArea, area)) return top_->narrow(context, area);
    auto bottom = bottom_->narrow(context, area);
    if (!bottom) return std::nullopt;
    // The top does not touch this area, so the bottom's samples can be passed on with their format
    // unchanged.
    if (topArea.isEmpty()) return bottom;
    auto top = top_->narrow(context, topArea);
    if (!top) return std::nullopt;
    // The layers may come as different kinds, 16-bit samples and an index for example. They must
    // share one meaning before samples of one are written into the other.
    imagedetail::unify(*top, *bottom, context.space);
    // The row offset is measured from the top edge: with the area reaching up to y = 100 and the
    // top layer to y = 40, insertion starts at row 60.
    bottom->image = bottom->image.insert(top->image, static_cast<int>(topArea.x - area.x),
                                         static_cast<int>(area.maxY() - topArea.maxY()));
    return bottom;
  }
  // Follows the same steps as buildNarrow(), but both layers apply the gray weights themselves, so
  // the layers are joined as gray.
  std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                        const std::array<double, 3>& w, double offset) const override {
    const PixelRect topArea = top_->opaqueBounds()->intersection(area);
    if (sameRect(topArea, area)) return top_->narrowGray(context, area, w, offset);
    auto bottom = bottom_->narrowGray(context, area, w, offset);
    if (!bottom) return std::nullopt;
    if (topArea.isEmpty()) return bottom;
    auto top = top_->narrowGray(context, topArea, w, offset);
    if (!top) return std::nullopt;
    imagedetail::unify(*top, *bottom, context.space);  // gray may come as indexes into different tables
    bottom->image = bottom->image.insert(top->image, static_cast<int>(topArea.x - area.x),
                                         static_cast<int>(area.maxY() - topArea.maxY()));
    return bottom;
  }

 private:
  NodePtr top_, bottom_;
};

class CropNode : public Node {
 public:
  CropNode(NodePtr child, Rect rect)
      : Node(child->extent().intersection(rect), child->sourceColor()), child_(std::move(child)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    // Asks the child only for what is inside the crop; place() then fits that into the requested
    // area.
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    return imagedetail::place(child_->build(context, inner), inner, area);
  }
  std::optional<PixelRect> opaqueBounds() const override {
    const auto bounds = child_->opaqueBounds();
    if (!bounds) return std::nullopt;
    // The child's opaque rectangle is cut by the crop. Nothing in common means no opaque area,
    // which is reported as nothing rather than as an empty rectangle.
    const PixelRect mine = extent().isInfinite() ? kUnbounded : PixelRect::fromRect(extent());
    const PixelRect common = bounds->intersection(mine);
    if (common.isEmpty()) return std::nullopt;
    return common;
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    // No cropping is needed here, since an area inside this node's opaque bounds is inside the
    // crop as well.
    return child_->narrow(context, area);
  }
  std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                        const std::array<double, 3>& w, double offset) const override {
    return child_->narrowGray(context, area, w, offset);
  }

 private:
  NodePtr child_;
};

// The child's pixels as they are, for a node that changes only what it
// reports about them.
class PassThroughNode : public Node {
 public:
  // The child is read for its extent before it is moved into the member: the base class is
  // initialized first.
  PassThroughNode(NodePtr child, SourceColor source) : Node(child->extent(), std::move(source)), child_(std::move(child)) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override { return child_->build(context, area); }
  std::optional<PixelRect> opaqueBounds() const override { return child_->opaqueBounds(); }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    return child_->narrow(context, area);
  }
  std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                        const std::array<double, 3>& w, double offset) const override {
    return child_->narrowGray(context, area, w, offset);
  }

 private:
  NodePtr child_;
};

// Reporting another source: a decoded copy standing in for the picture it
// was made from.
class RelabelNode final : public PassThroughNode {
 public:
  RelabelNode(NodePtr child, SourceColor source) : PassThroughNode(std::move(child), std::move(source)) {}
};

// Marks its child for nearest-neighbour sampling by a resample above it.
class NearestNode final : public PassThroughNode {
 public:
  // Has an effect only as the direct child of a ResampleNode, whose constructor looks for this
  // type. Another node in between hides the mark.
  explicit NearestNode(const NodePtr& child) : PassThroughNode(child, child->sourceColor()) {}
};

// Geometry through an inverse map from output to source positions.
class ResampleNode : public Node {
 public:
  // `map` is the same inverse as a homography, for the narrow path.
  ResampleNode(NodePtr child, Rect extent, imagedetail::InverseMap inverse, imagedetail::Homography map)
      : Node(extent, child->sourceColor()), child_(std::move(child)), inverse_(std::move(inverse)),
        nearest_(dynamic_cast<const NearestNode*>(child_.get()) != nullptr), map_(map) {}
  // Opaque where every output pixel centre samples inside the child.
  std::optional<PixelRect> opaqueBounds() const override {
    // Nearest-neighbour sampling has no narrow form, as buildNarrow() interpolates. An endless
    // output has no corners to test.
    if (nearest_ || extent().isInfinite()) return std::nullopt;
    const auto child = fillingExtent(child_->opaqueBounds(), child_->extent());
    if (!child) return std::nullopt;
    const PixelRect out = PixelRect::fromRect(extent());
    if (out.isEmpty()) return std::nullopt;
    // Testing the four outermost pixel centres is enough: while the denominator is positive, a
    // homography takes the rectangle to a convex quadrilateral, and the child's rectangle is
    // convex too.
    for (double x : {static_cast<double>(out.x) + 0.5, static_cast<double>(out.maxX()) - 0.5})
      for (double y : {static_cast<double>(out.y) + 0.5, static_cast<double>(out.maxY()) - 0.5}) {
        const auto& h = map_.h;
        // The denominator is linear in x and y, so being positive at the four corners makes it
        // positive between them. A sign change would send some pixels through infinity.
        if (!(h[6] * x + h[7] * y + 1.0 > 0)) return std::nullopt;
        const Point p = map_.apply({x, y});
        // Half a pixel of margin keeps the bilinear neighbours inside the child: for one that
        // spans 0 to 10, positions from 0.5 to 9.5 qualify.
        if (!(p.x >= static_cast<double>(child->x) + 0.5 && p.x <= static_cast<double>(child->maxX()) - 0.5 &&
              p.y >= static_cast<double>(child->y) + 0.5 && p.y <= static_cast<double>(child->maxY()) - 0.5))
          return std::nullopt;
      }
    return out;
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    // Maps the area's corners to find the rectangle of the child that is needed.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double x : {static_cast<double>(area.x), static_cast<double>(area.maxX())})
      for (double y : {static_cast<double>(area.y), static_cast<double>(area.maxY())}) {
        const Point p = map_.apply({x, y});
        minX = std::min(minX, p.x); maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y); maxY = std::max(maxY, p.y);
      }
    // Two pixels are added on each side for the interpolation. Positions from 3.4 to 7.2 give x =
    // 3 − 2 = 1 and width = 8 + 2 − 1 = 9, so the columns up to x = 10.
    PixelRect source{static_cast<std::int64_t>(std::floor(minX)) - 2, static_cast<std::int64_t>(std::floor(minY)) - 2, 0, 0};
    source.width = static_cast<std::int64_t>(std::ceil(maxX)) + 2 - source.x;
    source.height = static_cast<std::int64_t>(std::ceil(maxY)) + 2 - source.y;
    // The margin may stick out of the child, which has no samples there.
    source = covered(child_->extent(), source);
    auto n = child_->narrow(context, source);
    if (!n) return std::nullopt;
    // Interpolated in the working space, in floats.
    const VImage in = imagedetail::toWorking(*n, context.space).image.cast(VIPS_FORMAT_FLOAT);
    // Output pixel (u, v) has its centre at (X0 + u, Y0 − v); its source
    // position in the grid of `in` (integers on pixel centres) is H(x, y)
    // shifted to the source rectangle.
    const auto& h = map_.h;
    const double X0 = static_cast<double>(area.x) + 0.5, Y0 = static_cast<double>(area.maxY()) - 0.5;
    // The centre of the first pixel in the source rectangle's top row, which is position (0, 0) in
    // the grid of `in`.
    const double x0 = static_cast<double>(source.x) + 0.5, y0 = static_cast<double>(source.maxY()) - 0.5;
    // Numerators and denominator are rewritten in u and v. With x = X0 + u and y = Y0 − v, each v
    // term changes its sign and the constants are the values at the first output pixel.
    const double wu = h[6], wv = -h[7], w1 = h[6] * X0 + h[7] * Y0 + 1.0;
    const double xu = h[0], xv = -h[1], x1 = h[0] * X0 + h[1] * Y0 + h[2];
    const double yu = h[3], yv = -h[4], y1 = h[3] * X0 + h[4] * Y0 + h[5];
    // Column = X − x0 and row = y0 − Y. The subtraction is moved inside the fraction by
    // multiplying x0 and y0 with the denominator. For an identity map whose source starts two
    // columns left of the area, the column comes out as u + 2.
    const std::array<double, 9> m{xu - x0 * wu, xv - x0 * wv, x1 - x0 * w1,
                                  y0 * wu - yu, y0 * wv - yv, y0 * w1 - y1,
                                  wu, wv, w1};
    const VImage out = imagedetail::homographyBilinear(in, static_cast<int>(area.width), static_cast<int>(area.height), m);
    // The interpolated values are working-space floats, even when the child had 16-bit samples or
    // an index.
    return Narrow{out.cast(VIPS_FORMAT_FLOAT), Narrow::Kind::working, nullptr};
  }
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (double x : {static_cast<double>(inner.x), static_cast<double>(inner.maxX())}) {
      for (double y : {static_cast<double>(inner.y), static_cast<double>(inner.maxY())}) {
        double sx, sy;
        // Uses the general inverse function, which need not be a matrix; the bounds come from the
        // four corners alone.
        inverse_(x, y, &sx, &sy);
        minX = std::min(minX, sx); maxX = std::max(maxX, sx);
        minY = std::min(minY, sy); maxY = std::max(maxY, sy);
      }
    }
    // A perspective whose denominator reaches 0 at a corner gives infinite or undefined positions,
    // which cannot be converted to whole pixels.
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
      return imagedetail::transparent(area.width, area.height);
    PixelRect source{static_cast<std::int64_t>(std::floor(minX)) - 2, static_cast<std::int64_t>(std::floor(minY)) - 2, 0, 0};
    source.width = static_cast<std::int64_t>(std::ceil(maxX)) + 2 - source.x;
    source.height = static_cast<std::int64_t>(std::ceil(maxY)) + 2 - source.y;
    source = covered(child_->extent(), source);
    if (source.isEmpty()) return imagedetail::transparent(area.width, area.height);
    // Gets both rectangles, so that it can relate pixels of the source image and of the output to
    // positions in the plane.
    VImage out = imagedetail::resample(child_->build(context, source), source, inner, inverse_, nearest_);
    return imagedetail::place(out, inner, area);
  }

 private:
  NodePtr child_;
  imagedetail::InverseMap inverse_;
  bool nearest_;
  // Describes the same mapping as inverse_. The two must agree, since the narrow path uses this
  // one and the float path the other.
  imagedetail::Homography map_;
};

// Transforms that move whole pixels: flips, quarter turns and whole-pixel
// shifts. The matrix is a signed permutation in the library's own pixel grid
// (x right, y down): m = {a, b, c, d} with u' = a·u + b·v, v' = c·u + d·v.
class ExactNode : public Node {
 public:
  ExactNode(NodePtr child, Rect extent, AffineTransform inverse, std::array<int, 4> m)
      : Node(extent, child->sourceColor()), child_(std::move(child)), inverse_(inverse), m_(m) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    return imagedetail::place(moved(child_->build(context, sourceOf(inner))), inner, area);
  }
  // Pixels move whole, so the child's opaque rectangle moves with them.
  std::optional<PixelRect> opaqueBounds() const override {
    const auto bounds = child_->opaqueBounds();
    if (!bounds || extent().isInfinite()) return std::nullopt;
    // The node stores the map from output to source, while bounds travel the other way.
    const AffineTransform forward = inverse_.inverted();
    const Point p0 = forward.apply({static_cast<double>(bounds->x), static_cast<double>(bounds->y)});
    const Point p1 = forward.apply({static_cast<double>(bounds->maxX()), static_cast<double>(bounds->maxY())});
    // A flip or turn can exchange the two corners, so the smaller coordinate and the absolute
    // difference restore a proper rectangle: (10, 0) and (0, 5) give x = 0, y = 0, width 10,
    // height 5. Rounding removes the tiny errors of the inversion.
    return PixelRect{static_cast<std::int64_t>(std::llround(std::min(p0.x, p1.x))),
                     static_cast<std::int64_t>(std::llround(std::min(p0.y, p1.y))),
                     static_cast<std::int64_t>(std::llround(std::fabs(p1.x - p0.x))),
                     static_cast<std::int64_t>(std::llround(std::fabs(p1.y - p0.y)))};
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    auto n = child_->narrow(context, sourceOf(area));
    if (!n) return std::nullopt;
    // Only positions change, not sample values, so an index keeps its table and 16-bit samples
    // keep their kind.
    n->image = moved(n->image);
    return n;
  }
  std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                        const std::array<double, 3>& w, double offset) const override {
    auto n = child_->narrowGray(context, sourceOf(area), w, offset);
    if (!n) return std::nullopt;
    n->image = moved(n->image);
    return n;
  }

 private:
  // Finds the child's rectangle that lands on `inner`, by mapping two opposite corners through the
  // inverse. Under a quarter turn its width is the height of `inner`.
  PixelRect sourceOf(const PixelRect& inner) const {
    const Point p0 = inverse_.apply({static_cast<double>(inner.x), static_cast<double>(inner.y)});
    const Point p1 = inverse_.apply({static_cast<double>(inner.maxX()), static_cast<double>(inner.maxY())});
    return {static_cast<std::int64_t>(std::llround(std::min(p0.x, p1.x))),
            static_cast<std::int64_t>(std::llround(std::min(p0.y, p1.y))),
            static_cast<std::int64_t>(std::llround(std::fabs(p1.x - p0.x))),
            static_cast<std::int64_t>(std::llround(std::fabs(p1.y - p0.y)))};
  }
  VImage moved(VImage image) const {
    const auto [a, b, c, d] = m_;
    if (a == 1 && d == 1) return image;
    if (a == -1 && d == 1) return image.flip(VIPS_DIRECTION_HORIZONTAL);
    if (a == 1 && d == -1) return image.flip(VIPS_DIRECTION_VERTICAL);
    if (a == -1 && d == -1) return image.rot(VIPS_ANGLE_D180);
    // u' = −v and v' = u: a pixel to the right of the origin ends up below it, which is a
    // clockwise quarter turn.
    if (b == -1 && c == 1) return image.rot(VIPS_ANGLE_D90);
    if (b == 1 && c == -1) return image.rot(VIPS_ANGLE_D270);
    // The quarter turn gives u' = −v, v' = u, and the flip then negates u'. What remains is u' =
    // v, v' = u, an exchange of rows and columns.
    if (b == 1 && c == 1) return image.rot(VIPS_ANGLE_D90).flip(VIPS_DIRECTION_HORIZONTAL);
    return image.rot(VIPS_ANGLE_D270).flip(VIPS_DIRECTION_HORIZONTAL);
  }

  NodePtr child_;
  AffineTransform inverse_;
  std::array<int, 4> m_;
};

bool isWhole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }
// Compares exactly, which works because transformed() has already snapped entries that were nearly
// whole.
bool isUnit(double v) { return v == 0 || v == 1 || v == -1; }

// Applied before averaging neighbours, so that each pixel's colour counts by its alpha and the
// colour of transparent pixels does not leak into the edges.
PixelFunction premultiply() {
  return [](const float* in, float* out, int n) {
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
      out[0] = in[0] * in[3]; out[1] = in[1] * in[3]; out[2] = in[2] * in[3]; out[3] = in[3];
    }
  };
}
// Reverses premultiply(). At alpha 0 no colour can be recovered, and the pixel becomes all zeros
// without a division. Negative alpha, which a resampling filter can produce, ends the same way.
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
  // Scales extent and position alike, so an image that does not start at the origin moves as well.
  LanczosNode(NodePtr child, double sx, double sy)
      : Node(scaled(child->extent(), sx, sy), child->sourceColor()), child_(std::move(child)), sx_(sx), sy_(sy) {}
  VImage build(const BuildContext& context, const PixelRect& area) const override {
    // The child is built whole, whatever part is wanted: the scaled size is worked out from the
    // full image, so that each area gets the same pixels.
    const PixelRect full = PixelRect::fromRect(child_->extent());
    if (full.isEmpty()) return imagedetail::transparent(area.width, area.height);
    VImage in = imagedetail::pointOperation(child_->build(context, full), premultiply());
    VImage out = imagedetail::pointOperation(reduced(in, full), unpremultiply());
    return imagedetail::place(out, placedRect(full, out), area);
  }
  std::optional<PixelRect> opaqueBounds() const override {
    // Asked at every level of a narrow build; worked out once.
    std::call_once(boundsOnce_, [this] {
      const PixelRect full = PixelRect::fromRect(child_->extent());
      // Returning here leaves bounds_ empty, and that answer is remembered just as a rectangle
      // would be.
      if (full.isEmpty() || !fillingExtent(child_->opaqueBounds(), child_->extent())) return;
      // The size the reduction gives, read off a recipe that is never evaluated.
      const VImage shape = reduced(VImage::black(static_cast<int>(full.width), static_cast<int>(full.height)), full);
      bounds_ = placedRect(full, shape);
    });
    return bounds_;
  }
  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    // The full extent may be asked of the child's narrow form because opaqueBounds() offered
    // bounds only for a child that is opaque throughout.
    const PixelRect full = PixelRect::fromRect(child_->extent());
    auto n = child_->narrow(context, full);
    if (!n) return std::nullopt;
    // Floats in the working space: the library's integer resamplers round
    // their weights to 12 bits, too coarse for 16-bit negatives.
    return reducedNarrow(imagedetail::toWorking(*n, context.space), full, area);
  }
  std::optional<Narrow> buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                        const std::array<double, 3>& w, double offset) const override {
    const PixelRect full = PixelRect::fromRect(child_->extent());
    auto n = child_->narrowGray(context, full, w, offset);
    if (!n) return std::nullopt;
    // A one-band source comes as an index into its table: resampled are the
    // values, never the index.
    return reducedNarrow(imagedetail::toWorking(*n, context.space), full, area);
  }

 private:
  // Large reductions first average whole blocks, then Lanczos covers the
  // rest: the library's Lanczos alone widens its kernel with the factor.
  VImage reduced(VImage in, const PixelRect& full) const {
    // The block size leaves Lanczos a reduction of 0.5 or a little less. A scale of 0.2 gives
    // floor(2.5) = 2, so blocks of two; a scale of 0.3 gives floor(1.67) = 1, so no averaging.
    const int kx = sx_ < 0.5 ? static_cast<int>(std::floor(0.5 / sx_)) : 1;
    const int ky = sy_ < 0.5 ? static_cast<int>(std::floor(0.5 / sy_)) : 1;
    double rx = sx_, ry = sy_;
    if (kx > 1 || ky > 1) {
      in = in.shrink(kx, ky);
      // What is left is computed from the wanted size and the size the averaging really gave, so
      // rounding in that step does not change the final size. For 1000 columns at 0.2: 500 after
      // averaging, then 200 / 500 = 0.4. The lower limit of 1 keeps a thin image from vanishing.
      rx = std::max(1.0, std::round(static_cast<double>(full.width) * sx_)) / in.width();
      ry = std::max(1.0, std::round(static_cast<double>(full.height) * sy_)) / in.height();
    }
    // Reductions by the library's Lanczos, enlargements by our own.
    const double reduceX = rx > 1 ? 1.0 : rx, reduceY = ry > 1 ? 1.0 : ry;
    // Reductions come before enlargements, which then have fewer pixels to handle. An axis that is
    // not reduced passes through with a factor of 1.
    if (reduceX != 1.0 || reduceY != 1.0)
      in = in.resize(reduceX, VImage::option()->set("vscale", reduceY)->set("kernel", VIPS_KERNEL_LANCZOS3));
    if (rx > 1) in = imagedetail::lanczosEnlarged(in, rx, true);
    if (ry > 1) in = imagedetail::lanczosEnlarged(in, ry, false);
    return in;
  }
  // Shared by both narrow builds: scales the whole child, then cuts out the requested area. The
  // values must be in the working space already.
  Narrow reducedNarrow(const Narrow& working, const PixelRect& full, const PixelRect& area) const {
    VImage out = reduced(working.image.cast(VIPS_FORMAT_FLOAT), full);
    const PixelRect placed = placedRect(full, out);
    // Rows are again counted from the top edge. The area has to lie inside the placed rectangle,
    // as opaqueBounds() promises.
    if (!sameRect(placed, area))
      out = out.extract_area(static_cast<int>(area.x - placed.x), static_cast<int>(placed.maxY() - area.maxY()),
                             static_cast<int>(area.width), static_cast<int>(area.height));
    return Narrow{out, Narrow::Kind::working, nullptr};
  }
  // The corner is rounded to a whole pixel and the size read from the image itself, so rectangle
  // and pixels cannot disagree.
  PixelRect placedRect(const PixelRect& full, const VImage& out) const {
    return {static_cast<std::int64_t>(std::lround(static_cast<double>(full.x) * sx_)),
            static_cast<std::int64_t>(std::lround(static_cast<double>(full.y) * sy_)), out.width(), out.height()};
  }
  static Rect scaled(const Rect& r, double sx, double sy) {
    if (r.isInfinite()) return r;
    return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
  }
  NodePtr child_;
  double sx_, sy_;
  // Together with bounds_ makes opaqueBounds() compute its answer once, also when several threads
  // ask at the same moment.
  mutable std::once_flag boundsOnce_;
  mutable std::optional<PixelRect> bounds_;
};

// The smallest upright rectangle around four points in any order.
Rect boundingRect(const std::array<Point, 4>& p) {
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The order is part of the contract: Homography::through() pairs points by position, and the
// perspective methods list theirs as top left, top right, bottom right, bottom left. With y up,
// the top is maxY().
std::array<Point, 4> cornersClockwiseFromTopLeft(const Rect& r) {
  return {Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}, Point{r.maxX(), r.minY()},
          Point{r.minX(), r.minY()}};
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A colour cube in sRGB, trilinear. Most cubes (the tonal edits') map each
// channel through a curve of its own and keep alpha at 1: for them trilinear
// interpolation is exactly a per-channel linear one, so a pixel costs three
// lerps instead of eight entries, and opaque images stay narrow, each band one
// table lookup tabulated over every sample it can hold.
class ColorCubeNode : public Node {
 public:
  // Reads one candidate curve per channel along the cube's axes, then checks all entries against
  // them. The results decide which of the faster paths the node may use.
  ColorCubeNode(NodePtr child, std::shared_ptr<const std::vector<float>> cube, int dimension)
      : Node(child->extent(), child->sourceColor()), child_(std::move(child)), cube_(std::move(cube)),
        dimension_(dimension) {
    const std::vector<float>& c = *cube_;
    const auto d = static_cast<std::size_t>(dimension_);
    // Red changes fastest, blue slowest, with four floats per entry. For d = 2, the entry at r =
    // 1, g = 0, b = 1 starts at ((1 × 2 + 0) × 2 + 1) × 4 = 20.
    const auto at = [&](std::size_t r, std::size_t g, std::size_t b) { return &c[((b * d + g) * d + r) * 4]; };
    auto curves = std::make_shared<Curves>();
    for (std::size_t k = 0; k < 3; ++k) (*curves)[k].resize(d);
    for (std::size_t j = 0; j < d; ++j) {
      (*curves)[0][j] = at(j, 0, 0)[0];
      (*curves)[1][j] = at(0, j, 0)[1];
      (*curves)[2][j] = at(0, 0, j)[2];
    }
    curves_ = curves;
    // Equal curves keep gray gray, so a one-band image can remain one band.
    sameCurves_ = (*curves)[0] == (*curves)[1] && (*curves)[1] == (*curves)[2];
    // Interpolation stays between neighbouring curve values, so curves within 0…1 cannot give a
    // sample that 16 bits do not hold.
    encodable_ = true;
    for (const auto& curve : *curves)
      for (float v : curve) encodable_ = encodable_ && v >= 0 && v <= 1;
    separable_ = true;
    for (std::size_t b = 0; b < d && separable_; ++b)
      for (std::size_t g = 0; g < d && separable_; ++g)
        for (std::size_t r = 0; r < d; ++r) {
          const float* e = at(r, g, b);
          // Red output may depend on red alone, and likewise for green and blue, with alpha at
          // exactly 1. One entry that differs makes the cube a general one and ends all three
          // loops.
          if (e[0] != (*curves)[0][r] || e[1] != (*curves)[1][g] || e[2] != (*curves)[2][b] || e[3] != 1) {
            separable_ = false;
            break;
          }
        }
  }

  VImage build(const BuildContext& context, const PixelRect& area) const override {
    const PixelRect inner = covered(extent(), area);
    if (inner.isEmpty()) return imagedetail::transparent(area.width, area.height);
    const VImage source = child_->build(context, inner);
    return imagedetail::place(imagedetail::pointOperation(source, function(context)), inner, area);
  }

  std::optional<PixelRect> opaqueBounds() const override {
    // A general cube may change alpha or mix channels, so it takes the float path.
    if (!separable_) return std::nullopt;
    return fillingExtent(child_->opaqueBounds(), child_->extent());
  }

  std::optional<Narrow> buildNarrow(const BuildContext& context, const PixelRect& area) const override {
    if (!separable_) return std::nullopt;
    const auto start = child_->narrow(context, area);
    if (!start) return std::nullopt;
    // Whatever the child delivers is brought to one form: an image of index values, and for each
    // of them the working-space value it stands for.
    VImage index;
    std::vector<float> inputs;
    switch (start->kind) {
      case Narrow::Kind::lookup:
        index = start->image;
        inputs = *start->table;
        break;
      case Narrow::Kind::encoded: {
        index = start->image;
        // The sample type tells how many values the index can hold, and with that the length of
        // the table.
        const int n = index.format() == VIPS_FORMAT_UCHAR ? 256 : 65536;
        inputs = imagedetail::workingValues(n, context.space);
        break;
      }
      case Narrow::Kind::working: {
        // Quantized where 16 bits are even: the encoded value.
        const VImage encoded = context.space == WorkingSpace::linear
                                   ? imagedetail::linearToEncodedImage(start->image)
                                   : start->image;
        index = imagedetail::quantizedIndex(encoded);
        inputs = imagedetail::workingValues(65536, context.space);
        break;
      }
    }
    const bool linear = context.space == WorkingSpace::linear;
    const std::size_t n = inputs.size();
    // One band with one common curve needs a single table. The index image is passed on unchanged,
    // so a later step can fold its own function into another table.
    if (index.bands() == 1 && sameCurves_) {
      auto table = std::make_shared<std::vector<float>>(n);
      for (std::size_t i = 0; i < n; ++i) (*table)[i] = channel(*curves_, 0, inputs[i], linear);
      return Narrow{index, Narrow::Kind::lookup, std::move(table)};
    }
    // Otherwise one three-band table maps every band at once. Curves within
    // 0…1 give 16-bit encoded samples (sRGB-encoded is what a cube yields),
    // which later steps and the encoders take without a float pass.
    if (encodable_) {
      // Entries are interleaved: the three channels of index i are at 3i, 3i + 1 and 3i + 2. A
      // curve value of 0.5 is stored as 32767.5 rounded up to 32768.
      std::vector<std::uint16_t> lut(n * 3);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k)
          lut[i * 3 + k] = static_cast<std::uint16_t>(std::lround(channel(*curves_, k, inputs[i], linear, true) * 65535.0f));
      // A one-band index fans out to three bands here, while a three-band index has each band
      // looked up in its own column.
      return Narrow{index.maplut(lutImage(lut.data(), n, VIPS_FORMAT_USHORT)), Narrow::Kind::encoded, nullptr};
    }
    // Curves that leave 0…1 would be cut by 16-bit samples, so the table holds working-space
    // floats.
    std::vector<float> lut(n * 3);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t k = 0; k < 3; ++k) lut[i * 3 + k] = channel(*curves_, k, inputs[i], linear);
    return Narrow{index.maplut(lutImage(lut.data(), n, VIPS_FORMAT_FLOAT)), Narrow::Kind::working, nullptr};
  }

 private:
  using Curves = std::array<std::vector<float>, 3>;

  // An n × 1 table of three bands, band k answering channel k.
  template <class T>
  static VImage lutImage(const T* values, std::size_t n, VipsBandFormat format) {
    imagedetail::ensureVips();
    // The library copies the table, so the caller's vector may go out of scope while the image is
    // still in use.
    VipsImage* raw = vips_image_new_from_memory_copy(values, n * 3 * sizeof(T), static_cast<int>(n), 1, 3, format);
    if (!raw) throw vips::VError();
    return VImage(raw);
  }

  // Channel k of a separable cube at one working-space value: in the working
  // space, or sRGB-encoded when `encodedOut`.
  static float channel(const Curves& curves, std::size_t k, float value, bool linear, bool encodedOut = false) {
    const std::vector<float>& s = curves[k];
    const int top = static_cast<int>(s.size()) - 1;
    // The cube is defined on encoded values, so linear input is encoded first. In a curve of five
    // entries, 0.6 becomes position 0.6 × 4 = 2.4: entries 2 and 3, mixed with f = 0.4.
    const float x = clamp01(linear ? imagedetail::linearToSRGB(value) : value) * static_cast<float>(top);
    const int i0 = std::min(top, static_cast<int>(x));
    // At the last entry both indexes are the same, so an input of 1 reads nothing past the end.
    const int i1 = std::min(top, i0 + 1);
    const float f = x - static_cast<float>(i0);
    const float a = s[static_cast<std::size_t>(i0)];
    const float v = a + (s[static_cast<std::size_t>(i1)] - a) * f;
    return linear && !encodedOut ? imagedetail::srgbToLinear(v) : v;
  }

  PixelFunction function(const BuildContext& context) const {
    const bool linear = context.space == WorkingSpace::linear;
    if (separable_) {
      // Holds the curves by shared ownership, so the function works on even after the node is
      // gone.
      return [curves = curves_, linear](const float* in, float* out, int n) {
        for (int i = 0; i < n; ++i, in += 4, out += 4) {
          for (std::size_t k = 0; k < 3; ++k) out[k] = channel(*curves, k, in[k], linear);
          // A separable cube has alpha 1 in each entry, so the pixel's own alpha is simply kept.
          out[3] = in[3];
        }
      };
    }
    return [cube = cube_, d = dimension_, linear](const float* in, float* out, int n) {
      const std::vector<float>& c = *cube;
      const float top = static_cast<float>(d - 1);
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        float rgb[3];
        // Finds the position along each axis, after clamping, because the cube has no entries
        // outside 0…1.
        for (int k = 0; k < 3; ++k) rgb[k] = clamp01(linear ? imagedetail::linearToSRGB(in[k]) : in[k]) * top;
        int i0[3], i1[3];
        float f[3];
        for (int k = 0; k < 3; ++k) {
          i0[k] = std::min(d - 1, static_cast<int>(rgb[k]));
          i1[k] = std::min(d - 1, i0[k] + 1);
          f[k] = rgb[k] - static_cast<float>(i0[k]);
        }
        float result[4] = {0, 0, 0, 0};
        // The bits of `corner` choose the lower or upper neighbour: bit 0 for red, bit 1 for
        // green, bit 2 for blue. Corner 5 is upper red, lower green, upper blue, with weight f[0]
        // × (1 − f[1]) × f[2]. The eight weights add up to 1.
        for (int corner = 0; corner < 8; ++corner) {
          const int ri = (corner & 1) ? i1[0] : i0[0];
          const int gi = (corner & 2) ? i1[1] : i0[1];
          const int bi = (corner & 4) ? i1[2] : i0[2];
          const float w = ((corner & 1) ? f[0] : 1 - f[0]) * ((corner & 2) ? f[1] : 1 - f[1]) *
                          ((corner & 4) ? f[2] : 1 - f[2]);
          // On a grid plane half or more of the weights are 0, and those entries need not be read.
          if (w == 0) continue;
          const float* e = &c[static_cast<std::size_t>(((bi * d + gi) * d + ri) * 4)];
          for (int k = 0; k < 4; ++k) result[k] += w * e[k];
        }
        for (int k = 0; k < 3; ++k) out[k] = linear ? imagedetail::srgbToLinear(result[k]) : result[k];
        // The cube's alpha scales the pixel's alpha and is not put through the transfer curve.
        out[3] = in[3] * result[3];
      }
    };
  }

  NodePtr child_;
  std::shared_ptr<const std::vector<float>> cube_;
  int dimension_;
  std::shared_ptr<const Curves> curves_;
  bool separable_ = false;
  bool sameCurves_ = false;
  bool encodable_ = false;
};

}  // namespace

// A default image gets a real node, so the methods below can use node_ without testing for null.
Image::Image() : node_(std::make_shared<EmptyNode>()) {}
Image::Image(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

const Rect& Image::extent() const { return node_->extent(); }
const std::optional<std::string>& Image::sourceColorSpaceName() const { return node_->colorSpaceName(); }
bool Image::sourceHoldsStoredGray() const { return node_->sourceColor().storedGray; }
// Changes only what the image reports about its source; pixels and extent stay those of this
// image.
Image Image::withSourceOf(const Image& source) const {
  return Image(std::make_shared<RelabelNode>(node_, source.node_->sourceColor()));
}
bool Image::isEmpty() const { return node_->extent().isEmpty(); }

Image Image::constant(RGBA color) { return Image(std::make_shared<ConstantNode>(color)); }

Image Image::linearGradient(Point start, RGBA startColor, Point end, RGBA endColor) {
  imagedetail::ensureVips();
  // Without a direction there is no ramp. The start colour is used, as it is for lengths that
  // cannot be squared.
  if (start.x == end.x && start.y == end.y) return constant(startColor);
  return Image(std::make_shared<GradientNode>(start, startColor, end, endColor));
}

namespace {

VipsBandFormat bandFormat(PixelFormat format) {
  if (format == PixelFormat::rgbaFloat) return VIPS_FORMAT_FLOAT;
  return bytesPerComponent(format) == 2 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
}

// The bytes a bitmap's pixels take; throws when it holds fewer.
std::size_t checkedSize(const Bitmap& bitmap) {
  // Surplus bytes are accepted and ignored. The three fromBitmap() overloads hand this size to the
  // library, which reads that many bytes.
  const std::size_t needed = bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height);
  if (bitmap.data.size() < needed)
    throw ImageError(ImageError::Kind::corrupt, "The pixel buffer is smaller than its size says.");
  return needed;
}

// Called by the library when the image closes; frees the heap vector that fromBitmap(Bitmap&&)
// handed over.
void freeAdopted(VipsImage*, gpointer bytes) { delete static_cast<std::vector<std::uint8_t>*>(bytes); }
void releaseShared(VipsImage*, gpointer bitmap) { delete static_cast<std::shared_ptr<const Bitmap>*>(bitmap); }

// An image over stored pixels with the bitmap's layout and colour space.
Image fromStored(const VImage& stored, const Bitmap& bitmap) {
  std::optional<VImage> native;
  // The stored samples can serve as the narrow form only if they are opaque encoded values. Alpha,
  // floats and gamma 2.2 gray all need the conversions below first.
  if (!hasAlpha(bitmap.format) && bitmap.format != PixelFormat::rgbaFloat &&
      !(bitmap.colorSpace == BitmapColorSpace::grayGamma22 && isGray(bitmap.format)) && imagedetail::isNativeNarrow(stored))
    native = stored;
  VImage image = imagedetail::toFloatRGBA(stored);
  // Inside the tree colours are not multiplied by alpha, so stored premultiplied ones are divided
  // here, once.
  if (hasAlpha(bitmap.format) && bitmap.premultiplied) image = imagedetail::pointOperation(image, unpremultiply());
  if (bitmap.colorSpace == BitmapColorSpace::grayGamma22 && isGray(bitmap.format)) {
    // Converts pixel by pixel because the data has four floats per pixel while the transform wants
    // packed gray. The first channel is the input, three floats are written, and alpha is copied
    // separately.
    image = imagedetail::pointOperation(image, [](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        out[3] = in[3];
        imagedetail::convertGrayToSRGB(in, out, 1);
      }
    });
  }
  // Stays empty for a colour space other than the two named here.
  std::optional<std::string> name;
  if (bitmap.colorSpace == BitmapColorSpace::sRGB) name = "sRGB IEC61966-2.1";
  if (bitmap.colorSpace == BitmapColorSpace::grayGamma22) name = "Generic Gray Gamma 2.2 Profile";
  // Gamma 2.2 gray has been converted to sRGB above, so it no longer counts as gray samples kept
  // as stored.
  const bool storedGray = isGray(bitmap.format) && bitmap.colorSpace != BitmapColorSpace::grayGamma22;
  return Image(std::make_shared<imagedetail::SourceNode>(
      image, Rect{0, 0, static_cast<double>(bitmap.width), static_cast<double>(bitmap.height)},
      imagedetail::SourceColor(name, storedGray), native));
}

}  // namespace

Image Image::fromBitmap(const Bitmap& bitmap) {
  imagedetail::ensureVips();
  if (bitmap.width <= 0 || bitmap.height <= 0) return Image();
  const std::size_t needed = checkedSize(bitmap);
  // Copies the pixels, so the caller may change or drop the bitmap afterwards.
  VipsImage* raw = vips_image_new_from_memory_copy(bitmap.data.data(), needed, bitmap.width, bitmap.height,
                                                  channelCount(bitmap.format), bandFormat(bitmap.format));
  if (!raw) throw ImageError(ImageError::Kind::tooLarge, "There is not enough memory for the image.");
  return fromStored(VImage(raw), bitmap);
}

Image Image::fromBitmap(Bitmap&& bitmap) {
  imagedetail::ensureVips();
  if (bitmap.width <= 0 || bitmap.height <= 0) return Image();
  // Has to run before the move below, which empties bitmap.data.
  const std::size_t needed = checkedSize(bitmap);
  // The vector goes to the heap because the image uses its bytes without copying them and can
  // outlive this call.
  auto* bytes = new std::vector<std::uint8_t>(std::move(bitmap.data));
  VipsImage* raw = vips_image_new_from_memory(bytes->data(), needed, bitmap.width, bitmap.height,
                                              channelCount(bitmap.format), bandFormat(bitmap.format));
  if (!raw) {
    // No close handler is connected yet, so the vector has to be freed by hand on this path.
    delete bytes;
    throw ImageError(ImageError::Kind::tooLarge, "There is not enough memory for the image.");
  }
  // From here on the image owns the bytes and releases them when it closes.
  g_signal_connect(raw, "postclose", G_CALLBACK(freeAdopted), bytes);
  // Only the pixel data was moved out; size, format and colour space are still valid and are all
  // that is read here.
  return fromStored(VImage(raw), bitmap);
}

Image Image::fromBitmap(std::shared_ptr<const Bitmap> bitmap) {
  imagedetail::ensureVips();
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return Image();
  const std::size_t needed = checkedSize(*bitmap);
  // A heap copy of the shared pointer keeps the bitmap alive for as long as the image uses its
  // pixels. They are not copied, so nobody may change them meanwhile.
  auto* held = new std::shared_ptr<const Bitmap>(bitmap);
  VipsImage* raw = vips_image_new_from_memory(bitmap->data.data(), needed, bitmap->width, bitmap->height,
                                              channelCount(bitmap->format), bandFormat(bitmap->format));
  if (!raw) {
    delete held;
    throw ImageError(ImageError::Kind::tooLarge, "There is not enough memory for the image.");
  }
  g_signal_connect(raw, "postclose", G_CALLBACK(releaseShared), held);
  return fromStored(VImage(raw), *bitmap);
}

// Each of r, g, b and a holds the weights of the four inputs for one output channel, and bias[i]
// is added to output i. The weights act on working-space values, with colours not multiplied by
// alpha.
Image Image::colorMatrix(std::array<double, 4> r, std::array<double, 4> g, std::array<double, 4> b,
                         std::array<double, 4> a, std::array<double, 4> bias) const {
  float m[4][5];
  const std::array<double, 4>* rows[4] = {&r, &g, &b, &a};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m[i][j] = static_cast<float>((*rows[i])[static_cast<std::size_t>(j)]);
    m[i][4] = static_cast<float>(bias[static_cast<std::size_t>(i)]);
  }
  // Laid out row by row with the bias as the fifth number, the order isGrayMatrix() reads.
  std::array<float, 20> flat;
  std::copy(&m[0][0], &m[0][0] + 20, flat.begin());
  return Image(std::make_shared<PointNode>(node_, [flat](const BuildContext&) -> PixelFunction {
    return [flat](const float* in, float* out, int n) {
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        // The input is read in full before the first output is written, so the result is right
        // even if both point to the same pixel.
        const float p[4] = {in[0], in[1], in[2], in[3]};
        for (int c = 0; c < 4; ++c) {
          const float* row = &flat[static_cast<std::size_t>(c * 5)];
          out[c] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3] * p[3] + row[4];
        }
      }
    };
  }, flat));
}

Image Image::colorInvert() const {
  // Works on working-space values: 0.2 becomes 0.8 in that space, and alpha is kept. Equal
  // channels stay equal, so a gray image can still be tabulated.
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
  // Lower limits in 0 to 3, upper ones in 4 to 7. The upper limit is applied last and wins if the
  // two are crossed.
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
  // Without a finite strip of colours there is nothing to look up, and the image is returned
  // unchanged.
  if (gradient.isEmpty() || gradient.extent().isInfinite()) return *this;
  NodePtr strip = gradient.node();
  // The strip is rendered when the function is made and not per pixel, in the working space of
  // that build, so the colours match the pixels they replace.
  return Image(std::make_shared<PointNode>(node_, [strip](const BuildContext& context) -> PixelFunction {
    const PixelRect all = PixelRect::fromRect(strip->extent());
    // One row is enough. With y up, all.y is the bottom row of the strip.
    const PixelRect bottom{all.x, all.y, all.width, 1};
    VImage row = strip->build(context, bottom);
    std::size_t size = 0;
    void* memory = row.write_to_memory(&size);
    // The bytes are copied into a vector, four floats per colour, and the library's buffer is then
    // freed with g_free.
    auto entries = std::make_shared<std::vector<float>>(static_cast<const float*>(memory),
                                                        static_cast<const float*>(memory) + size / sizeof(float));
    g_free(memory);
    return [entries](const float* in, float* out, int n) {
      const std::vector<float>& e = *entries;
      const int count = static_cast<int>(e.size() / 4);
      for (int i = 0; i < n; ++i, in += 4, out += 4) {
        const float key = clamp01(0.2126f * in[0] + 0.7152f * in[1] + 0.0722f * in[2]);
        // With 256 colours a key of 0.5 gives position 127.5, the even mix of colours 127 and 128.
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
        // The strip's alpha multiplies the pixel's own, so transparent pixels stay transparent.
        out[3] = in[3] * (a[3] + (b[3] - a[3]) * f);
      }
    };
  }));
}

Image Image::colorCube(int dimension, std::vector<float> data) const {
  // Each axis needs two entries to interpolate between. A cube of dimension 2 has 2 × 2 × 2
  // entries of four floats, so 32 numbers.
  if (dimension < 2 || data.size() != static_cast<std::size_t>(dimension) * dimension * dimension * 4)
    throw ImageError(ImageError::Kind::unsupportedColorModel,
                     "The colour cube data does not match its dimension.");
  return Image(std::make_shared<ColorCubeNode>(node_, std::make_shared<const std::vector<float>>(std::move(data)),
                                               dimension));
}

Image Image::colorKernel(ColorKernel kernel) const {
  // One shared copy of the kernel serves all functions made from it, however often the image is
  // built.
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
  // A constant reaches everywhere, so the result is cropped back to this image's extent.
  return composited(constant(color)).cropped(extent());
}

Image Image::cropped(const Rect& rect) const {
  // Brings the rectangle into standard form before it is intersected with the extent.
  return Image(std::make_shared<CropNode>(node_, rect.standardized()));
}

// Call this directly before the transform it is meant for, since a node in between would hide the
// mark.
Image Image::samplingNearest() const { return Image(std::make_shared<NearestNode>(node_)); }

Image Image::transformed(const AffineTransform& given) const {
  if (isEmpty()) return *this;
  // Quarter turns built from sines and cosines land a hair off whole numbers.
  AffineTransform t = given;
  // The cosine of a right angle comes out near 6e-17 instead of 0. Snapping it lets the exact path
  // recognise quarter turns.
  for (double* v : {&t.a, &t.b, &t.c, &t.d})
    if (std::fabs(*v - std::round(*v)) < 1e-12) *v = std::round(*v);
  for (double* v : {&t.tx, &t.ty})
    if (std::fabs(*v - std::round(*v)) < 1e-9) *v = std::round(*v);
  // A map that flattens the plane has no inverse, and the image it would give has no area.
  if (std::fabs(t.determinant()) < 1e-12) return Image();
  Rect out = extent();
  // The new extent is the box around the four mapped corners. An endless extent stays endless.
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
  // The affine inverse written as a homography: the first three numbers give x, the next three y,
  // and the two zeros make the denominator 1.
  const imagedetail::Homography map{{inverse.a, inverse.c, inverse.tx, inverse.b, inverse.d, inverse.ty, 0, 0}};
  return Image(std::make_shared<ResampleNode>(node_, out, [inverse](double x, double y, double* sx, double* sy) {
    const Point p = inverse.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }, map));
}

// Codes 2 to 8 select flips and turns as in EXIF; 1 and values out of range leave the image as it
// is.
Image Image::oriented(int orientation) const {
  if (orientation < 2 || orientation > 8 || isEmpty() || extent().isInfinite()) return *this;
  const Rect e = extent();
  const double x0 = e.x, y0 = e.y, w = e.width, h = e.height;
  // Codes 5 to 8 exchange width and height, so the result is as high as the source is wide. The
  // result keeps the source's lower left corner.
  const bool swap = orientation >= 5;
  const double H = swap ? w : h;
  // Answers which source position belongs to a position of the result. For code 6 the result's top
  // left (p = 0, q = 0) gives sp = 0, sq = h: the bottom left of the source.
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
  // The origin gives the shift, and the differences to the two unit steps give the columns of the
  // matrix.
  source(0, 0, &ox, &oy);
  source(1, 0, &xx, &xy);
  source(0, 1, &yx, &yy);
  const AffineTransform inverse{xx - ox, xy - oy, yx - ox, yy - oy, ox, oy};
  // The function above maps backwards, while transformed() takes the forward map.
  return transformed(inverse.inverted());
}

Image Image::lanczosScaled(double scale, double aspectRatio) const {
  // Written as !(x > 0) so that NaN is turned away together with zero and negative factors.
  if (isEmpty() || extent().isInfinite() || !(scale > 0) || !(aspectRatio > 0)) return *this;
  // The aspect ratio stretches only the width: scale 0.5 with ratio 2 keeps the width and halves
  // the height.
  return Image(std::make_shared<LanczosNode>(node_, scale * aspectRatio, scale));
}

Image Image::perspectiveTransformed(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft) const {
  if (isEmpty() || extent().isInfinite()) return *this;
  const std::array<Point, 4> to{topLeft, topRight, bottomRight, bottomLeft};
  // Solved from the target corners to the image's own, as resampling needs the way back from
  // output to source.
  const auto inverse = imagedetail::Homography::through(to, cornersClockwiseFromTopLeft(extent()));
  // Corners that allow no such map, as the empty result reports, leave the image unchanged.
  if (!inverse) return *this;
  const imagedetail::Homography h = *inverse;
  // The extent is the box around the four target points, which is usually larger than the
  // quadrilateral.
  return Image(std::make_shared<ResampleNode>(node_, boundingRect(to), [h](double x, double y, double* sx, double* sy) {
    const Point p = h.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }, h));
}

Image Image::perspectiveCorrected(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft) const {
  if (isEmpty() || extent().isInfinite()) return *this;
  auto length = [](Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); };
  // The size is the mean of opposite edges, rounded to whole pixels: a top edge of 100 and a
  // bottom edge of 110 give a width of 105.
  const double w = std::round((length(topLeft, topRight) + length(bottomLeft, bottomRight)) / 2);
  const double h = std::round((length(topLeft, bottomLeft) + length(topRight, bottomRight)) / 2);
  // Edges too short for one pixel, and NaN coordinates, leave the image as it is.
  if (!(w >= 1) || !(h >= 1)) return *this;
  return perspectiveCorrected(topLeft, topRight, bottomRight, bottomLeft, w, h);
}

Image Image::perspectiveCorrected(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft, double width,
                                  double height) const {
  if (isEmpty() || extent().isInfinite() || !(width > 0) || !(height > 0)) return *this;
  const Rect out{0, 0, width, height};
  // Goes from the upright output rectangle to the quadrilateral in the source, which is already
  // the direction resampling wants, so nothing is inverted. The result starts at the origin
  // wherever the quadrilateral was.
  const auto map = imagedetail::Homography::through(cornersClockwiseFromTopLeft(out),
                                                    {topLeft, topRight, bottomRight, bottomLeft});
  if (!map) return *this;
  const imagedetail::Homography m = *map;
  return Image(std::make_shared<ResampleNode>(node_, out, [m](double x, double y, double* sx, double* sy) {
    const Point p = m.apply({x, y});
    *sx = p.x;
    *sy = p.y;
  }, m));
}

}  // namespace platform
