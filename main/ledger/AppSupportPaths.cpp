/*
 * Works out the program's data folders from the support directory and the stored bundle
 * identifier, creating most of them on the way. The identifier decides both the brand folder and
 * whether a slug level follows it; makeDirectory then appends the remaining components. The
 * identifier is the only changeable state kept here, guarded by a mutex, and lookups read it
 * afresh, more than once per path. It should therefore be set before the first lookup, or paths
 * will differ between calls.
 */
#include "main/ledger/AppSupportPaths.hpp"

#include "platform/core/Folders.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

namespace tool {
namespace AppSupportPaths {
namespace {

// Build settings: the product's editions and the family's identifier prefix.
const std::map<std::string, std::string>& editions() {
  // Built on first use, so it is ready even if another file's static initialisation asks for it.
  static const std::map<std::string, std::string> list = {{"com.Ferrowind.Velinor", "Velinor"}};
  return list;
}
constexpr const char* familyPrefix = "com.Ferrowind.Sorvane";
constexpr const char* productFolder = "Velinor";

std::mutex identifierMutex;
// Hands out a reference to the shared value, so callers must hold identifierMutex while they use
// it.
std::optional<std::string>& storedIdentifier() {
  static std::optional<std::string> identifier;
  return identifier;
}

// A plain text prefix test: whatever follows the prefix is accepted, with or without a dot. No
// identifier means not a family application.
bool isFamilyApplication() {
  auto identifier = bundleIdentifier();
  return identifier && identifier->starts_with(familyPrefix);
}

// Creates the brand folder and each level below it; an empty list yields the brand folder itself.
// A folder that already exists is not an error.
std::optional<std::filesystem::path> makeDirectory(std::initializer_list<std::string> components) {
  auto folder = brandDirectory();
  if (!folder) return std::nullopt;
  for (const auto& component : components) *folder /= component;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  // The second test makes sure that what stands at the path is a directory before it is handed
  // out.
  if (error || !std::filesystem::is_directory(*folder, error)) return std::nullopt;
  return folder;
}

// Per-edition folders: under the slug for the product, directly in the brand
// folder for a family application.
std::optional<std::filesystem::path> editionDirectory(const std::string& component) {
  if (isFamilyApplication()) {
    // An empty component stands for the edition's own folder, and is kept out of the path so that
    // no empty element is joined on.
    if (component.empty()) return makeDirectory({});
    return makeDirectory({component});
  }
  if (component.empty()) return makeDirectory({variantSlug()});
  return makeDirectory({variantSlug(), component});
}

}  // namespace

void setBundleIdentifier(std::optional<std::string> identifier) {
  std::lock_guard lock(identifierMutex);
  storedIdentifier() = std::move(identifier);
}

std::optional<std::string> bundleIdentifier() {
  // Returns a copy, so the caller needs no lock. The mutex is not recursive, so this must not be
  // called while it is held.
  std::lock_guard lock(identifierMutex);
  return storedIdentifier();
}

std::string variantSlug() {
  auto identifier = bundleIdentifier();
  if (!identifier) return "Unknown";
  if (auto found = editions().find(*identifier); found != editions().end()) return found->second;
  std::string last;
  std::string current;
  // The added dot closes the final component, which would otherwise never be stored.
  // "com.example.Tool" gives "Tool", as does "com.example.Tool.", since empty components are
  // skipped; an identifier of dots alone ends as "Unknown".
  for (char c : *identifier + ".") {
    if (c == '.') {
      if (!current.empty()) last = current;
      current.clear();
    } else {
      current += c;
    }
  }
  return last.empty() ? "Unknown" : last;
}

std::optional<std::filesystem::path> brandDirectory() {
  std::filesystem::path support;
  // A thrown failure becomes an empty result, in line with the error codes used below.
  try {
    support = platform::applicationSupportDirectory();
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (support.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(support, error);
  if (error || !std::filesystem::is_directory(support, error)) return std::nullopt;
  // Only joined, not created: makeDirectory creates this folder when a caller needs something in
  // it.
  return support / (isFamilyApplication() ? variantSlug() : std::string(productFolder));
}

std::optional<std::filesystem::path> appDirectory() { return editionDirectory(""); }
std::optional<std::filesystem::path> logsDirectory() { return editionDirectory("Logs"); }
std::optional<std::filesystem::path> crashReportsDirectory() { return editionDirectory("CrashReports"); }
// The application and the tool must agree on one chrome-profile folder, and
// the tool has no edition of its own to name it by.
std::optional<std::filesystem::path> profilesDirectory() { return shared::SorvaneChromeProfileLibrary::profilesFolder(); }
std::optional<std::filesystem::path> compiledProfilesDirectory() { return editionDirectory("CompiledProfiles"); }
// The shared folders bypass editionDirectory and so have no slug level, which lets all editions
// under one product folder use the same files.
std::optional<std::filesystem::path> sharedResourcesDirectory() { return makeDirectory({"Resources"}); }
std::optional<std::filesystem::path> sharedDensityDirectory() { return makeDirectory({"Resources", "density"}); }
std::optional<std::filesystem::path> sharedStarterCurvesDirectory() {
  return makeDirectory({"Resources", "starterCurves"});
}

std::optional<std::filesystem::path> databaseURL() {
  // Looking up the folder also creates it, so the database's parent directory exists when the path
  // is returned.
  auto folder = appDirectory();
  if (!folder) return std::nullopt;
  return *folder / "profiles.sqlite";
}

}  // namespace AppSupportPaths
}  // namespace tool
