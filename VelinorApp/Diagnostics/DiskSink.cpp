/*
 * Stores one crash report per call: it resolves the folder, picks a free file name, writes the
 * rendered text and logs the outcome. Each handled failure is logged and reported as false through
 * the completion, which runs before write returns.
 */
#include "VelinorApp/Diagnostics/DiskSink.hpp"

#include "VelinorApp/Diagnostics/SupportFolders.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Files.hpp"

#include <sys/stat.h>

namespace app {
namespace {

constexpr int lastAttempt = 100;

// lstat does not follow symbolic links, so a link whose target is gone still counts as a taken
// name. If lstat fails for whatever reason, the name counts as free.
bool itemExists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

DiskSink::DiskSink(VLNLog* log, const platform::Clock& clock) : log_(log), clock_(&clock) {}

VLNLog& DiskSink::log() { return log_ ? *log_ : VLNLog::shared(); }

void DiskSink::write(const CrashReportBundle& bundle, const std::function<void(bool)>& completion) {
  // The completion is optional, and calling an empty std::function would throw.
  auto finish = [&](bool written) {
    if (completion) completion(written);
  };
  // Resolved on every write, which also creates the folder again if it was removed in the
  // meantime.
  const auto folder = crashReportsFolderURL();
  if (!folder) {
    log().log(VLNLogLevel::error, VLNLogCategory::app, "DiskSink: could not resolve crash reports directory");
    finish(false);
    return;
  }
  const auto file = uniqueFileURL(*folder, bundle.crashTime.value_or(clock_->now()));
  try {
    platform::writeFileAtomically(file, bundle.renderedText());
  } catch (const std::exception& error) {
    log().log(VLNLogLevel::error, VLNLogCategory::app,
              std::string("DiskSink: failed to write crash report: ") + error.what());
    finish(false);
    return;
  }
  log().log(VLNLogLevel::info, VLNLogCategory::app, "DiskSink: wrote crash report to " + file.string());
  finish(true);
}

std::filesystem::path DiskSink::uniqueFileURL(const std::filesystem::path& folder,
                                              std::chrono::system_clock::time_point date) {
  int attempt = 1;
  auto candidate = folder / fileName(date, attempt);
  // If the plain name and "-2" exist, the result is "-3". The bound stops at lastAttempt and
  // returns that name even when it is taken.
  while (itemExists(candidate) && attempt + 1 <= lastAttempt) {
    ++attempt;
    candidate = folder / fileName(date, attempt);
  }
  return candidate;
}

std::string DiskSink::fileName(std::chrono::system_clock::time_point date, int attempt) {
  std::string name = "crash-" + platform::formatFileTimestamp(date);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".txt";
}

}  // namespace app
