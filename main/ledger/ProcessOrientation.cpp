/*
 * Converts the orientation to and from its stored text and picks the mirroring a preset needs.
 */
#include "main/ledger/ProcessOrientation.hpp"

namespace tool {

std::string_view rawValue(ProcessOrientation orientation) {
  return orientation == ProcessOrientation::negative ? "negative" : "positive";
}

ProcessOrientation processOrientationFromStored(const std::optional<std::string_view>& stored) {
  return stored && *stored == "negative" ? ProcessOrientation::negative : ProcessOrientation::positive;
}

// On the 0-to-1 scale, 0.2 to 0.3 becomes 0.8 to 0.3 for negative and 0.8 to 0.7 for positive.
PointCurve presetPoints(ProcessOrientation orientation, const PointCurve& stored) {
  if (orientation == ProcessOrientation::negative) return stored.mirroredInInput();
  return stored.mirroredInInputAndOutput();
}

}  // namespace tool
