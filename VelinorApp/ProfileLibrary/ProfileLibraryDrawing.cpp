/*
 * Pure geometry and colour functions that keep no state, so they can be called in any order. A
 * curve is drawn by taking the plot from plotRect, mapping the values into it with curvePoints and
 * asking channelColor for the pen. A ramp needs only rampSwatches, which sorts a copy and leaves
 * the caller's patches in their own order.
 */
#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"

#include <algorithm>
#include <cmath>

namespace app::ProfileLibraryDrawing {

std::vector<RampSwatch> rampSwatches(const std::vector<shared::CIELab>& labs, double width) {
  std::vector<shared::CIELab> sorted = labs;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const shared::CIELab& a, const shared::CIELab& b) { return a.L > b.L; });
  std::vector<RampSwatch> swatches;
  const double n = static_cast<double>(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // W·i first, then divided by n: rounding in this order keeps every edge on the same pixel.
    const long x0 = std::lround(width * static_cast<double>(i) / n);
    const long x1 = std::lround(width * static_cast<double>(i + 1) / n);
    const CIEXYZ xyz = labToXYZ(sorted[i].L, sorted[i].a, sorted[i].b);
    const SRGBComponents rgb = xyzToSRGB(xyz.x, xyz.y, xyz.z);
    // Narrow strips round some edges together: at width 3 with 6 patches, swatch 1 runs from 1 to
    // 1 and is widened to 1, so swatch 2, also at 1, covers it if drawn in order.
    swatches.push_back({x0, std::max(1L, x1 - x0), rgb.red, rgb.green, rgb.blue});
  }
  return swatches;
}

Rect plotRect(const Rect& bounds) {
  return {bounds.x + 24, bounds.y + 15, std::max(1.0, bounds.width - 24 - 6), std::max(1.0, bounds.height - 15 - 6)};
}

std::vector<Point> curvePoints(const std::vector<double>& values, const Rect& plot, double maximum) {
  if (values.size() < 2) return {};
  std::vector<Point> points;
  points.reserve(values.size());
  // At least 1 after the check above, so the division below is never by zero. Three values in a
  // plot at x 24 and 100 wide land on 24, 74 and 124.
  const double last = static_cast<double>(values.size() - 1);
  for (std::size_t k = 0; k < values.size(); ++k) {
    // NaN is drawn at the bottom rather than breaking the path.
    const double v = std::isnan(values[k]) ? 0 : std::clamp(values[k], 0.0, maximum);
    points.push_back({plot.x + static_cast<double>(k) * plot.width / last, plot.y + v * plot.height / maximum});
  }
  return points;
}

InkColor channelColor(std::size_t channel, const std::vector<std::string>& quadInks) {
  if (channel < quadInks.size()) return QuadToneRIPInstallation::normalizedChannelName(quadInks[channel]);
  return inkCurvePalette()[std::min<std::size_t>(channel, 13)];
}

}  // namespace app::ProfileLibraryDrawing
