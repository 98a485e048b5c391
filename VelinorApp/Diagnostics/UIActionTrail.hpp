#pragma once
// Records what the user does in the interface as info lines in the ui
// category of the log: which window is key, which windows close, which
// sheets open and close, and which menu commands are sent. Key-window
// changes and menu commands also refresh the session-state text handed to
// CrashReporting. Nothing in the application makes or registers a trail.
//
// Main thread only: the handlers are called for notifications posted there.
// A notification whose object or "MenuItem" entry is missing or of another
// type is ignored.

#include <any>
#include <optional>
#include <string>
#include <string_view>

#include "VelinorApp/Diagnostics/UIActionTrailRecords.hpp"
#include "platform/core/Clock.hpp"
#include "platform/core/NotificationCenter.hpp"

namespace app {

class CrashReporting;
class VLNLog;

class UIActionTrail {
 public:
  // Logs through the logger and hands states to the crash reporting (the
  // shared ones when null); all must outlive the trail.
  explicit UIActionTrail(VLNLog* log = nullptr, CrashReporting* crashReporting = nullptr,
                         const platform::Clock& clock = platform::Clock::system());

  void windowDidBecomeKey(const platform::Notification& notification);
  void windowWillClose(const platform::Notification& notification);
  void windowWillBeginSheet(const platform::Notification& notification);
  void windowDidEndSheet(const platform::Notification& notification);
  void menuDidSendAction(const platform::Notification& notification);

  bool isInstalled() const { return isInstalled_; }
  const std::any& eventMonitor() const { return eventMonitor_; }
  std::optional<std::uint64_t> lastKeyWindow() const { return lastKeyWindow_; }
  const std::string& keyWindowSummary() const { return keyWindowSummary_; }
  const std::string& lastAction() const { return lastAction_; }

  // "'title'" (or the represented file's name, or "(no title)"), cleaned,
  // with " (controller type)" when asked.
  static std::string windowSummary(const TrailWindow& window, bool includeController);
  // Line breaks become spaces; past 80 characters, the first 79 and "…".
  static std::string cleanTitle(std::string_view title);

 private:
  void publishSessionState();
  void log(const std::string& text);

  VLNLog* log_;
  CrashReporting* crashReporting_;
  const platform::Clock* clock_;
  bool isInstalled_ = false;
  std::any eventMonitor_;
  std::optional<std::uint64_t> lastKeyWindow_;
  std::string keyWindowSummary_ = "none";
  std::string lastAction_ = "none";
};

}  // namespace app
