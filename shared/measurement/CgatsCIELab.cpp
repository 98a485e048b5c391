/*
 * Turns the lines of a tab-separated CGATS file into Lab readings, paired with device values and
 * patch names where the file gives them. processMeasurements runs the steps in a fixed order: the
 * field list sets the column indices, the stated count and the shape of the data block decide
 * which lines are rows, and those lines are then split and read. dataRowLines holds the rows as
 * one-based line numbers, parallel to dataSets. A file that cannot be used sets unreadableReason
 * and ends the run before averaging.
 */
#include "shared/measurement/CgatsCIELab.hpp"

#include "shared/measurement/MeasurementText.hpp"
#include "shared/measurement/ReaderAveraging.hpp"
#include "shared/measurement/SorvaneDNTargetGrouping.hpp"

#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <variant>

namespace shared {
namespace mt = measurementtext;
namespace {

// A static empty list stands in when there is no raw text, so the returned reference stays valid
// after the call.
const std::vector<std::string>& linesOf(const std::optional<std::vector<std::string>>& raw) {
  static const std::vector<std::string> none;
  return raw ? *raw : none;
}

int indexOf(const std::vector<std::string>& tokens, std::string_view name) {
  auto it = std::find(tokens.begin(), tokens.end(), name);
  return it == tokens.end() ? -1 : static_cast<int>(it - tokens.begin());
}

// Trimmed, commas made points, one trailing "%" dropped, then read.
std::optional<double> fieldNumber(std::string_view field) {
  std::string text(mt::trimWhitespaceAndNewlines(field));
  std::replace(text.begin(), text.end(), ',', '.');
  if (!text.empty() && text.back() == '%') text.pop_back();
  return mt::number(text);
}

}  // namespace

CgatsCIELab::CgatsCIELab(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage)
    : MeasurementData(std::move(openedFileContents), dataUsage) {}

// Besides returning the LAB_L column, fills dataFormatTokens, lumIndex, lumIsBlackInk and
// nameIndex, so it must run before a row is read. -1 covers both a missing field list and a list
// without LAB_L; unusableFieldListReason tells them apart.
int CgatsCIELab::findLabLIndex() {
  const auto& lines = linesOf(rawData);
  auto start = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return mt::startsWith(line, "BEGIN_DATA_FORMAT"); });
  if (start == lines.end() || start + 1 == lines.end()) return -1;
  dataFormatTokens = mt::splitAt(*(start + 1), '\t');
  lumIndex = indexOf(dataFormatTokens, "RGB_R");
  if (lumIndex < 0) lumIndex = indexOf(dataFormatTokens, "GRAY");
  // Black ink counts the other way round from RGB_R and GRAY, so the flag is set only when neither
  // of those was found, and deviceOfRow converts by it.
  lumIsBlackInk = lumIndex < 0 && indexOf(dataFormatTokens, mt::blackInkColumn) >= 0;
  if (lumIsBlackInk) lumIndex = indexOf(dataFormatTokens, mt::blackInkColumn);
  nameIndex = indexOf(dataFormatTokens, "SAMPLE_NAME");
  if (nameIndex < 0) nameIndex = indexOf(dataFormatTokens, "SAMPLE_LOC");
  // With no device column, names such as "50%" serve as device values. lumIndex then equals
  // nameIndex, which deviceColumn passes on.
  if (lumIndex < 0 && nameIndex >= 0 && firstDataRowNameIsPercentage(nameIndex)) lumIndex = nameIndex;
  return indexOf(dataFormatTokens, "LAB_L");
}

// Takes the line right after BEGIN_DATA as typical of the column. "50%" passes because "50" reads
// as a number; "A1" does not.
bool CgatsCIELab::firstDataRowNameIsPercentage(int index) const {
  const auto& lines = linesOf(rawData);
  const std::size_t first = findBeginData();
  if (first >= lines.size()) return false;
  const auto fields = mt::splitAt(lines[first], '\t');
  if (index < 0 || static_cast<std::size_t>(index) >= fields.size()) return false;
  const auto name = mt::trimWhitespaceAndNewlines(fields[static_cast<std::size_t>(index)]);
  if (!mt::endsWith(name, "%")) return false;
  return mt::number(name.substr(0, name.size() - 1)).has_value();
}

// The names stand in order of preference: the outer loop runs over them, so a DENSITY column wins
// over a D_RED column further left. One entry per token keeps the index valid for
// dataFormatTokens.
int CgatsCIELab::findDensityIndex() const {
  static const std::array<std::string_view, 16> names{
      "VISUAL_DENSITY", "DENSITY_VISUAL", "D_VISUAL", "D_VIS",   "VISUAL",        "DENSITY",
      "LOGD",           "LOG_D",          "D",        "D_GREEN", "DENSITY_GREEN", "GREEN_DENSITY",
      "D_RED",          "DENSITY_RED",    "D_BLUE",   "DENSITY_BLUE"};
  std::vector<std::string> fields;
  for (const auto& token : dataFormatTokens) {
    std::string field(mt::trimWhitespaceAndNewlines(token));
    for (char& c : field)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    fields.push_back(std::move(field));
  }
  for (auto name : names)
    if (int at = indexOf(fields, name); at >= 0) return at;
  return -1;
}

