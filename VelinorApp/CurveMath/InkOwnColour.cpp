/*
 * Picks the paper patch from the ends of a strip, removes its tint from each reading, and keeps
 * the strongest colour that remains.
 */
#include "VelinorApp/CurveMath/InkOwnColour.hpp"

#include <algorithm>
#include <cmath>

namespace app {

shared::CIELab paperPatch(const std::vector<shared::CIELab>& strip) {
  if (strip.empty()) return shared::CIELab(0, 0, 0);
  return strip.back().L > strip.front().L ? strip.back() : strip.front();
}

shared::CIELab inkOwnColour(const shared::CIELab& reading, const shared::CIELab& paper) {
  // With paper at L 95 and a reading at L 39.5 the share is 55.5 / 111 = 0.5, so half the paper's
  // a and b is subtracted.
  const double through = std::max(0.0, (reading.L + 16) / (paper.L + 16));
  return shared::CIELab(reading.L, reading.a - paper.a * through, reading.b - paper.b * through);
}

OwnChroma mostChromatic(const std::vector<shared::CIELab>& strip) {
  OwnChroma best;
  const shared::CIELab paper = paperPatch(strip);
  bool first = true;
  for (const auto& reading : strip) {
    const shared::CIELab own = inkOwnColour(reading, paper);
    const double chroma = std::sqrt(own.a * own.a + own.b * own.b);
    if (first || chroma > best.chroma) best = {chroma, own.a, own.b};
    first = false;
  }
  return best;
}

}  // namespace app
