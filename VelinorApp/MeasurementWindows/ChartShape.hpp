#pragma once
// What kind of chart a reading was made from: channels, steps, replicates and
// whether it is encoded; and whether named patches look like an ink separation.

#include "shared/measurement/DeviceLabSample.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

struct ChartShape {
  enum class Kind { singleChannel, multiChannel, unknown };

  Kind kind = Kind::unknown;
  int channels = 1;
  int steps = 0;
  int replicates = 1;
  double confidence = 0;
  bool isEncoded = false;

  // From the device samples in reading order.
  static ChartShape detect(const std::vector<shared::DeviceLabSample>& samples);
  // What completes "This file looks like …".
  std::string summary() const;
};

bool looksLikeInkSeparation(const std::vector<shared::LocatedLabSample>& samples);

// Leading letters and the digits after them ("B12" gives B and 12); nothing
// for a name of another shape.
std::optional<std::pair<std::string, std::string>> splitSampleName(std::string_view name);

}  // namespace app
