#pragma once
// The least-squares monotone fit of a measured response (pool adjacent
// violators, unit weights): a run that goes the wrong way is replaced by its
// mean, so noise can never make a correction reverse.

#include <vector>

namespace app {

// Non-decreasing when rising, else non-increasing; as many values as given.
// A response that already runs one way comes back unchanged. Values must be
// numbers.
std::vector<double> isotonicFit(const std::vector<double>& values, bool rising);

}  // namespace app
