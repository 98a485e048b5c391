#pragma once
#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/PlacedImage.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetLayout.hpp"
#include "VelinorApp/Sheets/TileProfile.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace app {

// A print sheet; made without arguments, the default document (default
// layout, no images, no sheet profile, negative process).
struct SheetDocument {
  SheetLayout layout;
  std::vector<PlacedImage> images;  // in the order the image table shows
  std::optional<TileProfile> defaultProfile;  // for images without their own
  ProcessKind defaultProcessKind = ProcessKind::negative;

  // The image's own profile in negativeFilm, else (and in the positive modes
  // always) the sheet's.
  std::optional<TileProfile> effectiveProfile(const PlacedImage& image) const;
  // positive in the positive modes, else the effective profile's kind or the
  // sheet's default.
  ProcessKind effectiveProcessKind(const PlacedImage& image) const;
  // Every image's clearance insets in order, with the border 72 × borderInches
  // when that is above 0.
  std::vector<MarginInsets> imageClearances() const;

  // layout, images and defaultProcessKind are required.
  static SheetDocument fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const SheetDocument&, const SheetDocument&) = default;
};

}  // namespace app
