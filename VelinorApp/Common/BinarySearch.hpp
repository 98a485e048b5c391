#pragma once

#include <cstddef>
#include <vector>

namespace app {

// The floor step of a value in an ascending array: the index of an equal
// element, else of the last element below the value; 0 below the first
// element and for an empty array, the last index above the last element.
// Callers interpolate between this index and the next one (capped at the
// last), which extrapolates from the first interval below the array.
std::size_t binarySearch(const std::vector<double>& ascending, double value);

}  // namespace app
