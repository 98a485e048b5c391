/*
 * Maps an ink name to its position among ten channels, settling the two blacks by printer model
 * before one fixed table answers for the rest.
 */
#include "VelinorApp/MeasurementWindows/InkChannelIndex.hpp"

#include <map>

namespace app {

int inkChannelIndex(const std::string& inkName, std::optional<PrinterModelType> printerModel) {
  // An absent model equals neither value, so it takes the other layout: Matte Black 0, Photo Black
  // 6.
  const bool pro = printerModel == PrinterModelType::P700 || printerModel == PrinterModelType::P900;
  if (inkName == "Matte Black") return pro ? 9 : 0;
  if (inkName == "Photo Black") return pro ? 0 : 6;
  static const std::map<std::string, int> channels{
      {"Black", 0},        {"Cyan", 1},        {"Magenta", 2},           {"Yellow", 3}, {"Light Cyan", 4},
      {"Red", 4},          {"Light Magenta", 5}, {"Blue", 5},            {"Light Black", 6},
      {"Light Light Black", 7}, {"Gloss", 7},  {"Orange", 8},            {"Violet", 8}, {"Green", 9},
  };
  const auto found = channels.find(inkName);
  return found == channels.end() ? -1 : found->second;
}

}  // namespace app
