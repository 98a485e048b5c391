/*
 * Finds an ink's channel by name. Both public overloads only decide where the two blacks go, from
 * the printer model or from the curve's role, and then share one lookup.
 */
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"

#include <map>

namespace app {

namespace {

// With the matte black in channel 9 and the photo black in 0, or the other way.
int channelIndex(const std::string& inkName, bool matteBlackLast) {
  if (inkName == "Matte Black") return matteBlackLast ? 9 : 0;
  if (inkName == "Photo Black") return matteBlackLast ? 0 : 6;
  // Some names share a channel, such as "Light Cyan" and "Red" on 4, so an index does not identify
  // one ink.
  static const std::map<std::string, int> channels{
      {"Black", 0},        {"Cyan", 1},        {"Magenta", 2},           {"Yellow", 3}, {"Light Cyan", 4},
      {"Red", 4},          {"Light Magenta", 5}, {"Blue", 5},            {"Light Black", 6},
      {"Light Light Black", 7}, {"Gloss", 7},  {"Orange", 8},            {"Violet", 8}, {"Green", 9},
  };
  const auto found = channels.find(inkName);
  return found == channels.end() ? -1 : found->second;
}

}  // namespace

int inkChannelIndex(const std::string& inkName, std::optional<PrinterModelType> printerModel) {
  // An empty printerModel equals neither model, so "Matte Black" then goes to 0.
  return channelIndex(inkName, printerModel == PrinterModelType::P700 || printerModel == PrinterModelType::P900);
}

int inkChannelIndex(const std::string& inkName, CurveType curveType) {
  return channelIndex(inkName, curveType == CurveType::TonerCurve1 || curveType == CurveType::TonerCurve2);
}

}  // namespace app
