#pragma once
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/SoftProofRamps.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The correction attached to an image or to the whole sheet.
struct TileProfile {
  // Output values in percent, evenly spaced over the input range; empty means
  // no correction.
  std::vector<double> curve;
  std::string name;
  ProcessKind processKind = ProcessKind::negative;
  std::optional<SoftProofRamps> ramps;
  // The calibration the curve belongs to.
  std::optional<std::string> calibrationContext;
  std::optional<CorrectionDomain> curveDomain;
  std::optional<std::filesystem::path> sourceURL;

  // curve, name and processKind are required.
  static TileProfile fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const TileProfile&, const TileProfile&) = default;
};

}  // namespace app
