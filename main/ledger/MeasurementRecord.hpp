#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tool {

// A row of lightroom_measurements, copied out: one file read against an export.
struct MeasurementRecord {
  std::int64_t id = 0;
  std::int64_t chartExportID = 0;
  double createdAt = 0;
  std::string measurementIdentity;
  std::optional<std::string> note;
  std::optional<std::int64_t> solvedStateID;
  friend bool operator==(const MeasurementRecord&, const MeasurementRecord&) = default;
};

}  // namespace tool
