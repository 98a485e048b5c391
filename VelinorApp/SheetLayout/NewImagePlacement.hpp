#pragma once
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The sizing rule for images put on a sheet, stored as its raw value.
enum class NewImagePlacementMode { fitToPage = 0, actualSize = 1, fixedResolution = 2 };

std::optional<NewImagePlacementMode> newImagePlacementModeFromRaw(std::int64_t raw);
std::string title(NewImagePlacementMode mode);

// The placement rule in the standard user defaults, read at every use.
namespace NewImagePlacementPreference {
inline constexpr double fallbackPPI = 360;
inline constexpr const char* modeKey = "NewImagePlacementMode";
inline constexpr const char* fixedPPIKey = "NewImagePlacementFixedPPI";

// actualSize when missing, not an integer or out of range.
NewImagePlacementMode mode();
void setMode(NewImagePlacementMode mode);
// The stored value when above 0, else 360.
double fixedPPI();
// Stored raised to at least 1.
void setFixedPPI(double ppi);
// Points for the pixels at the mode's resolution; none under fitToPage or
// without a positive pixel size.
std::optional<Size> size(double pixelWidth, double pixelHeight, const std::optional<Size>& dpi);
}  // namespace NewImagePlacementPreference

}  // namespace app
