#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace app {

// Per-side lengths in points; made without arguments, all 0.
struct MarginInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;

  // All four members are required.
  static MarginInsets fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const MarginInsets&, const MarginInsets&) = default;
};

}  // namespace app
