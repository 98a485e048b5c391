#pragma once
// The application's folders under the user's Application Support folder
// (platform::applicationSupportDirectory(): $XDG_DATA_HOME, default
// ~/.local/share):
//
//   Velinor/                      applicationSupportBaseURL()
//   Velinor/Studio/               the edition folder: diagnostic-context.txt
//   Velinor/Studio/Logs/          breadcrumbs.log, breadcrumbs.1.log
//   Velinor/Studio/CrashReports/  crash-*.txt
//   Velinor/Studio/profiles/      the profile library (the tool's too)
//   Velinor/Resources/            shared resources, no edition word
//
// Every function works from scratch on each call, creates what is missing
// before it returns, never throws and takes no lock: callable from any
// thread. Failures (no Application Support folder, a file standing where a
// folder should be) give nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The product folder. Creates Application Support when missing, but not the
// product folder itself.
std::optional<std::filesystem::path> applicationSupportBaseURL() noexcept;

// The edition word of this build: "Studio".
std::string editionWord();

// The product folder with each name appended in turn, created with every
// missing parent. An empty list gives the product folder itself.
std::optional<std::filesystem::path> ensureFolder(const std::vector<std::string>& components) noexcept;

// ensureFolder with the edition word in front of the names.
std::optional<std::filesystem::path> supportFolderURL(const std::vector<std::string>& components) noexcept;

std::optional<std::filesystem::path> logsFolderURL() noexcept;
std::optional<std::filesystem::path> crashReportsFolderURL() noexcept;
std::optional<std::filesystem::path> profilesFolderURL() noexcept;

}  // namespace app
