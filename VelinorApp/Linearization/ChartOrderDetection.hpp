#pragma once
// Whether a measured wedge was read across a grid of several rows, and the
// reading that puts its steps back in order.

#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <vector>

namespace app {

// For 6 values or more: the pass count g (a divisor of the count from 2 to
// count/2) whose column-wise reading runs least against its own direction
// (the smaller g on a tie), when it does so by less than half as much as the
// list as read; otherwise none.
std::optional<std::size_t> detectedReplicateCount(const std::vector<shared::CIELab>& measurements);

// The column-wise reading with r rows: element i·r + j is element
// i + j·(count/r). A count not divisible by r (or r of 0) gives the list back.
std::vector<shared::CIELab> deinterleaved(const std::vector<shared::CIELab>& measurements, std::size_t groups);

}  // namespace app
