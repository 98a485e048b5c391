#pragma once
#include "main/PointCurve.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tool {

// A develop preset as read back from an .xmp file: the crs: attributes of the
// outermost description, the default-language texts and the curve point lists.
struct ParsedPreset {
  using Point = std::pair<double, double>;

  std::map<std::string, std::string> attributes;
  std::map<std::string, std::string> textFields;
  std::map<std::string, std::vector<Point>> curves;

  std::optional<std::string> name() const;
  std::optional<std::string> group() const;
  std::optional<std::string> processVersion() const;
  std::optional<std::string> toneCurveName() const;
  // The PV2012 master curve only; the legacy crs:ToneCurve never stands in.
  std::optional<std::vector<Point>> masterCurve() const;
  // The master curve rounded onto the grid; nothing when it is missing or its
  // points make no valid curve (also a coordinate beyond what rounds to an integer).
  std::optional<PointCurve> masterPointCurve(PointCurveGrid grid = PointCurveGrid::adobeToneCurvePV2012()) const;

  friend bool operator==(const ParsedPreset&, const ParsedPreset&) = default;
};

}  // namespace tool
