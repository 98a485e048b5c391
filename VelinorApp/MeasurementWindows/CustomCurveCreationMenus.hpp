#pragma once
// The pop-up contents of the custom curve creation window and the
// translations between their titles and the builder's values.

#include "VelinorApp/CurveFiles/SupportedInksets.hpp"
#include "VelinorApp/CurveMath/CurveType.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/InksetType.hpp"
#include "VelinorApp/CurveMath/PrinterModelType.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

// "P600/P800" to P800 …; x800 for any other title.
PrinterModelType printerModelTypeForMenuTitle(const std::string& title);
// The exact titles of the type pop-ups; NotUsed for any other title.
CurveType curveTypeForMenuTitle(const std::string& title);
// The type pop-ups' items, in the order the window shows them.
const std::vector<std::string>& curveTypeMenuTitles();

// The channel pop-ups' ink names and the inkset pop-up's items for a model.
std::vector<std::string> inkChannelMenuItems(PrinterModelType model, const InkList& tables = InkList());
std::vector<std::string> inksetMenuItems(PrinterModelType model, const SupportedInksets& tables = SupportedInksets());

// The title a type pop-up shows for a role: its own title when the pop-up has
// it; "Gray Curve 1" for a shared gray ink the pop-up lacks; otherwise the
// role's title all the same (a pop-up then shows no selection).
std::string typeTitleToSelect(CurveType type, const std::vector<std::string>& popupTitles);

// The inkset item to select for a dual inkset: the first whose lower-cased
// title contains "dual" or whose title contains "Pro"; none otherwise.
std::optional<std::size_t> dualInksetItem(const std::vector<std::string>& inksetTitles);

}  // namespace app