// Gives the index of the line after BEGIN_DATA, or 0 when there is no such line. BEGIN_DATA_FORMAT
// shares the prefix and has to be ruled out.
std::size_t CgatsCIELab::findBeginData() const {
  const auto& lines = linesOf(rawData);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto line = mt::trimSpacesAndTabs(lines[i]);
    if (mt::startsWith(line, "BEGIN_DATA") && !mt::startsWith(line, "BEGIN_DATA_FORMAT")) return i + 1;
  }
  return 0;
}

// The first NUMBER_OF_SETS line decides. 0 means no count was given, and takeRowsOfBlock then does
// not treat the block as cut.
std::int64_t CgatsCIELab::findNumOfSamples() const {
  for (const auto& line : linesOf(rawData)) {
    if (!mt::startsWith(line, "NUMBER_OF_SETS")) continue;
    const auto fields = mt::splitAt(line, '\t');
    if (fields.size() > 1) {
      std::string value;
      for (char c : fields[1])
        if (c != ' ' && c != '\r') value.push_back(c);
      if (auto count = platform::parseInteger(value)) return *count;
    }
    auto digit = std::find_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == line.end()) return 0;
    auto end = std::find_if(digit, line.end(), [](char c) { return c < '0' || c > '9'; });
    // A run too long for an integer reads to the end of the file.
    return platform::parseInteger(std::string(digit, end)).value_or(std::numeric_limits<std::int64_t>::max());
  }
  return 0;
}

// Offsets in filled are relative to begin, not to the file. Counting readings goes through lab, so
// the column indices must be set already.
readeraveraging::BlockLines CgatsCIELab::blockLines(std::size_t begin) const {
  readeraveraging::BlockLines block;
  const auto& lines = linesOf(rawData);
  // Blank lines count towards lines but not filled, and the break leaves END_DATA itself
  // uncounted. Without END_DATA, a reading, a blank, a reading and a blank span 4 lines at first;
  // filled is {0, 2}, so lines ends as 3.
  for (std::size_t i = begin; i < lines.size(); ++i, ++block.lines) {
    if (mt::startsWith(mt::trimSpacesAndTabs(lines[i]), "END_DATA")) {
      block.ended = true;
      break;
    }
    if (mt::trimWhitespaceAndNewlines(lines[i]).empty()) continue;
    block.filled.push_back(i - begin);
    if (lab(mt::splitAt(lines[i], '\t'))) ++block.readings;
  }
  // Without END_DATA, blank lines after the readings are no part of the block.
  if (!block.ended) block.lines = block.filled.empty() ? 0 : block.filled.back() + 1;
  return block;
}

bool CgatsCIELab::placedByDevice(const readeraveraging::BlockLines& block, std::size_t begin) const {
  const auto& lines = linesOf(rawData);
  return hasLumValues() && readeraveraging::placedByDevice(block, [&](std::size_t line) {
           return deviceOfRow(mt::splitAt(lines[begin + line], '\t'));
         });
}

readeraveraging::DeviceColumn CgatsCIELab::deviceColumn() const {
  if (lumIndex < 0 || static_cast<std::size_t>(lumIndex) >= dataFormatTokens.size()) return {};
  return {std::string(mt::trimWhitespaceAndNewlines(dataFormatTokens[static_cast<std::size_t>(lumIndex)])),
          lumIsBlackInk, lumIndex == nameIndex};
}

// dataRowLines is one-based, hence the minus 1. The result keeps its order and length, blank rows
// included, which findUnreadRows relies on to pair a row with its line.
std::vector<std::vector<std::string>> CgatsCIELab::getAllDataValues() const {
  std::vector<std::vector<std::string>> rows;
  const auto& lines = linesOf(rawData);
  rows.reserve(dataRowLines.size());
  for (const auto line : dataRowLines) rows.push_back(mt::splitAt(lines[line - 1], '\t'));
  return rows;
}

