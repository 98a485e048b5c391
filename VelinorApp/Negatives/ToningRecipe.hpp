#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The colour of a toned or alternative-process print: a characteristic curve
// (tone position 0 deepest … 100 lightest to L*) and a Lab trajectory (a*, b*
// along L*). The lists are taken as given; evaluation sorts its own copies.
struct ToningRecipe {
  struct TrajectoryPoint {
    double L = 0;
    double a = 0;
    double b = 0;
    friend bool operator==(const TrajectoryPoint&, const TrajectoryPoint&) = default;
    static TrajectoryPoint fromJSON(const nlohmann::json& json, const std::string& path);
    nlohmann::json toJSON(const std::string& path) const;
  };
  struct CurvePoint {
    double input = 0;
    double output = 0;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
    static CurvePoint fromJSON(const nlohmann::json& json, const std::string& path);
    nlohmann::json toJSON(const std::string& path) const;
  };

  std::string name;
  std::optional<std::string> notes;
  std::vector<TrajectoryPoint> trajectory;
  std::vector<CurvePoint> characteristicCurve;

  // (L*, a*, b*) at a tone position; nothing is clamped, ends hold beyond.
  std::array<double, 3> color(double position) const;

  // Throws platform::DecodingError (missing key, wrong type).
  static ToningRecipe fromJSON(const nlohmann::json& json, const std::string& path = "");
  // Throws shared::EncodingError for a non-finite number.
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const ToningRecipe&, const ToningRecipe&) = default;

  static const ToningRecipe neutral;
  static const ToningRecipe selenium;
  static const ToningRecipe warmTone;
  static const ToningRecipe platinum;
  static const ToningRecipe cyanotype;
  // The five above in that order; built once, safe from any thread.
  static const std::vector<ToningRecipe>& presets();
};

}  // namespace app
