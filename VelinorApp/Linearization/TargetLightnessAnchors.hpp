#pragma once
// The nine L* anchors of a perceptual linearization target, from the linear
// ramp between the first and the last measured L*.

#include <array>
#include <vector>

namespace app {

// The x positions (percent of the ramp) the anchors belong to.
inline constexpr std::array<double, 9> targetLightnessAnchorPositions{0, 10, 25, 37.5, 50, 67.5, 85, 93, 100};

// Always falling: each anchor at least 0.01 below the one before. NaN values
// pass through the comparisons unchanged. An empty ramp gives nine zeros
// falling by 0.01 from 0 (it is read as the one value 0).
std::array<double, 9> targetLightnessAnchors(const std::vector<double>& ramp);

}  // namespace app
