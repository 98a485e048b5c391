/*
 * Takes the first element not below the value and steps back unless it is equal: in {0, 10, 20},
 * 15 gives index 1.
 */
#include "VelinorApp/Linearization/BinarySearch.hpp"

#include <algorithm>

namespace app {

std::size_t binarySearch(const std::vector<double>& ascending, double value) {
  const auto found = std::lower_bound(ascending.begin(), ascending.end(), value);
  const std::size_t index = static_cast<std::size_t>(found - ascending.begin());
  if (index < ascending.size() && ascending[index] == value) return index;
  return index == 0 ? 0 : index - 1;
}

}  // namespace app
