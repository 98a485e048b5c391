/*
 * Resolves the application's support folders and creates them on demand, answering nullopt instead
 * of throwing when that fails. Requests pass from supportFolderURL, which puts the edition word in
 * front, to ensureFolder, which appends the components to the base folder and creates the whole
 * path.
 */
#include "VelinorApp/Diagnostics/SupportFolders.hpp"

#include "platform/core/Folders.hpp"

#include <system_error>

namespace app {
namespace {

constexpr const char* productFolderName = "Velinor";

// create_directories reports success for an existing folder; a file in the
// way must count as failure.
bool makeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return false;
  return std::filesystem::is_directory(folder, error) && !error;
}

}  // namespace

// An exception leaving a noexcept function would end the process, so path and allocation failures
// are caught here and become nullopt.
std::optional<std::filesystem::path> applicationSupportBaseURL() noexcept {
  try {
    const auto support = platform::applicationSupportDirectory();
    if (support.empty() || !makeFolder(support)) return std::nullopt;
    // Only the parent has been created at this point; the product folder is merely named, and
    // ensureFolder creates it along with the rest.
    return support / productFolderName;
  } catch (...) {
    return std::nullopt;
  }
}

std::string editionWord() { return "Studio"; }

std::optional<std::filesystem::path> ensureFolder(const std::vector<std::string>& components) noexcept {
  try {
    auto folder = applicationSupportBaseURL();
    if (!folder) return std::nullopt;
    // Components must be relative names: appending an absolute path with /= replaces everything
    // before it.
    for (const auto& component : components) *folder /= component;
    if (!makeFolder(*folder)) return std::nullopt;
    return folder;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::filesystem::path> supportFolderURL(const std::vector<std::string>& components) noexcept {
  try {
    // For {"Logs"} the names become the edition word and then "Logs", both below the product
    // folder.
    std::vector<std::string> names{editionWord()};
    names.insert(names.end(), components.begin(), components.end());
    return ensureFolder(names);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<std::filesystem::path> logsFolderURL() noexcept { return supportFolderURL({"Logs"}); }
std::optional<std::filesystem::path> crashReportsFolderURL() noexcept { return supportFolderURL({"CrashReports"}); }
std::optional<std::filesystem::path> profilesFolderURL() noexcept { return supportFolderURL({"profiles"}); }

}  // namespace app
