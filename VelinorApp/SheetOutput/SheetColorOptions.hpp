#pragma once
// What the layout window's colour controls write into the sheet's layout:
// the colour-mode item picked, the intent by its menu position, and
// mirroring for the side of the output that is active.
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetLayout.hpp"

#include <optional>
#include <string>

namespace app::SheetColorOptions {

struct ColorModeChoice {
  bool opensPicker = false;  // "Search All Profiles…"
  PixelColorMode mode = PixelColorMode::grayGamma22;
  std::optional<std::string> profilePath;  // set only for a profile item
};
// An item by its position, tag and represented profile path.
ColorModeChoice colorModeChoice(int index, int tag, const std::optional<std::string>& profilePath);
// Writes the mode, and the path for a profile item; other modes keep the
// old path so switching back finds it.
void apply(const ColorModeChoice& choice, SheetLayout& layout);

// The intent at a menu position; none past the end.
std::optional<SorvaneRenderingIntent> intentAt(int index);

// The user default that keeps mirroring for the active output side.
std::string mirrorDefaultsKey(const SheetLayout& layout);
void setMirror(SheetLayout& layout, bool on);

}  // namespace app::SheetColorOptions
