#pragma once

#include <cstddef>
#include <vector>

namespace app {

// In an ascending array: the index of an equal element, else of the last
// element below the value; 0 below the first element (and for an empty
// array), the last index above the last element.
std::size_t binarySearch(const std::vector<double>& ascending, double value);

}  // namespace app
