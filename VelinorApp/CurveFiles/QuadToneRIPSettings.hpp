#pragma once
// Where QuadToneRIP lives on this machine. The driver root and the PPD folder
// are platform::DriverRoots; the download page and the folder of the
// driver's own profile installers are user settings.
#include <filesystem>
#include <string>

namespace app {

struct QuadToneRIPSettings {
  // User-defaults keys.
  static constexpr const char* downloadPageKey = "QuadToneRIPDownloadPage";
  static constexpr const char* profilesFolderKey = "QuadToneRIPProfilesFolder";

  static std::filesystem::path root();
  // <root>/quadtone
  static std::filesystem::path curvesFolder();
  static std::filesystem::path installer();
  static std::filesystem::path ppdFolder();
  static std::string downloadPage();
  // The folders of the driver's per-printer .command installers; by default
  // <root>/Profiles.
  static std::filesystem::path profilesFolder();
};

}  // namespace app
