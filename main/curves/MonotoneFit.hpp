#pragma once
#include <vector>

namespace tool {

// Isotonic regression (pool-adjacent-violators, unit weights): the closest
// non-decreasing list.
class MonotoneFit {
 public:
  struct Result {
    std::vector<double> values;
    double largestAdjustment;
  };
  static Result isotonic(const std::vector<double>& values);
};

}  // namespace tool
