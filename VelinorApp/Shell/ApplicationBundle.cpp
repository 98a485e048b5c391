/*
 * Answers where the resources are and which version is running, preferring an override when one is
 * set. The overrides are plain process-wide variables without a lock, so set them before other
 * threads read them.
 */
#include "VelinorApp/Shell/ApplicationBundle.hpp"

#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#ifndef VELINOR_APP_VERSION
#define VELINOR_APP_VERSION ""
#endif

namespace app {

namespace {
std::optional<std::filesystem::path> folderOverride;
std::optional<std::string> versionOverride;
}  // namespace

std::filesystem::path ApplicationBundle::resourcesFolder() {
  return folderOverride ? *folderOverride : shared::VLNCalibrationTargetReference::defaultResourceFolder();
}

std::string ApplicationBundle::bundleVersion() {
  const std::string version = versionOverride ? *versionOverride : std::string(VELINOR_APP_VERSION);
  // Applies to an override as well: an empty one also reports "0".
  return version.empty() ? "0" : version;
}

void ApplicationBundle::setResourcesFolder(std::optional<std::filesystem::path> folder) { folderOverride = std::move(folder); }

void ApplicationBundle::setBundleVersion(std::optional<std::string> version) { versionOverride = std::move(version); }

}  // namespace app
