/*
 * Works out how large an image lands on a sheet, in points, from its pixel size and a rule kept in
 * the user defaults. size() asks for the mode, and for the fixed resolution when that mode needs
 * it, at each call, so a changed setting counts from the next image on. Stored values are checked
 * when read, and a bad one gives way to a fallback.
 */
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"

#include "platform/core/UserDefaults.hpp"

#include <algorithm>

namespace app {

std::optional<NewImagePlacementMode> newImagePlacementModeFromRaw(std::int64_t raw) {
  // The bounds mirror the enum's raw values; a new mode must widen them, or it reads back as
  // actualSize.
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<NewImagePlacementMode>(raw);
}

std::string title(NewImagePlacementMode mode) {
  switch (mode) {
    case NewImagePlacementMode::fitToPage: return "Fit to page";
    case NewImagePlacementMode::actualSize: return "Actual size (100%)";
    case NewImagePlacementMode::fixedResolution: return "Fixed resolution…";
  }
  return {};
}

namespace NewImagePlacementPreference {

NewImagePlacementMode mode() {
  auto raw = platform::UserDefaults::standard().integerValue(modeKey);
  if (!raw) return NewImagePlacementMode::actualSize;
  return newImagePlacementModeFromRaw(*raw).value_or(NewImagePlacementMode::actualSize);
}

void setMode(NewImagePlacementMode mode) {
  platform::UserDefaults::standard().setInteger(modeKey, static_cast<std::int64_t>(mode));
}

double fixedPPI() {
  auto value = platform::UserDefaults::standard().doubleValue(fixedPPIKey);
  return value && *value > 0 ? *value : fallbackPPI;
}

void setFixedPPI(double ppi) {
  // NaN is stored as the floor too rather than written as null.
  platform::UserDefaults::standard().setDouble(fixedPPIKey, ppi >= 1 ? ppi : 1);
}

std::optional<Size> size(double pixelWidth, double pixelHeight, const std::optional<Size>& dpi) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(pixelWidth > 0) || !(pixelHeight > 0)) return std::nullopt;
  double rx = fallbackPPI, ry = fallbackPPI;
  switch (mode()) {
    case NewImagePlacementMode::fitToPage: return std::nullopt;
    case NewImagePlacementMode::actualSize:
      if (dpi) {
        if (dpi->width > 0) rx = dpi->width;
        if (dpi->height > 0) ry = dpi->height;
      }
      break;
    case NewImagePlacementMode::fixedResolution: rx = ry = fixedPPI(); break;
  }
  // 3600 pixels at 360 per inch give 3600 / 360 * 72 = 720 points.
  return Size{pixelWidth / rx * 72, pixelHeight / ry * 72};
}

}  // namespace NewImagePlacementPreference
}  // namespace app
