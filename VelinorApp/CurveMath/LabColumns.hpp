#pragma once
// Lab ramps as three columns and back.

#include "shared/measurement/CIELab.hpp"

#include <array>
#include <vector>

namespace app {

// All L*, all a*, all b*, in input order.
std::array<std::vector<double>, 3> labColumns(const std::vector<shared::CIELab>& lab);
// One Lab value per L* value; a* and b* missing at an index count as 0.
std::vector<shared::CIELab> labValues(const std::array<std::vector<double>, 3>& columns);
// As many Lab values as the shortest column holds.
std::vector<shared::CIELab> labTriples(const std::array<std::vector<double>, 3>& columns);

}  // namespace app
