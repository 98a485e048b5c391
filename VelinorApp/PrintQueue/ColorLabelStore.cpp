/*
 * Answers colour and name lookups for the print history's labels from a fixed table, with the
 * user's own names read from the settings on top. Nothing is cached: each lookup of a custom name
 * reads the stored map again, and each change reads the map, edits the copy and writes it back
 * whole.
 */
#include "VelinorApp/PrintQueue/ColorLabelStore.hpp"

#include "platform/core/Text.hpp"

#include <array>

namespace app {

namespace {

struct Label {
  const char* name;
  ColorLabelStore::Color color;
};

// Ordered by label, with label 1 at index 0. A list shorter than count would still compile and
// leave null names at the end, so the two must change together.
constexpr std::array<Label, ColorLabelStore::count> labels = {{
    {"Red", {0.88, 0.31, 0.23}},
    {"Orange", {0.88, 0.54, 0.18}},
    {"Yellow", {0.85, 0.70, 0.19}},
    {"Green", {0.31, 0.65, 0.36}},
    {"Blue", {0.24, 0.49, 0.71}},
    {"Purple", {0.48, 0.37, 0.65}},
    {"Gray", {0.54, 0.54, 0.58}},
}};

// Must be asked before the table is indexed: label 0 minus 1, cast to an unsigned index, would be
// a huge number.
bool inRange(std::int64_t label) { return label >= 1 && label <= ColorLabelStore::count; }

void store(const std::map<std::string, std::string>& names, platform::UserDefaults& defaults) {
  defaults.set(ColorLabelStore::defaultsKey, nlohmann::json(names));
}

}  // namespace

std::optional<ColorLabelStore::Color> ColorLabelStore::color(std::int64_t label) {
  if (!inRange(label)) return std::nullopt;
  return labels[static_cast<std::size_t>(label - 1)].color;
}

std::string ColorLabelStore::defaultName(std::int64_t label) {
  if (!inRange(label)) return "";
  return labels[static_cast<std::size_t>(label - 1)].name;
}

std::map<std::string, std::string> ColorLabelStore::customNames(platform::UserDefaults& defaults) {
  std::map<std::string, std::string> names;
  const auto stored = defaults.dictionaryValue(defaultsKey);
  if (!stored || !stored->is_object()) return names;
  for (const auto& [key, value] : stored->items()) {
    // One value of another kind spoils the whole map.
    if (!value.is_string()) return {};
    names[key] = value.get<std::string>();
  }
  return names;
}

std::optional<std::string> ColorLabelStore::customName(std::int64_t label, platform::UserDefaults& defaults) {
  const auto names = customNames(defaults);
  const auto found = names.find(std::to_string(label));
  // An empty stored name counts as no custom name, so name() falls back to the default.
  if (found == names.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::string ColorLabelStore::name(std::int64_t label, platform::UserDefaults& defaults) {
  if (!inRange(label)) return "None";
  return customName(label, defaults).value_or(defaultName(label));
}

void ColorLabelStore::setName(const std::optional<std::string>& name, std::int64_t label,
                              platform::UserDefaults& defaults) {
  if (!inRange(label)) return;
  auto names = customNames(defaults);
  const auto trimmed = platform::trimWhitespaceAndNewlines(name.value_or(""));
  // "  Proofs " for label 3 is stored as "3": "Proofs"; blank or absent text brings the default
  // name back.
  if (trimmed.empty())
    names.erase(std::to_string(label));
  else
    names[std::to_string(label)] = trimmed;
  store(names, defaults);
}

void ColorLabelStore::mergeCustomNames(const std::map<std::string, std::string>& names,
                                       platform::UserDefaults& defaults) {
  if (names.empty()) return;
  auto current = customNames(defaults);
  for (const auto& [key, value] : names) {
    // With "1": "A" stored, merging "1": "B", "2": "" and "3": "C" leaves "1": "A" and "3": "C".
    if (!value.empty() && !current.contains(key)) current[key] = value;
  }
  store(current, defaults);
}

}  // namespace app
