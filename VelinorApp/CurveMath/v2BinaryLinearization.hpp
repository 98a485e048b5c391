#pragma once
// Re-times .quad channels along their steps: output step i is the channel's
// value at the input position targetValues[i], looked up in
// lookupTableIndices and interpolated between the two neighbouring steps.
// Digital negatives work in reverse step order.

#include <vector>

namespace app {

class v2BinaryLinearization {
 public:
  long stepIndexForLin = 1;  // not read
  std::vector<std::vector<double>> inputValuesToLinearize;
  std::vector<double> targetValues;
  std::vector<double> lookupTableIndices;
  std::vector<std::vector<double>> linearizedOutputArray;
  bool forDN = false;

  // As many channels as given, each as long as the first. Empty when there is
  // no channel, a channel is shorter than the first, or the lookup table does
  // not hold one entry per step.
  std::vector<std::vector<double>> linearize(const std::vector<std::vector<double>>& channels) const;
};

}  // namespace app
