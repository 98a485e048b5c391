#pragma once
// A 1D .cube as an image editor reads and applies it: its first column,
// straight between rows.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace measurementwindows_test {

inline std::vector<double> cubeFirstColumn(const std::filesystem::path& cube) {
  std::vector<double> rows;
  std::ifstream in(cube);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    double r = 0, g = 0, b = 0;
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '.') && words >> r >> g >> b)
      rows.push_back(r);
  }
  return rows;
}

// The table at input x (0 … 1), in 8-bit levels; needs two rows or more.
inline double cubeLevelAt(const std::vector<double>& rows, double x) {
  const double at = x * double(rows.size() - 1);
  const auto j = std::min(rows.size() - 2, std::size_t(std::floor(at)));
  return 255 * (rows[j] + (rows[j + 1] - rows[j]) * (at - double(j)));
}

}  // namespace measurementwindows_test
