/*
 * Builds the paths below the QuadToneRIP driver root and tests on disk whether the driver is
 * there. The path functions chain down to rootFolder(), which asks for the root at each call, so a
 * changed root takes effect at once.
 */
#include "VelinorApp/QuadToneRIP/QuadToneRIPDriver.hpp"

#include "platform/core/DriverRoots.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace app::QuadToneRIPDriver {

std::filesystem::path rootFolder() { return platform::DriverRoots::current().quadToneRIP; }
std::filesystem::path binFolder() { return rootFolder() / "bin"; }
std::filesystem::path templatesFolder() { return rootFolder() / "ppd"; }
std::filesystem::path curvesRootFolder() { return rootFolder() / "quadtone"; }
std::filesystem::path filterPath() { return rootFolder() / "filter" / "quadtoneprint"; }
std::filesystem::path quadcurvesPath() { return binFolder() / "quadcurves"; }
std::filesystem::path quadinstallPath() { return binFolder() / "quadinstall"; }

std::filesystem::path templatePath(std::string_view ppdModel) {
  return templatesFolder() / ("Quad" + std::string(ppdModel) + ".ppd.gz");
}

std::optional<std::filesystem::path> curveFolder(std::string_view queueName) {
  // Refusing a leading dot covers "." and ".." along with hidden names.
  if (queueName.empty() || queueName.front() == '.') return std::nullopt;
  // A leading "/" would make operator/ discard curvesRootFolder() altogether, and a NUL would end
  // the path early in system calls.
  if (queueName.find('/') != std::string_view::npos || queueName.find('\0') != std::string_view::npos)
    return std::nullopt;
  return curvesRootFolder() / std::string(queueName);
}

bool filterIsInstalled() {
  const std::string path = filterPath().string();
  struct stat info {};
  // stat follows links, so a link to the filter counts. The regular-file test is needed because a
  // folder can pass X_OK too.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool rootIsInstalled() {
  struct stat info {};
  return ::stat(rootFolder().string().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace app::QuadToneRIPDriver
