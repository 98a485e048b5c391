/*
 * Turns pop-up titles into printer models and curve roles, and picks the ink and inkset items a
 * pop-up lists for a model. A title goes through the first two translators to an enum value, and
 * that model then selects a list from the tables passed in. The functions keep no state besides
 * two constant tables built on first use. Unknown titles and unlisted models get a default instead
 * of an error, so titles must match character for character.
 */
#include "VelinorApp/MeasurementWindows/CustomCurveCreationMenus.hpp"

#include <algorithm>
#include <map>

namespace app {

// A title covering several printers gives one of them to stand for the group. "1400/1430" gives
// SP1400, and SP1430 shares its case in both menu switches below, so either model leads to the
// same items.
PrinterModelType printerModelTypeForMenuTitle(const std::string& title) {
  static const std::map<std::string, PrinterModelType> models{
      {"1400/1430", PrinterModelType::SP1400},         {"P400", PrinterModelType::P400},
      {"P700/P900", PrinterModelType::P700},           {"P600/P800", PrinterModelType::P800},
      {"x800-x890", PrinterModelType::x880},           {"P4000/P6000/P8000", PrinterModelType::P8000},
      {"P5000/P7000/P9000", PrinterModelType::P9000},  {"x900", PrinterModelType::x900},
      {"x600", PrinterModelType::x600},                {"R1800", PrinterModelType::R1800},
  };
  const auto found = models.find(title);
  return found == models.end() ? PrinterModelType::x800 : found->second;
}

CurveType curveTypeForMenuTitle(const std::string& title) {
  // Titles are compared with displayName, the same source curveTypeMenuTitles uses, so the two
  // cannot drift apart in spelling. A new role has to be added to both lists.
  for (CurveType type : {CurveType::GrayCurve1, CurveType::GrayCurve2, CurveType::TonerCurve1, CurveType::TonerCurve2,
                         CurveType::TonerCurve3, CurveType::SharedGrayInk})
    if (title == displayName(type)) return type;
  return CurveType::NotUsed;
}

const std::vector<std::string>& curveTypeMenuTitles() {
  static const std::vector<std::string> titles{
      displayName(CurveType::GrayCurve1),  displayName(CurveType::GrayCurve2),  displayName(CurveType::TonerCurve1),
      displayName(CurveType::TonerCurve2), displayName(CurveType::TonerCurve3), displayName(CurveType::SharedGrayInk),
      displayName(CurveType::NotUsed)};
  return titles;
}

std::vector<std::string> inkChannelMenuItems(PrinterModelType model, const InkList& tables) {
  switch (model) {
    case PrinterModelType::P700:
    case PrinterModelType::P900: return tables.inkNamesforPro10Ink;
    case PrinterModelType::P5000:
    case PrinterModelType::P7000:
    case PrinterModelType::P9000:
    case PrinterModelType::x900: return tables.inkNamesfor10Ink;
    case PrinterModelType::x600: return tables.inkNamesfor7Ink;
    case PrinterModelType::R1800:
    case PrinterModelType::R1900: return tables.inkNamesforR1800;
    case PrinterModelType::SP1400:
    case PrinterModelType::SP1430:
    case PrinterModelType::P400: return tables.inkNamesfor6Ink;
    // P4000, P6000 and P8000 land here with the eight-ink models, although inksetMenuItems gives
    // them an inkset list of their own.
    default: return tables.inkNamesfor8Ink;
  }
}

std::vector<std::string> inksetMenuItems(PrinterModelType model, const SupportedInksets& tables) {
  switch (model) {
    case PrinterModelType::P700:
    case PrinterModelType::P900: return tables.pro10;
    case PrinterModelType::P4000:
    case PrinterModelType::P6000:
    case PrinterModelType::P8000: return tables.pSeries40008000;
    case PrinterModelType::P5000:
    case PrinterModelType::P7000:
    case PrinterModelType::P9000:
    case PrinterModelType::x900: return tables.pSeries50009000;
    case PrinterModelType::x600: return tables.UCK2;
    case PrinterModelType::R1800:
    case PrinterModelType::R1900:
    case PrinterModelType::SP1400:
    case PrinterModelType::SP1430:
    case PrinterModelType::P400: return {"Custom"};
    default: return tables.standardK3Printers;
  }
}

std::string typeTitleToSelect(CurveType type, const std::vector<std::string>& popupTitles) {
  const std::string title = displayName(type);
  const bool present = std::find(popupTitles.begin(), popupTitles.end(), title) != popupTitles.end();
  if (!present && type == CurveType::SharedGrayInk) return displayName(CurveType::GrayCurve1);
  return title;
}

std::optional<std::size_t> dualInksetItem(const std::vector<std::string>& inksetTitles) {
  for (std::size_t i = 0; i < inksetTitles.size(); ++i) {
    std::string lower = inksetTitles[i];
    // Lowers ASCII letters alone, so the bytes of other UTF-8 characters pass through unchanged
    // and no locale plays a part.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // "Pro" is looked up in the untouched title: "Pro10" matches, "profile" does not.
    if (lower.find("dual") != std::string::npos || inksetTitles[i].find("Pro") != std::string::npos) return i;
  }
  return std::nullopt;
}

}  // namespace app
