/*
 * Holds the one process-wide desktop pointer and falls back to an object that logs each request
 * and answers false.
 */
#include "VelinorApp/CurveFiles/CurveFilesDesktop.hpp"

#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"

#include <atomic>

namespace app {

namespace {

class NoDesktop final : public CurveFilesDesktop {
 public:
  bool revealFile(const std::filesystem::path& file) override { return missing("show " + file.string()); }
  bool openPath(const std::filesystem::path& path) override { return missing("open " + path.string()); }
  bool openURL(const std::string& url) override { return missing("open " + url); }

 private:
  static bool missing(const std::string& what) {
    curveFilesLog().notice("[CurveFiles] no desktop installed; cannot " + what);
    return false;
  }
};

std::atomic<CurveFilesDesktop*> installed{nullptr};

}  // namespace

CurveFilesDesktop& CurveFilesDesktop::current() {
  // A function static, so the returned reference stays valid after this call.
  static NoDesktop none;
  CurveFilesDesktop* desktop = installed.load();
  return desktop ? *desktop : none;
}

// Ownership stays with the caller, so the object must outlive its installation; null brings back
// the logging fallback.
void CurveFilesDesktop::setCurrent(CurveFilesDesktop* desktop) { installed.store(desktop); }

}  // namespace app
