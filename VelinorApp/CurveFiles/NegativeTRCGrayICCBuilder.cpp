/*
 * Builds an ICC profile that treats three device channels as one gray and maps it to neutral Lab
 * and back. makeProfileData() orders and clamps the ramp, makes the curve monotone, and hands both
 * to the two table builders, which must undo each other. saveWithPanel() builds the bytes first
 * and opens a panel only if that succeeds.
 */
#include "VelinorApp/CurveFiles/NegativeTRCGrayICCBuilder.hpp"

#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/ICCProfileLayout.hpp"

#include <algorithm>
#include <cmath>

namespace app {

using Gray = GrayRampICCBuilder_TRC_LABPCS;
using shared::CIELab;

// The other rendering intents point to the A2B0 and B2A0 data, so perceptual, colorimetric and
// saturation give the same result.
const std::vector<std::pair<std::string, std::string>>& NegativeTRCGrayICCBuilder::tagAliases() {
  static const std::vector<std::pair<std::string, std::string>> aliases = {
      {"A2B1", "A2B0"}, {"A2B2", "A2B0"}, {"B2A1", "B2A0"}, {"B2A2", "B2A0"}};
  return aliases;
}

ICCBytes NegativeTRCGrayICCBuilder::a2b0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                                            bool invert, const std::vector<CIELab>& ramp) {
  const auto g = static_cast<std::size_t>(gridPoints);
  const std::size_t n = ramp.size();
  const double last = gridPoints - 1;
  std::vector<std::uint16_t> clut;
  clut.reserve(g * g * g * 3);
  for (std::size_t c1 = 0; c1 < g; ++c1)
    for (std::size_t c2 = 0; c2 < g; ++c2)
      for (std::size_t c3 = 0; c3 < g; ++c3) {
        // The three channels are averaged, so equal values keep their own position, and a node
        // with one channel full and two at zero lies at 1/3. The last channel varies fastest, as
        // the table format requires.
        double u = (c3 / last + c2 / last + c1 / last) / 3;
        // Inversion comes before the curve here; b2a0Tag() undoes the two in the opposite order,
        // and changing one side alone would break the round trip.
        if (invert) u = 1 - u;
        if (curve) u = Gray::curveAt(*curve, u);
        // The position is spread over the ramp and interpolated: with 11 entries, 0.25 gives 2.5,
        // halfway between entries 2 and 3.
        const double x = std::clamp(u, 0.0, 1.0) * static_cast<double>(n - 1);
        const auto j = static_cast<std::size_t>(std::floor(x));
        // At position 1 the lower index is already the last entry, so the upper one is held there
        // instead of reading past the end.
        const std::size_t j2 = std::min(j + 1, n - 1);
        const double L = ramp[j].L + (ramp[j2].L - ramp[j].L) * (x - static_cast<double>(j));
        // In the 16-bit Lab coding of this tag type, L 100 is 65280, so L 50 becomes 32640; 32768
        // stands for zero in a and b.
        clut.push_back(L < 100 ? static_cast<std::uint16_t>(std::round(std::max(L, 0.0) * 65280.0 / 100.0))
                               : std::uint16_t{65280});
        clut.push_back(32768);
        clut.push_back(32768);
      }
  const auto id = Gray::identity256();
  return ICCEncoding::lut16Tag(3, 3, gridPoints, {id, id, id}, clut, {id, id, id});
}

ICCBytes NegativeTRCGrayICCBuilder::b2a0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                                            bool invert, const std::vector<double>& lightness) {
  const auto g = static_cast<std::size_t>(gridPoints);
  std::vector<std::uint16_t> clut;
  clut.reserve(g * g * g * 3);
  for (std::size_t c1 = 0; c1 < g; ++c1) {
    double p = Gray::nodePosition(lightness, c1, gridPoints);
    if (curve) p = Gray::inverseCurveAt(*curve, p);
    if (invert) p = 1 - p;
    // Only lightness decides the result, so one code fills every a and b node and all three
    // channels: with 17 grid points, 17 * 17 * 3 = 867 entries per lightness step.
    clut.insert(clut.end(), g * g * 3, Gray::positionCode(p));
  }
  const auto id = Gray::identity256();
  return ICCEncoding::lut16Tag(3, 3, gridPoints, {id, id, id}, clut, {id, id, id});
}

ICCBytes NegativeTRCGrayICCBuilder::makeProfileData(std::vector<CIELab> ramp, const std::string& description,
                                                    int gridPoints, const std::optional<std::vector<double>>& curve,
                                                    bool invert) {
  // The check must come first: front() and back() need a ramp that is not empty, and a2b0Tag()
  // divides by gridPoints - 1.
  Gray::checkInputs(ramp, gridPoints, curve);
  // Only the two ends are compared. Afterwards position 0 is the dark end; the ramp is a copy, so
  // the caller's order stays.
  if (ramp.front().L > ramp.back().L) std::reverse(ramp.begin(), ramp.end());
  std::vector<CIELab> neutral;
  for (const auto& v : ramp) neutral.emplace_back(std::clamp(v.L, 0.0, 100.0), 0, 0);
  std::vector<double> lightness;
  for (const auto& v : neutral) lightness.push_back(v.L);
  // The inverse lookup needs strictly rising lightness, so 20, 20, 19 becomes 20 and two values a
  // tiny step above it. The forward table keeps the unadjusted ramp.
  for (std::size_t i = 0; i + 1 < lightness.size(); ++i) lightness[i + 1] = std::max(lightness[i + 1], lightness[i] + 1e-9);
  // Both tables get this same monotone curve, since a curve that turned back would have no single
  // inverse.
  const std::optional<std::vector<double>> monotone = curve ? std::optional(Gray::monotoneCurve(*curve)) : std::nullopt;
  const std::vector<PendingTag> tags = {
      {"desc", ICCEncoding::descTag(description)},
      {"wtpt", ICCEncoding::xyzTag(neutral.back().L, 0, 0)},
      {"A2B0", a2b0Tag(gridPoints, monotone, invert, neutral)},
      {"B2A0", b2a0Tag(gridPoints, monotone, invert, lightness)},
      {"cprt", ICCEncoding::textTag(ICCEncoding::copyrightText)},
  };
  ICCProfileLayout layout;
  layout.aliases = tagAliases();
  layout.gapAfterDirectory = 8;
  return layout.assemble(tags);
}

void NegativeTRCGrayICCBuilder::saveWithPanel(const std::vector<CIELab>& ramp,
                                              const std::optional<std::vector<double>>& curve, bool invert,
                                              const std::string& description, int gridPoints,
                                              const CurveFilesServices& services) {
  ICCBytes bytes;
  try {
    bytes = makeProfileData(ramp, description, gridPoints, curve, invert);
  } catch (const ICCBuildError&) {
    return;
  }
  saveThroughPanel(services, "icc", "Darkroom-Neg-TRC.icc", bytes);
}

}  // namespace app
