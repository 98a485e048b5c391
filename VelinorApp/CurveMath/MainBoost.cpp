/*
 * Scales ink curves by a factor per step, worked out from one boost amount. The constructor fills
 * the two fixed ramps, gammaAdjustedL derives the factor table from them and boost, and boosted
 * applies that table to a channel. The table is shared state: after changing boost, call
 * gammaAdjustedL before boostInkSum, whereas apply does both itself.
 */
#include "VelinorApp/CurveMath/MainBoost.hpp"

#include <algorithm>
#include <cmath>

namespace app {

MainBoost::MainBoost(std::vector<std::vector<double>> inks) : inputInksArray(std::move(inks)) {
  for (int i = 0; i < 256; ++i) {
    originalValueArray.push_back(1 - i / 255.0);
    boostStepArray.push_back(100 * i / 255.0);
  }
}

void MainBoost::gammaAdjustedL() {
  // Boost 0 gives the exponent 0.5 and boost 50 gives 1/3.
  boostCalc = 1 / (0.02 * boost + 2);
  LGammaAdjusted256Array.assign(256, 0);
  inkSumBoostStep1.assign(256, 0);
  inkSumBoost.assign(256, 0);
  for (std::size_t i = 0; i < 256; ++i) {
    LGammaAdjusted256Array[i] = std::fabs(100 * std::pow(originalValueArray[i], boostCalc) - 100);
    inkSumBoostStep1[i] = boost / 100 * LGammaAdjusted256Array[i];
    // The factor is 0 at step 0 and boost / 100 at step 255, so a boost of 20 raises the last step
    // by 20 percent.
    inkSumBoost[i] = inkSumBoostStep1[i] * boostStepArray[i] / 10000;
  }
}

std::vector<double> MainBoost::boosted(const std::vector<double>& channel) const {
  // A channel longer than 256 steps is cut to its first 255.
  std::vector<double> values(channel.begin(), channel.begin() + static_cast<long>(channel.size() > 256 ? 255 : channel.size()));
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Before gammaAdjustedL has run the table is empty, so values pass through unchanged.
    const double factor = i < inkSumBoost.size() ? inkSumBoost[i] : 0;
    values[i] = values[i] * (1 + factor);
  }
  return values;
}

std::vector<std::vector<double>> MainBoost::boostInkSum() const {
  std::vector<std::vector<double>> result;
  result.reserve(inputInksArray.size());
  for (const auto& channel : inputInksArray) result.push_back(boosted(channel));
  return result;
}

void MainBoost::apply(const std::vector<long>& toChannels, double amount) {
  boost = amount;
  gammaAdjustedL();
  std::vector<std::vector<double>> channels = inputInksArray;
  for (long index : toChannels) {
    if (index < 0 || static_cast<std::size_t>(index) >= channels.size()) continue;
    const auto i = static_cast<std::size_t>(index);
    if (index == 3) {
      boost = 1.0625 * amount;
      gammaAdjustedL();
      channels[i] = boosted(inputInksArray[i]);
      for (double& v : channels[i]) v *= 1.5;
    } else {
      // Starts from the stored input, not from channels, so an index listed twice is not boosted
      // twice.
      channels[i] = boosted(inputInksArray[i]);
    }
  }
  output = std::move(channels);
}

}  // namespace app
