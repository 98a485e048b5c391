#pragma once
#include "VelinorApp/CurveMath/CorrectionCurve.hpp"
#include "VelinorApp/CurveMath/CorrectionCurveType.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// A copy of the single-channel linearization model's state, taken by the
// model under its own guard, so a caller on another thread (saving a process
// file on the main thread) never reads fields the model's queue is writing.
struct SingleChannelLinearizationSnapshot {
  CorrectionCurveType correctionCurveType = CorrectionCurveType::positve;
  std::optional<CorrectionCurve> correctionCurve;
  std::optional<std::vector<double>> baseCorrectionCurve;
  std::optional<std::string> baseCorrectionName;
  int iteration = 0;
  std::optional<std::vector<shared::CIELab>> originalMeasurements;
  std::optional<std::vector<shared::CIELab>> rawMeasurements;
  std::optional<std::vector<shared::CIELab>> smoothedMeasurements;
  std::vector<shared::CIELab> targetCIELab;
  int avgWindowSize = 0;
  double desampleFactor = 0;
  std::vector<double> manualCurve;
  bool useManualCurve = false;
  bool usePerceptualRendering = false;
  bool useSCTV = false;
  bool useGamma22Relative = false;
};

}  // namespace app
