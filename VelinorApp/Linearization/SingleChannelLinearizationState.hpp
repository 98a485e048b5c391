#pragma once
// The fields of the single-channel linearization model, apart from its queue,
// delegate and lock, so a build can run on a copy and publish its results.

#include "VelinorApp/CurveMath/CorrectionCurve.hpp"
#include "VelinorApp/CurveMath/CorrectionCurveType.hpp"
#include "VelinorApp/CurveMath/SCTVCorrectionCurve.hpp"
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/LocatedLabSample.hpp"
#include "shared/measurement/SorvaneDNTargetRamps.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class MeasurementFileProcessing;

struct simdCIELab {
  std::array<double, 3> LAB{};
};

struct SingleChannelLinearizationState {
  using Channels = std::vector<std::vector<double>>;

  CorrectionCurveType correctionCurveType = CorrectionCurveType::positve;
  std::optional<CorrectionCurve> correctionCurve;
  std::optional<std::vector<double>> baseCorrectionCurve;
  std::optional<std::string> baseCorrectionName;
  int iteration = 1;
  std::optional<std::vector<double>> residualCorrectionCurve;
  std::optional<SCTVCorrectionCurve> sctvCorrectionCurve;
  double dmax = 0;
  std::optional<std::vector<shared::CIELab>> originalMeasurements;
  std::optional<std::vector<shared::CIELab>> rawMeasurements;
  std::vector<shared::LocatedLabSample> rawLocatedSamples;
  std::optional<std::vector<shared::CIELab>> smoothedMeasurements;
  std::vector<shared::CIELab> linearCIELab;
  std::vector<shared::CIELab> targetCIELab;
  std::optional<std::vector<simdCIELab>> targetSIMDLab;
  std::optional<Channels> inputQuadValues;
  std::optional<Channels> outputQuadValues;
  std::optional<Channels> quadToSave;
  std::optional<Channels> originalSeparatedLABArrays;
  std::optional<Channels> smoothedSeparatedLABArrays;
  std::optional<Channels> interpolatedSmoothedLabArrays;
  int avgWindowSize = 3;
  double desampleFactor = 1.0;
  std::shared_ptr<MeasurementFileProcessing> measurementProcessor;
  std::optional<shared::SorvaneDNTargetRamps> calibrationTargetRamps;
  std::optional<std::vector<double>> linearOutputLabL;
  std::optional<std::vector<double>> finalOutputLabL;
  std::vector<double> manualCurve;
  std::optional<std::vector<double>> cachedXScale;
  bool usePerceptualRendering = false;
  bool useManualCurve = false;
  bool useSCTV = false;
  bool useGamma22Relative = false;
  bool isStandIn = false;
  bool linearTargetNeedsUpdate = true;
  bool needsSmoothing = true;
  std::optional<double> slope;
  std::optional<double> intercept;
};

// L* 99.9, 95, 90 ... 5, 0.1 with a* = b* = 0: the placeholder wedge.
const std::vector<shared::CIELab>& mocLab();

// The smoothed [L, a, b] arrays (256 values each) of originalSeparatedLABArrays
// over cachedXScale; none without separated measurements or a usable x scale.
std::optional<SingleChannelLinearizationState::Channels> updateSmoothedValues(
    const SingleChannelLinearizationState& state);

// The correction build on the state. True when it completed (the caller then
// reports refreshLabView); false after one of the logged stops, with the
// results reached before the stop kept in the state.
bool setupCorrectionCurve(SingleChannelLinearizationState& state);

// The perceptual target of a ramp of n values (n below 2 comes back as is).
std::vector<double> perceptualCurve(const std::vector<double>& linearRamp);
// The gamma 2.2 luminance target between the ends of a ramp; empty for a ramp
// of fewer than two values.
std::vector<double> gamma22RelativeCurve(const std::vector<double>& linearRamp);
// base∘r: b read at r[i] on its 0 ... 100 scale; r unchanged when either has
// fewer than two values.
std::vector<double> composedCorrection(const std::vector<double>& base, const std::vector<double>& residual);
// The manual target value: dmax at or below dmax, else at most intercept.
double clampedManualTarget(double value, double dmax, double intercept);

// The predicted Lab values of the correction, or none without smoothed values
// or a correction.
std::optional<std::vector<shared::CIELab>> predictedOutput(const SingleChannelLinearizationState& state);

// The .quad channels read at the correction's positions; none without
// channels, or when a channel does not hold one value per correction step.
std::optional<SingleChannelLinearizationState::Channels> createLinearizedQuad(
    const SingleChannelLinearizationState& state, const std::vector<double>& correction);

// The 256 input positions 0, 100/255, ... 100 the correction is looked up in.
std::vector<double> linearizationLookupPositions();

}  // namespace app
