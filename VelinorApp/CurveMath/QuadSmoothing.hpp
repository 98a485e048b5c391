#pragma once
// Smoothing of every channel of a .quad curve with the tricube moving average;
// settings up to 11 leave the curve alone, above that the window is a quarter
// of the setting.

#include <optional>
#include <vector>

namespace app {

class QuadSmoothing {
 public:
  QuadSmoothing(std::vector<std::vector<double>> input, long windowSize)
      : input(std::move(input)), windowSize(windowSize) {}

  std::vector<std::vector<double>> input;
  long windowSize = 0;
  std::optional<std::vector<std::vector<double>>> output;

  // Reads only input and windowSize.
  std::vector<std::vector<double>> smooth() const;
};

}  // namespace app
