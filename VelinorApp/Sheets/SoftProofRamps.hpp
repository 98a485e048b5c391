#pragma once
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace app {

using shared::CIELab;

// The Lab ramps of a correction profile: the measured print and the target.
struct SoftProofRamps {
  std::vector<CIELab> measured;
  std::vector<CIELab> target;

  // The lightness of one ramp with the tint of the other: callers pass
  // `target` as lightness and `measured` as chroma. Both are sorted lightest
  // first (stable); sample i keeps its L* and takes a*, b* of chroma sample
  // round(i / max(1, n − 1) × (m − 1)). An empty lightness ramp is replaced
  // by the chroma ramp; an empty chroma ramp gives the lightness ramp as it is.
  static std::vector<CIELab> combinedRamp(const std::vector<CIELab>& lightness, const std::vector<CIELab>& chroma);

  // The Lab colour predicted for tone v (0 the darkest sample, 1 the
  // lightest; limited to 0…1) on the combined ramp; none when it is empty.
  std::optional<CIELab> predictedLab(double tone) const;

  // Both members are required.
  static SoftProofRamps fromJSON(const nlohmann::json& json, const std::string& path = "");
  nlohmann::json toJSON(const std::string& path = "") const;

  friend bool operator==(const SoftProofRamps&, const SoftProofRamps&) = default;
};

}  // namespace app
