/*
 * Converts rows of text cells to Lab values in file order, leaving out rows that cannot hold a
 * reading.
 */
#include "shared/measurement/TabSeparatedLabRows.hpp"

#include "shared/measurement/MeasurementText.hpp"

namespace shared {

std::vector<CIELab> readTabSeparatedLabRows(const std::vector<std::vector<std::string>>& rows, int labLIndex,
                                            std::size_t firstRow, std::size_t minimumRows) {
  std::vector<CIELab> values;
  // A negative index must be refused before the cast below: -1 would become the largest size, and
  // at + 3 would wrap round to 2.
  if (rows.size() < minimumRows || labLIndex < 0) return values;
  const auto at = static_cast<std::size_t>(labLIndex);
  for (std::size_t r = firstRow; r < rows.size(); ++r) {
    const auto& row = rows[r];
    if (row.size() <= 1 || row.size() < at + 3 || row[at].empty()) continue;
    using measurementtext::trimmedNumber;
    values.emplace_back(trimmedNumber(row[at]).value_or(50.0), trimmedNumber(row[at + 1]).value_or(0.0),
                        trimmedNumber(row[at + 2]).value_or(0.0));
  }
  return values;
}

}  // namespace shared
