#pragma once
#include "main/curves/MeasuredChart.hpp"

#include <filesystem>

namespace tool {

// A measurement file read through the shared readers and joined to the chart
// it was measured from. The readers' diagnostic lines on standard output are
// silenced. Throws MeasuredChart::ReadError.
MeasuredChart readMeasuredChart(const std::filesystem::path& file, const StepWedgeChart& chart);

}  // namespace tool
