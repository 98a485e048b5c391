/*
 * Turns two build macros into optional texts, an empty one becoming no value, and has the version
 * and build functions answer "unknown" where a value is missing. The operating system's version is
 * asked from the platform on each call instead.
 */
#include "VelinorApp/Diagnostics/BuildInfo.hpp"

#include "platform/core/SystemInfo.hpp"

#ifndef VELINOR_APP_VERSION
#define VELINOR_APP_VERSION ""
#endif
#ifndef VELINOR_APP_BUILD
#define VELINOR_APP_BUILD ""
#endif

namespace app {
namespace {

std::optional<std::string> setting(const char* value) {
  std::string text(value);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

BuildInfo BuildInfo::current() { return BuildInfo{setting(VELINOR_APP_VERSION), setting(VELINOR_APP_BUILD)}; }

std::string appVersionString(const BuildInfo& build) { return build.shortVersion.value_or("unknown"); }
std::string appBuildString(const BuildInfo& build) { return build.buildNumber.value_or("unknown"); }
std::string osVersionString() { return platform::SystemInfo::operatingSystemVersionString(); }

}  // namespace app
