/*
 * Reads the lines of a .ti3 file into Lab readings, device samples and averages.
 * processMeasurements drives it all: lines are split into a table, the format line gives the
 * column indexes, and the data block is measured against the stated count before any row is taken.
 * From then on dataRowLines, with one-based line numbers, links the chosen rows to the table, and
 * the lists are built from those rows. The steps share member fields, so the column indexes must
 * be set before any row is read. A refusal leaves its reason and stops before the lists are
 * filled.
 */
#include "shared/measurement/ArgyllCIELab.hpp"

#include "shared/measurement/MeasurementDataAlert.hpp"
#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/ReaderAveraging.hpp"
#include "shared/measurement/SorvaneDNTargetGrouping.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"

#include <algorithm>
#include <array>
#include <variant>

namespace shared {
namespace mt = measurementtext;
namespace {

const platform::SystemLog& systemLog() {
  static const platform::SystemLog log("com.Ferrowind.VelinorMaster", "measurement");
  return log;
}

// In the order of the columns from LAB_L on; readRow uses the same index for both.
constexpr std::array<const char*, 3> labColumnNames{"L*", "a*", "b*"};

// The match is exact, case included, and the first of two equal names wins.
int indexOf(const std::vector<std::string>& columns, std::string_view name) {
  auto it = std::find(columns.begin(), columns.end(), name);
  return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

std::string describe(const std::vector<CIELab>& values) {
  std::string text = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ", ";
    text += values[i].debugDescription();
  }
  return text + "]";
}

}  // namespace

ArgyllCIELab::ArgyllCIELab(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage)
    : MeasurementData(std::move(openedFileContents), dataUsage) {}

// Yields one row for each line, blank ones too, so a row's index stays the index of its line in
// the file. "1  A1" followed by a tab and "50.0" gives three columns.
std::vector<std::vector<std::string>> ArgyllCIELab::addMeasurmentData(const std::vector<std::string>& measurements) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(measurements.size());
  for (const auto& line : measurements) {
    const auto text = mt::trimNewlines(line);
    std::vector<std::string> columns;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      const std::size_t start = at;
      while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
      if (at > start) columns.emplace_back(text.substr(start, at - start));
    }
    // With this placeholder no row is empty, which lets the block searches call front() without a
    // check.
    if (columns.empty()) columns.emplace_back();
    rows.push_back(std::move(columns));
  }
  return rows;
}

// Besides returning the LAB_L index it sets the device, id and name indexes that the row readers
// depend on. Only the first format line counts, and the names must stand on the very next line.
int ArgyllCIELab::findLabLStartIndex() {
  const auto& rows = rawStringMeasurement2DArray;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool isFormat = std::any_of(rows[r].begin(), rows[r].end(),
                                      [](const std::string& c) { return mt::startsWith(c, "BEGIN_DATA_FORMAT"); });
    if (!isFormat) continue;
    if (r > 0) systemLog().debug("Finding Data Format Index");
    if (r + 1 >= rows.size()) return -1;
    const auto& format = rows[r + 1];
    // Kept before LAB_L is looked up, so that after a -1 the caller can tell a missing column from
    // a missing format line.
    formatColumns = format;
    lumIndex = indexOf(format, "RGB_R");
    // RGB_R wins when a file has both device columns.
    lumIsBlackInk = lumIndex < 0 && indexOf(format, mt::blackInkColumn) >= 0;
    if (lumIsBlackInk) lumIndex = indexOf(format, mt::blackInkColumn);
    idIndex = indexOf(format, "SAMPLE_ID");
    nameIndex = indexOf(format, "SAMPLE_NAME");
    if (nameIndex < 0) nameIndex = indexOf(format, "SAMPLE_LOC");
    return indexOf(format, "LAB_L");
  }
  return -1;
}

// "NUMBER_OF_SETS 21" gives 21. The first such line decides: if its number is missing or does not
// parse, no later line is tried.
std::optional<std::int64_t> ArgyllCIELab::findNumOfSamples() const {
  for (const auto& row : rawStringMeasurement2DArray) {
    if (std::none_of(row.begin(), row.end(), [](const std::string& c) { return mt::startsWith(c, "NUMBER_OF_SETS"); }))
      continue;
    if (row.size() < 2) return std::nullopt;
    return platform::parseInteger(row[1]);
  }
  return std::nullopt;
}

// Gives the index of the row after the marker, which equals the row count when the marker is the
// last line. The format marker starts with the same letters and has to be ruled out.
std::optional<std::size_t> ArgyllCIELab::findBeginData() const {
  const auto& rows = rawStringMeasurement2DArray;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (mt::startsWith(rows[r].front(), "BEGIN_DATA") && !mt::startsWith(rows[r].front(), "BEGIN_DATA_FORMAT"))
      return r + 1;
  return std::nullopt;
}

