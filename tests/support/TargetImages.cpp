/*
 * Draws the calibration target pixel by pixel, then derives damaged versions of it together with
 * the answers a reader should find. Each degradation takes a Degraded and returns a new one
 * through then, which carries along the image, the point map and the value map. Tests can thus
 * chain steps and still ask where a fiducial went or what a printed value became. Drawing works
 * with rows from the top, while the reported coordinates have y pointing up.
 */
#include "tests/support/TargetImages.hpp"

#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/calibration/VLNPerspectiveMap.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

#include <cmath>
#include <random>

namespace calibrationtest {

using shared::VLNPoint;

namespace {
double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toEncoded(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

// Appends one step to the maps: the earlier map runs first and the new one takes its result. The
// earlier maps are captured by copy, so the result doesn't depend on d staying alive. Without a
// value function, as for purely geometric steps, the earlier value map is kept.
Degraded then(const Degraded& d, platform::Image image, std::function<VLNPoint(VLNPoint)> where,
              std::function<double(double)> value = {}) {
  Degraded next{std::move(image), [before = d.where, where](VLNPoint p) { return where(before(p)); }, d.value};
  if (value) next.value = [before = d.value, value](double v) { return value(before(v)); };
  return next;
}

// A point map of the whole picture about one affine transform.
std::function<VLNPoint(VLNPoint)> by(const platform::AffineTransform& t) {
  return [t](VLNPoint p) { return t.apply(p); };
}
}  // namespace

// Squeezes 0 to 255 into 20 to 245 eight-bit levels, so no patch is pure black or white: 0 gives
// 20/255, about 0.078, and 255 gives 245/255, about 0.961.
double printedValue(std::int64_t dv8) { return (20.0 + 225.0 * static_cast<double>(dv8) / 255.0) / 255.0; }

double lightnessOfEncoded(double value) {
  return shared::LabValueConvertion(shared::ColorSample{{value, value, value}}).labL;
}

double printedLightness(int row, int column) {
  return lightnessOfEncoded(
      printedValue(shared::VLNCalTargetV1::deviceValuesRowMajor()[static_cast<std::size_t>(row * 18 + column)]));
}

VLNPoint RenderedTarget::cellCentre(int row, int column) const {
  return {gridOrigin.x + (column + 0.5) * pitch, gridOrigin.y + (18 - row - 0.5) * pitch};
}

RenderedTarget drawBuiltInTarget(const TargetDrawing& d) {
  // With the defaults a cell is 300 * 0.25 = 75 pixels, the bar 4.5, and the sheet 20 cells or
  // 1500 pixels.
  const double p = d.dpi * d.cellInches;
  const double bar = d.barFraction * p;
  const double sheet = (18 + 2 * d.marginCells) * p;
  const int width = d.canvasWidth ? d.canvasWidth : static_cast<int>(std::lround(sheet + 2 * d.bedCells * p));
  // A canvas size of 0 means unset. The height then follows the width, including a width given by
  // the caller.
  const int height = d.canvasHeight ? d.canvasHeight : width;
  const double sheetX = (width - sheet) / 2, sheetY = (height - sheet) / 2;
  const double gridX = sheetX + d.marginCells * p, gridY = sheetY + d.marginCells * p;
  const auto& dv = shared::VLNCalTargetV1::deviceValuesRowMajor();

  platform::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = d.sixteenBit ? platform::PixelFormat::gray16 : platform::PixelFormat::gray8;
  bitmap.colorSpace = platform::BitmapColorSpace::sRGB;
  bitmap.premultiplied = false;
  bitmap.data.resize(bitmap.bytesPerRow() * static_cast<std::size_t>(height));
  // The fixed seed repeats the same noise on each run, so a test result doesn't vary by chance.
  std::mt19937 random(20260704);
  std::normal_distribution<double> noise(0.0, d.noiseLevels / 255.0);
  const double paper = printedValue(255), bed = 0.12, ink = 5.0 / 255.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Sampling at pixel centres decides which side of a sheet, cell or bar edge a pixel falls
      // on.
      const double px = x + 0.5, py = y + 0.5;
      double v = paper;
      if (px < sheetX || px >= sheetX + sheet || py < sheetY || py >= sheetY + sheet) {
        v = bed;
      } else {
        const double tx = px - gridX, ty = py - gridY;
        if (tx >= 0 && ty >= 0 && tx < 18 * p && ty < 18 * p) {
          const int c = static_cast<int>(tx / p), r = static_cast<int>(ty / p);
          const double fx = tx - c * p, fy = ty - r * p;
          // The bar takes the end of the cell, from 70.5 of 75 pixels by default. The last column
          // and row have none, so their patches reach the edge of the grid.
          if ((c < 17 && fx >= p - bar) || (r < 17 && fy >= p - bar)) v = ink;
          else v = printedValue(dv[static_cast<std::size_t>(r * 18 + c)]);
        }
      }
      if (d.noiseLevels > 0) v += noise(random);
      v = std::clamp(v, 0.0, 1.0);
      if (d.sixteenBit) {
        const auto q = static_cast<std::uint16_t>(std::lround(v * 65535));
        // Sixteen-bit samples are stored low byte first.
        std::uint8_t* out = bitmap.row(y) + 2 * static_cast<std::size_t>(x);
        out[0] = static_cast<std::uint8_t>(q & 0xff);
        out[1] = static_cast<std::uint8_t>(q >> 8);
      } else {
        bitmap.row(y)[x] = static_cast<std::uint8_t>(std::lround(v * 255));
      }
    }
  }
  RenderedTarget target;
  target.image = platform::Image::fromBitmap(bitmap);
  target.pitch = p;
  // Flips from rows counted down to y up: by default 1500 - 75 - 1350 = 75. Pitch and origin must
  // be set before the fiducials, because cellCentre reads both.
  target.gridOrigin = {gridX, height - gridY - 18 * p};
  target.fiducials = shared::VLNFiducialQuad(target.cellCentre(0, 0), target.cellCentre(0, 17),
                                             target.cellCentre(17, 17), target.cellCentre(17, 0));
  return target;
}

