/*
 * Builds a zip of diagnostic files for one problem report and hands it to a mail program, or shows
 * the user where it lies. composeProblemReport drives the run: buildDiagnosticsArchive makes a
 * fresh staging folder, gathers text and copied files into it, zips it and then clears out old
 * reports. Only a failed staging folder or a failed zip ends the run without a report; a file that
 * cannot be gathered is left out. The settings in environment_ supply the log, clock, composer and
 * alerts, and a copy of the reporter carries them into the callback that reports a late mail
 * failure.
 */
#include "VelinorApp/Diagnostics/SupportReporter.hpp"

#include "VelinorApp/Diagnostics/MailComposer.hpp"
#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemInfo.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/ZipArchive.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#ifndef VELINOR_SUPPORT_ADDRESS
#define VELINOR_SUPPORT_ADDRESS ""
#endif

namespace app {
namespace {

// Names the private folder, the folder inside it and so the zip, and is also what removeOldReports
// matches on; folders made under another prefix are not cleaned up by it.
constexpr const char* stagingPrefix = "Velinor-Diagnostics-";
constexpr const char* sessionLogName = "log-since-launch.txt";

// Copies a regular file without following a link at either end; the target
// must not exist yet. A partial copy is removed.
bool copyRegularFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The open itself refuses a link in the last path component, and the type is then checked on the
  // open descriptor, so the check and the read concern the same file.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info {};
  if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(in);
    return false;
  }
  // O_EXCL makes a taken name fail instead of being overwritten, and mode 0600 keeps the copy to
  // its owner whatever the source allowed.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool copied = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      copied = false;
      break;
    }
    if (n == 0) break;
    // A write may take less than it was given: of 65536 bytes read, a write of 40000 moves done
    // there and the next one sends the remaining 25536.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        copied = false;
        break;
      }
      done += w;
    }
    if (!copied) break;
  }
  ::close(in);
  // Some file systems report a write error only at close, so its result decides too.
  if (::close(out) != 0) copied = false;
  // Since O_EXCL succeeded, this call made the target, so the unlink cannot remove a file that was
  // there before.
  if (!copied) ::unlink(to.c_str());
  return copied;
}

