/*
 * Passes the session state to a crash reporter ahead of any crash, skipping repeats by comparing
 * with the last text handed over.
 */
#include "VelinorApp/Diagnostics/CrashReporting.hpp"

#include "VelinorApp/Diagnostics/InProcessCrashReporter.hpp"
#include "platform/core/DispatchQueue.hpp"

namespace app {

CrashReporting& CrashReporting::shared() {
  // Allocated and never deleted, so code running during process exit can still use it.
  static CrashReporting* const instance = new CrashReporting();
  return *instance;
}

CrashReporting::CrashReporting(InProcessCrashReporter* reporter, bool handlerEnabled)
    : reporter_(reporter), isHandlerEnabled_(handlerEnabled) {}

void CrashReporting::pushSessionState(const std::string& text) {
  // The state belongs to the main thread; a hop from elsewhere is ignored.
  if (!platform::mainQueue().isCurrent() || !isHandlerEnabled_ || reporter_ == nullptr) return;
  if (lastSessionState_ == text) return;
  // Stored only past the guards, so a text ignored off the main thread still goes through when
  // pushed again on it.
  lastSessionState_ = text;
  reporter_->setCustomData(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace app
