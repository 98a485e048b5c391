#pragma once
// The files the layout window accepts, and how its profile files (.sch,
// .vlnc, .sdn, .cube) are read and turned into a sheet correction or a RIP
// curve. A file that cannot be read or does not decode reads as none, so
// nothing half-read reaches the sheet. (JSON refuses NaN and numbers out of
// range; a lookup table's percent values are checked here.)
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "VelinorApp/Sheets/TileProfile.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace app::ProfileFiles {

// Lower-case, without the dot.
const std::set<std::string>& imageExtensions();
// Images and profiles; built once.
const std::set<std::string>& handledExtensions();
std::string extension(const std::filesystem::path& file);
// The file name without its extension.
std::string baseName(const std::filesystem::path& file);

std::optional<shared::SorvaneChromeProfile> readChromeProfile(const std::filesystem::path& file);
// None also when it has no channels.
std::optional<VLNInkComponent> readInkComponent(const std::filesystem::path& file);
std::optional<shared::SDNProcessFile> readProcessFile(const std::filesystem::path& file);
// Valid UTF-8 only.
std::optional<std::string> readText(const std::filesystem::path& file);
// The lookup table's curve; none when it has no values or one is not finite.
std::optional<std::vector<double>> lookupTableCurve(std::string_view text);

// "positive" in any letter case is positive; anything else negative.
ProcessKind processKind(const std::optional<std::string>& curveType);
// One entry per row of at least three values, from its first three.
std::vector<CIELab> labRamp(const std::vector<std::vector<double>>& rows);

// The sheet correction of a correction-kind chrome profile; none without a
// correction curve.
std::optional<TileProfile> correctionProfile(const shared::SorvaneChromeProfile& profile,
                                             const std::filesystem::path& file);
// None without a correction curve.
std::optional<TileProfile> processFileProfile(const shared::SDNProcessFile& process, const std::filesystem::path& file);
TileProfile lookupTableProfile(std::vector<double> curve, const std::filesystem::path& file, CorrectionDomain domain);

// What a quad chrome profile or an ink component installs into the RIP.
struct CurveInstall {
  std::string name;
  std::optional<std::vector<std::vector<double>>> quadCurves;
  std::optional<std::vector<std::string>> inkList;
  std::vector<CIELab> target;
  std::optional<std::vector<CIELab>> measured;
  std::optional<shared::SorvaneChromeProfile> chromeProfile;
};
CurveInstall curveInstall(const shared::SorvaneChromeProfile& profile, const std::filesystem::path& file);
CurveInstall curveInstall(const VLNInkComponent& component, const std::filesystem::path& file);

// Alert texts.
inline constexpr const char* cantReadTitle = "Can't read profile";
inline constexpr const char* cantReadChromeProfile = "Could not read a SorvaneChrome profile from that file.";
inline constexpr const char* cantReadInkComponent = "Could not read a quad curve from that .vlnc file.";
inline constexpr const char* cantReadCurve = "Could not read a correction curve from that file.";
inline constexpr const char* cantUseTitle = "Can't use profile";
inline constexpr const char* noCorrectionCurve = "This SorvaneChrome profile has no correction curve.";
// The status note of a correction that had no image to go to.
inline constexpr const char* noImageNote = "Profile not applied: no image is selected";

// "Apply Correction Profile": "This Image", "Whole Sheet", "Cancel".
std::string applyCorrectionInformative(const std::filesystem::path& file);
// "Which way was this curve built?": "Applied to the Negative", "Applied to the Positive".
std::string curveDomainInformative(const std::filesystem::path& file);

}  // namespace app::ProfileFiles
