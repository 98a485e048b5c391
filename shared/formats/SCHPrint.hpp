/*
 * Describes print settings as a value type in which any setting may be absent.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace shared {

// The print settings of a chrome profile.
struct SCHPrint {
  std::optional<std::string> resolution;
  std::optional<std::int64_t> bits;
  std::optional<std::int64_t> inkType;
  std::optional<std::string> dropSizes;
  std::optional<std::string> dither;
  std::optional<std::string> direction;
  std::optional<std::int64_t> passes;

  // Compares with a default object, so a field added later is covered too. A present "" or 0
  // counts as set.
  bool isEmpty() const { return *this == SCHPrint{}; }

  static SCHPrint fromJSON(const nlohmann::json& json, const std::string& path);
  nlohmann::json toJSON(const std::string& path) const;
  friend bool operator==(const SCHPrint&, const SCHPrint&) = default;
};

}  // namespace shared
