#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/AffineTransform.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Point.hpp"
#include "platform/image/RGBA.hpp"
#include "platform/image/Rect.hpp"

namespace platform {

namespace imagedetail { class Node; }

// A lazy image: a recipe of a source and the operations applied to it. Nothing
// is computed until an ImageContext renders or averages it, and then only the
// pixels asked for, strip by strip. Values are cheap to copy and immutable;
// any thread may build on them.
//
// The extent uses the bottom-left origin with y up, like every rectangle the
// callers pass. Outside its extent an image is transparent (0, 0, 0, 0).
// Colours are kept with straight alpha, so no separate un-premultiply step is
// needed before a colour matrix.
//
// Colour operations run in the working space of the context that renders the
// recipe (WorkingSpace.hpp); sources are brought to sRGB when read.
class Image {
 public:
  Image();  // an empty image: extent zero, renders nothing

  // Pixels from memory, copied. Gray bitmaps tagged grayGamma22 are converted
  // to sRGB with LittleCMS; sRGB and `none` values are taken as sRGB-encoded.
  static Image fromBitmap(const Bitmap& bitmap);
  // The same, taking over the bitmap's bytes instead of copying them.
  static Image fromBitmap(Bitmap&& bitmap);
  // The same, over the shared bitmap's bytes, which it keeps alive.
  static Image fromBitmap(std::shared_ptr<const Bitmap> bitmap);
  // A colour without bounds; crop it before rendering.
  static Image constant(RGBA color);
  // A ramp without bounds from `startColor` at `start` to `endColor` at `end`
  // (sRGB-encoded values interpolated linearly, as device values are, at
  // pixel centres), constant beyond either end; crop it before rendering.
  // Equal points give `startColor` everywhere.
  static Image linearGradient(Point start, RGBA startColor, Point end, RGBA endColor);

  const Rect& extent() const;
  bool isEmpty() const;
  // The colour space the source was tagged with before it was brought to sRGB:
  // an embedded profile's description, "sRGB IEC61966-2.1" or "Generic Gray
  // Gamma 2.2 Profile" for bitmaps so tagged; nothing for untagged files and
  // device values. Derived images report their (first) source's.
  const std::optional<std::string>& sourceColorSpaceName() const;
  // Whether the (first) source is a gray picture whose values were taken as
  // stored: untagged, read without colour management, or a gray bitmap not
  // tagged grayGamma22. Its values are then gray device values already.
  bool sourceHoldsStoredGray() const;
  // The same pixels reporting `source`'s colour space and gray storage: for a
  // decoded copy (a preview, a thumbnail) that stands in for `source`.
  Image withSourceOf(const Image& source) const;

  // Each of red, green, blue, alpha becomes the dot product of its vector with
  // (r, g, b, a) plus its bias.
  Image colorMatrix(std::array<double, 4> red, std::array<double, 4> green,
                    std::array<double, 4> blue, std::array<double, 4> alpha,
                    std::array<double, 4> bias = {0, 0, 0, 0}) const;
  // red, green, blue become 1 − value; alpha is kept.
  Image colorInvert() const;
  // Each component limited to [minimum, maximum].
  Image colorClamp(RGBA minimum, RGBA maximum) const;
  // Looks every pixel up in an n × 1 gradient strip (any n ≥ 1, never
  // resampled): key = clamp(0.2126 r + 0.7152 g + 0.0722 b, 0, 1) in the working
  // space, position = key × (n − 1), colour = linear interpolation between the
  // entries floor(position) and floor(position) + 1, so entry 0 answers black
  // and entry n − 1 white. Alpha = pixel alpha × entry alpha. The strip's
  // bottom row is used when it is taller.
  Image colorMap(const Image& gradient) const;
  // A colour cube in sRGB (dimension³ entries of RGBA floats, red index fastest,
  // then green, then blue), applied with trilinear interpolation whatever the
  // context's working space. Throws ImageError when the data size is wrong.
  Image colorCube(int dimension, std::vector<float> data) const;
  // A per-pixel function of straight RGBA in the working space.
  using ColorKernel = std::function<void(const float* in, float* out)>;
  Image colorKernel(ColorKernel kernel) const;

  // Source-over: this image over `background`.
  Image composited(const Image& background) const;
  Image composited(RGBA backgroundColor) const;  // over a constant colour, kept to this extent
  Image cropped(const Rect& rect) const;

  // Resampling with bilinear interpolation (or nearest neighbour after
  // samplingNearest()), transparent outside. Flips, quarter turns and whole
  // pixel moves never resample.
  Image transformed(const AffineTransform& transform) const;
  Image samplingNearest() const;
  // The EXIF/TIFF orientation values 1 to 8: the result is the picture as it is
  // meant to be seen; its extent keeps this image's origin. Other values do
  // nothing.
  Image oriented(int orientation) const;
  // Lanczos resampling: height scaled by `scale`, width by scale × aspectRatio.
  Image lanczosScaled(double scale, double aspectRatio = 1.0) const;
  // Maps this image's extent corners onto the four points.
  Image perspectiveTransformed(Point topLeft, Point topRight, Point bottomRight,
                               Point bottomLeft) const;
  // The quadrilateral with these corners made an upright rectangle with its
  // origin at (0, 0): width the mean of the top and bottom edges, height the
  // mean of the left and right edges, rounded to whole pixels. The output
  // extent's corners (minX, maxY), (maxX, maxY), (maxX, minY), (minX, minY)
  // correspond to topLeft, topRight, bottomRight, bottomLeft.
  Image perspectiveCorrected(Point topLeft, Point topRight, Point bottomRight,
                             Point bottomLeft) const;
  // The same quadrilateral mapped onto (0, 0, width, height) instead, so a
  // reduced copy can be corrected straight to the size wanted.
  Image perspectiveCorrected(Point topLeft, Point topRight, Point bottomRight, Point bottomLeft,
                             double width, double height) const;

  const std::shared_ptr<const imagedetail::Node>& node() const { return node_; }
  explicit Image(std::shared_ptr<const imagedetail::Node> node);

 private:
  std::shared_ptr<const imagedetail::Node> node_;
};

}  // namespace platform
