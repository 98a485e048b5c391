#pragma once
#include "shared/measurement/CIELab.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace shared {

// The row parse of the plain Lab text readers: from `firstRow` on, each row
// with more than one cell and a non-empty L* cell gives L*, a*, b* from the
// cells at labLIndex and the two after it (C-locale numbers with a point;
// one that does not read gives 50, 0, 0). Fewer than `minimumRows` rows give
// nothing; a row too short for the three cells is skipped.
std::vector<CIELab> readTabSeparatedLabRows(const std::vector<std::vector<std::string>>& rows, int labLIndex,
                                            std::size_t firstRow, std::size_t minimumRows);

}  // namespace shared
