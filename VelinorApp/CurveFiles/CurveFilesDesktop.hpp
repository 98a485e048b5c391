#pragma once
// What the curve files ask of the desktop: showing a saved file in the file
// manager, opening a folder, opening the driver's download page. The model
// has no Qt; the ui/ side installs the implementation over the platform
// workspace. Main thread only.
#include <filesystem>
#include <string>

namespace app {

class CurveFilesDesktop {
 public:
  virtual ~CurveFilesDesktop() = default;
  virtual bool revealFile(const std::filesystem::path& file) = 0;
  virtual bool openPath(const std::filesystem::path& path) = 0;
  virtual bool openURL(const std::string& url) = 0;

  // The installed desktop; until one is installed, one that does nothing
  // (and says so in the system log).
  static CurveFilesDesktop& current();
  static void setCurrent(CurveFilesDesktop* desktop);
};

}  // namespace app
