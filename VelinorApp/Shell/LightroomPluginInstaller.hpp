#pragma once
// Installs the Lightroom Classic plug-in (SorvaneLightroom.lrplugin among
// the resources) into Lightroom's Modules folder and tells it where
// sorvane-lr is, in helper-path.txt. Main thread; alerts through the
// presenter given.
#include "platform/core/Error.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace platform {
class AlertPresenter;
}

namespace app {

class LightroomPluginInstaller {
 public:
  struct AppBuildIncomplete {
    std::string missing;
  };
  struct Installed {
    std::string version;
    std::string bundledVersion;
  };
  struct LightroomNotFound {};
  struct NotInstalled {};
  using Status = std::variant<AppBuildIncomplete, Installed, LightroomNotFound, NotInstalled>;

  class InstallError : public platform::Error {
   public:
    enum class Kind { missingResource };
    explicit InstallError(std::string missing);
    Kind kind() const { return Kind::missingResource; }
  };

  static constexpr const char* offerShownKey = "lightroomPluginOfferShown";
  static constexpr const char* pluginFolderName = "SorvaneLightroom.lrplugin";

  // The launch step: a silent update of an outdated copy, or the offer, once.
  static void offerInstallIfNeeded(platform::AlertPresenter& alerts);
  // "Install Lightroom Plug-in…": every outcome in an alert.
  static void runInstall(bool interactive, platform::AlertPresenter& alerts);
  static Status status();
  // The copy with its helper-path.txt is made in a hidden folder beside the
  // installed one and swapped in, so a failure leaves the old copy.
  static void install();

  static std::optional<std::filesystem::path> resourcePluginURL();
  // sorvane-lr beside this program, when it is executable.
  static std::optional<std::filesystem::path> helperURL();
  static bool helperPathIsCurrent();
  static std::optional<std::string> pluginVersion(const std::filesystem::path& plugin);
  static std::optional<std::string> handAddedPluginWarning();
  static std::string appDisplayName();

  static std::filesystem::path modulesFolder();
  static std::filesystem::path installedPluginURL();
  // Test seam: where sorvane-lr is taken from; none: beside this program.
  static void setHelperPath(std::optional<std::filesystem::path> path);
};

}  // namespace app