// Gives the Lab value or the reason there is none, so lab and findUnreadRows judge a row by the
// same test. Density is used only without LAB_L.
std::variant<CIELab, UnreadRow> CgatsCIELab::readRow(const std::vector<std::string>& row) const {
  UnreadRow unread;
  const bool byDensity = labLIndex < 0;
  const auto at = static_cast<std::size_t>(byDensity ? densityIndex : labLIndex);
  unread.needed = byDensity ? at + 1 : at + 3;
  // A densityIndex of -1 wraps in the cast above, and at + 1 then comes to 0, which any row would
  // satisfy. The test on the index itself is what stops it.
  if ((byDensity && densityIndex < 0) || row.size() < unread.needed) {
    unread.columns = row.size() == 1 && row.front().empty() ? 0 : row.size();
    return unread;
  }
  // A row whose L*, a* or b* does not read is no reading: a made-up value
  // would pass for a real step (a made-up 0 for a neutral one).
  static constexpr std::array<const char*, 3> labColumns{"L*", "a*", "b*"};
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < (byDensity ? 1 : values.size()); ++i) {
    const auto value = fieldNumber(row[at + i]);
    if (!value) {
      unread.why = UnreadRow::Why::notANumber;
      unread.column = byDensity ? std::string(mt::trimWhitespaceAndNewlines(dataFormatTokens[at])) : labColumns[i];
      unread.text = row[at + i];
      return unread;
    }
    values[i] = *value;
  }
  if (byDensity) return CIELab(convertDensityToLab(values[0]), 0, 0);
  return CIELab(values[0], values[1], values[2]);
}

std::optional<CIELab> CgatsCIELab::lab(const std::vector<std::string>& row) const {
  const auto reading = readRow(row);
  if (const auto* value = std::get_if<CIELab>(&reading)) return *value;
  return std::nullopt;
}

std::vector<UnreadRow> CgatsCIELab::findUnreadRows() const {
  std::vector<UnreadRow> rows;
  const int idIndex = indexOf(dataFormatTokens, "SAMPLE_ID");
  for (std::size_t i = 0; i < dataSets.size(); ++i) {
    const auto& row = dataSets[i];
    auto reading = readRow(row);
    auto* unread = std::get_if<UnreadRow>(&reading);
    if (!unread) continue;
    // A line of tabs alone splits into several empty fields; it is told as having none, like an
    // empty line.
    if (mt::trimWhitespaceAndNewlines(linesOf(rawData)[dataRowLines[i] - 1]).empty()) unread->columns = 0;
    unread->line = dataRowLines[i];
    unread->patch = readeraveraging::patchOfRow(row, idIndex, nameIndex);
    rows.push_back(std::move(*unread));
  }
  return rows;
}

std::string CgatsCIELab::unusableFieldListReason() const {
  const auto& lines = linesOf(rawData);
  auto start = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return mt::startsWith(line, "BEGIN_DATA_FORMAT"); });
  if (start == lines.end() || start + 1 == lines.end()) return "has no field list after a BEGIN_DATA_FORMAT line";
  std::string list = *(start + 1);
  // A field list without tabs was kept as one token, so LAB_L could not be found in it. Splitting
  // at spaces shows whether the separator is all that is in the way.
  if (list.find('\t') == std::string::npos) {
    std::replace(list.begin(), list.end(), ' ', '\t');
    auto names = mt::splitAt(list, '\t');
    if (std::find(names.begin(), names.end(), "LAB_L") != names.end())
      return "has its field list after BEGIN_DATA_FORMAT separated by spaces, not tabs; only a tab-separated "
             "data block is read";
  }
  std::vector<std::string> names;
  for (const auto& token : dataFormatTokens) names.emplace_back(mt::trimWhitespaceAndNewlines(token));
  if (std::find(names.begin(), names.end(), "XYZ_Y") != names.end()) return readeraveraging::noLabFieldReason(names);
  return "has a field list that names neither LAB_L nor a density field";
}

// rows is the whole file, one entry per line, so it is indexed by dataRowLines. Rows that give no
// reading are dropped, and positions in the result then no longer match dataRowLines.
std::vector<CIELab> CgatsCIELab::getAllLab(const std::vector<std::vector<std::string>>& rows) {
  std::vector<CIELab> values;
  for (const auto line : dataRowLines)
    if (line - 1 < rows.size())
      if (auto reading = lab(rows[line - 1])) values.push_back(*reading);
  return values;
}

// A GRAY_K field of 30 gives 70, since ink runs against the device scale. Nothing comes back when
// there is no device column, the row is too short or the field is no number.
std::optional<int> CgatsCIELab::deviceOfRow(const std::vector<std::string>& row) const {
  if (lumIndex < 0 || static_cast<std::size_t>(lumIndex) >= row.size()) return std::nullopt;
  auto value = fieldNumber(row[static_cast<std::size_t>(lumIndex)]);
  if (!value) return std::nullopt;
  return mt::roundedDevice(lumIsBlackInk ? mt::deviceOfBlackInk(*value) : *value);
}

std::vector<DeviceLabSample> CgatsCIELab::buildDeviceLabSamples() const {
  std::vector<DeviceLabSample> samples;
  for (const auto& row : dataSets) {
    auto device = deviceOfRow(row);
    if (!device) continue;
    auto reading = lab(row);
    if (reading) samples.push_back({*device, *reading});
  }
  return samples;
}

