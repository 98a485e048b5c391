#pragma once

#include "VelinorApp/QuadToneRIP/InkCurvePalette.hpp"

#include <cstddef>
#include <string>

namespace app {

// The palette entry of an ink's display name ("Light Cyan"), read with every
// space removed and lower-cased; 0 (black) for a name the palette does not know.
std::size_t inkPaletteIndexForInkName(const std::string& inkName);
// That entry of inkCurveColors().
InkColor inkColorForInkName(const std::string& inkName);

}  // namespace app
