/*
 * Turns measured and target Lab ramps into a preset with three channel curves. build merges the
 * ramps, samples the result at 256 gray levels, converts each colour to Lightroom's curve space
 * and reduces each channel to a point curve. The two end colours are then converted both to sRGB
 * and to curve space for the report. proofLab sorts its ramp itself, so callers may pass samples
 * in any order.
 */
#include "main/presets/SoftProofPreset.hpp"

#include "main/CorrectionCurve.hpp"
#include "main/CurveReduction.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>

namespace tool {
namespace SoftProofPreset {
namespace {

using shared::CIELab;

std::vector<CIELab> lightestFirst(std::vector<CIELab> ramp) {
  std::stable_sort(ramp.begin(), ramp.end(), [](const CIELab& a, const CIELab& b) { return a.L > b.L; });
  return ramp;
}

std::array<double, 3> xyzD50(const CIELab& lab) {
  const double fy = (lab.L + 16.0) / 116.0;
  const double fx = fy + lab.a / 500.0;
  const double fz = fy - lab.b / 200.0;
  // Inverse of the Lab curve: the cube above (6/29)^3, a straight line below it. Lightness 0 gives
  // f = 16/116, which the line maps to 0.
  auto ratio = [](double f) {
    const double cube = f * f * f;
    return cube > 0.008856451679035631 ? cube : (f - 0.13793103448275862) / 7.787;
  };
  return {ratio(fx) * 96.42 / 100.0, ratio(fy) * 100.0 / 100.0, ratio(fz) * 82.49 / 100.0};
}

double encode(double v) {
  // Colours outside the gamut are cut to 0..1, which also keeps pow away from negative input. A
  // NaN fails both tests and passes through.
  if (v <= 0) v = 0;
  if (v > 1) v = 1;
  return v > 0.0031308 ? 1.055 * std::pow(v, 0.4166666666666667) - 0.055 : 12.92 * v;
}

RoundedRGB rounded(const RGB& rgb) {
  return {static_cast<int>(std::round(rgb[0] * 255)), static_cast<int>(std::round(rgb[1] * 255)),
          static_cast<int>(std::round(rgb[2] * 255))};
}

}  // namespace

std::vector<CIELab> proofRamp(const std::vector<CIELab>& measured, const std::vector<CIELab>& target) {
  if (target.empty() && measured.empty()) return {};
  // The target supplies the lightness steps; without one, the measured ramp serves as its own
  // base. Without measurements the target is returned as given, unsorted.
  const auto& base = target.empty() ? measured : target;
  if (measured.empty()) return base;
  const auto sortedBase = lightestFirst(base);
  const auto sortedMeasured = lightestFirst(measured);
  const std::size_t n = sortedBase.size();
  const std::size_t m = sortedMeasured.size();
  std::vector<CIELab> ramp;
  ramp.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = 0;
    if (m != 1) {
      // Maps index i to the same relative place in the measured ramp. With 5 base and 3 measured
      // samples, i = 1 gives 1/4 * 2 = 0.5, which rounds to sample 1. The max avoids dividing by
      // zero for a single base sample.
      const double position = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(1, n - 1)) *
                              static_cast<double>(m - 1);
      j = static_cast<std::size_t>(std::round(position));
    }
    ramp.emplace_back(sortedBase[i].L, sortedMeasured[j].a, sortedMeasured[j].b);
  }
  return ramp;
}

std::optional<CIELab> proofLab(double gray, const std::vector<CIELab>& ramp) {
  if (ramp.empty()) return std::nullopt;
  if (ramp.size() == 1) return ramp.front();
  const auto sorted = lightestFirst(ramp);
  const double last = static_cast<double>(sorted.size() - 1);
  // Gray runs opposite to the index because the lightest sample comes first. With 5 samples, gray
  // 0.3 gives p = 2.8, which is 0.8 of the way from sample 2 to sample 3. Gray outside 0..1 is
  // held to the ends.
  const double p = gray > 0 ? last * (1.0 - std::min(1.0, gray)) : last;
  const auto lo = static_cast<std::size_t>(std::floor(p));
  // At the darkest end lo is already the last index, so hi is capped to stay inside the vector.
  const auto hi = std::min(sorted.size() - 1, lo + 1);
  const double t = p - static_cast<double>(lo);
  auto mix = [&](double a, double b) { return a + (b - a) * t; };
  return CIELab(mix(sorted[lo].L, sorted[hi].L), mix(sorted[lo].a, sorted[hi].a), mix(sorted[lo].b, sorted[hi].b));
}

