/*
 * Reads key=value ink descriptors into a map and derives the list of gray inks from it. A file's
 * bytes are decoded to text, parse() normalizes keys and values, and InkDescriptorSettings then
 * looks up numbered keys in the result. The lookups rely on that normalization, since the map is
 * searched with lower-case keys.
 */
#include "VelinorApp/CurveFiles/InkDescriptorParser.hpp"

#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace app {

InkDescriptorParser InkDescriptorParser::read(const std::filesystem::path& file) {
  try {
    return read(platform::readFile(file), file.filename().string());
  } catch (const platform::FileError& error) {
    // A file that cannot be read still gives a parser object. Its error text goes through parse()
    // as well, so settings is set here too, with entries only if the message happens to hold a
    // key=value line.
    InkDescriptorParser parser;
    parser.fileName = file.filename().string();
    parser.rawFileContents = std::string("Error reading file: ") + error.what();
    parser.settings = parse(*parser.rawFileContents);
    return parser;
  }
}

InkDescriptorParser InkDescriptorParser::read(std::span<const std::uint8_t> bytes, const std::string& fileName) {
  InkDescriptorParser parser;
  parser.fileName = fileName;
  parser.rawFileContents = platform::decodeTextFile(bytes);
  parser.settings = parse(*parser.rawFileContents);
  return parser;
}

std::map<std::string, std::string> InkDescriptorParser::parse(const std::string& text) {
  std::map<std::string, std::string> result;
  for (const auto& rawLine : platform::splitLinesLF(text)) {
    if (rawLine.empty()) continue;
    std::string line = platform::trimWhitespaceAndNewlines(rawLine);
    // A "#" cuts the line wherever it stands, so a value cannot contain one. The second trim
    // removes the blanks left before it.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = platform::trimCharacters(line, " \t");
    if (line.empty()) continue;
    // The key is the first non-empty run before an "="; the value all after it.
    const std::size_t keyStart = line.find_first_not_of('=');
    // Leading "=" signs are skipped: "=limit_k=40" gives the key "limit_k", and a line of "="
    // alone is dropped.
    if (keyStart == std::string::npos) continue;
    const std::size_t equals = line.find('=', keyStart);
    if (equals == std::string::npos || equals + 1 >= line.size()) continue;
    const std::string key = platform::lowercased(platform::trim(line.substr(keyStart, equals - keyStart)));
    std::string value = platform::trim(line.substr(equals + 1));
    // A decimal comma becomes a point so that "35,5" can be parsed as 35.5 later; this touches the
    // printer's value as well.
    std::replace(value.begin(), value.end(), ',', '.');
    // Ink names must be lower case because they become part of a key: "gray_ink_1=LK" is stored as
    // "lk", which then finds "limit_LK=35,5" under "limit_lk".
    if (key != "printer") value = platform::lowercased(value);
    if (key.empty() || value.empty()) continue;
    // A repeated key keeps its last value.
    result[key] = value;
  }
  return result;
}

std::optional<std::filesystem::path> InkDescriptorParser::chooseFile(const std::vector<std::string>& allowedTypes,
                                                                     const std::optional<std::string>& title,
                                                                     platform::FilePanelPresenter* presenter) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = title.value_or("");
  request.allowedTypes = allowedTypes;
  const auto response = (presenter ? *presenter : platform::defaultFilePanelPresenter()).runModal(request);
  if (!response.confirmed || response.paths.empty()) return std::nullopt;
  return response.paths.front();
}

InkDescriptorSettings::InkDescriptorSettings(const InkDescriptorParser& parser)
    : settings(parser.settings.value_or(std::map<std::string, std::string>{})) {
  auto value = [&](const std::string& key, const std::string& fallback) {
    const auto it = settings.find(key);
    return it == settings.end() ? fallback : it->second;
  };
  const auto parts = platform::parseInteger(value("n_of_gray_parts", "0")).value_or(0);
  if (parts > maxGrayParts)
    curveFilesLog().notice("[InkDescriptor] n_of_gray_parts " + std::to_string(parts) + " read as " +
                           std::to_string(maxGrayParts));
  // A negative count becomes 0 and 100 becomes 64, which bounds the loop whatever the file says.
  const long count = std::clamp<std::int64_t>(parts, 0, maxGrayParts);
  const std::string defaultLimit = value("default_ink_limit", "0");
  std::vector<InkSetting> inks;
  for (long k = 1; k <= count; ++k) {
    const auto inkIt = settings.find("gray_ink_" + std::to_string(k));
    // Numbers are not closed up after a gap, so gray_val_3 stays with gray_ink_3 even when ink 2
    // is absent.
    if (inkIt == settings.end()) continue;  // a number without its ink line
    InkSetting ink;
    ink.ink = inkIt->second;
    // The default limit applies only when the ink has no limit line of its own; a line that is
    // present but is not a number gives 0.
    ink.limit = platform::parseDouble(value("limit_" + ink.ink, defaultLimit)).value_or(0);
    ink.value = platform::parseDouble(value("gray_val_" + std::to_string(k), "0")).value_or(0);
    inks.push_back(ink);
  }
  // With no inks found this holds an empty list, not none.
  grayInks = std::move(inks);
}

}  // namespace app