std::size_t CgatsCIELab::takeRowsOfBlock() {
  const std::size_t begin = findBeginData();
  const auto block = blockLines(begin);
  std::vector<std::size_t> rows;
  std::size_t missing = 0;
  // Only a block that lacks END_DATA and spans fewer lines than the stated count is taken as cut.
  // With a count of 100 and 90 lines, lacking is 10 and patches 91 to 100 are told as missing.
  if (!block.ended && totalSamples > 0 && static_cast<std::uint64_t>(totalSamples) > block.lines) {
    // Cut inside the block: the patches after its last line are missing,
    // and each keeps its place. So many that they would outweigh the file,
    // no step could be told from what it holds.
    const auto count = static_cast<std::uint64_t>(totalSamples);
    const auto lacking = count - block.lines;
    const auto text = readeraveraging::shortBlockText(totalSamples, block.lines, block.readings, false) + "; " +
                      (lacking == 1 ? "patch " + std::to_string(count) + " is missing"
                                    : "patches " + std::to_string(block.lines + 1) + " to " + std::to_string(count) +
                                          " are missing");
    // With 10 readings, up to 640 missing patches are accepted and 641 refuse the file; no
    // readings count as one, so the limit does not fall to 0.
    if (lacking > 64 * std::max<std::uint64_t>(block.readings, 1)) {
      unreadableReason = text;
      return 0;
    }
    readingNote = "The file " + text;
    missing = static_cast<std::size_t>(lacking);
    for (std::size_t line = 0; line < block.lines; ++line) rows.push_back(line);
  } else {
    auto taken = readeraveraging::rowsForCount(block, totalSamples, placedByDevice(block, begin), deviceColumn().name);
    if (taken.refusal) {
      unreadableReason = std::move(taken.refusal);
      return 0;
    }
    readingNote = std::move(taken.note);
    rows = std::move(taken.rows);
  }
  dataRowLines.reserve(rows.size());
  // row is an offset from begin: with begin 10, row 0 is the line at index 10 and is stored as 11.
  for (const auto row : rows) dataRowLines.push_back(begin + row + 1);
  return missing;
}

std::vector<LocatedLabSample> CgatsCIELab::buildLocatedSamples() const {
  return readeraveraging::locatedSamples(dataSets, nameIndex, [this](const auto& row) { return lab(row); });
}

void CgatsCIELab::processMeasurements() {
  labLIndex = findLabLIndex();
  if (labLIndex == -1) {
    densityIndex = findDensityIndex();
    if (densityIndex == -1) {
      unreadableReason = unusableFieldListReason();
      return;
    }
  }
  totalSamples = findNumOfSamples();
  const auto missing = takeRowsOfBlock();
  if (unreadableReason) return;
  dataSets = getAllDataValues();
  // Rows of one field each under a list of several: separated by spaces
  // (which the application strips from such files), not by tabs. Each row
  // would be told as too short, and none is.
  const auto needed = labLIndex >= 0 ? labLIndex + 3 : densityIndex + 1;
  // A list that needs a single field, such as density in the first column, may rightly have rows
  // of one field, so the test applies only above 1.
  if (needed > 1 && !dataSets.empty() &&
      std::all_of(dataSets.begin(), dataSets.end(), [](const auto& row) { return row.size() == 1; })) {
    unreadableReason = "has its data rows separated by spaces, not tabs, under a tab-separated field list; only a "
                       "tab-separated data block is read";
    dataSets.clear();
    return;
  }
  measuredLab = getAllLab(rawStringMeasurement2DArray);
  if (hasLumValues()) deviceSamples = buildDeviceLabSamples();
  allLocatedSamples = buildLocatedSamples();
  unreadRows = findUnreadRows();
  const auto skipped = readeraveraging::skippedRows(*this, dataSets, nameIndex,
                                                    [this](const auto& row) { return deviceOfRow(row); }, missing);

  // True ends the run here, so the usage switch below does not replace what was averaged by name
  // or device.
  if (readeraveraging::averageWithNamesOrDevices(*this, hasLumValues(), skipped)) {
    if (hasLumValues()) readeraveraging::tellStepsOffTheirDevices(*this, deviceColumn());
    return;
  }
  switch (usage) {
    case MeasurementDataUsage::Partitioning:
    case MeasurementDataUsage::TransmissiveCorrection:
      averagedMeasurements = measuredLab;
      break;
    case MeasurementDataUsage::SorvaneDN86x3:
      SorvaneDNTargetGrouping::apply(*this);
      break;
    default:
      // ICCProfiling leaves the averaged readings empty.
      break;
  }
}

}  // namespace shared