RGB lightroomRGB(const CIELab& lab) {
  const auto [x, y, z] = xyzD50(lab);
  return {encode(1.3459433 * x - 0.2556075 * y - 0.0511118 * z),
          encode(-0.5445989 * x + 1.5081673 * y + 0.0205351 * z), encode(1.2118128 * z)};
}

RGB sRGB(const CIELab& lab) {
  // These rows already include the adaptation from D50 to sRGB's own white, so D50 white comes out
  // at about 1/1/1.
  const auto [x, y, z] = xyzD50(lab);
  return {encode(3.134187 * x - 1.617209 * y - 0.490694 * z), encode(-0.978749 * x + 1.91613 * y + 0.033433 * z),
          encode(0.071964 * x - 0.228994 * y + 1.405754 * z)};
}

double Result::worstFit() const { return std::max({fitRed, fitGreen, fitBlue}); }

std::string Result::report() const {
  const auto& w = paperWhite;
  const auto& k = maximumBlack;
  const auto& wc = paperWhiteInCurves;
  const auto& kc = maximumBlackInCurves;
  // The percentages come from the rounded 8-bit values, so 240 prints as 94.1. The arguments must
  // keep the order of the placeholders.
  return platform::formatC(
      "Paper white proofs as sRGB %d/%d/%d and maximum black as %d/%d/%d — the same colors SorvaneDN's proof shows. "
      "The curves themselves are written in Lightroom's curve space (ProPhoto primaries, sRGB transfer), where "
      "those endpoints are %d/%d/%d and %d/%d/%d — Lightroom's RGB readout over the proofed image should show "
      "about %.1f/%.1f/%.1f%% at paper white. The three channel curves match the proof ramp within %.2f of an "
      "8-bit step (red %.2f, green %.2f, blue %.2f).",
      w[0], w[1], w[2], k[0], k[1], k[2], wc[0], wc[1], wc[2], kc[0], kc[1], kc[2], wc[0] / 255.0 * 100.0,
      wc[1] / 255.0 * 100.0, wc[2] / 255.0 * 100.0, worstFit(), fitRed, fitGreen, fitBlue);
}

Result build(const std::string& name, const std::vector<CIELab>& measured, const std::vector<CIELab>& target,
             const std::optional<std::string>& summary) {
  const auto ramp = proofRamp(measured, target);
  if (ramp.empty()) throw ProofError();
  std::array<std::vector<double>, 3> channels;
  for (int i = 0; i < 256; ++i) {
    // The dereference relies on the empty-ramp check above. Sample 0 is the black end and sample
    // 255 the paper white.
    const auto rgb = lightroomRGB(*proofLab(static_cast<double>(i) / 255.0, ramp));
    for (int c = 0; c < 3; ++c) channels[c].push_back(rgb[c]);
  }
  std::vector<ReducedCurve> reduced;
  for (const auto& samples : channels) reduced.push_back(CurveReduction::reduce(CorrectionCurve(samples)));

  // The master curve stays absent, and the final true turns on grayscale conversion, so the
  // channel curves work on a neutral image.
  Result result{DevelopPreset(DevelopPreset::Kind::correction, name, "SorvaneDN Proof", std::nullopt,
                              reduced[0].pointCurve, reduced[1].pointCurve, reduced[2].pointCurve,
                              std::string(AdobeCameraRaw::defaultProcessVersion), summary, true)};
  result.fitRed = reduced[0].largestErrorInEightBitSteps;
  result.fitGreen = reduced[1].largestErrorInEightBitSteps;
  result.fitBlue = reduced[2].largestErrorInEightBitSteps;
  const auto white = *proofLab(1, ramp);
  const auto black = *proofLab(0, ramp);
  result.paperWhite = rounded(sRGB(white));
  result.maximumBlack = rounded(sRGB(black));
  result.paperWhiteInCurves = rounded(lightroomRGB(white));
  result.maximumBlackInCurves = rounded(lightroomRGB(black));
  return result;
}

}  // namespace SoftProofPreset
}  // namespace tool
