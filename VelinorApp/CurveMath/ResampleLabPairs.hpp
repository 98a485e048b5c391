#pragma once
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

// The values placed evenly on 0...1, each of L, a and b splined and sampled
// at steps of 1 / count from 0 up to, not including, 1: count values. An
// empty list gives an empty one.
std::vector<shared::CIELab> resampleLabPairs(const std::vector<shared::CIELab>& values, int count);

}  // namespace app
