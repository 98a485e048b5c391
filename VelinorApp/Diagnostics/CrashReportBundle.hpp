#pragma once
// One crash report: the crash's own description next to what the
// application knew at the time. renderedText() is the file's text.

#include <chrono>
#include <optional>
#include <string>

namespace app {

struct CrashReportBundle {
  std::string crashText;
  std::string appVersion;
  std::string appBuild;
  std::string osVersion;
  std::string breadcrumbs;
  std::string diagnosticContext;
  std::string source;
  std::optional<std::chrono::system_clock::time_point> crashTime;
  std::optional<std::string> sessionState;

  // Labels padded to 13 characters; the crash-time line and the
  // session-state section only when they are present. Every embedded text
  // gets a line end of the report's own, even when it ends with one.
  std::string renderedText() const;
  // "yyyy-MM-dd HH:mm:ss ZZZZZ" in the local zone.
  static std::string crashTimeText(std::chrono::system_clock::time_point date);
};

}  // namespace app
