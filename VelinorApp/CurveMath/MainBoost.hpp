#pragma once
// Raises ink amounts towards the shadows: value v at step i becomes
// v * (1 + inkSumBoost[i]). Nothing here clips; the .quad writer does.

#include <optional>
#include <vector>

namespace app {

class MainBoost {
 public:
  explicit MainBoost(std::vector<std::vector<double>> inputInksArray);

  std::vector<std::vector<double>> inputInksArray;
  std::optional<std::vector<std::vector<double>>> output;
  double boostedInkLimitPercent = 0;
  double boost = 0;
  double boostGammaAdj = 0;
  double boostCalc = 0;
  std::vector<double> boostStepArray;       // 0 ... 100
  std::vector<double> originalValueArray;   // 1 ... 0
  std::vector<double> inkSumBoost;
  std::vector<double> LGammaAdjusted256Array;
  std::vector<double> inkSumBoostStep1;

  // Recomputes the boost tables from boost.
  void gammaAdjustedL();
  // Every channel boosted with the current tables.
  std::vector<std::vector<double>> boostInkSum() const;
  // Boosts the listed channels (index 3 with 1.0625 times the boost, then
  // times 1.5) and stores all channels in output. Indices past the channels
  // are skipped.
  void apply(const std::vector<long>& toChannels, double boost);

  std::vector<double> boosted(const std::vector<double>& channel) const;
};

}  // namespace app
