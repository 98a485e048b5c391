/*
 * Turns window and menu notifications into log lines and a short session state for crash reports.
 * Each handler unpacks the typed record from its notification and returns when there is none.
 * Key-window, close and menu handlers also update the remembered window and action, then
 * publishSessionState sends the whole text again; sheet handlers only log. The remembered fields
 * have no lock, so the handlers must run on one thread.
 */
#include "VelinorApp/Diagnostics/UIActionTrail.hpp"

#include "VelinorApp/Diagnostics/CrashReporting.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Dates.hpp"
#include "shared/formats/UnicodeText.hpp"

namespace app {
namespace {

// The pointer form of any_cast gives null for another type instead of throwing. The result points
// into the notification and holds only as long as that does.
const TrailWindow* windowOf(const platform::Notification& notification) {
  return std::any_cast<TrailWindow>(&notification.object);
}

}  // namespace

UIActionTrail::UIActionTrail(VLNLog* log, CrashReporting* crashReporting, const platform::Clock& clock)
    : log_(log), crashReporting_(crashReporting), clock_(&clock) {}

void UIActionTrail::log(const std::string& text) {
  (log_ ? *log_ : VLNLog::shared()).log(VLNLogLevel::info, VLNLogCategory::ui, text);
}

void UIActionTrail::windowDidBecomeKey(const platform::Notification& notification) {
  const auto* window = windowOf(notification);
  // Repeated notices for the same window add neither a log line nor a new state.
  if (!window || lastKeyWindow_ == window->identity) return;
  lastKeyWindow_ = window->identity;
  keyWindowSummary_ = windowSummary(*window, true);
  log("window active: " + keyWindowSummary_);
  publishSessionState();
}

void UIActionTrail::windowWillClose(const platform::Notification& notification) {
  const auto* window = windowOf(notification);
  // Names beginning with "_" are the toolkit's own helper windows.
  if (!window || window->className.starts_with("_")) return;
  const std::string summary = windowSummary(*window, true);
  log("window closed: " + summary);
  // Closing a window other than the last key one is logged but leaves the state alone.
  if (lastKeyWindow_ != window->identity) return;
  lastKeyWindow_.reset();
  keyWindowSummary_ = "none (closed " + summary + ")";
  publishSessionState();
}

void UIActionTrail::windowWillBeginSheet(const platform::Notification& notification) {
  if (const auto* window = windowOf(notification)) log("sheet opening on " + windowSummary(*window, false));
}

void UIActionTrail::windowDidEndSheet(const platform::Notification& notification) {
  if (const auto* window = windowOf(notification)) log("sheet closed on " + windowSummary(*window, false));
}

void UIActionTrail::menuDidSendAction(const platform::Notification& notification) {
  const auto found = notification.userInfo.find("MenuItem");
  if (found == notification.userInfo.end()) return;
  const auto* item = std::any_cast<TrailMenuItem>(&found->second);
  if (!item) return;
  std::string text = "menu: '" + cleanTitle(item->title) + "'";
  if (!item->menuTitle.empty()) text += " in '" + cleanTitle(item->menuTitle) + "'";
  if (!item->selector.empty()) text += " action=" + item->selector;
  log(text);
  lastAction_ = text;
  publishSessionState();
}

std::string UIActionTrail::windowSummary(const TrailWindow& window, bool includeController) {
  std::string title = window.title;
  if (title.empty()) {
    // A path that ends in a slash has an empty filename, hence the second test.
    if (window.representedFile && !window.representedFile->filename().empty())
      title = window.representedFile->filename().string();
    else
      title = "(no title)";
  }
  std::string summary = "'" + cleanTitle(title) + "'";
  if (includeController)
    summary += " (" + (window.controllerTypeName.empty() ? window.className : window.controllerTypeName) + ")";
  return summary;
}

std::string UIActionTrail::cleanTitle(std::string_view title) {
  std::string text(title);
  // Line breaks become spaces first, byte by byte, which cannot hit part of a longer UTF-8
  // character; CR LF gives two spaces.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  const auto characters = shared::unicode::graphemeClusters(text);
  // Counting grapheme clusters keeps the cut from splitting a visible character: 80 stay whole, 81
  // become 79 and the ellipsis.
  if (characters.size() <= 80) return text;
  std::string cut;
  for (std::size_t i = 0; i < 79; ++i) cut += characters[i];
  return cut + "\u2026";
}

void UIActionTrail::publishSessionState() {
  const std::string state = "Key window: " + keyWindowSummary_ + "\nLast action: " + lastAction_ +
                            "\nRecorded: " + platform::formatLogTimestamp(clock_->now());
  (crashReporting_ ? *crashReporting_ : CrashReporting::shared()).pushSessionState(state);
}

}  // namespace app
