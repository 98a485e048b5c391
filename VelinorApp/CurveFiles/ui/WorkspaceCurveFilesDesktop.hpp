#pragma once
// The curve files' desktop over the platform workspace (file manager,
// xdg-open). The application installs one at start.
#include "VelinorApp/CurveFiles/CurveFilesDesktop.hpp"

namespace app {

class WorkspaceCurveFilesDesktop final : public CurveFilesDesktop {
 public:
  bool revealFile(const std::filesystem::path& file) override;
  bool openPath(const std::filesystem::path& path) override;
  bool openURL(const std::string& url) override;

  // Installs a process-wide instance as CurveFilesDesktop::current().
  static void install();
};

}  // namespace app
