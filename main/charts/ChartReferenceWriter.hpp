#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/charts/ChartImage.hpp"
#include "main/charts/StepWedgeChart.hpp"

namespace tool {

// The JSON sidecar beside a chart image: what was printed where, in the
// calibration-target reference format (version 2) that target reading accepts.
// Written by shared::SortedJSONWriter: keys sorted, the layout `jq -S .` prints.
class ChartReferenceWriter {
 public:
  static constexpr std::string_view format = "vln-calibration-target-reference";
  static constexpr int version = 2;
  static constexpr int decimalPlaces = 8;

  // Throws shared::EncodingError (a platform::Error) when a text (the chart's
  // name, the note, the file name) is not valid UTF-8.
  static std::vector<std::uint8_t> json(const StepWedgeChart& chart, const ChartImage& image,
                                        const std::string& imageFileName,
                                        const std::optional<std::string>& note = std::nullopt);
  // Rounded to 8 decimals, halves away from zero.
  static double round8(double x);
};

}  // namespace tool
