#pragma once
// Writes crash reports into the CrashReports folder under a unique
// time-stamped name: crash-<yyyy-MM-dd_HH-mm-ss>.txt, then "-2" … "-100"
// for later reports of the same second. When all hundred names are taken
// the "-100" file is replaced, so one report is lost either way. Keeps no
// state; callable from any thread.

#include <chrono>
#include <filesystem>
#include <functional>

#include "VelinorApp/Diagnostics/CrashReportBundle.hpp"
#include "platform/core/Clock.hpp"

namespace app {

class VLNLog;

class DiskSink {
 public:
  // Logs through the logger (VLNLog::shared() when null); the clock dates
  // reports that carry no crash time. Both must outlive the sink.
  explicit DiskSink(VLNLog* log = nullptr, const platform::Clock& clock = platform::Clock::system());

  // Writes the report atomically; the completion hears whether it was written.
  void write(const CrashReportBundle& bundle, const std::function<void(bool)>& completion = {});

  static std::filesystem::path uniqueFileURL(const std::filesystem::path& folder,
                                             std::chrono::system_clock::time_point date);
  // Attempt 1 has no suffix.
  static std::string fileName(std::chrono::system_clock::time_point date, int attempt);

 private:
  VLNLog& log();
  VLNLog* log_;
  const platform::Clock* clock_;
};

}  // namespace app
