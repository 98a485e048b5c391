#pragma once
// Help ▸ Report a Problem…: gathers the system facts (versions, processor,
// memory, distribution, libraries), every line this run logged since launch,
// the breadcrumb log, the diagnostic context snapshot and the three newest
// crash reports into one zip and opens a new e-mail to support with it
// attached. When no mail program can take the message, the zip is revealed in
// the file manager and the user is told where it is and where to send it.
//
// Reports are kept in the support folder's "ProblemReports" (not the
// temporary directory, which a restart may clear before the mail is sent).
// Each stages its files in a private folder of its own (mode 0700): the files
// hold raw measurement data, and two reports in one second must not share a
// folder. Inside it sit Velinor-Diagnostics-<yyyy-MM-dd_HH-mm-ss>/ and the
// same name + ".zip". Both stay in place: the mail program reads the
// attachment after the call returns. Each new report removes the report
// folders older than reportKeepingTime, never itself. Only regular files are gathered;
// symbolic links are never followed.
//
// Runs on the main thread, synchronously; alerts go through the presenter.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VelinorApp/Diagnostics/BuildInfo.hpp"
#include "platform/core/Clock.hpp"

namespace platform {
class AlertPresenter;
}

namespace app {

class MailComposer;
class VLNLog;

class SupportReporter {
 public:
  struct Environment {
    VLNLog* log = nullptr;  // VLNLog::shared() when null
    const platform::Clock* clock = &platform::Clock::system();
    BuildInfo build = BuildInfo::current();
    std::string supportAddress = SupportReporter::supportAddress();
    MailComposer* composer = nullptr;  // none: mail is never available
    // Shows the file selected in the file manager; false when that failed.
    std::function<bool(const std::filesystem::path&)> reveal;
    platform::AlertPresenter* alerts = nullptr;  // the default presenter when null
    // Versions only the window layer knows ("Qt 6.4.2"), listed first.
    std::vector<std::string> libraryVersions;
  };

  // The build setting VELINOR_SUPPORT_ADDRESS.
  static std::string supportAddress();

  explicit SupportReporter(Environment environment);

  // The menu item's action.
  void reportProblem() { composeProblemReport(); }
  void composeProblemReport();

  // Where the reports are kept: the support folder's "ProblemReports".
  static std::optional<std::filesystem::path> reportsFolder();
  // The archive, or nothing when the staging folder or the zip could not be
  // made (logged at error, app).
  std::optional<std::filesystem::path> buildDiagnosticsArchive();
  std::string systemInfoText() const;
  std::string subject() const;
  std::string body() const;

  // The `limit` newest *.txt files of the CrashReports folder.
  static void copyRecentCrashReports(std::size_t limit, const std::filesystem::path& folder);
  // Copies a regular file into the folder under its own name; a missing
  // file, a link and a name that is taken are passed over.
  static void copyIfPresent(const std::filesystem::path& file, const std::filesystem::path& folder);
  std::optional<std::filesystem::path> zipFolder(const std::filesystem::path& stagingFolder);
  static constexpr std::chrono::hours reportKeepingTime{24 * 14};
  // Removes the report folders of the reports folder (the one above `keep`)
  // last changed before now - reportKeepingTime, except `keep`.
  static void removeOldReports(const std::filesystem::path& keep, std::chrono::system_clock::time_point now);
  // The content modification date; the distant past when it cannot be read.
  static std::chrono::system_clock::time_point modificationDate(const std::filesystem::path& file);
  std::string folderTimestamp() const;
  std::string reportTimestamp() const;
  static std::string hardwareModel();

  void showCouldNotBuildReport();
  void showEmailNotAvailable(const std::filesystem::path& archive);

 private:
  VLNLog& log();
  platform::AlertPresenter& alerts();
  Environment environment_;
};

}  // namespace app
