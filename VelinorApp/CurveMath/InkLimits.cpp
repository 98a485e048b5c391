/*
 * Splits a chart's readings into one Lab ramp per ink, smooths and resamples each ramp column by
 * column, and wraps each in a limiter. The constructor runs these steps in order and keeps every
 * stage.
 */
#include "VelinorApp/CurveMath/InkLimits.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"

namespace app {

std::vector<double> threePointAverage(const std::vector<double>& values) {
  std::vector<double> result(values);
  // Means read the input, not earlier results. Writing the bound as i + 1 avoids unsigned
  // wrap-around on an empty list.
  for (std::size_t i = 1; i + 1 < values.size(); ++i) result[i] = (values[i - 1] + values[i] + values[i + 1]) / 3;
  return result;
}

std::vector<std::vector<shared::CIELab>> separateInkMeasurements(const std::vector<shared::CIELab>& measurements) {
  if (measurements.size() <= 20) return {};
  // Whole division drops a remainder: 50 measurements give 2 inks and use the first 42. Ink 1 then
  // reads 1, 3, ... 41.
  const std::size_t inks = measurements.size() / 21;
  const std::vector<double> xs = normalizedToUnitRange(ramp(21, 0, 1));
  std::vector<std::vector<shared::CIELab>> ramps;
  for (std::size_t c = 0; c < inks; ++c) {
    std::vector<shared::CIELab> steps;
    for (std::size_t s = 0; s < 21; ++s) steps.push_back(measurements[c + s * inks]);
    std::array<std::vector<double>, 3> columns = labColumns(steps);
    for (auto& column : columns) column = FWInterpolateD::resample(xs, threePointAverage(column), 1.0 / 101, "Spline");
    ramps.push_back(labValues(columns));
  }
  return ramps;
}

std::vector<std::shared_ptr<ColorInkLimiter>> limitedInks(const std::vector<std::vector<shared::CIELab>>& ramps) {
  std::vector<std::shared_ptr<ColorInkLimiter>> limiters;
  for (const auto& ramp : ramps) limiters.push_back(std::make_shared<ColorInkLimiter>(ramp, 100));
  return limiters;
}

InkLimits::InkLimits(const std::vector<shared::CIELab>& measurements) {
  if (measurements.empty()) return;
  originalMeasurements = measurements;
  separatedInkMeasurements = separateInkMeasurements(measurements);
  // The app:: prefix is needed because the member of the same name hides the function.
  limitedInks = app::limitedInks(separatedInkMeasurements);
}

}  // namespace app
