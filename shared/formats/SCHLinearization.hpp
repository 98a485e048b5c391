/*
 * A plain value type whose five fields may each be absent, compared field by field and converted
 * by fromJSON and toJSON. Absent and empty stay distinct: nullopt writes no key, an empty vector
 * writes [].
 */
#pragma once
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// The linearization that produced a chrome profile's curves.
struct SCHLinearization {
  std::optional<std::int64_t> iteration;
  std::optional<std::vector<double>> correction;
  std::optional<std::string> correctionType;
  std::optional<std::vector<CIELab>> measured;
  std::optional<std::vector<CIELab>> target;

  static SCHLinearization fromJSON(const nlohmann::json& json, const std::string& path);
  nlohmann::json toJSON(const std::string& path) const;
  friend bool operator==(const SCHLinearization&, const SCHLinearization&) = default;
};

}  // namespace shared
