/*
 * Derives a levels transform from three measured and three target lightness values. Each L* is
 * first turned into linear luminance; white and black become the end points, and the gamma comes
 * from where the mid lies between them.
 */
#include "VelinorApp/ScannedTarget/LevelsCalibration.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace app {

double luminanceFromLightness(double lightness) {
  // The CIE inverse: the cube holds above L* 8 (t³ > 0.008856), the straight
  // line below it.
  const double t = (lightness + 16) / 116;
  return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116) / 7.787;
}

double levelsGamma(double m, double o) {
  if (!(m > 0 && m < 1 && o > 0 && o < 1)) return 1;
  // Solves m^gamma = o. A measured mid of 0.25 and a target of 0.5 give ln 0.5 / ln 0.25 = 0.5,
  // which brightens the middle.
  return std::clamp(std::log(o) / std::log(m), 0.1, 5.0);
}

platform::LevelsParameters levelsFromCalibration(double lw, double lm, double lb, double tw, double tm, double tb) {
  const double yw = luminanceFromLightness(lw), ym = luminanceFromLightness(lm), yb = luminanceFromLightness(lb);
  const double ow = luminanceFromLightness(tw), om = luminanceFromLightness(tm), ob = luminanceFromLightness(tb);
  platform::LevelsParameters levels;
  levels.inputBlack = yb;
  levels.inputWhite = yw;
  levels.outputBlack = ob;
  levels.outputWhite = ow;
  // Equal white and black make a fraction infinite or NaN, which `levelsGamma` answers with 1.
  levels.gamma = levelsGamma((ym - yb) / (yw - yb), (om - ob) / (ow - ob));
  return levels;
}

std::optional<double> knownLightness(const std::string& text) {
  const auto value = platform::parseDouble(platform::trimWhitespaceAndNewlines(text));
  if (!value || !std::isfinite(*value) || *value < 0 || *value > 100) return std::nullopt;
  return value;
}

}  // namespace app