shared::VLNFiducialQuad Degraded::fiducials(const RenderedTarget& target) const {
  const auto& f = target.fiducials;
  return shared::VLNFiducialQuad(where(f.topLeft), where(f.topRight), where(f.bottomRight), where(f.bottomLeft));
}

Degraded undegraded(const RenderedTarget& target) { return {target.image}; }

Degraded blurred(const Degraded& d) {
  // The crop restores the original extent in case scaling down and up again changed it, so points
  // keep their places.
  return then(d, d.image.lanczosScaled(0.5).lanczosScaled(2.0).cropped(d.image.extent()),
              [](VLNPoint p) { return p; });
}

Degraded gammaChanged(const Degraded& d) {
  const float g = 1.3f;
  return then(
      d,
      d.image.colorKernel([g](const float* in, float* out) {
        // Negative components are raised to 0 first, since a fractional power of a negative number
        // is not a number. Alpha passes through unchanged.
        for (int c = 0; c < 3; ++c) out[c] = std::pow(std::max(in[c], 0.0f), g);
        out[3] = in[3];
      }),
      [](VLNPoint p) { return p; }, [](double v) { return toEncoded(std::pow(toLinear(v), 1.3)); });
}

Degraded levelsChanged(const Degraded& d, double black, double white, double gamma) {
  const auto b = static_cast<float>(black), w = static_cast<float>(white), g = static_cast<float>(gamma);
  return then(
      d,
      d.image.colorKernel([b, w, g](const float* in, float* out) {
        for (int c = 0; c < 3; ++c) out[c] = b + (w - b) * std::pow(std::clamp(in[c], 0.0f, 1.0f), g);
        out[3] = in[3];
      }),
      [](VLNPoint p) { return p; },
      [black, white, gamma](double v) { return toEncoded(black + (white - black) * std::pow(toLinear(v), gamma)); });
}

Degraded rotated3(const Degraded& d) {
  const auto c = d.image.extent().center();
  // Moves the centre to the origin, turns, and moves it back; in another order the picture would
  // swing about a different point.
  const auto turn = platform::AffineTransform::translation(-c.x, -c.y)
                        .concatenating(platform::AffineTransform::rotation(3 * M_PI / 180))
                        .concatenating(platform::AffineTransform::translation(c.x, c.y));
  const platform::RGBA paper{printedValue(255), printedValue(255), printedValue(255), 1};
  return then(d, d.image.transformed(turn).composited(paper), by(turn));
}

Degraded upsideDown(const Degraded& d) {
  const auto e = d.image.extent();
  // Turned half round, the target's own top-left corner lies at the image's bottom-right.
  return then(d, d.image.oriented(3), [e](VLNPoint p) { return VLNPoint{e.width - p.x, e.height - p.y}; });
}

Degraded skewed(const Degraded& d) {
  const auto e = d.image.extent();
  const double w = e.width, h = e.height;
  // Both lists run top-left, top-right, bottom-right, bottom-left with y up, and must stay paired.
  // On a 1500-pixel square the top-left corner moves to (45, 1485). The source corners assume an
  // extent that starts at the origin.
  const std::vector<VLNPoint> from{{0, h}, {w, h}, {w, 0}, {0, 0}};
  const std::vector<VLNPoint> to{{0.03 * w, 0.99 * h}, {0.98 * w, h}, {w, 0.02 * h}, {0.01 * w, 0.03 * h}};
  const auto map = *shared::VLNPerspectiveMap::fromSourceQuad(from, to);
  const platform::RGBA table{0.12, 0.12, 0.12, 1};
  return then(d, d.image.perspectiveTransformed(to[0], to[1], to[2], to[3]).composited(table),
              [map](VLNPoint p) { return map.map(p); });
}

Degraded atOrigin(const Degraded& d) {
  const auto e = d.image.extent();
  // The same shift goes into the point map, so fiducials stay on their cells.
  const auto shift = platform::AffineTransform::translation(-e.x, -e.y);
  return then(d, d.image.transformed(shift), by(shift));
}

}  // namespace calibrationtest
