#include "VelinorApp/Common/BinarySearch.hpp"

namespace app {

std::size_t binarySearch(const std::vector<double>& ascending, double value) {
  std::size_t lo = 0;
  std::size_t hi = ascending.size();
  std::size_t mid = 0;
  while (lo < hi) {
    mid = lo + (hi - lo) / 2;
    if (ascending[mid] == value) return mid;
    if (value > ascending[mid]) {
      lo = mid + 1;
    } else {
      // Restarting from 0 makes the last probe the floor index.
      hi = mid;
      lo = 0;
    }
  }
  return mid;
}

}  // namespace app
