/*
 * Converts between a list of Lab values and three separate columns. The two ways back differ only
 * in how they treat columns of unequal length: with 3, 2 and 3 entries, labValues returns three
 * colours and labTriples two.
 */
#include "VelinorApp/CurveMath/LabColumns.hpp"

#include "shared/measurement/MeasurementData.hpp"

#include <algorithm>

namespace app {

std::array<std::vector<double>, 3> labColumns(const std::vector<shared::CIELab>& lab) {
  return shared::MeasurementData::separateLab(lab);
}

std::vector<shared::CIELab> labValues(const std::array<std::vector<double>, 3>& columns) {
  std::vector<shared::CIELab> lab;
  lab.reserve(columns[0].size());
  for (std::size_t i = 0; i < columns[0].size(); ++i) {
    // The L* column alone sets the length, so extra a* or b* entries are dropped without notice.
    const double a = i < columns[1].size() ? columns[1][i] : 0;
    const double b = i < columns[2].size() ? columns[2][i] : 0;
    lab.emplace_back(columns[0][i], a, b);
  }
  return lab;
}

}  // namespace app

namespace app {

std::vector<shared::CIELab> labTriples(const std::array<std::vector<double>, 3>& columns) {
  const std::size_t n = std::min({columns[0].size(), columns[1].size(), columns[2].size()});
  std::vector<shared::CIELab> lab;
  lab.reserve(n);
  for (std::size_t i = 0; i < n; ++i) lab.emplace_back(columns[0][i], columns[1][i], columns[2][i]);
  return lab;
}

}  // namespace app
