#pragma once
// Reverses the step order of every .quad channel (for negatives).

#include <optional>
#include <vector>

namespace app {

class QuadInverting {
 public:
  explicit QuadInverting(std::vector<std::vector<double>> input);

  std::vector<std::vector<double>> input;
  std::optional<std::vector<std::vector<double>>> output;
};

}  // namespace app
