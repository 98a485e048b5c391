/*
 * Feeds window and menu notifications straight to the trail's handlers and checks the two places
 * they end up: log lines in the ui category and the context text handed to the crash reporter. The
 * trail remembers the key window and the last action between calls, so the order of the
 * notifications decides what each summary says. The clock is manual, which makes the recorded
 * times in the expected texts exact.
 */
#include "VelinorApp/Diagnostics/UIActionTrail.hpp"

#include "VelinorApp/Diagnostics/CrashReporting.hpp"
#include "VelinorApp/Diagnostics/InProcessCrashReporter.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using app::TrailMenuItem;
using app::TrailWindow;
using app::UIActionTrail;
using ::testing::ElementsAre;

namespace {

platform::Notification windowNotification(const TrailWindow& window) { return {"NSWindowDidBecomeKey", window, {}}; }

// A window is the notification's object, but a menu item travels in the extra values under the key
// MenuItem, and the object stays empty.
platform::Notification menuNotification(const TrailMenuItem& item) {
  return {"NSMenuDidSendAction", {}, {{"MenuItem", item}}};
}

struct TrailFixture : diagnostics_test::LoggerFixture {
  TrailFixture() : LoggerFixture("UTC") {}
  // Declaration order matters: reporting takes the address of reporter, and trail takes those of
  // log and reporting, so each must be built before and destroyed after its user.
  diagnostics_test::RecordingReporter reporter;
  app::CrashReporting reporting{&reporter, true};
  UIActionTrail trail{&log, &reporting, clock};

  // The first window has a title and a controller name. The second has neither, so its summary
  // must fall back to the file name and the window class.
  TrailWindow curves{1, "Curves", std::nullopt, "LinearizationViewController", "NSWindow"};
  TrailWindow layout{2, "", std::filesystem::path("/home/ada/Sheets/Portraits.vlnsheet"), "", "SheetWindow"};

  // Every trail line is at info in the ui category.
  std::vector<std::string> logged() {
    const auto messages = loggedMessages();
    for (const auto& record : capture.records()) {
      EXPECT_EQ(record.category, "ui");
      EXPECT_EQ(record.level, platform::LogLevel::info);
    }
    return messages;
  }
};

}  // namespace

TEST_F(TrailFixture, KeyWindowsClosingsAndSheetsBecomeBreadcrumbs) {
  trail.windowDidBecomeKey(windowNotification(curves));
  // Becoming key again without a change adds neither a log line nor a hand-over.
  trail.windowDidBecomeKey(windowNotification(curves));
  trail.windowWillBeginSheet(windowNotification(curves));
  trail.windowDidEndSheet(windowNotification(curves));
  trail.windowDidBecomeKey(windowNotification(layout));
  // The other window is key by now, so this closing is logged but leaves the key window summary as
  // it was.
  trail.windowWillClose(windowNotification(curves));
  EXPECT_EQ(trail.keyWindowSummary(), "'Portraits.vlnsheet' (SheetWindow)");
  trail.windowWillClose(windowNotification(layout));
  // Closing this tool tip window leaves no trace in the log or in the summary.
  trail.windowWillClose(windowNotification({3, "Tool tip", std::nullopt, "", "_QToolTip"}));

  EXPECT_THAT(logged(), ElementsAre("window active: 'Curves' (LinearizationViewController)", "sheet opening on 'Curves'",
                                    "sheet closed on 'Curves'", "window active: 'Portraits.vlnsheet' (SheetWindow)",
                                    "window closed: 'Curves' (LinearizationViewController)",
                                    "window closed: 'Portraits.vlnsheet' (SheetWindow)"));
  EXPECT_EQ(trail.keyWindowSummary(), "none (closed 'Portraits.vlnsheet' (SheetWindow))");
  EXPECT_FALSE(trail.lastKeyWindow());
  // Eight notifications lead to three hand-overs: two changes of key window and the closing of the
  // key window. Sheets and the closing of a window that is not key are logged without one.
  EXPECT_THAT(reporter.handed,
              ElementsAre("Key window: 'Curves' (LinearizationViewController)\nLast action: none\n"
                          "Recorded: 2024-03-05 13:07:09.123 Z",
                          "Key window: 'Portraits.vlnsheet' (SheetWindow)\nLast action: none\n"
                          "Recorded: 2024-03-05 13:07:09.123 Z",
                          "Key window: none (closed 'Portraits.vlnsheet' (SheetWindow))\nLast action: none\n"
                          "Recorded: 2024-03-05 13:07:09.123 Z"));
  EXPECT_FALSE(trail.isInstalled());
  EXPECT_FALSE(trail.eventMonitor().has_value());
}

