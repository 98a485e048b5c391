/*
 * Forwards the curve files' desktop requests to the platform workspace and passes its results back
 * unchanged.
 */
#include "VelinorApp/CurveFiles/ui/WorkspaceCurveFilesDesktop.hpp"

#include "platform/ui/Workspace.hpp"

namespace app {

bool WorkspaceCurveFilesDesktop::revealFile(const std::filesystem::path& file) {
  return platform::Workspace::revealFile(file);
}

bool WorkspaceCurveFilesDesktop::openPath(const std::filesystem::path& path) {
  return platform::Workspace::openPath(path);
}

bool WorkspaceCurveFilesDesktop::openURL(const std::string& url) { return platform::Workspace::openURL(url); }

void WorkspaceCurveFilesDesktop::install() {
  // A static object outlives the call, as setCurrent receives its address; repeated calls pass the
  // same one.
  static WorkspaceCurveFilesDesktop desktop;
  CurveFilesDesktop::setCurrent(&desktop);
}

}  // namespace app
