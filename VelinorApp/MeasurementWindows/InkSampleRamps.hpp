#pragma once
// What the two rows of the ink sample panel show for a list of ramps:
// measured first, target second, the placeholder for anything missing.

#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

// The 21 neutral placeholder patches, 99.9 down to 0.1 (the second is 95.9).
const std::vector<shared::CIELab>& moclLab();

struct InkSampleRows {
  std::vector<shared::CIELab> measured;
  std::vector<shared::CIELab> target;
};

// The target row runs light to dark (a rising list is reversed); the measured
// row keeps the order given. A missing or empty list gives the placeholder.
InkSampleRows inkSampleRows(const std::vector<std::vector<shared::CIELab>>& ramps);

}  // namespace app
