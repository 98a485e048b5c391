/*
 * Reverses each channel on construction and keeps input as given; later changes to input do not
 * reach output.
 */
#include "VelinorApp/CurveMath/QuadInverting.hpp"

#include <algorithm>

namespace app {

QuadInverting::QuadInverting(std::vector<std::vector<double>> channels) : input(std::move(channels)) {
  std::vector<std::vector<double>> reversed = input;
  for (auto& channel : reversed) std::reverse(channel.begin(), channel.end());
  output = std::move(reversed);
}

}  // namespace app
