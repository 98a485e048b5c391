#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace shared {

// The ink one head slot carries: a role ("black", "cyan" ...) and, for the
// black family, its relative density.
struct SCHChannel {
  std::string ink;
  std::optional<double> density;

  // Throws platform::DecodingError when "ink" is missing.
  static SCHChannel fromJSON(const nlohmann::json& json, const std::string& path);
  nlohmann::json toJSON(const std::string& path) const;
  friend bool operator==(const SCHChannel&, const SCHChannel&) = default;
};

}  // namespace shared
