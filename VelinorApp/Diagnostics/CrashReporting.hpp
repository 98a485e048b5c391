#pragma once
// The process-wide holder of the crash-report sinks and of the hand-off of
// the session state (key window and last action) to an in-process crash
// reporter. Nothing installs a reporter and the handler stays off, so every
// hand-off returns at once; the sinks are reached only from the collector.

#include <optional>
#include <string>

#include "VelinorApp/Diagnostics/DiskSink.hpp"
#include "VelinorApp/Diagnostics/HTTPSink.hpp"

namespace app {

class InProcessCrashReporter;

class CrashReporting {
 public:
  // No reporter, handler off. Made on first use, never torn down.
  static CrashReporting& shared();

  // For tests: with a reporter (which must outlive this) and the handler on
  // or off.
  explicit CrashReporting(InProcessCrashReporter* reporter = nullptr, bool handlerEnabled = false);

  // Main thread only, and only with the handler on and a reporter present;
  // a text equal to the last one is not handed over again.
  void pushSessionState(const std::string& text);

  InProcessCrashReporter* reporter() const { return reporter_; }
  bool isHandlerEnabled() const { return isHandlerEnabled_; }
  const std::optional<std::string>& lastSessionState() const { return lastSessionState_; }
  DiskSink& diskSink() { return diskSink_; }
  const HTTPSink& httpSink() const { return httpSink_; }

 private:
  InProcessCrashReporter* reporter_;
  bool isHandlerEnabled_;
  std::optional<std::string> lastSessionState_;
  DiskSink diskSink_;
  HTTPSink httpSink_;
};

}  // namespace app
