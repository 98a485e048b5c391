/*
 * Reads the text of a chart reference into a map from patch name to device value and compares that
 * map with measured patches or the built-in calibration target. load turns a file into text and
 * hands it to the parsing constructor, which fixes the columns from the field list, fills the map
 * from the data block and then takes the descriptor. Anything the parser cannot do without throws,
 * so a parsed reference holds at least one patch.
 */
#include "shared/measurement/ChartReferenceFile.hpp"

#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/measurement/MeasurementText.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <set>

namespace shared {
namespace mt = measurementtext;

ChartReferenceFileError ChartReferenceFileError::unreadable(const std::string& reason) {
  ChartReferenceFileError error(Kind::unreadable, "This file could not be read: " + reason);
  error.reason = reason;
  return error;
}
ChartReferenceFileError ChartReferenceFileError::noDataFormat() {
  return {Kind::noDataFormat,
          "This does not look like a chart reference file — it has no BEGIN_DATA_FORMAT block."};
}
ChartReferenceFileError ChartReferenceFileError::noPatchNameColumn() {
  return {Kind::noPatchNameColumn,
          "This reference has no patch-name column (SAMPLE_NAME or SAMPLE_LOC), so its values cannot be matched "
          "to the measured patches."};
}
ChartReferenceFileError ChartReferenceFileError::noDeviceColumn() {
  return {Kind::noDeviceColumn,
          "This reference has no device-value column (RGB_R or GRAY), so it says nothing about what was printed."};
}
ChartReferenceFileError ChartReferenceFileError::noPatches() {
  return {Kind::noPatches, "This reference contains no patches."};
}

ChartReferenceFile::ChartReferenceFile(std::map<std::string, int> deviceByName, std::optional<std::string> descriptor,
                                       std::string deviceColumn, bool isCalibrationTarget)
    : deviceByName(std::move(deviceByName)), descriptor(std::move(descriptor)), deviceColumn(std::move(deviceColumn)),
      isCalibrationTarget(isCalibrationTarget) {}

namespace {

// The order of the arguments decides, not the order of the columns: first wins even when second
// stands further left.
int firstIndex(const std::vector<std::string>& tokens, std::string_view first, std::string_view second) {
  for (auto name : {first, second}) {
    auto it = std::find(tokens.begin(), tokens.end(), name);
    if (it != tokens.end()) return static_cast<int>(it - tokens.begin());
  }
  return -1;
}

}  // namespace

ChartReferenceFile::ChartReferenceFile(std::string_view text) {
  // A CR LF line end is one break: otherwise the line after BEGIN_DATA_FORMAT
  // would be the empty piece between CR and LF.
  const auto lines = platform::splitLines(text);
  auto trimmedStartsWith = [](const std::string& line, std::string_view prefix) {
    return mt::startsWith(mt::trimSpacesAndTabs(line), prefix);
  };

  auto format = std::find_if(lines.begin(), lines.end(),
                             [&](const auto& line) { return trimmedStartsWith(line, "BEGIN_DATA_FORMAT"); });
  if (format == lines.end() || format + 1 == lines.end()) throw ChartReferenceFileError::noDataFormat();
  // Spaces separate columns here as well as tabs, and the same tokenize splits the rows, so the
  // indices found here fit them.
  const auto columns = tokenize(*(format + 1));
  const int nameIndex = firstIndex(columns, "SAMPLE_NAME", "SAMPLE_LOC");
  if (nameIndex < 0) throw ChartReferenceFileError::noPatchNameColumn();
  int deviceIndex = firstIndex(columns, "RGB_R", "GRAY");
  if (deviceIndex < 0) deviceIndex = firstIndex(columns, mt::blackInkColumn, mt::blackInkColumn);
  if (deviceIndex < 0) throw ChartReferenceFileError::noDeviceColumn();
  deviceColumn = columns[static_cast<std::size_t>(deviceIndex)];

  auto data = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
    return trimmedStartsWith(line, "BEGIN_DATA") && !trimmedStartsWith(line, "BEGIN_DATA_FORMAT");
  });
  if (data == lines.end()) throw ChartReferenceFileError::noPatches();
  // The rightmost column in use: with the name at 1 and the device value at 4, a row needs at
  // least 5 tokens.
  const auto needed = static_cast<std::size_t>(std::max(nameIndex, deviceIndex));
  // A block without END_DATA is read to the end of the text. Rows that are blank, too short,
  // unnamed or without a usable value are passed over without an error.
  for (auto line = data + 1; line != lines.end() && !trimmedStartsWith(*line, "END_DATA"); ++line) {
    if (mt::trimSpacesAndTabs(*line).empty()) continue;
    const auto tokens = tokenize(*line);
    if (tokens.size() <= needed) continue;
    std::string name(mt::trimQuotes(tokens[static_cast<std::size_t>(nameIndex)]));
    if (name.empty()) continue;
    auto value = mt::number(tokens[static_cast<std::size_t>(deviceIndex)]);
    // Ink of 30 becomes device 70, so the map runs the same way whichever column it came from.
    if (value && deviceColumn == mt::blackInkColumn) value = mt::deviceOfBlackInk(*value);
    auto device = value ? mt::roundedDevice(*value) : std::nullopt;
    if (!device) continue;
    // A name that occurs twice keeps its last value.
    deviceByName[std::move(name)] = *device;
  }
  if (deviceByName.empty()) throw ChartReferenceFileError::noPatches();

  auto descriptorLine = std::find_if(lines.begin(), lines.end(),
                                     [](const auto& line) { return mt::startsWith(line, "DESCRIPTOR"); });
  if (descriptorLine != lines.end()) {
    // DESCRIPTOR "Chart 1" splits at the quotes into three pieces, of which the second is the
    // text; an unquoted descriptor is left out.
    const auto pieces = mt::splitAt(*descriptorLine, '"');
    if (pieces.size() >= 2) descriptor = pieces[1];
  }
  isCalibrationTarget = matchesCalibrationTarget(deviceByName);
}

