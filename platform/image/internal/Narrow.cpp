// Narrow images: opaque pixels kept in one or three bands of their stored
// sample format, so point operations become table lookups and resampling runs
// in the library's own code instead of on four-band floats.
#include <cmath>

#include "platform/image/internal/ImageNode.hpp"

namespace platform::imagedetail {

using vips::VImage;

// The far edges are exclusive bounds, so an area equal to `outer` counts as inside. Emptiness is
// not looked at here; narrow() and narrowGray() test it first.
bool contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

bool isNativeNarrow(const VImage& image) {
  return image.coding() == VIPS_CODING_NONE && (image.bands() == 1 || image.bands() == 3) &&
         (image.format() == VIPS_FORMAT_UCHAR || image.format() == VIPS_FORMAT_USHORT);
}

namespace {

// The samples are copied, so `values` may be destroyed after the call, and the returned VImage
// takes over the reference to `raw`.
template <class T>
VImage tableOf(const std::vector<T>& values, VipsBandFormat format) {
  ensureVips();
  VipsImage* raw = vips_image_new_from_memory_copy(values.data(), values.size() * sizeof(T),
                                                   static_cast<int>(values.size()), 1, 1, format);
  if (!raw) throw vips::VError();
  return VImage(raw);
}

// Every format but 8-bit counts as 65536 levels, so this holds only for images that are 8- or
// 16-bit.
int levels(const VImage& image) { return image.format() == VIPS_FORMAT_UCHAR ? 256 : 65536; }

}  // namespace

VImage tableImage(const std::vector<float>& values) { return tableOf(values, VIPS_FORMAT_FLOAT); }
VImage tableImage(const std::vector<std::uint16_t>& values) { return tableOf(values, VIPS_FORMAT_USHORT); }
VImage tableImage(const std::vector<std::uint8_t>& values) { return tableOf(values, VIPS_FORMAT_UCHAR); }

Narrow toWorking(const Narrow& narrow, WorkingSpace space) {
  switch (narrow.kind) {
    case Narrow::Kind::working:
      return narrow;
    // The table already holds working-space values, so `space` plays no part for a lookup.
    case Narrow::Kind::lookup:
      return {narrow.image.maplut(tableImage(*narrow.table)), Narrow::Kind::working, nullptr};
    case Narrow::Kind::encoded:
      break;
  }
  const int n = levels(narrow.image);
  // Encoded samples are already the sRGB working values and need only scaling: 255 / 255 and 65535
  // / 65535 both give 1.0.
  if (space == WorkingSpace::sRGB)
    return {narrow.image.cast(VIPS_FORMAT_FLOAT).linear(1.0 / (n - 1), 0.0), Narrow::Kind::working, nullptr};
  static const VImage linear8 = tableImage(workingValues(256, WorkingSpace::linear));
  static const VImage linear16 = tableImage(workingValues(65536, WorkingSpace::linear));
  return {narrow.image.maplut(n == 256 ? linear8 : linear16), Narrow::Kind::working, nullptr};
}

const std::vector<float>& workingValues(int levels, WorkingSpace space) {
  auto make = [](int n, bool linear) {
    std::vector<float> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float v = static_cast<float>(i) * (1.0f / static_cast<float>(n - 1));
      t[static_cast<std::size_t>(i)] = linear ? srgbToLinear(v) : v;
    }
    return t;
  };
  // Order: 8-bit sRGB, 16-bit sRGB, 8-bit linear, 16-bit linear. A 16-bit linear request thus
  // picks 2 + 1 = 3. The tables are static, so the returned reference stays valid after the call.
  static const std::vector<float> tables[4] = {make(256, false), make(65536, false), make(256, true), make(65536, true)};
  return tables[(space == WorkingSpace::linear ? 2 : 0) + (levels == 256 ? 0 : 1)];
}

// Gray is repeated into three equal bands, then a constant alpha of 1.0 is added, since narrow
// pixels are opaque.
VImage widen(const Narrow& narrow, WorkingSpace space) {
  VImage w = toWorking(narrow, space).image.cast(VIPS_FORMAT_FLOAT);
  if (w.bands() == 1) w = VImage::bandjoin({w, w, w});
  return w.bandjoin_const({1.0}).cast(VIPS_FORMAT_FLOAT).copy(
      VImage::option()->set("interpretation", VIPS_INTERPRETATION_MULTIBAND));
}

Narrow withBands(const Narrow& narrow, int bands) {
  if (narrow.bands() == bands) return narrow;
  // A lookup must stay one band, so its table is applied before the band is repeated; the space
  // passed here has no effect on that. Past the early return the image must have one band and
  // `bands` must be 3.
  Narrow n = narrow.kind == Narrow::Kind::lookup ? toWorking(narrow, WorkingSpace::sRGB) : narrow;
  n.image = VImage::bandjoin({n.image, n.image, n.image});
  return n;
}

Narrow atLeast16Bits(const Narrow& narrow) {
  if (narrow.kind != Narrow::Kind::encoded || narrow.image.format() != VIPS_FORMAT_UCHAR) return narrow;
  // 65535 / 255 = 257 maps the 8-bit range exactly onto the 16-bit one: 128 becomes 32896 and 255
  // becomes 65535.
  return {narrow.image.cast(VIPS_FORMAT_USHORT).linear(257.0, 0.0).cast(VIPS_FORMAT_USHORT), Narrow::Kind::encoded,
          nullptr};
}

