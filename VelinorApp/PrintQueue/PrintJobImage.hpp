#pragma once
#include "shared/database/SQLRow.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// One job_images row: a placed image of a job. Frame and margins are in the
// units job capture writes (sheet points); placement and thumbnail are opaque
// here.
struct PrintJobImage {
  using Bytes = std::vector<std::uint8_t>;

  std::optional<std::int64_t> id;
  std::optional<std::int64_t> jobID;
  std::string filePath;
  std::optional<std::string> contentHash;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double marginTop = 0;
  double marginRight = 0;
  double marginBottom = 0;
  double marginLeft = 0;
  std::optional<double> scale;
  std::string markStyle = "none";
  std::optional<Bytes> placement;
  std::optional<Bytes> thumbnail;

  PrintJobImage() = default;
  explicit PrintJobImage(const shared::SQLRow& row);

  friend bool operator==(const PrintJobImage&, const PrintJobImage&) = default;
};

}  // namespace app
