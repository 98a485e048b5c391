/*
 * Resolves the QuadToneRIP locations and the download page on each call, from the current driver
 * roots and the standard user defaults, and keeps no state of its own.
 */
#include "VelinorApp/CurveFiles/QuadToneRIPSettings.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/UserDefaults.hpp"

namespace app {

std::filesystem::path QuadToneRIPSettings::root() { return platform::DriverRoots::current().quadToneRIP; }
std::filesystem::path QuadToneRIPSettings::curvesFolder() { return root() / "quadtone"; }
std::filesystem::path QuadToneRIPSettings::installer() { return root() / "bin" / "quadinstall"; }
std::filesystem::path QuadToneRIPSettings::ppdFolder() { return platform::DriverRoots::current().cupsPPDFolder; }

std::string QuadToneRIPSettings::downloadPage() {
  const auto value = platform::UserDefaults::standard().stringValue(downloadPageKey);
  // An empty stored string counts as unset, so the built-in page is used.
  return value && !value->empty() ? *value : std::string("https://www.quadtonerip.com/");
}

std::filesystem::path QuadToneRIPSettings::profilesFolder() {
  const auto value = platform::UserDefaults::standard().stringValue(profilesFolderKey);
  // The fallback hangs off root() and moves with it, while a stored path is taken as it stands.
  return value && !value->empty() ? std::filesystem::path(*value) : root() / "Profiles";
}

}  // namespace app
