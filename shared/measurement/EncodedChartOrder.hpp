#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <optional>
#include <vector>

// The 256-patch encoded chart, a 16 by 16 grid read along rows or down
// columns: the orientation whose neighbouring readings differ least wins.
namespace shared::EncodedChartOrder {

inline constexpr int side = 16;

// The readings in read order, or transposed when that is smoother; none
// unless there are exactly 256 samples.
std::optional<std::vector<CIELab>> patchOrdered(const std::vector<LocatedLabSample>& samples);
bool readsDownColumns(const std::vector<CIELab>& values);
// The 16 x 16 grid read along the other axis; other sizes come back unchanged.
std::vector<CIELab> transposed(const std::vector<CIELab>& values);
// Sum of Euclidean distances between neighbours.
double roughness(const std::vector<CIELab>& values);
// Chart names (A1...P16) for 256 unnamed samples, in read order.
std::optional<std::vector<LocatedLabSample>> chartLayout(const std::vector<LocatedLabSample>& samples);

}  // namespace shared::EncodedChartOrder
