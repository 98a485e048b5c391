#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Camera Raw's names, point limits, process versions and preset folders as
// the tool uses them.
class AdobeCameraRaw {
 public:
  // Point limits. maxControlPoints is the limit the tool works to: the default
  // point cap of a reduction and of every --points option.
  static constexpr int maxControlPointsAdobeWrites = 16;
  static constexpr int maxControlPointsMeasuredToApply = 17;
  static constexpr int maxControlPointsMeasuredToBeIgnored = 33;
  static constexpr int maxControlPoints = 16;
};

}  // namespace tool
