#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/curves/ControlPoint.hpp"
#include "main/curves/PointCurveGrid.hpp"

namespace tool {

// Camera Raw's names, point limits, process versions and preset folders as
// the tool uses them.
class AdobeCameraRaw {
 public:
  static constexpr std::string_view crsNamespace = "http://ns.adobe.com/camera-raw-settings/1.0/";
  static constexpr std::string_view rdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
  static constexpr std::string_view xmpMetaNamespace = "adobe:ns:meta/";
  static constexpr std::string_view fileOpening = "<x:xmpmeta";
  static constexpr std::string_view fileClosing = "</x:xmpmeta>";

  static constexpr std::string_view masterCurveElement = "crs:ToneCurvePV2012";
  static constexpr std::string_view redCurveElement = "crs:ToneCurvePV2012Red";
  static constexpr std::string_view greenCurveElement = "crs:ToneCurvePV2012Green";
  static constexpr std::string_view blueCurveElement = "crs:ToneCurvePV2012Blue";
  // Read from older presets, never written.
  static constexpr std::string_view legacyMasterCurveElement = "crs:ToneCurve";
  static constexpr std::string_view curveNameAttribute = "crs:ToneCurveName2012";
  static constexpr std::string_view customCurveName = "Custom";
  static constexpr std::string_view linearCurveName = "Linear";
  static constexpr std::string_view processVersionAttribute = "crs:ProcessVersion";
  static constexpr std::string_view defaultProcessVersion = "11.0";
  static const std::vector<std::string>& knownProcessVersions();
  // Never written: a version we did not write with is worse than none.
  static constexpr std::string_view versionAttribute = "crs:Version";
  static PointCurveGrid curveGrid() { return PointCurveGrid::adobeToneCurvePV2012(); }

  // Point limits. maxControlPoints is the limit the tool works to: the default
  // point cap of a reduction, of every --points option and of the XMP writer.
  static constexpr int maxControlPointsAdobeWrites = 16;
  static constexpr int maxControlPointsMeasuredToApply = 17;
  static constexpr int maxControlPointsMeasuredToBeIgnored = 33;
  static constexpr int maxControlPoints = 16;

  // Locations only; nothing here creates or checks them. The user folder
  // follows the current HOME each time it is asked for.
  static std::filesystem::path userPresetsFolder();
  static std::filesystem::path adobePresetsFolder();

  static constexpr bool presetsFolderIsIndexed = true;
  static constexpr bool referencingAnAbsentLookHidesThePreset = true;
  static constexpr bool maxControlPointsIsMeasured = true;

  // "input, output", as curve points are written and hashed.
  static std::string format(const ControlPoint& point);
};

// The fixed develop settings that make chart, probe and capture presets render
// neutrally and identically every time.
class PinnedSettings {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  static const Pairs& identityFields();
  static const Pairs& rawCaptureFields();
  static const Pairs& deliberatelyOmitted();
  // "Name=value;..." of the raw-capture list and the six straight curves.
  static const std::string& rawCaptureSettingsList();
};

}  // namespace tool