// Only a failed read is turned into the unreadable error; errors from the parser pass through with
// their own kind.
ChartReferenceFile ChartReferenceFile::load(const std::filesystem::path& url) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(url);
  } catch (const platform::Error& error) {
    throw ChartReferenceFileError::unreadable(error.what());
  }
  return ChartReferenceFile(platform::decodeTextFile(bytes));
}

const std::vector<std::string>& ChartReferenceFile::openableTypes() {
  static const std::vector<std::string> types{"txt", "ti1", "ti2", "cgats", "cie", "csv"};
  return types;
}

// A run of separators counts as one and gives no empty token, while an empty pair of quotes stays
// as a token and keeps its column. A quote left open takes the rest of the line into one token.
std::vector<std::string> ChartReferenceFile::tokenize(std::string_view line) {
  std::vector<std::string> tokens;
  std::string current;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      current.push_back(c);
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (!current.empty()) tokens.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

std::map<std::string, int> ChartReferenceFile::calibrationTargetDeviceByName(
    const VLNCalibrationTargetReference& reference) {
  std::map<std::string, int> names;
  for (const auto& patch : reference.patches) {
    // One letter names a row, so row 25 is Z and later rows are left out. Row 2, column 11 gives
    // C12.
    if (patch.row < 0 || patch.row > 25 || patch.col < 0) continue;
    names[std::string(1, static_cast<char>('A' + patch.row)) + std::to_string(patch.col + 1)] =
        static_cast<int>(patch.dv8);
  }
  return names;
}

// True only when names, values and their number all agree exactly. The built-in map is made once,
// on the first call.
bool ChartReferenceFile::matchesCalibrationTarget(const std::map<std::string, int>& deviceByName) {
  static const auto builtIn = calibrationTargetDeviceByName(VLNCalibrationTargetReference::builtInV1());
  return builtIn == deviceByName;
}

// Built through the memberwise constructor, without parsing, and kept for the rest of the program,
// so callers may hold the reference.
const ChartReferenceFile& ChartReferenceFile::builtInCalibrationTarget() {
  static const ChartReferenceFile reference(calibrationTargetDeviceByName(VLNCalibrationTargetReference::builtInV1()),
                                            std::string(VLNCalTargetV1::name), "RGB_R", true);
  return reference;
}

int ChartReferenceFile::distinctDeviceValues() const {
  std::set<int> values;
  for (const auto& [name, value] : deviceByName) values.insert(value);
  return static_cast<int>(values.size());
}

bool ChartReferenceFile::looksLikePercentScale() const {
  // all_of is true for an empty map, so that case needs its own answer.
  if (deviceByName.empty()) return false;
  return std::all_of(deviceByName.begin(), deviceByName.end(), [](const auto& entry) { return entry.second <= 100; });
}

// Counts readings, not names: a patch measured twice adds two.
ChartReferenceFile::Coverage ChartReferenceFile::coverage(const std::vector<LocatedLabSample>& samples) const {
  Coverage result;
  for (const auto& sample : samples)
    if (deviceByName.count(sample.sampleName)) ++result.matched;
  result.unmatched = static_cast<int>(samples.size()) - result.matched;
  return result;
}

std::string ChartReferenceFile::Coverage::summary() const {
  const auto m = std::to_string(matched), u = std::to_string(unmatched);
  // With no samples both counts are 0; the test on matched keeps that case from reading as
  // complete, and it gets the "None of the 0" sentence. 20 matched and 4 unmatched give "20 of
  // 24".
  if (unmatched == 0 && matched >= 1) return "All " + m + " measured patches are named in this reference.";
  if (matched == 0) return "None of the " + u + " measured patches are named in this reference.";
  return m + " of " + std::to_string(matched + unmatched) + " measured patches are named in this reference; the other " +
         u + " would be discarded.";
}

}  // namespace shared
