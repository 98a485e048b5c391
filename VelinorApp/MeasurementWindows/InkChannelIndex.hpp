#pragma once

#include "VelinorApp/CurveFiles/PrinterModelType.hpp"

#include <optional>
#include <string>

namespace app {

// The channel of an ink name (compared exactly) in the ten-channel layout;
// -1 for a name the layout does not know.
int inkChannelIndex(const std::string& inkName, std::optional<PrinterModelType> printerModel);

}  // namespace app
