#pragma once
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace app {

// The caption printed below a test chart.
struct ChartCaption {
  std::string title;
  std::string quadFileName;  // the curve file's name without ".quad"
  std::int64_t page = 0;
  std::string attribution;

  // title; quadFileName ".quad  |  Page " page "  |  " date ("yyyy-MM-dd HH:mm",
  // local time); attribution.
  std::array<std::string, 3> lines(std::chrono::system_clock::time_point printedAt) const;

  // All four members are required.
  static ChartCaption fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const ChartCaption&, const ChartCaption&) = default;
};

}  // namespace app
