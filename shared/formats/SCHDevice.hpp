#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// The printer head a chrome profile was made for.
struct SCHDevice {
  std::optional<std::string> driver;
  std::optional<std::int64_t> channels;
  // The head's ink codes in slot order.
  std::optional<std::vector<std::string>> inks;

  static SCHDevice fromJSON(const nlohmann::json& json, const std::string& path);
  nlohmann::json toJSON(const std::string& path) const;
  friend bool operator==(const SCHDevice&, const SCHDevice&) = default;
};

}  // namespace shared
