#pragma once
#include <cstdint>

namespace tool {

// The tool's answer to the measurement readers' complaint hook: it counts.
// install() puts the counter behind shared::showMeasurementDataAlertBox();
// measure and verify reset() it just before a read and report count() after.
class ComplaintCounter {
 public:
  static void install();
  static void reset();
  static std::int64_t count();
};

}  // namespace tool
