/*
 * Draws the built-in 18 by 18 target into a top-down pixel buffer and returns it with the
 * corner-cell centres and pitch that a detector should recover. Each pixel is classed by its
 * centre as bed, paper, separator bar or patch, then gets noise, clamping and rounding.
 * printedValue supplies both the tones drawn here and those the reading tests expect, so a change
 * to it moves both together.
 */
#include "TargetImages.hpp"

#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

#include <cmath>
#include <random>

namespace calibrationtest {

// Maps 0..255 linearly onto 20/255..245/255, so 0 prints at about 0.078 and 255 at about 0.961.
// Ink at 5/255 thus stays darker than the darkest patch.
double printedValue(std::int64_t dv8) { return (20.0 + 225.0 * static_cast<double>(dv8) / 255.0) / 255.0; }

double lightnessOfEncoded(double value) {
  return shared::LabValueConvertion(shared::ColorSample{{value, value, value}}).labL;
}

RenderedTarget drawBuiltInTarget(const TargetDrawing& d) {
  // With the defaults p is 75 pixels, a bar is 4.5 and the sheet is 20 cells, or 1500 pixels.
  const double p = d.dpi * d.cellInches;
  const double bar = d.barFraction * p;
  const double sheet = (18 + 2 * d.marginCells) * p;
  const int width = d.canvasWidth ? d.canvasWidth : static_cast<int>(std::lround(sheet + 2 * d.bedCells * p));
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
  // The fixed seed keeps the noise the same from run to run.
  std::mt19937 random(20260704);
  std::normal_distribution<double> noise(0.0, d.noiseLevels / 255.0);
  const double paper = printedValue(255), bed = 0.12, ink = 5.0 / 255.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      double v = paper;
      if (px < sheetX || px >= sheetX + sheet || py < sheetY || py >= sheetY + sheet) {
        v = bed;
      } else {
        const double tx = px - gridX, ty = py - gridY;
        if (tx >= 0 && ty >= 0 && tx < 18 * p && ty < 18 * p) {
          const int c = static_cast<int>(tx / p), r = static_cast<int>(ty / p);
          const double fx = tx - c * p, fy = ty - r * p;
          if ((c < 17 && fx >= p - bar) || (r < 17 && fy >= p - bar)) v = ink;
          else v = printedValue(dv[static_cast<std::size_t>(r * 18 + c)]);
        }
      }
      if (d.noiseLevels > 0) v += noise(random);
      v = std::clamp(v, 0.0, 1.0);
      if (d.sixteenBit) {
        const auto q = static_cast<std::uint16_t>(std::lround(v * 65535));
        std::uint8_t* out = bitmap.row(y) + 2 * static_cast<std::size_t>(x);
        // 16-bit samples are stored low byte first.
        out[0] = static_cast<std::uint8_t>(q & 0xff);
        out[1] = static_cast<std::uint8_t>(q >> 8);
      } else {
        bitmap.row(y)[x] = static_cast<std::uint8_t>(std::lround(v * 255));
      }
    }
  }
  // Rows grow downwards but fiducials use y up, hence the flip: by default cell (0, 0) is centred
  // at (112.5, 1387.5).
  auto centre = [&](int r, int c) {
    return shared::VLNPoint{gridX + (c + 0.5) * p, height - (gridY + (r + 0.5) * p)};
  };
  RenderedTarget target;
  target.image = platform::Image::fromBitmap(bitmap);
  target.fiducials = shared::VLNFiducialQuad(centre(0, 0), centre(0, 17), centre(17, 17), centre(17, 0));
  target.pitch = p;
  return target;
}

}  // namespace calibrationtest
