/*
 * Builds the built-in calibration target, a grid of 18 by 18 cells, from a table of device values.
 * Cells on the left, bottom and right edges form a ring with its own order and nominal
 * percentages; the other cells derive their percentage from the device value. makeReference joins
 * both into one patch list, and builtInV1 builds that once and shares it. The table, the ring and
 * the loops all assume 18 rows and columns, so they must change together.
 */
#include "shared/calibration/VLNCalTargetV1.hpp"

#include <cmath>

namespace shared {

// Row after row, 18 values each: the cell at row r and column c is at r * 18 + c, so row 1, column
// 2 is at index 20.
const std::vector<std::int64_t>& VLNCalTargetV1::deviceValuesRowMajor() {
  static const std::vector<std::int64_t> values{
    255, 255, 238, 221, 204, 187, 170, 153, 136, 119, 102, 85, 68, 51, 34, 17, 0, 255,
    250, 189, 6, 84, 153, 75, 102, 39, 108, 15, 57, 198, 15, 252, 165, 249, 201, 0,
    245, 123, 30, 30, 18, 114, 69, 69, 99, 159, 243, 162, 150, 174, 204, 111, 24, 5,
    240, 48, 24, 156, 45, 141, 102, 210, 234, 81, 180, 192, 96, 249, 228, 18, 186, 10,
    235, 135, 123, 210, 183, 81, 39, 93, 201, 153, 195, 153, 129, 87, 48, 75, 72, 15,
    230, 45, 168, 3, 39, 237, 36, 219, 165, 6, 66, 243, 0, 198, 189, 36, 3, 20,
    224, 78, 216, 231, 3, 168, 15, 129, 126, 180, 135, 102, 60, 117, 231, 51, 234, 25,
    219, 33, 66, 195, 117, 57, 126, 51, 48, 105, 171, 18, 27, 135, 12, 42, 219, 31,
    214, 225, 108, 123, 33, 81, 132, 138, 144, 255, 6, 63, 147, 87, 213, 66, 42, 36,
    209, 96, 27, 207, 93, 183, 141, 12, 78, 165, 9, 222, 240, 120, 30, 78, 93, 41,
    204, 171, 132, 90, 177, 195, 228, 207, 237, 33, 144, 24, 210, 90, 216, 114, 174, 46,
    199, 174, 9, 207, 147, 36, 162, 147, 150, 54, 225, 237, 234, 219, 69, 252, 105, 51,
    194, 159, 189, 246, 84, 246, 60, 27, 54, 138, 99, 60, 9, 192, 252, 228, 225, 56,
    189, 177, 114, 222, 111, 117, 180, 150, 132, 51, 84, 243, 216, 192, 96, 42, 129, 61,
    184, 159, 201, 0, 72, 183, 72, 204, 105, 126, 21, 240, 156, 12, 204, 186, 90, 66,
    179, 54, 120, 63, 99, 249, 198, 75, 213, 120, 57, 87, 171, 240, 141, 21, 138, 71,
    173, 63, 213, 168, 162, 156, 246, 21, 186, 231, 222, 144, 108, 45, 0, 111, 177, 77,
    168, 163, 158, 153, 148, 143, 138, 133, 128, 122, 117, 112, 107, 102, 97, 92, 87, 82,
  };
  return values;
}

const std::vector<VLNCalibrationTargetReference::GridPosition>& VLNCalTargetV1::fiducialCells() {
  static const std::vector<VLNCalibrationTargetReference::GridPosition> cells{{0, 0}, {0, 17}, {17, 0}, {17, 17}};
  return cells;
}

// Goes down the left edge (indices 0 to 17), along the bottom (18 to 34), up the right edge (35 to
// 50) and ends at the top-right corner (51). The 16 inner cells of the top row are left out;
// makeReference adds them as the ramp.
std::vector<VLNCalibrationTargetReference::GridPosition> VLNCalTargetV1::ringSequence() {
  std::vector<VLNCalibrationTargetReference::GridPosition> ring;
  ring.reserve(52);
  ring.push_back({0, 0});
  for (std::int64_t r = 1; r <= 17; ++r) ring.push_back({r, 0});
  for (std::int64_t c = 1; c <= 17; ++c) ring.push_back({17, c});
  for (std::int64_t r = 16; r >= 1; --r) ring.push_back({r, 17});
  ring.push_back({0, 17});
  return ring;
}

// Corners are tested first because they also lie on row 0 or row 17 and would otherwise come out
// as ramp or border.
VLNCalibrationPatchRole VLNCalTargetV1::role(std::int64_t row, std::int64_t col) {
  const bool edgeRow = row == 0 || row == 17;
  const bool edgeCol = col == 0 || col == 17;
  if (edgeRow && edgeCol) return VLNCalibrationPatchRole::corner;
  if (row == 0) return VLNCalibrationPatchRole::ramp;
  if (row == 17 || edgeCol) return VLNCalibrationPatchRole::border;
  return VLNCalibrationPatchRole::center;
}

// A ring index alone decides the percentage, in steps of 2: index 25 gives 50 and index 50 gives
// 100, while 51 goes back to 0. Without an index the device value counts, with 255 as 0 percent
// and 0 as 100, rounded to four decimals: 189 gives 25.8824.
double VLNCalTargetV1::nominalPercent(std::optional<std::int64_t> ringIndex, std::int64_t dv8) {
  if (ringIndex) return *ringIndex == 51 ? 0.0 : 2.0 * static_cast<double>(*ringIndex);
  const double x = (static_cast<double>(dv8) / -255.0 + 1.0) * 100.0 * 10000.0;
  return std::round(x) / 10000.0;
}

VLNCalibrationTargetReference VLNCalTargetV1::makeReference() {
  const auto& dv = deviceValuesRowMajor();
  const double h = sampleFractionOfCell * cellPitchNorm / 2.0;
  const double s = sampleFractionOfCell * cellPitchNorm;
  // The origin is the centre of cell (0, 0), so each square is centred on column and row times the
  // pitch, and those in row 0 or column 0 start at a negative coordinate.
  auto rect = [&](std::int64_t r, std::int64_t c) {
    return VLNRect{static_cast<double>(c) * cellPitchNorm - h, static_cast<double>(r) * cellPitchNorm - h, s, s};
  };
  std::vector<VLNCalibrationPatch> patches;
  patches.reserve(324);
  const auto ring = ringSequence();
  // The ring goes first so that a patch's number equals its ring index. The 0 passed as device
  // value is ignored, as the index is given.
  for (std::int64_t i = 0; i < 52; ++i) {
    const auto [r, c] = ring[static_cast<std::size_t>(i)];
    patches.emplace_back(i, role(r, c), r, c, nominalPercent(i, 0), dv[static_cast<std::size_t>(r * 18 + c)],
                         rect(r, c), i == 51 ? "duplicate white (top-right)" : "");
  }
  // Numbers a patch by the list's size before it is added, so numbering goes on from 52 without
  // gaps.
  auto add = [&](std::int64_t r, std::int64_t c, VLNCalibrationPatchRole patchRole) {
    const std::int64_t value = dv[static_cast<std::size_t>(r * 18 + c)];
    patches.emplace_back(static_cast<std::int64_t>(patches.size()), patchRole, r, c,
                         nominalPercent(std::nullopt, value), value, rect(r, c));
  };
  // The 256 centre patches take numbers 52 to 307 and the 16 ramp patches 308 to 323, which makes
  // 324 with the ring. Changing the order of these loops would renumber the patches.
  for (std::int64_t r = 1; r <= 16; ++r)
    for (std::int64_t c = 1; c <= 16; ++c) add(r, c, VLNCalibrationPatchRole::center);
  for (std::int64_t c = 1; c <= 16; ++c) add(0, c, VLNCalibrationPatchRole::ramp);
  return VLNCalibrationTargetReference(name, VLNCalibrationTargetReference::expectedFormat, referenceFormatVersion,
                                       seed, gridRows, gridCols, sampleFractionOfCell, cellPitchNorm,
                                       fiducialCells(), std::move(patches));
}

// Built on the first call, once even when several threads ask; the reference stays valid until the
// program ends.
const VLNCalibrationTargetReference& VLNCalibrationTargetReference::builtInV1() {
  static const VLNCalibrationTargetReference reference = VLNCalTargetV1::makeReference();
  return reference;
}

}  // namespace shared
