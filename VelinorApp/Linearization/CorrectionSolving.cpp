/*
 * Solves the tone correction of a single channel from its measured Lab ramp and applies such a
 * correction to ink curves. setupCorrectionCurve drives the work on the shared state: it smooths
 * the measurement to 256 steps, builds the target lightness for the chosen mode, solves the
 * correction between the two and, when a base correction exists, composes the result through it.
 * predictedOutput then reads the smoothed measurement and the solved curve, so it needs a
 * successful setup first. createLinearizedQuad takes its correction as an argument and reads just
 * the ink values and the curve type from the state.
 */
#include "VelinorApp/Common/BinarySearch.hpp"
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/GuassianWeightedMovingAverager.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"
#include "VelinorApp/CurveMath/v3SplineSmoother.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationState.hpp"
#include "VelinorApp/Linearization/TargetLightnessAnchors.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

using Channels = SingleChannelLinearizationState::Channels;

void logLinearization(VLNLogLevel level, std::string_view message) {
  VLNLog::shared().log(level, VLNLogCategory::linearization, message);
}

// Y on a scale of 0 to 1 from L*. The linear and the cubic part meet at L* 8, where both give
// about 0.008856.
double relativeLuminance(double lightness) {
  return lightness <= 8 ? lightness * 27 / 24389 : std::pow((lightness + 16) / 116, 3);
}

std::vector<shared::CIELab> lightnessOnly(const std::vector<double>& lightness) {
  std::vector<shared::CIELab> lab;
  lab.reserve(lightness.size());
  for (double l : lightness) lab.emplace_back(l, 0, 0);
  return lab;
}

}  // namespace

const std::vector<shared::CIELab>& mocLab() {
  static const std::vector<shared::CIELab> lab = [] {
    // 21 neutral steps: 99.9, then 95 down to 5 in fives, then 0.1.
    std::vector<shared::CIELab> values{{99.9, 0, 0}};
    for (int l = 95; l >= 5; l -= 5) values.emplace_back(l, 0, 0);
    values.emplace_back(0.1, 0, 0);
    return values;
  }();
  return lab;
}

// 256 evenly spaced positions from 0 to 100. Their count also fixes the channel length
// createLinearizedQuad accepts.
std::vector<double> linearizationLookupPositions() { return ramp(256, 0, 100.0 / 255); }

// Brings the three separated columns to 256 smoothed values each without changing the state.
// Missing columns, fewer than two steps or columns that differ in length from the x scale give
// nothing.
std::optional<Channels> updateSmoothedValues(const SingleChannelLinearizationState& state) {
  if (!state.originalSeparatedLABArrays || state.originalSeparatedLABArrays->size() < 3 || !state.cachedXScale)
    return std::nullopt;
  const Channels& separated = *state.originalSeparatedLABArrays;
  const std::size_t n = separated[0].size();
  if (n < 2 || state.cachedXScale->size() != n || separated[1].size() != n || separated[2].size() != n)
    return std::nullopt;
  const std::vector<double> xs = normalizedToUnitRange(*state.cachedXScale);
  Channels smoothed(3);
  for (std::size_t c = 0; c < 3; ++c) {
    std::vector<double> values = separated[c];
    // A window below 3 leaves the measured values as they are before resampling.
    if (state.avgWindowSize >= 3) values = GuassianWeightedMovingAverager::average(values, state.avgWindowSize);
    smoothed[c] = FWInterpolateD::resample(xs, values, 1.0 / 256, "Linear");
  }
  // With a small factor just L* is smoothed further: it is thinned with two equal weights and
  // brought back to 256 by spline, while a and b keep their linear resample. From 3 up all three
  // columns go through the spline smoother.
  if (state.desampleFactor < 3) {
    const std::vector<double> pairs = desample(smoothed[0], {0.5, 0.5}, 2);
    const std::vector<double> positions = normalizedToUnitRange(linearRamp(static_cast<long>(pairs.size()), 0, 100));
    smoothed[0] = FWInterpolateD::resample(positions, pairs, 1.0 / 256, "Spline");
  } else {
    for (auto& values : smoothed) values = v3SplineSmoother(values, state.desampleFactor, 256).smoothedValues;
  }
  for (const auto& values : smoothed)
    if (values.size() != 256) return std::nullopt;
  return smoothed;
}

