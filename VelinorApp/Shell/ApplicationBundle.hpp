#pragma once
// What stands in for the application bundle: the resource folder beside the
// programs (<prefix>/share/velinor; the build tree mirrors it) and the
// bundle version, the project version ("0" when the build sets none).
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct ApplicationBundle {
  static std::filesystem::path resourcesFolder();
  static std::string bundleVersion();
  // Settings for tests; none restores the defaults.
  static void setResourcesFolder(std::optional<std::filesystem::path> folder);
  static void setBundleVersion(std::optional<std::string> version);
};

}  // namespace app
