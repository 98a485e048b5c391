/*
 * Supplies the folder roots as copies, either the set last installed or defaults built from the
 * environment. Without an installed set, current() rebuilds the defaults on each call, so a
 * changed variable shows up at the next one. One mutex guards the installed set, and since callers
 * get copies, a later setCurrent() or reset() doesn't touch roots they already hold.
 */
#include "platform/core/DriverRoots.hpp"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/core/Folders.hpp"

namespace platform {
namespace {

std::filesystem::path fromEnvironment(const char* name, std::filesystem::path fallback) {
  const char* value = std::getenv(name);
  // Only an absolute path counts: an unset, empty or relative value such as "icc" gives the
  // fallback.
  if (value && *value == '/') return value;
  return fallback;
}

std::mutex rootsMutex;
std::optional<DriverRoots> setRoots;

}  // namespace

DriverRoots DriverRoots::defaults() {
  DriverRoots roots;
  roots.quadToneRIP = fromEnvironment("VELINOR_QTR_ROOT", "/opt/QTR");
  roots.sorvaneRIP = fromEnvironment("VELINOR_SORVANERIP_ROOT", "/opt/SorvaneRIP");
  roots.sorvaneTools = fromEnvironment("VELINOR_SORVANE_TOOLS_DIR", "/usr/local/bin");
  roots.cupsPPDFolder = fromEnvironment("VELINOR_CUPS_PPD_DIR", "/etc/cups/ppd");
  roots.systemColorProfiles = fromEnvironment("VELINOR_ICC_SYSTEM_DIR", "/usr/share/color/icc");
  roots.localColorProfiles = fromEnvironment("VELINOR_ICC_LOCAL_DIR", "/usr/local/share/color/icc");
  roots.userColorProfiles = fromEnvironment("VELINOR_ICC_USER_DIR", applicationSupportDirectory() / "icc");
  const char* home = std::getenv("HOME");
  const std::filesystem::path homeFolder = home ? home : "";
  roots.lightroomSupport =
      fromEnvironment("VELINOR_LIGHTROOM_DIR", homeFolder / "Library/Application Support/Adobe/Lightroom");
  roots.lightroomPreferences = fromEnvironment("VELINOR_LIGHTROOM_PREFERENCES",
                                               homeFolder / "Library/Preferences/com.adobe.LightroomClassicCC7.plist");
  return roots;
}

DriverRoots DriverRoots::current() {
  std::lock_guard lock(rootsMutex);
  if (setRoots) return *setRoots;
  return defaults();
}

void DriverRoots::setCurrent(DriverRoots roots) {
  std::lock_guard lock(rootsMutex);
  setRoots = std::move(roots);
}

void DriverRoots::reset() {
  std::lock_guard lock(rootsMutex);
  // Leaves the optional empty, which current() takes as the sign to use the defaults.
  setRoots.reset();
}

}  // namespace platform