// Draws a Bezier curve from the anchors derived from the ramp and resamples it at steps of 1/n, to
// match the ramp's length. A ramp too short for a curve, or a Bezier without output, gives the
// ramp back, so the target falls back to linear.
std::vector<double> perceptualCurve(const std::vector<double>& linearRamp) {
  const std::size_t n = linearRamp.size();
  if (n < 2) return linearRamp;
  const auto anchors = targetLightnessAnchors(linearRamp);
  const FWBezierCurveD bezier(std::vector<double>(targetLightnessAnchorPositions.begin(),
                                                  targetLightnessAnchorPositions.end()),
                              std::vector<double>(anchors.begin(), anchors.end()));
  if (!bezier.outputXArray || !bezier.outputYArray || bezier.outputXArray->empty()) return linearRamp;
  const std::vector<double> xs = normalizedToUnitRange(*bezier.outputXArray);
  return FWInterpolateD::resample(xs, *bezier.outputYArray, 1.0 / static_cast<double>(n), "Spline");
}

// Applies the 2.2 power in luminance, scaled between the ramp's own first and last values, so both
// ends keep their lightness. For a ramp from 100 to 0, the point halfway has Y = 0.5^2.2, about
// 0.218, which is L* 53.8.
std::vector<double> gamma22RelativeCurve(const std::vector<double>& linearRamp) {
  const std::size_t n = linearRamp.size();
  if (n < 2) return {};
  const double yw = relativeLuminance(linearRamp.front());
  const double yk = relativeLuminance(linearRamp.back());
  std::vector<double> target;
  target.reserve(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double y = std::pow(1 - static_cast<double>(j) / static_cast<double>(n - 1), 2.2) * (yw - yk) + yk;
    // The threshold is the luminance of L* 8, so this undoes relativeLuminance branch for branch.
    target.push_back(y > 0.008856451679035631 ? 116 * std::cbrt(y) - 16 : y * 24389 / 27);
  }
  return target;
}

// Reads the base curve at the positions the residual gives, on a scale of 0 to 100, interpolating
// linearly. With 256 base values a residual of 50 lands at 127.5, halfway between base[127] and
// base[128]. The result has the residual's length; a base of fewer than two values leaves the
// residual unchanged.
std::vector<double> composedCorrection(const std::vector<double>& base, const std::vector<double>& residual) {
  const std::size_t m = base.size();
  if (m < 2 || residual.size() < 2) return residual;
  std::vector<double> out;
  out.reserve(residual.size());
  const double top = static_cast<double>(m - 1);
  for (double r : residual) {
    double c = r / 100 * top;
    // NaN must be caught before the cast to an index, which would be undefined for it; clamp would
    // let it through.
    c = std::isnan(c) ? 0 : std::clamp(c, 0.0, top);
    const auto k = static_cast<std::size_t>(std::floor(c));
    const std::size_t k2 = std::min(k + 1, m - 1);
    out.push_back(base[k] + (base[k2] - base[k]) * (c - static_cast<double>(k)));
  }
  return out;
}

// Here dmax is the lowest lightness allowed and intercept the highest. With 15 and 95, a value of
// 10 becomes 15 and 97 becomes 95. The dmax test comes first, so dmax wins if the two limits
// cross.
double clampedManualTarget(double value, double dmax, double intercept) {
  if (value <= dmax) return dmax;
  return std::min(value, intercept);
}

