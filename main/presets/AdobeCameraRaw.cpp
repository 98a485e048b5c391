/*
 * Supplies the setting tables, preset folder paths and point formatting used for Camera Raw. The
 * identity list is the base: the raw-capture list is filtered and extended from it, and the
 * semicolon-joined text is built from that, so an edit to the first reaches the other two. Each
 * table is a function-local static, built on its first call and then shared by const reference.
 */
#include "main/presets/AdobeCameraRaw.hpp"

#include <cstdlib>

namespace tool {

const std::vector<std::string>& AdobeCameraRaw::knownProcessVersions() {
  static const std::vector<std::string> versions = {"10.0", "11.0", "15.4"};
  return versions;
}

std::filesystem::path AdobeCameraRaw::userPresetsFolder() {
  // With HOME unset or empty the path starts at the root, which makes it the same folder that
  // adobePresetsFolder returns.
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / "Library/Application Support/Adobe/CameraRaw/Settings";
}

std::filesystem::path AdobeCameraRaw::adobePresetsFolder() {
  return "/Library/Application Support/Adobe/CameraRaw/Settings";
}

std::string AdobeCameraRaw::format(const ControlPoint& point) {
  return std::to_string(point.input) + ", " + std::to_string(point.output);
}

// Values are kept as the text to be written, and neutral does not mean zero everywhere: the
// parametric splits rest at 25, 50 and 75.
const PinnedSettings::Pairs& PinnedSettings::identityFields() {
  static const Pairs fields = {
      {"crs:Exposure2012", "0.00"},        {"crs:Contrast2012", "0"},
      {"crs:Highlights2012", "0"},         {"crs:Shadows2012", "0"},
      {"crs:Whites2012", "0"},             {"crs:Blacks2012", "0"},
      {"crs:Texture", "0"},                {"crs:Clarity2012", "0"},
      {"crs:Dehaze", "0"},                 {"crs:Vibrance", "0"},
      {"crs:Saturation", "0"},             {"crs:IncrementalTemperature", "0"},
      {"crs:IncrementalTint", "0"},        {"crs:ParametricShadows", "0"},
      {"crs:ParametricDarks", "0"},        {"crs:ParametricLights", "0"},
      {"crs:ParametricHighlights", "0"},   {"crs:ParametricShadowSplit", "25"},
      {"crs:ParametricMidtoneSplit", "50"}, {"crs:ParametricHighlightSplit", "75"},
      {"crs:Sharpness", "0"},              {"crs:SharpenRadius", "1.0"},
      {"crs:SharpenDetail", "25"},         {"crs:SharpenEdgeMasking", "0"},
      {"crs:LuminanceSmoothing", "0"},     {"crs:ColorNoiseReduction", "0"},
      {"crs:PostCropVignetteAmount", "0"}, {"crs:VignetteAmount", "0"},
      {"crs:GrainAmount", "0"},            {"crs:AutoLateralCA", "0"},
      {"crs:LensProfileEnable", "0"},      {"crs:EnableLensCorrections", "False"},
      {"crs:PerspectiveUpright", "0"},     {"crs:AutoTone", "False"},
      {"crs:AutoBrightness", "False"},     {"crs:AutoContrast", "False"},
      {"crs:AutoExposure", "False"},       {"crs:AutoShadows", "False"},
      {"crs:ConvertToGrayscale", "False"},
  };
  return fields;
}

const PinnedSettings::Pairs& PinnedSettings::rawCaptureFields() {
  static const Pairs fields = [] {
    Pairs result;
    // The two incremental white balance offsets are left out because absolute Temperature and Tint
    // values take their place below. The 39 identity pairs thus become 37, then 41.
    for (const auto& pair : identityFields())
      if (pair.first != "crs:IncrementalTemperature" && pair.first != "crs:IncrementalTint") result.push_back(pair);
    result.push_back({"crs:WhiteBalance", "Custom"});
    result.push_back({"crs:Temperature", "5500"});
    result.push_back({"crs:Tint", "0"});
    result.push_back({"crs:CameraProfile", "Adobe Standard"});
    return result;
  }();
  return fields;
}

// The second string here is a reason, not a value, so these pairs must not be written as settings.
// The raw-capture list does set the profile, temperature and tint.
const PinnedSettings::Pairs& PinnedSettings::deliberatelyOmitted() {
  static const Pairs reasons = {
      {"crs:CameraProfile",
       "Naming a profile the machine does not have makes the preset import and then stay invisible. For a non-raw "
       "chart the embedded profile is the right one and Lightroom picks it without being told."},
      {"crs:Temperature / crs:Tint",
       "Absolute Kelvin values that apply to raw files only. The non-raw offsets are pinned instead."},
      {"crs:Look",
       "A referenced creative profile is the most common cause of a preset importing invisibly. Never reference one."},
      {"crs:Version",
       "The Camera Raw version that wrote the file. Cosmetic, and writing a version we did not write with is worse "
       "than leaving it out."},
  };
  return reasons;
}

const std::string& PinnedSettings::rawCaptureSettingsList() {
  static const std::string text = [] {
    std::vector<std::string> items;
    for (const auto& [name, value] : rawCaptureFields()) {
      const std::string shown = value == "True" ? "true" : value == "False" ? "false" : value;
      // Dropping four characters removes "crs:", so each name must carry that prefix:
      // "crs:AutoTone" with "False" ends up as "AutoTone=false".
      items.push_back(name.substr(4) + "=" + shown);
    }
    // Each straight curve is flattened to x,y,x,y: the points (0, 0) and (255, 255).
    for (const char* fixed : {"EnableToneCurve=true", "ToneCurveName2012=Linear", "ToneCurvePV2012=0,0,255,255",
                              "ToneCurvePV2012Red=0,0,255,255", "ToneCurvePV2012Green=0,0,255,255",
                              "ToneCurvePV2012Blue=0,0,255,255"})
      items.push_back(fixed);
    std::string joined;
    // The separator goes before each item but the first, so the text has no trailing semicolon.
    for (std::size_t i = 0; i < items.size(); ++i) joined += (i ? ";" : "") + items[i];
    return joined;
  }();
  return text;
}

}  // namespace tool