// Kinds are settled first, then sample formats, then bands. Two lookups also become floats, since
// equal indices may mean different values in their two tables. Two encoded images stay integers,
// both at 16 bits if their formats differ.
void unify(Narrow& a, Narrow& b, WorkingSpace space) {
  if (a.kind != b.kind || a.kind == Narrow::Kind::lookup) {
    a = toWorking(a, space);
    b = toWorking(b, space);
  } else if (a.kind == Narrow::Kind::encoded && a.image.format() != b.image.format()) {
    a = atLeast16Bits(a);
    b = atLeast16Bits(b);
  }
  if (a.kind == Narrow::Kind::working) {
    a.image = a.image.cast(VIPS_FORMAT_FLOAT);
    b.image = b.image.cast(VIPS_FORMAT_FLOAT);
  }
  const int bands = std::max(a.bands(), b.bands());
  a = withBands(a, bands);
  b = withBands(b, bands);
}

// The curve runs on the magnitude and the sign is put back at the end, so pow() never sees a
// negative base: 0.5 gives about 0.735 and -0.5 about -0.735.
VImage linearToEncodedImage(const VImage& linear) {
  const VImage a = linear.abs();
  const VImage curve = a.pow(1.0 / 2.4).linear(1.055, -0.055);
  const VImage encoded = (a <= 0.0031308).ifthenelse(a * 12.92, curve);
  return encoded * linear.sign();
}

// Adding 0.5 makes the truncating cast round to nearest, and the cast clips what lies outside the
// range: 0.5 becomes 32768, 1.2 becomes 65535.
VImage quantizedIndex(const VImage& values) {
  return values.linear(65535.0, 0.5).cast(VIPS_FORMAT_USHORT);
}

std::optional<Narrow> Node::buildNarrowGray(const BuildContext& context, const PixelRect& area,
                                            const std::array<double, 3>& w, double offset) const {
  auto n = buildNarrow(context, area);
  if (!n) return std::nullopt;
  if (n->bands() == 1 && n->kind != Narrow::Kind::working) {
    // Gray stays an index: the weights only rescale its table.
    const std::vector<float>& values =
        n->kind == Narrow::Kind::lookup ? *n->table : workingValues(levels(n->image), context.space);
    // With r = g = b = v the mix is v · (w0 + w1 + w2) + offset. Weights 0.25, 0.5, 0.25 and
    // offset 0.1 turn an entry of 0.5 into 0.6. A new table is filled because the old one is
    // shared.
    const double k = w[0] + w[1] + w[2];
    auto table = std::make_shared<std::vector<float>>(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) (*table)[i] = static_cast<float>(values[i] * k + offset);
    return Narrow{n->image, Narrow::Kind::lookup, std::move(table)};
  }
  const Narrow working = toWorking(*n, context.space);
  VImage image = working.image.cast(VIPS_FORMAT_FLOAT);
  if (image.bands() == 3) {
    double weights[3] = {w[0], w[1], w[2]};
    // The matrix is three wide and one high, so three bands go in and one comes out; the offset is
    // added below for both branches.
    image = image.recomb(VImage::new_matrix(3, 1, weights, 3));
  } else {
    image = image.linear(w[0] + w[1] + w[2], 0.0);
  }
  return Narrow{image.linear(1.0, offset).cast(VIPS_FORMAT_FLOAT), Narrow::Kind::working, nullptr};
}

SourceNode::SourceNode(VImage srgb, Rect extent, SourceColor source, std::optional<VImage> native,
                       std::shared_ptr<const std::vector<float>> nativeTable)
    : Node(extent, std::move(source)), image_(std::move(srgb)), native_(std::move(native)),
      encodedTable_(std::move(nativeTable)) {
  // Without a table the samples are plain sRGB codes and both table pointers stay null. With one,
  // the linear version is made here once, so buildNarrow() only has to choose between them.
  if (!encodedTable_) return;
  auto linear = std::make_shared<std::vector<float>>(encodedTable_->size());
  for (std::size_t i = 0; i < linear->size(); ++i) (*linear)[i] = srgbToLinear((*encodedTable_)[i]);
  linearTable_ = std::move(linear);
}

std::optional<Narrow> SourceNode::buildNarrow(const BuildContext& context, const PixelRect& area) const {
  if (!native_) return std::nullopt;
  const PixelRect mine = PixelRect::fromRect(extent());
  if (!contains(mine, area)) return std::nullopt;
  VImage image = *native_;
  // Areas count y upwards but vips rows count from the top. In a picture with y = 0 and height
  // 100, an area with y = 10 and height 20 starts at row 100 - 30 = 70. A request for the whole
  // picture skips the crop.
  if (area.x != mine.x || area.y != mine.y || area.width != mine.width || area.height != mine.height)
    image = image.extract_area(static_cast<int>(area.x - mine.x), static_cast<int>(mine.maxY() - area.maxY()),
                               static_cast<int>(area.width), static_cast<int>(area.height));
  // The stored samples serve as the index in both spaces; only the table changes.
  if (encodedTable_)
    return Narrow{image, Narrow::Kind::lookup, context.space == WorkingSpace::linear ? linearTable_ : encodedTable_};
  return Narrow{image, Narrow::Kind::encoded, nullptr};
}

// Without native samples there are no bounds to report, so narrow() and narrowGray() give nothing
// for this node.
std::optional<PixelRect> SourceNode::opaqueBounds() const {
  if (!native_) return std::nullopt;
  return PixelRect::fromRect(extent());
}

}  // namespace platform::imagedetail