// Each flag is cleared after its stage succeeds, so a failed stage runs again on the next call.
// Smoothing does not raise linearTargetNeedsUpdate: for new measurements both flags must be set,
// or the target built from the earlier ones stays. The correction itself is solved anew on every
// call that gets that far.
bool setupCorrectionCurve(SingleChannelLinearizationState& s) {
  logLinearization(VLNLogLevel::debug, "setupCorrectionCurve: begin (needsSmoothing=" +
                                           std::string(s.needsSmoothing ? "true" : "false") +
                                           ", avgWindowSize=" + std::to_string(s.avgWindowSize) +
                                           ", desampleFactor=" + platform::shortestDescription(s.desampleFactor) + ")");
  if (s.needsSmoothing) {
    auto smoothed = updateSmoothedValues(s);
    if (!smoothed) {
      logLinearization(VLNLogLevel::error, "setupCorrectionCurve: updateSmoothedValues returned nil");
      return false;
    }
    s.smoothedSeparatedLABArrays = *smoothed;
    s.interpolatedSmoothedLabArrays = *smoothed;
    // The same values as Lab triples, the form the SCTV curve and predictedOutput read.
    s.smoothedMeasurements = labTriples({(*smoothed)[0], (*smoothed)[1], (*smoothed)[2]});
    s.needsSmoothing = false;
  }

  if (s.linearTargetNeedsUpdate) {
    if (!s.interpolatedSmoothedLabArrays || s.interpolatedSmoothedLabArrays->empty() ||
        s.interpolatedSmoothedLabArrays->front().empty()) {
      logLinearization(VLNLogLevel::error, "setupCorrectionCurve: no smoothed channels yet; nothing to build");
      return false;
    }
    if (s.manualCurve.empty()) s.manualCurve = linearRamp(256, 0, 100);
    const std::vector<double>& smoothedL = s.interpolatedSmoothedLabArrays->front();
    const double l0 = smoothedL.front();
    const double lz = smoothedL.back();
    // Lightness at an input of 0 to 100 percent is input * slope + intercept. A ramp from 95 to 15
    // has slope -0.8, so 50 percent gives 55.
    s.intercept = l0;
    s.slope = (lz - l0) / 100;
    s.linearOutputLabL = ramp(256, l0, (lz - l0) / 255);
    // Sets the end to the measured value exactly, free of rounding from the step.
    s.linearOutputLabL->back() = lz;
    s.finalOutputLabL = std::vector<double>(256, 0.0);
    s.linearCIELab = lightnessOnly(*s.linearOutputLabL);
    s.targetCIELab.assign(256, shared::CIELab(50, 0, 0));

    // The first mode set wins, in the order of these tests; with none set the target is the
    // straight lightness ramp. The SCTV branch leaves finalOutputLabL at zeros and targetCIELab at
    // L* 50, because its curve object carries its own linear target.
    if (s.usePerceptualRendering) {
      s.finalOutputLabL = perceptualCurve(*s.linearOutputLabL);
      s.targetCIELab = lightnessOnly(*s.finalOutputLabL);
    } else if (s.useManualCurve) {
      std::vector<double> target;
      target.reserve(s.manualCurve.size());
      for (double v : s.manualCurve) target.push_back(clampedManualTarget(v * *s.slope + *s.intercept, s.dmax, *s.intercept));
      s.finalOutputLabL = target;
      s.targetCIELab = lightnessOnly(target);
    } else if (s.useGamma22Relative) {
      s.finalOutputLabL = gamma22RelativeCurve(*s.linearOutputLabL);
      s.targetCIELab = lightnessOnly(*s.finalOutputLabL);
    } else if (s.useSCTV) {
      if (!s.smoothedMeasurements || s.smoothedMeasurements->empty()) {
        logLinearization(VLNLogLevel::error, "setupCorrectionCurve: SCTV selected with no smoothed measurements");
        return false;
      }
      s.sctvCorrectionCurve = SCTVCorrectionCurve::make(*s.smoothedMeasurements);
    } else {
      s.finalOutputLabL = s.linearOutputLabL;
      s.targetCIELab = s.linearCIELab;
    }
    s.linearTargetNeedsUpdate = false;
  }

  if (s.useSCTV) {
    if (!s.sctvCorrectionCurve || !s.sctvCorrectionCurve->sctvCurve || !s.sctvCorrectionCurve->linearTarget)
      return false;
    CorrectionCurve sctv(s.sctvCorrectionCurve->sctvCurve, s.sctvCorrectionCurve->linearTarget);
    if (!sctv.correctionCurveArray || sctv.correctionCurveArray->size() < 2) {
      logLinearization(VLNLogLevel::error, "setupCorrectionCurve: SCTV produced an unusable correction curve");
      return false;
    }
    auto& values = *sctv.correctionCurveArray;
    // The ends are fixed before the reversal, so the stored curve starts at exactly 0 and ends at
    // exactly 100.
    values.front() = 100;
    values.back() = 0;
    std::reverse(values.begin(), values.end());
    s.correctionCurve = std::move(sctv);
  } else {
    std::optional<std::vector<double>> measured;
    if (s.interpolatedSmoothedLabArrays && !s.interpolatedSmoothedLabArrays->empty())
      measured = s.interpolatedSmoothedLabArrays->front();
    s.correctionCurve = CorrectionCurve(measured, s.finalOutputLabL);
  }

  // Cleared first, so that a residual from an earlier call does not outlive the removal of its
  // base.
  s.residualCorrectionCurve.reset();
  if (s.baseCorrectionCurve && s.correctionCurve && s.correctionCurve->correctionCurveArray) {
    // The uncomposed curve is kept because its positions refer to the current measurement;
    // predictedOutput needs them. Since correctionCurve was rebuilt just above, repeated calls do
    // not compose the base twice.
    s.residualCorrectionCurve = *s.correctionCurve->correctionCurveArray;
    s.correctionCurve->correctionCurveArray = composedCorrection(*s.baseCorrectionCurve, *s.residualCorrectionCurve);
    logLinearization(VLNLogLevel::info, "setupCorrectionCurve: composed residual through base correction (" +
                                            s.baseCorrectionName.value_or("unnamed") + ", iteration " +
                                            std::to_string(s.iteration) + ")");
  }
  return true;
}

