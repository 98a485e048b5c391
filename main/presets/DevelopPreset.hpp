#pragma once
#include <optional>
#include <string>

#include "main/PointCurve.hpp"
#include "main/presets/AdobeCameraRaw.hpp"

namespace tool {

// One develop preset to write: the commands fill it in, the XMP writer writes it.
struct DevelopPreset {
  // Which pinned settings the writer adds: the identity list, none, or the
  // raw-capture list.
  enum class Kind { chartIdentity, correction, rawCapture };

  DevelopPreset(Kind kind_, std::string name_, std::string group_ = "SorvaneDN",
                std::optional<PointCurve> toneCurve_ = std::nullopt,
                std::optional<PointCurve> redCurve_ = std::nullopt,
                std::optional<PointCurve> greenCurve_ = std::nullopt,
                std::optional<PointCurve> blueCurve_ = std::nullopt,
                std::string processVersion_ = std::string(AdobeCameraRaw::defaultProcessVersion),
                std::optional<std::string> summary_ = std::nullopt, bool convertToGrayscale_ = false)
      : kind(kind_),
        name(std::move(name_)),
        group(std::move(group_)),
        toneCurve(std::move(toneCurve_)),
        redCurve(std::move(redCurve_)),
        greenCurve(std::move(greenCurve_)),
        blueCurve(std::move(blueCurve_)),
        processVersion(std::move(processVersion_)),
        summary(std::move(summary_)),
        convertToGrayscale(convertToGrayscale_) {}

  // True at the first control point of any present curve off the diagonal;
  // the writer then names the curve "Custom", otherwise "Linear".
  bool hasBentCurve() const;

  Kind kind;
  std::string name;
  std::string group;
  std::optional<PointCurve> toneCurve;
  std::optional<PointCurve> redCurve;
  std::optional<PointCurve> greenCurve;
  std::optional<PointCurve> blueCurve;
  std::string processVersion;
  std::optional<std::string> summary;
  bool convertToGrayscale;
};

}  // namespace tool
