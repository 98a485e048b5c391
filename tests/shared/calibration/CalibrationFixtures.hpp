#pragma once
// Tables of the built-in target with readings that follow a known tone curve.
#include "shared/calibration/VLNCalibrationPatchTable.hpp"

#include <chrono>
#include <functional>

namespace calibrationtest {

// Paper white at L* 95, full ink at L* 10, linear in coverage.
inline double idealL(std::int64_t dv8) { return 10.0 + 85.0 * static_cast<double>(dv8) / 255.0; }

inline std::chrono::system_clock::time_point fixedTime() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1742030813));  // 2025-03-15T09:26:53Z
}

// One entry per built-in patch, L* from `lightness` (default idealL of dv8).
inline shared::VLNCalibrationPatchTable builtInTable(
    std::function<double(const shared::VLNCalibrationPatch&)> lightness = nullptr) {
  std::vector<shared::VLNCalibrationPatchTable::Entry> entries;
  for (const auto& p : shared::VLNCalibrationTargetReference::builtInV1().patches) {
    const double L = lightness ? lightness(p) : idealL(p.dv8);
    entries.emplace_back(p.id, p.row, p.col, p.role, p.percent, p.dv8, shared::CIELab(L, 0.5, -0.5),
                         std::vector<double>{0.1, 0.2, 0.3});
  }
  return shared::VLNCalibrationPatchTable("VLN-CalTarget-v1", 1, 2, shared::VLNCalibrationPatchTable::Source::flatbedScan,
                                          fixedTime(), 1, {"first note"}, std::move(entries));
}

}  // namespace calibrationtest
