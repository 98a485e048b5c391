#pragma once
// Scales partition curves so that at every point of the tone scale the inks
// add up to the point's tone value, then smooths them.

#include <vector>

namespace app {

class v1BalancedInks {
 public:
  // At least one curve; the tone values are fixed by the first curve's length.
  explicit v1BalancedInks(std::vector<std::vector<double>> partitionedInkArrays);
  void update(std::vector<std::vector<double>> partitionedInkArrays);

  std::vector<std::vector<double>> balancedInkArrays;
  std::vector<std::vector<double>> partitionedInkArrays;
  std::vector<double> inkSum;
  std::vector<double> stepValueArray;
  std::vector<double> inkDif;

 private:
  void recompute();
};

// The point-wise sum of every curve over the first curve's length; empty when
// a curve is shorter than the first.
std::vector<double> inkSums(const std::vector<std::vector<double>>& curves);
std::vector<std::vector<double>> balancedInks(const std::vector<std::vector<double>>& curves,
                                              const std::vector<double>& inkSum, const std::vector<double>& inkDif);
// Inner values become the mean of their neighbourhood of three, 0 when that is
// not positive; the ends are kept.
std::vector<double> smoothedNonNegative(const std::vector<double>& values);

}  // namespace app
