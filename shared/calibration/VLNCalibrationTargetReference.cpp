/*
 * Finds a target's patches by scanning its list in order, and computes where a cell's sampling
 * square lies in normalized units. Lookups hand out copies, so a result stays usable after the
 * reference changes or goes away. Nothing here checks the data: a gap in the grid simply gives an
 * empty result.
 */
#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include <algorithm>
#include <set>

namespace shared {

VLNCalibrationTargetReference::VLNCalibrationTargetReference(
    std::string name, std::string format, std::int64_t version, std::optional<std::int64_t> seed,
    std::int64_t gridRows, std::int64_t gridCols, double sampleFractionOfCell, double cellPitchNorm,
    std::vector<GridPosition> fiducialCells, std::vector<VLNCalibrationPatch> patches)
    : name(std::move(name)), format(std::move(format)), version(version), seed(seed), gridRows(gridRows),
      gridCols(gridCols), sampleFractionOfCell(sampleFractionOfCell), cellPitchNorm(cellPitchNorm),
      fiducialCells(std::move(fiducialCells)), patches(std::move(patches)) {}

std::optional<VLNCalibrationPatch> VLNCalibrationTargetReference::patch(std::int64_t row, std::int64_t col) const {
  for (const auto& p : patches)
    if (p.row == row && p.col == col) return p;
  return std::nullopt;
}

std::optional<VLNCalibrationPatch> VLNCalibrationTargetReference::patch(std::int64_t id) const {
  for (const auto& p : patches)
    if (p.id == id) return p;
  return std::nullopt;
}

std::vector<VLNCalibrationPatch> VLNCalibrationTargetReference::patchesRole(VLNCalibrationPatchRole role) const {
  std::vector<VLNCalibrationPatch> result;
  for (const auto& p : patches)
    if (p.role == role) result.push_back(p);
  return result;
}

std::vector<std::int64_t> VLNCalibrationTargetReference::uniqueDeviceValues() const {
  // The set drops repeats and iterates in ascending order, so device values 255, 0, 255 come back
  // as 0, 255.
  std::set<std::int64_t> values;
  for (const auto& p : patches) values.insert(p.dv8);
  return {values.begin(), values.end()};
}

std::vector<VLNCalibrationPatch> VLNCalibrationTargetReference::replicates(std::int64_t deviceValue) const {
  std::vector<VLNCalibrationPatch> result;
  for (const auto& p : patches)
    if (p.dv8 == deviceValue) result.push_back(p);
  return result;
}

std::optional<std::vector<VLNCalibrationPatch>> VLNCalibrationTargetReference::fiducialPatchesClockwise() const {
  if (gridRows < 1 || gridCols < 1) return std::nullopt;
  // The corners come from the grid size, not from fiducialCells: an 18 x 18 grid gives (0, 0), (0,
  // 17), (17, 17) and (17, 0). The check above keeps gridRows - 1 and gridCols - 1 from going
  // negative.
  const GridPosition cells[] = {{0, 0}, {0, gridCols - 1}, {gridRows - 1, gridCols - 1}, {gridRows - 1, 0}};
  std::vector<VLNCalibrationPatch> result;
  for (const auto& cell : cells) {
    auto p = patch(cell.row, cell.col);
    if (!p) return std::nullopt;
    result.push_back(*p);
  }
  return result;
}

VLNRect VLNCalibrationTargetReference::derivedNormalizedRect(std::int64_t row, std::int64_t col) const {
  // Cell (0, 0) is centred on the origin, so its square starts at minus half a side. With pitch
  // 0.25 and fraction 0.5, s is 0.125, and row 1, column 2 gives x = 0.5 - 0.0625 = 0.4375 and y =
  // 0.25 - 0.0625 = 0.1875.
  const double s = sampleFractionOfCell * cellPitchNorm;
  const double x = static_cast<double>(col) * cellPitchNorm - 0.5 * s;
  const double y = static_cast<double>(row) * cellPitchNorm - 0.5 * s;
  return {x, y, s, s};
}

}  // namespace shared
