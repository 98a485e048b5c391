/*
 * Computes the numbers and texts a linearization window displays, each from its arguments alone,
 * so the functions can be called in any order. Measurement lists are reduced to densities and
 * short ramps, control values and tags become settings, and the results of reading a target or a
 * reference become dialog text. Empty lists are answered before any division or access to their
 * ends.
 */
#include "VelinorApp/MeasurementWindows/LinearizationWindowRules.hpp"

#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

#include <algorithm>
#include <cmath>

namespace app {

double maximumDensity(const std::vector<shared::CIELab>& list) {
  if (list.empty()) return 0;
  const double L = list.back().L;
  // The straight segment near black and the cube meet at L 8, where both give about 0.00886, so
  // density has no jump there. L 50 gives Y of about 0.184 and a density of about 0.73.
  const double Y = L < 8 ? L * 27.0 / 24389.0 : std::pow((L + 16.0) / 116.0, 3.0);
  return -std::log10(Y);
}

std::vector<shared::CIELab> reducedTo21Entries(const std::vector<shared::CIELab>& list) {
  if (list.empty()) return {};
  // Evenly spaced, as the soft proofs spread the 21 entries again: an entry
  // taken from short of its place would show a lighter tone than it prints.
  std::vector<shared::CIELab> reduced;
  reduced.reserve(21);
  const double last = static_cast<double>(list.size() - 1);
  // With 41 entries every second one is taken. With 22, i = 10 falls on 10.5 and rounds up to
  // entry 11. Lists shorter than 21 repeat entries to fill the ramp.
  for (int i = 0; i <= 20; ++i) reduced.push_back(list[static_cast<std::size_t>(std::lround(i * last / 20.0))]);
  return reduced;
}

std::vector<shared::CIELab> inkArrayRamp(const std::vector<shared::CIELab>& list) {
  return list.size() >= 22 ? reducedTo21Entries(list) : list;
}

double stepPercent(std::size_t row, std::size_t count) {
  // A single row would divide by zero, so it is shown as 0 percent.
  if (count < 2) return 0;
  return static_cast<double>(row) * 100.0 / static_cast<double>(count - 1);
}

MainSmoothingRange mainSmoothingRange(const std::optional<std::size_t>& measurementCount) {
  MainSmoothingRange range;
  // The halving is integer division: 21 measurements give a maximum of 10, a value of 2.5 and the
  // text 2.
  range.maximum = measurementCount ? static_cast<int>(*measurementCount / 2) : 5;
  range.value = range.maximum * 0.25;
  range.text = static_cast<int>(range.value);
  return range;
}

int quadSmoothingWindow(double controlValue) {
  // Converting NaN or infinity to int is undefined, so it is stopped here. For ordinary values the
  // fraction is cut off: 50 gives 64.5 and hence 64.
  if (!std::isfinite(controlValue)) return 0;
  return static_cast<int>(controlValue / 100.0 * 129.0);
}

CurveTypeFlags curveTypeFlags(int tag) {
  CurveTypeFlags flags;
  flags.usePerceptualRendering = tag == 1;
  flags.useSCTV = tag == 2;
  flags.useManualCurve = tag == 3;
  flags.useGamma22Relative = tag == 4;
  return flags;
}

std::string refinementStatus(const std::optional<std::string>& modelBaseName, bool modelHasBaseCurve,
                             int modelIteration, const std::optional<PendingBaseCorrection>& pending) {
  // A base already in the model takes precedence over a pending one, but only if it has a name;
  // otherwise the pending text may still appear.
  if (modelHasBaseCurve && modelBaseName)
    return "Refining \u201c" + *modelBaseName + "\u201d \u2014 iteration " + std::to_string(modelIteration);
  if (pending) return "Will refine \u201c" + pending->name + "\u201d when measurements are loaded";
  return "";
}

std::vector<double> resampledManualCurve(const std::vector<double>& curve) {
  if (curve.empty()) return {};
  std::vector<double> xs(curve.size());
  // The points are spread evenly from 0 to 1 whatever the length: five values sit at 0, 0.25, 0.5,
  // 0.75 and 1. A lone value is put at 0 to avoid dividing by zero.
  for (std::size_t i = 0; i < curve.size(); ++i)
    xs[i] = curve.size() > 1 ? static_cast<double>(i) / static_cast<double>(curve.size() - 1) : 0.0;
  // The step is exactly 1/256, which a double holds without rounding.
  return FWInterpolateD::resample(xs, curve, 0.00390625, "Spline");
}

std::string calibrationTargetOfferText(std::size_t patches, shared::SorvaneDNTargetMapping mapping,
                                       std::size_t centreSteps) {
  const std::string n = std::to_string(patches);
  return "The file has " + n + " patches, matched to the printed sheet " + shared::description(mapping) +
         ".\n\nRead as a calibration target, they are reduced to an " + std::to_string(centreSteps) +
         "-step ramp, with the border scale and top ramp kept as checks. Read as an ordinary chart, they are "
         "treated as " +
         n + " separate steps, which for this target gives a wrong curve.";
}

std::string calibrationTargetReportTitle(std::size_t centreSteps, std::size_t warnings) {
  if (warnings == 0) return "Calibration target read: " + std::to_string(centreSteps) + " steps";
  return "Calibration target read, with " + std::to_string(warnings) + " thing" + (warnings == 1 ? "" : "s") +
         " to check";
}

std::string referenceAppliedText(const shared::ChartReferenceFile& reference, const std::string& fileName,
                                 const shared::ChartReferenceFile::Coverage& coverage, std::size_t steps) {
  const std::size_t patches = reference.deviceByName.size();
  const auto distinct = static_cast<std::size_t>(reference.distinctDeviceValues());
  int largest = 0;
  for (const auto& [name, value] : reference.deviceByName) largest = std::max(largest, value);
  std::vector<std::string> lines{"Reference: " + fileName};
  if (reference.descriptor) lines.push_back(*reference.descriptor);
  lines.push_back(std::to_string(patches) + " patches, " + std::to_string(distinct) + " different values, from the " +
                  reference.deviceColumn + " column.");
  lines.push_back(coverage.summary());
  lines.push_back("");
  lines.push_back("The measurements are now grouped by what was printed, giving " + std::to_string(steps) +
                  " steps.");
  // The half is integer division, so with 41 patches the note needs 19 different values or fewer.
  // The check for an empty reference matters because its largest value would be 0 and pass the
  // scale test.
  if (!reference.deviceByName.empty() && largest <= 100 && distinct < patches / 2) {
    lines.push_back("");
    lines.push_back(
        "Note: this reference uses a 0-100 scale. Values that round to the same whole number are grouped together, "
        "so a finely stepped chart can lose steps this way.");
  }
  std::string text;
  // Lines are joined with newlines between them only, so the empty strings above become blank
  // lines and the text has no trailing break.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace app
