#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace tool {

// The product's folders under the user's Application Support folder
// (platform::applicationSupportDirectory(): $XDG_DATA_HOME or ~/.local/share).
// The product folder is "Velinor"; per-edition folders sit in a subfolder named
// by the edition's slug, shared resources directly in the product folder. An
// application of the Sorvane family uses its slug as the brand folder and has
// no slug level. Every call works from scratch; failures give nothing.
namespace AppSupportPaths {

// The running program's bundle identifier; the tool has none. Set once at start.
void setBundleIdentifier(std::optional<std::string> identifier);
std::optional<std::string> bundleIdentifier();

// The edition's short name: from the edition list, else the identifier's last
// non-empty component, else "Unknown". Never empty.
std::string variantSlug();

// Creates Application Support when missing, but not the product folder.
std::optional<std::filesystem::path> brandDirectory();
std::optional<std::filesystem::path> appDirectory();
std::optional<std::filesystem::path> logsDirectory();
std::optional<std::filesystem::path> crashReportsDirectory();
std::optional<std::filesystem::path> profilesDirectory();
std::optional<std::filesystem::path> compiledProfilesDirectory();
std::optional<std::filesystem::path> sharedResourcesDirectory();
std::optional<std::filesystem::path> sharedDensityDirectory();
std::optional<std::filesystem::path> sharedStarterCurvesDirectory();
// appDirectory()/profiles.sqlite; the file is neither created nor opened.
std::optional<std::filesystem::path> databaseURL();

}  // namespace AppSupportPaths
}  // namespace tool
