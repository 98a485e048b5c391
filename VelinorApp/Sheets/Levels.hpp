#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace app {

// A levels adjustment on the tonal range 0 to 1; made without arguments, the
// identity (0, 1, 1, 0, 1).
struct Levels {
  double inputBlack = 0;
  double inputWhite = 1;
  double gamma = 1;
  double outputBlack = 0;
  double outputWhite = 1;

  // All five members are required.
  static Levels fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const Levels&, const Levels&) = default;
};

}  // namespace app