// Offsets in filled count from begin, not from the start of the file. A reading, a blank line, a
// reading and END_DATA give 3 lines, filled 0 and 2, and 2 readings. Without END_DATA trailing
// blanks are taken off, so those rows followed by two more blanks still give 3 lines. labLIndex
// must be set first, as labOfRow needs it.
readeraveraging::BlockLines ArgyllCIELab::dataBlockLines(std::size_t begin) const {
  readeraveraging::BlockLines block;
  const auto& rows = rawStringMeasurement2DArray;
  for (std::size_t r = begin; r < rows.size(); ++r, ++block.lines) {
    if (mt::startsWith(rows[r].front(), "END_DATA") && !mt::startsWith(rows[r].front(), "END_DATA_FORMAT")) {
      block.ended = true;
      break;
    }
    if (rows[r].front().empty()) continue;
    block.filled.push_back(r - begin);
    if (labOfRow(rows[r])) ++block.readings;
  }
  // Blank lines after the readings are no part of a cut block.
  if (!block.ended) block.lines = block.filled.empty() ? 0 : block.filled.back() + 1;
  return block;
}

// The block speaks in offsets, so begin is added to reach the table.
bool ArgyllCIELab::placedByDevice(const readeraveraging::BlockLines& block, std::size_t begin) const {
  return hasLumValues() && readeraveraging::placedByDevice(block, [&](std::size_t line) {
           return deviceOfRow(rawStringMeasurement2DArray[begin + line]);
         });
}

readeraveraging::DeviceColumn ArgyllCIELab::deviceColumn() const {
  return {lumIsBlackInk ? std::string(mt::blackInkColumn) : "RGB_R", lumIsBlackInk, false};
}

// Keeps the order of dataRowLines; findUnreadRows relies on both lists having the same index for a
// row.
std::vector<std::vector<std::string>> ArgyllCIELab::getAllDataValues() const {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(dataRowLines.size());
  for (const auto line : dataRowLines) rows.push_back(rawStringMeasurement2DArray[line - 1]);
  return rows;
}

// Gives either the colour or the reason there is none. With LAB_L at index 4 a row needs 7
// columns; one of 6 comes back with columns 6 and needed 7.
std::variant<CIELab, UnreadRow> ArgyllCIELab::readRow(const std::vector<std::string>& row) const {
  const auto at = static_cast<std::size_t>(labLIndex);
  UnreadRow unread;
  if (labLIndex < 0 || row.size() <= at + 2) {
    // The placeholder of a blank line is reported as zero columns, not one.
    unread.columns = row.size() == 1 && row.front().empty() ? 0 : row.size();
    unread.needed = at + 3;
    return unread;
  }
  // A row whose L*, a* or b* does not read is no reading: a made-up value
  // would pass for a real step (a made-up 0 for a neutral one).
  std::array<double, 3> lab{};
  // Stops at the first value that does not read, so only that column is named.
  for (std::size_t i = 0; i < lab.size(); ++i) {
    const auto value = mt::trimmedNumberWithComma(row[at + i]);
    if (!value) {
      unread.why = UnreadRow::Why::notANumber;
      unread.column = labColumnNames[i];
      unread.text = row[at + i];
      return unread;
    }
    lab[i] = *value;
  }
  return CIELab(lab[0], lab[1], lab[2]);
}

std::optional<CIELab> ArgyllCIELab::labOfRow(const std::vector<std::string>& row) const {
  const auto reading = readRow(row);
  if (const auto* lab = std::get_if<CIELab>(&reading)) return *lab;
  return std::nullopt;
}

std::vector<UnreadRow> ArgyllCIELab::findUnreadRows() const {
  std::vector<UnreadRow> rows;
  for (std::size_t i = 0; i < dataSets.size(); ++i) {
    auto reading = readRow(dataSets[i]);
    auto* unread = std::get_if<UnreadRow>(&reading);
    if (!unread) continue;
    // readRow sees only the columns, so the line number and patch are added here.
    unread->line = dataRowLines[i];
    unread->patch = readeraveraging::patchOfRow(dataSets[i], idIndex, nameIndex);
    rows.push_back(std::move(*unread));
  }
  return rows;
}

// Expects the table of the whole file, since line numbers index into it. Rows without a reading
// are left out, so the result can be shorter than dataSets and its indexes need not match.
std::vector<CIELab> ArgyllCIELab::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  std::vector<CIELab> values;
  for (const auto line : dataRowLines) {
    if (line - 1 >= rows.size()) break;
    if (auto lab = labOfRow(rows[line - 1])) values.push_back(*lab);
  }
  platform::traceLine(describe(values));
  return values;
}

