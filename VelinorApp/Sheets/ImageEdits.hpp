#pragma once
#include "VelinorApp/Sheets/Levels.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace app {

// Non-destructive tonal edits of a placed image; made without arguments, the
// neutral edits.
struct ImageEdits {
  double brightness = 0;
  double contrast = 1;
  double highlights = 0;
  double shadows = 0;
  std::optional<Levels> levels;
  std::optional<std::vector<Point>> toneCurve;  // points (x, y) on 0…1

  static ImageEdits neutral() { return {}; }

  // True exactly when nothing changes: the four numbers neutral, levels absent
  // or the identity, no tone-curve points. Exact comparisons (NaN: false).
  bool isIdentity() const;

  // The four numbers are required; levels and toneCurve may be missing or null.
  static ImageEdits fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const ImageEdits&, const ImageEdits&) = default;
};

}  // namespace app
