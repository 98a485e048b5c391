#pragma once

#include <vector>

namespace app {

// Every value of every curve multiplied by the factor.
std::vector<std::vector<double>> scaledCurves(const std::vector<std::vector<double>>& curves, double factor);

}  // namespace app
