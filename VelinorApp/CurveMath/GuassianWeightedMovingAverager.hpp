#pragma once
// The one weighted moving average of the system: tricube weights over a window
// that stays centred and shrinks near both ends, so the end values never move
// and a straight ramp stays straight.

#include <vector>

namespace app {

namespace GuassianWeightedMovingAverager {

// Same length as the input; every sum reads the input, never smoothed values.
std::vector<double> average(const std::vector<double>& values, long window);

}  // namespace GuassianWeightedMovingAverager

}  // namespace app
