/*
 * Installs the Lightroom plug-in from the application's resources and keeps it up to date.
 * status() classifies the situation first, and both entry points act on its answer: runInstall
 * reports each outcome in an alert, while offerInstallIfNeeded updates an outdated copy without
 * alerts and asks about a first installation once. Both end in install(), which builds the new
 * copy beside the old one and swaps them by renaming. The installed copy carries a text file with
 * the helper program's path, so it counts as current only when both its version and that path
 * match.
 */
#include "VelinorApp/Shell/LightroomPluginInstaller.hpp"

#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/UserDefaults.hpp"

#include <plist/plist.h>
#include <unistd.h>

#include <vector>

namespace app {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> helperOverride;

bool pathExists(const fs::path& path) {
  std::error_code error;
  // The error_code form does not throw for file-system errors; a path that cannot be examined
  // counts as absent.
  return fs::exists(path, error);
}

std::optional<std::string> readText(const fs::path& file) {
  try {
    // Text that cannot be read and text that cannot be decoded both end as no value, so callers
    // need one check.
    return platform::decodeUTF8(platform::asBytes(platform::readFileText(file)));
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

void alert(platform::AlertPresenter& alerts, platform::AlertStyle style, std::string message, std::string text) {
  platform::AlertRequest request;
  request.messageText = std::move(message);
  request.informativeText = std::move(text);
  request.style = style;
  alerts.runModal(request);
}

// Every string of a preference value: the value itself, or the strings of
// an array or dictionary inside it.
void collectStrings(plist_t node, std::vector<std::string>& out) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* value = nullptr;
      // libplist hands out an allocated copy, which must be freed here once the string is stored.
      plist_get_string_val(node, &value);
      if (value) out.emplace_back(value);
      std::free(value);
      break;
    }
    case PLIST_ARRAY:
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) collectStrings(plist_array_get_item(node, i), out);
      break;
    case PLIST_DICT: {
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      char* key = nullptr;
      plist_t value = nullptr;
      // The end of the dictionary shows as a null value. Each key is an allocated copy that is not
      // needed, so it is freed at every step; the values still belong to the tree.
      for (plist_dict_next_item(node, it, &key, &value); value; plist_dict_next_item(node, it, &key, &value)) {
        std::free(key);
        key = nullptr;
        collectStrings(value, out);
      }
      std::free(it);
      break;
    }
    default: break;
  }
}

}  // namespace

LightroomPluginInstaller::InstallError::InstallError(std::string missing)
    : platform::Error("This build of SorvaneDN is missing " + missing +
                      ". Complete the integration steps in SorvaneDN-Lightroom-Integration-Checklist.md.") {}

void LightroomPluginInstaller::setHelperPath(std::optional<fs::path> path) { helperOverride = std::move(path); }

fs::path LightroomPluginInstaller::modulesFolder() { return platform::DriverRoots::current().lightroomSupport / "Modules"; }

fs::path LightroomPluginInstaller::installedPluginURL() { return modulesFolder() / pluginFolderName; }

std::optional<fs::path> LightroomPluginInstaller::resourcePluginURL() {
  const fs::path resources = ApplicationBundle::resourcesFolder();
  if (resources.empty()) return std::nullopt;
  const fs::path plugin = resources / pluginFolderName;
  return pathExists(plugin) ? std::optional(plugin) : std::nullopt;
}

std::optional<fs::path> LightroomPluginInstaller::helperURL() {
  fs::path tool;
  if (helperOverride) {
    tool = *helperOverride;
  } else {
    std::error_code error;
    // The link names the running program itself, so the helper is found beside it whatever the
    // working directory is.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    tool = self.parent_path() / "sorvane-lr";
  }
  // The execute permission alone is not enough, because a searchable directory passes that test
  // too.
  return ::access(tool.c_str(), X_OK) == 0 && fs::is_regular_file(tool) ? std::optional(tool) : std::nullopt;
}

std::string LightroomPluginInstaller::appDisplayName() { return "Velinor"; }

std::optional<std::string> LightroomPluginInstaller::pluginVersion(const fs::path& plugin) {
  const auto text = readText(plugin / "Info.lua");
  if (!text) return std::nullopt;
  std::vector<std::string> parts;
  for (const char* key : {"major", "minor", "revision"}) {
    // The search expects exactly one space on each side of the equals sign. "minor = 12," gives
    // "12": the digits end at the comma.
    const std::string marker = std::string(key) + " = ";
    const auto at = text->find(marker);
    if (at == std::string::npos) return std::nullopt;
    std::size_t end = at + marker.size();
    while (end < text->size() && (*text)[end] >= '0' && (*text)[end] <= '9') ++end;
    // A marker without a digit after it makes the whole version unknown, not just this part.
    if (end == at + marker.size()) return std::nullopt;
    parts.push_back(text->substr(at + marker.size(), end - at - marker.size()));
  }
  return parts[0] + "." + parts[1] + "." + parts[2];
}

