#pragma once
// The application's one logger. Any thread hands it a level, a category and
// a message; the call stamps the time, builds the line
// "<time> | <LEVEL> | <category> | <message>" and returns, never waiting for
// the queue or the disk. On the logger's serial queue every line goes to the
// system log (subsystem "com.Ferrowind.VelinorMaster", one handle per
// category), and lines at info and above are appended to breadcrumbs.log in
// the Logs folder, which is moved to breadcrumbs.1.log once it has reached
// 262144 bytes (decided before the line is added, so the file can pass the
// limit by one line). Each append opens and closes the file: nothing needs
// flushing at exit. File failures drop only that line from the file; text
// that is not UTF-8 reaches the system log but not the file.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VelinorApp/Diagnostics/VLNLogCategory.hpp"
#include "VelinorApp/Diagnostics/VLNLogLevel.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/DispatchQueue.hpp"

namespace app {

class VLNLog {
 public:
  // The application's log subsystem; the sheet output writes its own
  // system-log lines under it too.
  static constexpr const char* logSubsystem = "com.Ferrowind.VelinorMaster";
  static constexpr std::size_t maxFileBytes = 262144;
  static constexpr VLNLogLevel diskMinimumLevel = VLNLogLevel::info;

  // The process's logger over logsFolderURL(), made on first use and never
  // torn down. When the Logs folder cannot be made it logs to the system log
  // alone for the whole process.
  static VLNLog& shared();

  // A logger over the given Logs folder (none: system log only), stamping
  // lines with the clock, which must outlive it. For tests and benchmarks.
  explicit VLNLog(std::optional<std::filesystem::path> logsFolder,
                  const platform::Clock& clock = platform::Clock::system());
  // Lines still queued are dropped.
  ~VLNLog();
  VLNLog(const VLNLog&) = delete;
  VLNLog& operator=(const VLNLog&) = delete;

  // Never throws, never blocks on the queue or the disk.
  void log(VLNLogLevel level, VLNLogCategory category, std::string_view message) noexcept;

  // Both breadcrumb files (older first), cut to their last maxBytes bytes
  // unless the cut falls inside a character; "(no breadcrumbs on disk)" when
  // they are missing or empty. Runs on the logger's queue (inline when called
  // from it), so it sees every line logged before the call.
  std::string breadcrumbsText(std::size_t maxBytes);

  // Returns once every line logged before the call has been written.
  void waitUntilWritten();

  platform::DispatchQueue& queue() { return *queue_; }
  const std::optional<std::filesystem::path>& currentFileURL() const;
  const std::optional<std::filesystem::path>& rotatedFileURL() const;

  struct Sink;

 private:
  const platform::Clock* clock_;
  std::shared_ptr<Sink> sink_;
  std::unique_ptr<platform::DispatchQueue> queue_;
};

}  // namespace app
