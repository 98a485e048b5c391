#pragma once
#include "shared/database/SQLRow.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// A named set of print settings: one row of the store's presets table.
// vendorBlob holds the print layer's ticket of the whole print information;
// it is opaque here.
struct MediaPreset {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> paperSize;
  std::optional<std::string> mediaName;
  std::optional<std::string> quality;
  std::optional<std::string> profile;
  std::optional<std::string> intent;
  std::optional<std::vector<std::uint8_t>> vendorBlob;

  MediaPreset() = default;
  explicit MediaPreset(std::string presetName) : name(std::move(presetName)) {}
  // A row of "SELECT * FROM presets"; a column of another type reads as absent.
  explicit MediaPreset(const shared::SQLRow& row);

  friend bool operator==(const MediaPreset&, const MediaPreset&) = default;
};

}  // namespace app