LightroomPluginInstaller::Status LightroomPluginInstaller::status() {
  const auto resource = resourcePluginURL();
  // The order matters: a build lacking its own pieces is reported before Lightroom is looked for,
  // so Installed and NotInstalled both imply that the resource and the helper were found.
  if (!resource) return AppBuildIncomplete{"the bundled SorvaneLightroom.lrplugin resource"};
  if (!helperURL()) return AppBuildIncomplete{"the sorvane-lr helper beside the application"};
  if (!pathExists(platform::DriverRoots::current().lightroomSupport)) return LightroomNotFound{};
  if (pathExists(installedPluginURL()))
    return Installed{pluginVersion(installedPluginURL()).value_or("unknown"), pluginVersion(*resource).value_or("unknown")};
  return NotInstalled{};
}

bool LightroomPluginInstaller::helperPathIsCurrent() {
  const auto text = readText(installedPluginURL() / "helper-path.txt");
  const auto tool = helperURL();
  // Trimming lets a trailing newline in the file pass. A missing file or helper counts as not
  // current, which leads to a reinstall.
  return text && tool && platform::trimWhitespaceAndNewlines(*text) == tool->string();
}

void LightroomPluginInstaller::install() {
  const auto resource = resourcePluginURL();
  if (!resource) throw InstallError("the bundled plugin resource");
  const auto tool = helperURL();
  if (!tool) throw InstallError("the sorvane-lr helper");
  // Also creates the folder on a first installation, when Lightroom has not made it.
  fs::create_directories(modulesFolder());
  const fs::path target = installedPluginURL();
  // Staging and backup sit in the same folder as the target, so the swap needs only renames within
  // one directory and not another copy.
  const fs::path staging = modulesFolder() / ("." + std::string(pluginFolderName) + ".new");
  const fs::path old = modulesFolder() / ("." + std::string(pluginFolderName) + ".old");
  // Clears what an interrupted run may have left; the copy below would otherwise stop at files
  // that already exist. This happens before the try, so a failure here leaves the installed
  // plug-in where it is.
  fs::remove_all(staging);
  fs::remove_all(old);
  try {
    fs::copy(*resource, staging, fs::copy_options::recursive);
    // Written before the swap, so the plug-in never appears under its final name without its
    // helper path.
    platform::writeFileAtomically(staging / "helper-path.txt", tool->string());
    // The old copy must be moved away first, since a directory cannot be renamed onto one that is
    // not empty.
    if (pathExists(target)) fs::rename(target, old);
    fs::rename(staging, target);
  } catch (...) {
    std::error_code ignored;
    // The target is missing only if the failure came after the old copy was moved aside; then it
    // is put back. Errors here are ignored so that the original one reaches the caller.
    if (!pathExists(target) && pathExists(old)) fs::rename(old, target, ignored);
    fs::remove_all(staging, ignored);
    throw;
  }
  std::error_code ignored;
  // The new plug-in is already in place, so a leftover backup does not make the installation fail;
  // the next run removes it.
  fs::remove_all(old, ignored);
}

std::optional<std::string> LightroomPluginInstaller::handAddedPluginWarning() {
  std::string bytes;
  try {
    bytes = platform::readFileText(platform::DriverRoots::current().lightroomPreferences, platform::fileKinds::settings);
  } catch (const platform::Error&) {
    return std::nullopt;
  }
  if (bytes.empty()) return std::nullopt;
  plist_t root = nullptr;
  // The parser leaves root null when it cannot read the data, and that is treated as nothing to
  // warn about.
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::optional<std::string> warning;
  if (plist_get_node_type(root) == PLIST_DICT) {
    for (const char* key : {"AgSdkPluginLoader_installedPluginPaths", "AgSdkPluginLoader_disabledPluginPaths",
                            "AgPluginManager_addPluginDir"}) {
      std::vector<std::string> strings;
      // The node is borrowed from root and must not be freed on its own.
      if (plist_t node = plist_dict_get_item(root, key)) collectStrings(node, strings);
      for (const auto& value : strings) {
        std::string piece;
        auto check = [&] {
          // The first match is kept. A path through "/Modules/" is not reported, because that is
          // where install() puts its own copy.
          if (!warning && piece.find(pluginFolderName) != std::string::npos && piece.find("/Modules/") == std::string::npos)
            warning = "Lightroom's settings show a copy of the plugin that was added by hand through the Plug-in "
                      "Manager (" + platform::trimCharacters(piece, " \t") +
                      "). Two copies confuse Lightroom into disabling one of them without saying which — remove the "
                      "hand-added one in File > Plug-in Manager.";
          piece.clear();
        };
        for (const char c : value) {
          // One preference string may hold several paths, so it is cut at newlines, commas and
          // quotes. In "/a/one,/b/two" the comma checks "/a/one", and the call after the loop
          // checks "/b/two".
          if (c == '\n' || c == ',' || c == '"')
            check();
          else
            piece.push_back(c);
        }
        // The last piece has no separator after it and would go unchecked without this call.
        check();
      }
      if (warning) break;
    }
  }
  // Frees the whole tree; the warning was built from copied strings and outlives it.
  plist_free(root);
  return warning;
}