bool isRegularFileNotLink(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string SupportReporter::supportAddress() { return VELINOR_SUPPORT_ADDRESS; }

SupportReporter::SupportReporter(Environment environment) : environment_(std::move(environment)) {}

VLNLog& SupportReporter::log() { return environment_.log ? *environment_.log : VLNLog::shared(); }

platform::AlertPresenter& SupportReporter::alerts() {
  return environment_.alerts ? *environment_.alerts : platform::defaultAlertPresenter();
}

void SupportReporter::composeProblemReport() {
  log().log(VLNLogLevel::info, VLNLogCategory::app, "SupportReporter: building problem report");
  const auto archive = buildDiagnosticsArchive();
  if (!archive) {
    showCouldNotBuildReport();
    return;
  }
  const MailMessage message{{environment_.supportAddress}, subject(), body(), *archive};
  auto* composer = environment_.composer;
  // The report is over by the time a mail program fails: a copy of its
  // settings tells it (the composer is not used again).
  auto later = std::make_shared<SupportReporter>(*this);
  later->environment_.composer = nullptr;
  // The callback owns both the copied reporter and the path, so it may run after this call has
  // returned and this reporter is gone. The copy holds the same log and alert pointers, which must
  // still be valid then.
  const auto failed = [later, archive = *archive](int status) {
    later->log().log(VLNLogLevel::error, VLNLogCategory::app,
                     "SupportReporter: the mail program exited with status " + std::to_string(status) +
                         " without opening the message");
    later->showEmailNotAvailable(archive);
  };
  // perform is reached only for a message the composer accepts. No composer, a refusal and a
  // failed start all fall through to the alert below, with the zip still on disk.
  if (composer && composer->canPerform(message) && composer->perform(message, failed)) {
    log().log(VLNLogLevel::info, VLNLogCategory::app, "SupportReporter: opened compose-email with attachment");
    return;
  }
  showEmailNotAvailable(*archive);
}

std::optional<std::filesystem::path> SupportReporter::reportsFolder() {
  return supportFolderURL({"ProblemReports"});
}

std::optional<std::filesystem::path> SupportReporter::buildDiagnosticsArchive() {
  std::filesystem::path staging;
  try {
    const auto folder = reportsFolder();
    if (!folder) throw platform::Error("the support folder cannot be made");
    // A private folder per report: the files hold raw measurement data, and
    // two reports in one second must not share a folder.
    std::string pattern = (*folder / (std::string(stagingPrefix) + "XXXXXX")).string();
    // mkdtemp writes the chosen suffix over the X characters in pattern, so from here on pattern
    // holds the real path.
    if (!::mkdtemp(pattern.data())) throw platform::FileError::fromErrno("create", pattern, errno);
    // The inner folder gives the zip its readable name:
    // ProblemReports/Velinor-Diagnostics-a1B2c3/Velinor-Diagnostics-2025-01-31_14-05-09, with the
    // .zip beside it.
    staging = std::filesystem::path(pattern) / (stagingPrefix + folderTimestamp());
    if (::mkdir(staging.c_str(), 0700) != 0) throw platform::FileError::fromErrno("create", staging, errno);
  } catch (const std::exception& error) {
    log().log(VLNLogLevel::error, VLNLogCategory::app,
              std::string("SupportReporter: could not create staging folder: ") + error.what());
    return std::nullopt;
  }
  try {
    platform::writeFileAtomically(staging / "system-info.txt", systemInfoText());
  } catch (const std::exception&) {
    // The report goes out without it.
  }
  // Every line this run logged, the logger's own lines written through first.
  log().waitUntilWritten();
  std::string session;
  for (const auto& line : platform::sessionLogLines()) session += line + "\n";
  try {
    platform::writeFileAtomically(staging / sessionLogName, session);
  } catch (const std::exception&) {
  }
  if (const auto logs = logsFolderURL()) {
    copyIfPresent(*logs / "breadcrumbs.log", staging);
    copyIfPresent(*logs / "breadcrumbs.1.log", staging);
  }
  if (const auto edition = ensureFolder({editionWord()})) copyIfPresent(*edition / "diagnostic-context.txt", staging);
  copyRecentCrashReports(3, staging);
  auto archive = zipFolder(staging);
  // Runs only once a new archive exists, so a failed build deletes no older report. The parent is
  // passed because removeOldReports compares whole private folders, not the inner timestamped one.
  if (archive) removeOldReports(staging.parent_path(), environment_.clock->now());
  return archive;
}

void SupportReporter::removeOldReports(const std::filesystem::path& keep, std::chrono::system_clock::time_point now) {
  const auto folder = keep.parent_path();
  std::vector<std::filesystem::path> entries;
  try {
    entries = platform::listDirectory(folder, true);
  } catch (const std::exception&) {
    return;
  }
  for (const auto& entry : entries) {
    // The new report is kept by its path, not its age, so a wrong clock cannot remove it; entries
    // without the prefix are left alone.
    if (entry == keep || !entry.filename().string().starts_with(stagingPrefix)) continue;
    struct stat info {};
    if (::lstat(entry.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // The limit is 14 days or 336 hours: a folder changed 335 hours ago stays, one changed exactly
    // 336 hours ago goes.
    if (modificationDate(entry) > now - reportKeepingTime) continue;
    std::error_code error;
    std::filesystem::remove_all(entry, error);
  }
}

std::string SupportReporter::systemInfoText() const {
  std::string text = "Velinor Diagnostic Report\n";
  text += "Generated: " + reportTimestamp() + "\n";
  text += "Variant:   " + editionWord() + "\n";
  text += "App:       " + appVersionString(environment_.build) + " (" + appBuildString(environment_.build) + ")\n";
  text += "Linux:     " + osVersionString() + "\n";
  text += "Hardware:  " + hardwareModel() + "\n";
  text += "Processor: " + platform::SystemInfo::processorModel() + " (" +
          std::to_string(platform::SystemInfo::activeProcessorCount()) + " available)\n";
  const auto memory = platform::SystemInfo::physicalMemory();
  // A size of zero is treated as not known and prints as unknown; 17179869184 bytes print as 16.0
  // GiB.
  text += "Memory:    " +
          (memory ? platform::formatC("%.1f GiB", static_cast<double>(memory) / (1024.0 * 1024.0 * 1024.0))
                  : std::string("unknown")) +
          "\n";
  text += "System:    " + platform::SystemInfo::operatingSystemName() + "\n";
  std::vector<std::string> libraries = environment_.libraryVersions;
  for (auto& version : platform::SystemInfo::libraryVersions()) libraries.push_back(std::move(version));
  // SQLite is asked at run time and names the library in use, while the CUPS numbers are those of
  // the headers compiled against.
  libraries.push_back(std::string("SQLite ") + sqlite3_libversion());
  libraries.push_back("CUPS " + std::to_string(CUPS_VERSION_MAJOR) + "." + std::to_string(CUPS_VERSION_MINOR) + "." +
                      std::to_string(CUPS_VERSION_PATCH));
  std::string joined;
  for (const auto& library : libraries) joined += (joined.empty() ? "" : ", ") + library;
  text += "Libraries: " + joined + "\n";
  return text;
}

std::string SupportReporter::subject() const {
  return "Velinor Problem Report (" + editionWord() + " " + appVersionString(environment_.build) + ")";
}

std::string SupportReporter::body() const {
  return "Please describe what you were doing when the problem happened.\n\n"
         "A diagnostic report is attached (recent activity log, the data being worked on, and any crash report). "
         "It contains file paths but no personal information beyond that.\n\n"
         "\u2014 Velinor " +
         editionWord() + " " + appVersionString(environment_.build) + " (" + appBuildString(environment_.build) +
         ")\n";
}

void SupportReporter::copyRecentCrashReports(std::size_t limit, const std::filesystem::path& folder) {
  const auto reports = crashReportsFolderURL();
  if (!reports) return;
  std::vector<std::filesystem::path> entries;
  try {
    entries = platform::listDirectory(*reports, true);
  } catch (const std::exception&) {
    return;
  }
  // Filtering comes before the limit, so links and other files do not use up one of the places.
  std::erase_if(entries, [](const std::filesystem::path& entry) {
    return entry.extension() != ".txt" || !isRegularFileNotLink(entry);
  });
  std::vector<std::pair<std::chrono::system_clock::time_point, std::filesystem::path>> dated;
  // Each date is read once before sorting, so a file that changes meanwhile cannot make the
  // comparison inconsistent. An unreadable date is the earliest possible and sorts last; equal
  // dates keep the listing order.
  for (const auto& entry : entries) dated.emplace_back(modificationDate(entry), entry);
  std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // With limit 3, five reports give the first three and two give both. A copy that fails still
  // uses its place.
  for (std::size_t i = 0; i < dated.size() && i < limit; ++i) copyIfPresent(dated[i].second, folder);
}

void SupportReporter::copyIfPresent(const std::filesystem::path& file, const std::filesystem::path& folder) {
  copyRegularFile(file, folder / file.filename());
}

std::optional<std::filesystem::path> SupportReporter::zipFolder(const std::filesystem::path& stagingFolder) {
  // The zip sits beside the folder and not in it, so it cannot take itself in.
  const auto archive = stagingFolder.parent_path() / (stagingFolder.filename().string() + ".zip");
  try {
    platform::ZipArchive::zipFolder(stagingFolder, archive, true);
    return archive;
  } catch (const std::exception& error) {
    log().log(VLNLogLevel::error, VLNLogCategory::app, std::string("SupportReporter: zip coordination failed: ") + error.what());
    return std::nullopt;
  }
}

std::chrono::system_clock::time_point SupportReporter::modificationDate(const std::filesystem::path& file) {
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) return std::chrono::system_clock::time_point::min();
  using namespace std::chrono;
  return system_clock::time_point(
      duration_cast<system_clock::duration>(seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec)));
}

std::string SupportReporter::folderTimestamp() const { return platform::formatFileTimestamp(environment_.clock->now()); }

std::string SupportReporter::reportTimestamp() const {
  return platform::formatDate(environment_.clock->now(), "yyyy-MM-dd HH:mm:ss");
}

std::string SupportReporter::hardwareModel() { return platform::SystemInfo::hardwareModel(); }

void SupportReporter::showCouldNotBuildReport() {
  platform::AlertRequest request;
  request.messageText = "Could Not Build Report";
  request.informativeText = "Something went wrong gathering the diagnostic files. Please try again, or email " +
                            environment_.supportAddress + " directly.";
  alerts().runModal(request);
}

void SupportReporter::showEmailNotAvailable(const std::filesystem::path& archive) {
  // Calling an empty std::function would throw, so a reporter without a reveal goes straight to
  // the alert.
  if (environment_.reveal) environment_.reveal(archive);
  platform::AlertRequest request;
  request.messageText = "Email Not Available";
  // The path is always given, and the reveal is not claimed: a file manager
  // may show the folder but not the file, and an opener that started may
  // still fail (its own notice then says so).
  request.informativeText =
      "No email program is set up to take the message, so the report couldn't be attached automatically.\n\n"
      "The report has been saved as:\n" + archive.string() + "\n\nPlease email it to:\n" +
      environment_.supportAddress;
  alerts().runModal(request);
}

}  // namespace app