std::vector<LocatedLabSample> ArgyllCIELab::buildLocatedSamples() const {
  return readeraveraging::locatedSamples(dataSets, nameIndex, [this](const auto& row) { return labOfRow(row); });
}

// None when the file has no device column, the row is too short for it or the value does not read.
std::optional<int> ArgyllCIELab::deviceOfRow(const std::vector<std::string>& row) const {
  if (lumIndex < 0 || row.size() <= static_cast<std::size_t>(lumIndex)) return std::nullopt;
  auto value = mt::trimmedNumberWithComma(row[static_cast<std::size_t>(lumIndex)]);
  if (!value) return std::nullopt;
  return mt::roundedDevice(lumIsBlackInk ? mt::deviceOfBlackInk(*value) : *value);
}

// A sample needs both halves; a row lacking its device value or its Lab is passed over.
std::vector<DeviceLabSample> ArgyllCIELab::buildDeviceLabSamples() const {
  std::vector<DeviceLabSample> samples;
  for (const auto& row : dataSets) {
    auto device = deviceOfRow(row);
    if (!device) continue;
    auto lab = labOfRow(row);
    if (lab) samples.push_back({*device, *lab});
  }
  return samples;
}

// Missing raw data returns silently, while an empty list of lines raises the alert.
void ArgyllCIELab::processMeasurements() {
  if (!rawData) return;
  if (rawData->empty()) {
    showMeasurementDataAlertBox();
    systemLog().error("Can not read loaded measurement data file");
    return;
  }
  rawStringMeasurement2DArray = addMeasurmentData(*rawData);
  labLIndex = findLabLStartIndex();
  if (labLIndex == -1) {
    // Said for the caller to tell: the alert hook could only call the format wrong.
    unreadableReason = formatColumns ? readeraveraging::noLabFieldReason(*formatColumns)
                                     : "has no BEGIN_DATA_FORMAT line followed by its column names";
    return;
  }
  // Without a count, a data block or with a count the block cannot hold, the
  // file is refused rather than read past its lines; the reason says which.
  const auto count = findNumOfSamples();
  // Both searches run before the verdict; when both fail, the missing BEGIN_DATA is the one
  // reported.
  const auto begin = findBeginData();
  // The reason is the complaint: the caller tells it, where the alert hook
  // could only say that the format is wrong.
  if (!count || !begin || *count < 0) {
    unreadableReason = !begin   ? "has no BEGIN_DATA line"
                       : !count ? "has no NUMBER_OF_SETS line with a whole number of readings"
                                : "has a negative NUMBER_OF_SETS";
    return;
  }
  const auto block = dataBlockLines(*begin);
  // Only a block without END_DATA is refused here: a count of 21 over 18 lines ends at once,
  // whereas a closed block goes on to rowsForCount. The cast is sound because negative counts have
  // already returned.
  if (!block.ended && static_cast<std::uint64_t>(*count) > block.lines) {
    unreadableReason = readeraveraging::shortBlockText(*count, block.lines, block.readings, false);
    return;
  }
  auto taken = readeraveraging::rowsForCount(block, *count, placedByDevice(block, *begin), deviceColumn().name);
  if (taken.refusal) {
    unreadableReason = std::move(taken.refusal);
    return;
  }
  readingNote = std::move(taken.note);
  totalSamples = *count;
  beginData = *begin;
  for (const auto row : taken.rows) dataRowLines.push_back(beginData + row + 1);
  dataSets = getAllDataValues();
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  systemLog().debug("All Measured CIELab: " + describe(measuredLab));
  if (hasLumValues()) deviceSamples = buildDeviceLabSamples();
  allLocatedSamples = buildLocatedSamples();
  unreadRows = findUnreadRows();
  const auto skipped = readeraveraging::skippedRows(*this, dataSets, nameIndex,
                                                    [this](const auto& row) { return deviceOfRow(row); });

  // When this reports true the averages are settled and the fallback below must not run. Otherwise
  // one usage groups its target and the others take the readings themselves as averages.
  if (readeraveraging::averageWithNamesOrDevices(*this, hasLumValues(), skipped)) {
    if (hasLumValues()) readeraveraging::tellStepsOffTheirDevices(*this, deviceColumn());
    return;
  }
  if (usage == MeasurementDataUsage::SorvaneDN86x3)
    SorvaneDNTargetGrouping::apply(*this);
  else
    averagedMeasurements = measuredLab;
}

}  // namespace shared
