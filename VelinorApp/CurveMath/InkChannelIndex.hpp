#pragma once

#include "VelinorApp/CurveMath/CurveType.hpp"
#include "VelinorApp/CurveMath/PrinterModelType.hpp"

#include <optional>
#include <string>

namespace app {

// The channel of an ink name (compared exactly) in the ten-channel layout;
// -1 for a name the layout does not know.
int inkChannelIndex(const std::string& inkName, std::optional<PrinterModelType> printerModel);

// The same layout placed by the role of the curve: "Matte Black" goes to 9 and
// "Photo Black" to 0 on the first two toner curves only.
int inkChannelIndex(const std::string& inkName, CurveType curveType);

}  // namespace app