void LightroomPluginInstaller::runInstall(bool interactive, platform::AlertPresenter& alerts) {
  const Status current = status();
  if (const auto* incomplete = std::get_if<AppBuildIncomplete>(&current)) {
    alert(alerts, platform::AlertStyle::warning, "This build cannot install the plug-in",
          "It is missing " + incomplete->missing +
              ". Build Velinor with both of its programs (scripts/run does) or install it with cmake --install, "
              "which puts sorvane-lr beside velinor, then choose Install Lightroom Plug-in… again.");
    return;
  }
  if (std::holds_alternative<LightroomNotFound>(current)) {
    alert(alerts, platform::AlertStyle::informational, "Lightroom Classic was not found",
          "Its plug-in folder does not exist yet, which means Lightroom Classic has not run on this computer. Start "
          "Lightroom once, then choose Install Lightroom Plug-in… again.");
    return;
  }
  if (const auto* installed = std::get_if<Installed>(&current);
      installed && installed->version == installed->bundledVersion && helperPathIsCurrent() && interactive) {
    alert(alerts, platform::AlertStyle::informational, "Already installed and current",
          "The Lightroom plug-in (version " + installed->version +
              ") is installed and matches this app. Nothing to do.\n\nIn Lightroom, the actions are under File > "
              "Plug-in Extras.");
    return;
  }
  try {
    install();
  } catch (const std::exception& error) {
    alert(alerts, platform::AlertStyle::warning, "The plug-in could not be installed", error.what());
    return;
  }
  std::string text = "Restart Lightroom Classic and the plug-in loads automatically. The actions are under File > "
                     "Plug-in Extras.";
  // Looked up after a successful installation, because a second copy does not prevent installing,
  // only using the plug-in.
  if (const auto warning = handAddedPluginWarning()) text += "\n\nOne thing to fix first: " + *warning;
  alert(alerts, platform::AlertStyle::informational, "Lightroom plug-in installed", text);
}

void LightroomPluginInstaller::offerInstallIfNeeded(platform::AlertPresenter& alerts) {
  const Status current = status();
  if (const auto* installed = std::get_if<Installed>(&current)) {
    // A changed helper path alone is enough to reinstall, for example after the application has
    // moved to another folder.
    if (installed->version == installed->bundledVersion && helperPathIsCurrent()) return;
    try {
      install();
    } catch (const std::exception& error) {
      // Silent for the user, but not lost.
      VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::app,
                           std::string("Lightroom plug-in update failed: ") + error.what());
    }
    return;
  }
  // An incomplete build or a missing Lightroom ends here without using up the one offer, so it can
  // still come at a later start.
  if (!std::holds_alternative<NotInstalled>(current)) return;
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolValue(offerShownKey)) return;
  // Recorded before the dialog opens, so the question is not repeated whichever button is pressed.
  defaults.setBool(offerShownKey, true);
  platform::AlertRequest request;
  request.messageText = "Install the Lightroom plug-in?";
  request.informativeText = appDisplayName() +
                            " can install its Lightroom Classic plug-in: import a solved process as develop presets — "
                            "print correction, soft proof, and the uncorrected negative — and export calibrated "
                            "captures of printed step wedges.\n\nYou can do this later from the menu: Install "
                            "Lightroom Plug-in…";
  request.buttons = {"Install", "Not Now"};
  // Index 0 is "Install". runInstall checks the status again, since it may have changed while the
  // dialog was open.
  if (alerts.runModal(request).buttonIndex == 0) runInstall(false, alerts);
}

}  // namespace app
