#pragma once
#include "VelinorApp/Sheets/ChartCaption.hpp"
#include "VelinorApp/Sheets/ImageEdits.hpp"
#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"
#include "VelinorApp/Sheets/SheetLayout.hpp"
#include "VelinorApp/Sheets/TileProfile.hpp"
#include "VelinorApp/Sheets/UUID.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// One image on the sheet. Its identifier is fixed when it is made; the sheet
// view's selection refers to images by it. Stored with each print job as its
// compact JSON text (sheetjson::encode / decode).
class PlacedImage {
 public:
  PlacedImage(UUID id, std::filesystem::path sourceURL, Rect frame, ImageEdits edits = ImageEdits::neutral());

  const UUID& id() const { return id_; }

  std::filesystem::path sourceURL;
  Rect frame;  // the image's area on the paper, margins and marks not included
  // Absent: the layout decides (mirrorPositive in the positive modes, else
  // mirrorDefault).
  std::optional<bool> mirrorOverride;
  std::int64_t rotationQuarterTurns = 0;  // only the two low bits matter
  ImageEdits edits;
  std::optional<TileProfile> profile;
  MarginInsets margins;
  TrimMarkStyle markStyle = TrimMarkStyle::none;
  std::optional<ChartCaption> chartCaption;

  // The room the image needs around its frame: margins (plus 9 for crosshair
  // marks) at least the border, the profile-label band on the side its
  // rotation puts it, and the chart caption's 51 points below the bottom margin.
  MarginInsets clearanceInsets(const SheetLayout& layout, double border) const;

  // A copy of every other field under a new random identifier.
  PlacedImage withNewID() const;

  // id, sourceURL, frame and edits are required.
  static PlacedImage fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const PlacedImage&, const PlacedImage&) = default;

 private:
  UUID id_;
};

}  // namespace app
