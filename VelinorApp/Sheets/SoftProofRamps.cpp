/*
 * Predicts a printed colour from two Lab ramps by joining the lightness of one to the tint of the
 * other and interpolating along the result. predictedLab builds the combined ramp anew on each
 * call, so changes to either ramp take effect at once. The JSON functions carry just the two
 * source ramps.
 */
#include "VelinorApp/Sheets/SoftProofRamps.hpp"

#include "VelinorApp/Sheets/SheetJSON.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The ramp is taken by value, so sorting leaves the caller's samples in their order.
std::vector<CIELab> lightestFirst(std::vector<CIELab> ramp) {
  std::stable_sort(ramp.begin(), ramp.end(), [](const CIELab& a, const CIELab& b) { return a.L > b.L; });
  return ramp;
}

}  // namespace

std::vector<CIELab> SoftProofRamps::combinedRamp(const std::vector<CIELab>& lightnessRamp,
                                                 const std::vector<CIELab>& chromaRamp) {
  const std::vector<CIELab>& lightnessSource = lightnessRamp.empty() ? chromaRamp : lightnessRamp;
  if (lightnessSource.empty()) return {};
  // This path returns the samples unsorted, which is why predictedLab sorts the combined ramp
  // again.
  if (chromaRamp.empty()) return lightnessSource;
  const std::vector<CIELab> lightness = lightestFirst(lightnessSource);
  const std::vector<CIELab> chroma = lightestFirst(chromaRamp);
  const std::size_t n = lightness.size(), m = chroma.size();
  // The floor of 1 avoids 0 / 0 when there is a single lightness sample.
  const double d = std::max(1.0, static_cast<double>(n) - 1);
  std::vector<CIELab> result;
  result.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // With n = 5 and m = 3 the positions 0, 0.5, 1, 1.5 and 2 pick chroma samples 0, 1, 1, 2 and
    // 2, as std::round takes halves away from zero.
    const std::size_t j =
        m == 1 ? 0 : static_cast<std::size_t>(std::round(static_cast<double>(i) / d * static_cast<double>(m - 1)));
    const CIELab& tint = chroma[std::min(j, m - 1)];
    result.emplace_back(lightness[i].L, tint.a, tint.b);
  }
  return result;
}

std::optional<CIELab> SoftProofRamps::predictedLab(double tone) const {
  const std::vector<CIELab> combined = combinedRamp(target, measured);
  if (combined.empty()) return std::nullopt;
  if (combined.size() == 1) return combined.front();
  const std::vector<CIELab> ramp = lightestFirst(combined);
  const double n = static_cast<double>(ramp.size());
  const double v = tone >= 1 ? 1 : tone;
  const double factor = v <= 0 ? 1 : 1 - v;
  // A NaN tone reads as white instead of indexing out of range.
  const double t = std::isnan(factor) ? 0 : (n - 1) * factor;
  // With five samples, tone 0.3 gives t = 2.8, so samples 2 and 3 are mixed with f = 0.8. Tone 0
  // gives t = 4, where the limit on h keeps the upper index inside the ramp.
  const auto l = static_cast<std::size_t>(std::floor(t));
  const std::size_t h = std::min(ramp.size() - 1, l + 1);
  const double f = t - static_cast<double>(l);
  const CIELab& lo = ramp[l];
  const CIELab& hi = ramp[h];
  return CIELab(lo.L + f * (hi.L - lo.L), lo.a + f * (hi.a - lo.a), lo.b + f * (hi.b - lo.b));
}

SoftProofRamps SoftProofRamps::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  // The values fill the members in declaration order; both have the same type, so a swap would
  // still compile.
  return {r.required<std::vector<CIELab>>("measured"), r.required<std::vector<CIELab>>("target")};
}

nlohmann::json SoftProofRamps::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("measured", measured);
  w.set("target", target);
  return w.take();
}

}  // namespace app
