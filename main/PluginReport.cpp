/*
 * Converts between a map of keys to strings and escaped key=value text, with one name table
 * serving both directions. encode() walks the keys in enum order, looks up each name and escapes
 * the value; decode() splits the text into lines, turns names back into keys and unescapes the
 * values. A key's enum value is its index in the table, so the enum and the table must change
 * together.
 */
#include "main/PluginReport.hpp"

#include <array>

namespace tool {
namespace {

// Entry i names the key whose enum value is i. One name too few would leave a null pointer at the
// end, which the lookups would then read as a string.
constexpr std::array<const char*, 28> rawNames = {
    "status", "error", "outcome", "headline", "report", "conditionCode", "conditionName",
    "curveVersion", "chartExport", "presetPath", "presetName", "baseName", "proofPresetName",
    "uncorrectedPresetName", "captureSettings", "processVersion", "controlPoints",
    "fitInEightBitSteps", "toneErrorLightness", "rangeNow", "rangeWhenSolved", "detectionLimit",
    "noiseFloor", "helperVersion", "helperPath", "ledgerPath", "presetFolderExists",
    "presetFolderPath"};

}  // namespace

const std::vector<PluginReport::Key>& PluginReport::allCases() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> all;
    for (std::size_t i = 0; i < rawNames.size(); ++i) all.push_back(static_cast<Key>(i));
    return all;
  }();
  return keys;
}

std::string PluginReport::rawValue(Key key) { return rawNames.at(static_cast<std::size_t>(key)); }

std::optional<PluginReport::Key> PluginReport::keyFromRawValue(std::string_view raw) {
  for (std::size_t i = 0; i < rawNames.size(); ++i) {
    if (raw == rawNames[i]) return static_cast<Key>(i);
  }
  return std::nullopt;
}

std::string PluginReport::escape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // Doubling the backslash keeps a literal backslash followed by n distinct from an escaped line
    // break. A carriage return is dropped, so unescape() cannot bring it back.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c != '\r') {
      out += c;
    }
  }
  return out;
}

std::string PluginReport::encode(const Report& report) {
  std::string text;
  bool first = true;
  for (Key key : allCases()) {
    auto found = report.find(key);
    if (found == report.end()) continue;
    if (!first) text += '\n';
    first = false;
    text += rawValue(key);
    text += '=';
    text += escape(found->second);
  }
  return text;
}

std::string PluginReport::unescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  bool pending = false;
  for (char c : escaped) {
    if (!pending) {
      if (c == '\\') {
        pending = true;
      } else {
        out += c;
      }
      continue;
    }
    // After a backslash, n means a line break and another character stands for itself. A lone
    // backslash at the end of the value adds nothing.
    out += (c == 'n') ? '\n' : c;
    pending = false;
  }
  return out;
}

PluginReport::Report PluginReport::decode(std::string_view text) {
  Report report;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    if (line.empty()) continue;
    // The first equals sign splits the line, so presetName=a=b yields the value a=b. Lines without
    // one or with an unknown name are skipped, and a repeated key keeps its last value.
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    auto key = keyFromRawValue(line.substr(0, equals));
    if (!key) continue;
    report[*key] = unescape(line.substr(equals + 1));
  }
  return report;
}

std::string PluginReport::failure(std::string_view message) {
  return encode({{Key::status, "error"}, {Key::error, std::string(message)}});
}

}  // namespace tool
