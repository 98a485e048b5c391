/*
 * Turns an ink name into a colour in two steps: the folded name is looked up for an index, and the
 * index then selects an entry of the shared palette.
 */
#include "VelinorApp/MeasurementWindows/InkColorForInkName.hpp"

#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"

#include <map>

namespace app {

std::size_t inkPaletteIndexForInkName(const std::string& inkName) {
  std::string key;
  // Only A to Z are folded and only the space character is dropped, so "Light-Cyan" keeps its
  // hyphen and ends at 0.
  for (const char c : inkName)
    if (c != ' ') key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  static const std::map<std::string, std::size_t> entries{
      {"photoblack", 0},  {"matteblack", 0},    {"black", 0},       {"cyan", 1},
      {"magenta", 2},     {"yellow", 3},        {"lightcyan", 4},   {"lightmagenta", 5},
      {"lightblack", 6},  {"lightlightblack", 7}, {"orange", 8},    {"green", 9},
      {"violet", 10},     {"red", 11},          {"blue", 12},       {"gloss", 13},
  };
  const auto found = entries.find(key);
  return found == entries.end() ? 0 : found->second;
}

InkColor inkColorForInkName(const std::string& inkName) {
  const auto& palette = inkCurveColors();
  const std::size_t index = inkPaletteIndexForInkName(inkName);
  // A palette shorter than the table's indices yields a default colour instead of a read past its
  // end.
  return index < palette.size() ? palette[index] : InkColor{};
}

}  // namespace app
