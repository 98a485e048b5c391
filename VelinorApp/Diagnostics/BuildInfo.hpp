#pragma once
// The application's version texts, as the problem report and crash reports
// print them. The values are build settings (VELINOR_APP_VERSION,
// VELINOR_APP_BUILD); a report is handed a BuildInfo so tests can set them.

#include <optional>
#include <string>

namespace app {

struct BuildInfo {
  std::optional<std::string> shortVersion;
  std::optional<std::string> buildNumber;

  // This build's settings; an empty setting counts as unset.
  static BuildInfo current();
};

// The short version, or "unknown".
std::string appVersionString(const BuildInfo& build = BuildInfo::current());
// The build number, or "unknown".
std::string appBuildString(const BuildInfo& build = BuildInfo::current());
// The kernel's release as major.minor.patch ("6.1.0").
std::string osVersionString();

}  // namespace app