// Looks up, for each corrected position, the Lab value measured there. On a grid of 0, 25, 50, 75,
// 100 a position of 60 lies 0.4 of the way from step 2 to step 3, so L* values of 50 and 40 there
// give 46.
std::optional<std::vector<shared::CIELab>> predictedOutput(const SingleChannelLinearizationState& s) {
  if (!s.smoothedMeasurements || s.smoothedMeasurements->empty() || !s.correctionCurve ||
      !s.correctionCurve->correctionCurveArray || s.correctionCurve->correctionCurveArray->empty())
    return std::nullopt;
  const std::vector<double>& positions =
      s.residualCorrectionCurve ? *s.residualCorrectionCurve : *s.correctionCurve->correctionCurveArray;
  const std::vector<shared::CIELab>& smoothed = *s.smoothedMeasurements;
  const std::size_t n = positions.size();
  const std::vector<double> grid = linearRamp(static_cast<long>(n), 0, 100);
  // Both lists were checked to be non-empty, so the subtraction cannot wrap, and k and k2 stay
  // inside the grid and the measurement.
  const std::size_t last = std::min({n, smoothed.size(), std::size_t{256}}) - 1;
  std::vector<shared::CIELab> predicted;
  predicted.reserve(n);
  for (double v : positions) {
    const std::size_t k = std::min(binarySearch(grid, v), last);
    const std::size_t k2 = std::min(k + 1, last);
    const double span = k2 < grid.size() ? grid[k2] - grid[k] : 0;
    // At the last step the two neighbours coincide: the step's own value.
    const double t = span != 0 ? (v - grid[k]) / span : 0;
    const auto& a = smoothed[k];
    const auto& b = smoothed[k2];
    predicted.emplace_back(a.L + t * (b.L - a.L), a.a + t * (b.a - a.a), a.b + t * (b.b - a.b));
  }
  return predicted;
}

// Runs the ink channels through the given correction, with forDN set for a negative curve. No ink
// values, a channel of the wrong length or an empty result gives nothing.
std::optional<Channels> createLinearizedQuad(const SingleChannelLinearizationState& s,
                                              const std::vector<double>& correction) {
  if (!s.inputQuadValues || s.inputQuadValues->empty()) return std::nullopt;
  v2BinaryLinearization linearization;
  linearization.stepIndexForLin = 1;
  linearization.inputValuesToLinearize = *s.inputQuadValues;
  linearization.targetValues = correction;
  linearization.lookupTableIndices = linearizationLookupPositions();
  linearization.forDN = s.correctionCurveType == CorrectionCurveType::negative;
  // Each channel must have one value per lookup position, 256 in all.
  for (const auto& channel : *s.inputQuadValues)
    if (channel.size() != linearization.lookupTableIndices.size()) return std::nullopt;
  Channels out = linearization.linearize(*s.inputQuadValues);
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace app
