#pragma once
// What the linearization window shows and decides that needs no widget: the
// maximum density, the 21-entry ramps it posts, the table's step column, the
// smoothing controls' ranges, the curve types, the refinement status and the
// texts of the calibration-target dialogs.

#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/ChartReferenceFile.hpp"
#include "shared/measurement/SorvaneDNTargetRamps.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace app {

// −log10 of the luminance of the list's last L*; 0 for an empty list.
double maximumDensity(const std::vector<shared::CIELab>& list);

// Entry i (0 ... 20) is the one at round(i·(n − 1)/20), so the entries lie
// evenly from the first to the last; every list but an empty one is reduced.
std::vector<shared::CIELab> reducedTo21Entries(const std::vector<shared::CIELab>& list);
// As posted to the ink sample panel: lists of 22 or more reduced, others kept.
std::vector<shared::CIELab> inkArrayRamp(const std::vector<shared::CIELab>& list);

// The step column: row × 100 / (n − 1).
double stepPercent(std::size_t row, std::size_t count);

// The main smoothing slider after a load: maximum half the count (5 without a
// list), value a quarter of that, the text field its integer part.
struct MainSmoothingRange {
  int maximum = 5;
  double value = 1.25;
  int text = 1;
};
MainSmoothingRange mainSmoothingRange(const std::optional<std::size_t>& measurementCount);

// The .quad smoothing window of a control value (percent of 129 steps).
int quadSmoothingWindow(double controlValue);
// Below this the linearized channels are shown as they are.
inline constexpr int minimumQuadSmoothingWindow = 4;
// The spline factor's upper limit in its text field.
inline constexpr int maximumSplineFactor = 16;

// The curve-type menu's tags: 1 perceptual, 2 SCTV, 3 manual, 4 gamma 2.2
// relative; any other the plain target.
struct CurveTypeFlags {
  bool usePerceptualRendering = false;
  bool useSCTV = false;
  bool useManualCurve = false;
  bool useGamma22Relative = false;
  bool operator==(const CurveTypeFlags&) const = default;
};
CurveTypeFlags curveTypeFlags(int tag);

// A correction chosen for refinement before a measurement was loaded.
struct PendingBaseCorrection {
  std::vector<double> curve;
  std::string name;
  int iteration = 1;
};
// The refinement label: refining the model's base, waiting with a pending
// one, or empty.
std::string refinementStatus(const std::optional<std::string>& modelBaseName, bool modelHasBaseCurve,
                             int modelIteration, const std::optional<PendingBaseCorrection>& pending);

// The manual curve resampled onto 256 steps, as the model takes it.
std::vector<double> resampledManualCurve(const std::vector<double>& curve);

// Calibration-target dialogs.
std::string calibrationTargetOfferText(std::size_t patches, shared::SorvaneDNTargetMapping mapping,
                                       std::size_t centreSteps);
std::string calibrationTargetReportTitle(std::size_t centreSteps, std::size_t warnings);
std::string referenceAppliedText(const shared::ChartReferenceFile& reference, const std::string& fileName,
                                 const shared::ChartReferenceFile::Coverage& coverage, std::size_t steps);

}  // namespace app