TEST_F(TrailFixture, MenuCommandsBecomeTheLastAction) {
  trail.windowDidBecomeKey(windowNotification(curves));
  trail.menuDidSendAction(menuNotification({"Save As\u2026", "File", "saveDocumentAs:"}));
  clock.advance(std::chrono::seconds(2));
  // The carriage return and the line feed each become one blank, hence the two blanks in the
  // result. With menu title and action empty, the "in" and "action=" parts are left out.
  trail.menuDidSendAction(menuNotification({"Two\r\nLines", "", ""}));
  EXPECT_THAT(logged(), ElementsAre("window active: 'Curves' (LinearizationViewController)",
                                    "menu: 'Save As\u2026' in 'File' action=saveDocumentAs:", "menu: 'Two  Lines'"));
  EXPECT_EQ(trail.lastAction(), "menu: 'Two  Lines'");
  EXPECT_EQ(reporter.handed.back(),
            "Key window: 'Curves' (LinearizationViewController)\nLast action: menu: 'Two  Lines'\n"
            "Recorded: 2024-03-05 13:07:11.123 Z");
}

// Payloads can hold a value of any type, so a handler has to check before using one. An empty
// object, a string, a number and a string under MenuItem must all leave the trail unchanged.
TEST_F(TrailFixture, NotificationsWithoutTheirRecordAreIgnored) {
  trail.windowDidBecomeKey({"NSWindowDidBecomeKey", {}, {}});
  trail.windowWillClose({"NSWindowWillClose", std::string("Curves"), {}});
  trail.windowWillBeginSheet({"NSWindowWillBeginSheet", 42, {}});
  trail.menuDidSendAction({"NSMenuDidSendAction", {}, {}});
  trail.menuDidSendAction({"NSMenuDidSendAction", {}, {{"MenuItem", std::string("Save")}}});
  EXPECT_TRUE(logged().empty());
  EXPECT_TRUE(reporter.handed.empty());
  EXPECT_EQ(trail.keyWindowSummary(), "none");
}

TEST(UIActionTrailText, SummariesAndCleanedTitles) {
  // The flag decides whether the name in brackets is added. That name is the controller's if there
  // is one, otherwise the window class.
  EXPECT_EQ(UIActionTrail::windowSummary({7, "", std::nullopt, "", "QWidget"}, false), "'(no title)'");
  EXPECT_EQ(UIActionTrail::windowSummary({7, "", std::nullopt, "", "QWidget"}, true), "'(no title)' (QWidget)");
  EXPECT_EQ(UIActionTrail::windowSummary({7, "Tab\nbed", std::nullopt, "Editor", "QWidget"}, true),
            "'Tab bed' (Editor)");
  const std::string hundred(100, 'x');
  // The limit is 80 characters with the ellipsis included: 100 are cut to 79 plus the ellipsis,
  // while exactly 80 stay whole.
  EXPECT_EQ(UIActionTrail::cleanTitle(hundred), std::string(79, 'x') + "\u2026");
  EXPECT_EQ(UIActionTrail::cleanTitle(std::string(80, 'y')), std::string(80, 'y'));
  // Characters, not bytes: 81 umlauts are cut to 79 of them.
  std::string umlauts;
  for (int i = 0; i < 81; ++i) umlauts += "\xC3\xBC";
  // Each ü takes two bytes in UTF-8, so 79 of them are the first 158 bytes.
  EXPECT_EQ(UIActionTrail::cleanTitle(umlauts), umlauts.substr(0, 158) + "\u2026");
}
