/*
 * Reads Lab rows from a table of text cells in one of two layouts, chosen by the first row that is
 * not blank. processMeasurements runs the parse and stores its one result as measured values,
 * located samples and averages. labLIndex is set anew by each parse and tells the shared row parse
 * where L* stands.
 */
#include "shared/measurement/SpyderPrintMeasurementFile.hpp"

#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/TabSeparatedLabRows.hpp"

#include <algorithm>

namespace shared {
namespace mt = measurementtext;
namespace {

std::string_view firstCell(const std::vector<std::string>& row) {
  return row.empty() ? std::string_view() : mt::trimSpacesAndTabs(row.front());
}

}  // namespace

bool SpyderPrintMeasurementFile::checkForLineNumbers(const std::vector<std::vector<std::string>>& rows) const {
  return !rows.empty() && rows.front().size() == 4;
}

std::vector<CIELab> SpyderPrintMeasurementFile::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  auto first = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return !firstCell(row).empty() || row.size() > 1; });
  if (first != rows.end() && mt::startsWith(firstCell(*first), "BEGIN_DATA_FORMAT"))
    return getAllLabOfDataFormatBlock(rows, static_cast<std::size_t>(first - rows.begin()));
  labLIndex = checkForLineNumbers(rows) ? 1 : 0;
  return readTabSeparatedLabRows(rows, labLIndex, 0, 1);
}

// The field-name line is not a reading: L* is taken from the LAB_L field and
// only the lines between BEGIN_DATA and END_DATA are read.
std::vector<CIELab> SpyderPrintMeasurementFile::getAllLabOfDataFormatBlock(
    const std::vector<std::vector<std::string>>& rows, std::size_t formatRow) {
  // Stays -1 when no field is named LAB_L, and nothing is read then.
  labLIndex = -1;
  if (formatRow + 1 >= rows.size()) return {};
  const auto& fields = rows[formatRow + 1];
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (mt::trimWhitespaceAndNewlines(fields[i]) == "LAB_L") {
      labLIndex = static_cast<int>(i);
      break;
    }
  if (labLIndex < 0) return {};
  // Without a BEGIN_DATA line, reading starts right after the field names.
  std::size_t start = formatRow + 2;
  for (std::size_t r = formatRow + 2; r < rows.size(); ++r) {
    const auto cell = firstCell(rows[r]);
    // BEGIN_DATA is also the beginning of BEGIN_DATA_FORMAT, so the prefix test alone would match
    // both.
    if (mt::startsWith(cell, "BEGIN_DATA") && !mt::startsWith(cell, "BEGIN_DATA_FORMAT")) {
      start = r + 1;
      break;
    }
  }
  std::vector<std::vector<std::string>> data;
  for (std::size_t r = start; r < rows.size(); ++r) {
    const auto cell = firstCell(rows[r]);
    // END_DATA_FORMAT must not end the block. Without an END_DATA line, the rows are read to the
    // end.
    if (mt::startsWith(cell, "END_DATA") && !mt::startsWith(cell, "END_DATA_FORMAT")) break;
    data.push_back(rows[r]);
  }
  return readTabSeparatedLabRows(data, labLIndex, 0, 1);
}

void SpyderPrintMeasurementFile::processMeasurements() {
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  allLocatedSamples = makeLocatedSamples(measuredLab);
  averagedMeasurements = measuredLab;
}

}  // namespace shared
