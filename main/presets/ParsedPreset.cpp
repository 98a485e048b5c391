/*
 * Looks up fixed crs: names in a parsed preset's maps, giving nothing for a missing key and adding
 * no entry. Only the master curve goes further: its double pairs are checked, rounded and handed
 * to PointCurve, whose exception also becomes nothing.
 */
#include "main/presets/ParsedPreset.hpp"

#include <cmath>

namespace tool {
namespace {

template <class Map>
std::optional<typename Map::mapped_type> entry(const Map& map, const std::string& key) {
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> ParsedPreset::name() const { return entry(textFields, "crs:Name"); }
std::optional<std::string> ParsedPreset::group() const { return entry(textFields, "crs:Group"); }
std::optional<std::string> ParsedPreset::processVersion() const {
  return entry(attributes, "crs:ProcessVersion");
}
std::optional<std::string> ParsedPreset::toneCurveName() const {
  return entry(attributes, "crs:ToneCurveName2012");
}
std::optional<std::vector<ParsedPreset::Point>> ParsedPreset::masterCurve() const {
  return entry(curves, "crs:ToneCurvePV2012");
}

std::optional<PointCurve> ParsedPreset::masterPointCurve(PointCurveGrid grid) const {
  auto master = masterCurve();
  if (!master) return std::nullopt;
  std::vector<ControlPoint> points;
  for (const auto& [x, y] : *master) {
    // Beyond 2^53 a double holds no fraction, and no grid comes near it.
    constexpr double limit = 9007199254740992.0;
    // This must come before the cast, since converting a NaN or an out-of-range double to an
    // integer is undefined. One bad point discards the whole curve.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > limit || std::fabs(y) > limit) return std::nullopt;
    // Halves round away from zero, so 127.5 becomes 128.
    points.push_back(ControlPoint{static_cast<std::int64_t>(std::round(x)), static_cast<std::int64_t>(std::round(y))});
  }
  try {
    return PointCurve(std::move(points), grid);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tool
