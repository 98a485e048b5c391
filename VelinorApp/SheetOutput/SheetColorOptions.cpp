/*
 * Translates the picks of the colour controls into layout fields. A picked colour mode first
 * becomes a plain choice, which apply then writes; a choice that only opens the picker changes
 * nothing in the layout.
 */
#include "VelinorApp/SheetOutput/SheetColorOptions.hpp"

#include "VelinorApp/SheetOutput/SheetLayoutMenus.hpp"

namespace app::SheetColorOptions {

// The tag is tested first, then the profile path; the index matters only for items with neither,
// where anything but 1 or 2 means gray.
ColorModeChoice colorModeChoice(int index, int tag, const std::optional<std::string>& profilePath) {
  ColorModeChoice choice;
  if (tag == SheetLayoutMenus::searchAllProfilesTag) {
    choice.opensPicker = true;
    return choice;
  }
  if (profilePath) {
    choice.mode = PixelColorMode::appManagedRGB;
    choice.profilePath = profilePath;
    return choice;
  }
  choice.mode = index == 1   ? PixelColorMode::printerManagedRGB
                : index == 2 ? PixelColorMode::unmanagedDeviceRGB
                             : PixelColorMode::grayGamma22;
  return choice;
}

void apply(const ColorModeChoice& choice, SheetLayout& layout) {
  if (choice.opensPicker) return;
  layout.pixelColorMode = choice.mode;
  if (choice.profilePath) layout.colorProfilePath = choice.profilePath;
}

std::optional<SorvaneRenderingIntent> intentAt(int index) {
  const auto& intents = SheetLayoutMenus::intents();
  // The sign is tested before the cast, so -1 is refused as a negative and not as a huge unsigned
  // number.
  if (index < 0 || static_cast<std::size_t>(index) >= intents.size()) return std::nullopt;
  return intents[static_cast<std::size_t>(index)].intent;
}

std::string mirrorDefaultsKey(const SheetLayout& layout) {
  return layout.isPositiveOutput() ? "SheetLayoutMirrorPositives" : "SheetLayoutMirrorNegatives";
}

// Only the active side's flag changes; the other side keeps its own.
void setMirror(SheetLayout& layout, bool on) {
  (layout.isPositiveOutput() ? layout.mirrorPositive : layout.mirrorDefault) = on;
}

}  // namespace app::SheetColorOptions
