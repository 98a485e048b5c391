#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "platform/core/Presenters.hpp"
#include "tests/support/StandInOpener.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

using platform::Workspace;

namespace {

// Records what the workspace asks of the desktop instead of asking it.
struct FakeDesktop {
  bool fileManagerAnswers = true;
  std::vector<std::vector<std::string>> shown;
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  FakeDesktop() {
    Workspace::setSeams({[this](const std::vector<std::string>& uris) {
                           shown.push_back(uris);
                           return fileManagerAnswers;
                         },
                         [this](const std::string& program, const std::vector<std::string>& args) {
                           started.emplace_back(program, args);
                           return true;
                         }});
  }
  ~FakeDesktop() { Workspace::resetSeams(); }
};

}  // namespace

TEST(Workspace, RevealAsksTheFileManagerOrOpensTheFolder) {
  FakeDesktop desktop;
  EXPECT_TRUE(Workspace::revealFile("/data/prints/curve 1.quad"));
  ASSERT_EQ(desktop.shown.size(), 1u);
  EXPECT_EQ(desktop.shown[0], (std::vector<std::string>{"file:///data/prints/curve%201.quad"}));
  EXPECT_TRUE(desktop.started.empty());

  desktop.fileManagerAnswers = false;
  EXPECT_TRUE(Workspace::revealFile("/data/prints/curve 1.quad"));
  ASSERT_EQ(desktop.started.size(), 1u);
  EXPECT_EQ(desktop.started[0].first, "xdg-open");
  EXPECT_EQ(desktop.started[0].second, (std::vector<std::string>{"file:///data/prints"}));
  EXPECT_FALSE(Workspace::revealFile(""));
}

// Events and main-queue work for that long.
void pumpFor(std::chrono::milliseconds time) {
  platform::TestHarness::waitUntil([] { return false; }, time);
}

// The stand-in opener, with the alerts answered by the test.
struct StandInOpener : testsupport::StandInOpener {
  platform::ScriptedPresenter presenter;
  StandInOpener() { platform::setDefaultPresenters(&presenter, &presenter); }
  ~StandInOpener() { platform::setDefaultPresenters(nullptr, nullptr); }
};

// An opener that stays running (a handler run in the foreground, as
// xdg-open does without a desktop session) is never waited for: the call
// returns at once, events keep flowing, and nothing is told as failed.
TEST(Workspace, AnOpenerThatStaysRunningCountsAsShownAndTheWindowKeepsGoing) {
  StandInOpener opener;
  opener.behave("stay");
  testsupport::EventTicks ticks;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Workspace::revealFile("/data/prints/curve " + std::to_string(i) + ".quad"));
  EXPECT_TRUE(Workspace::openURL("https://example.org/help"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return opener.recorded("pids").size() == 4; }));
  EXPECT_TRUE(ticks.keepComing());
  // The openers run side by side, so they record in any order.
  auto args = opener.recorded("args");
  std::sort(args.begin(), args.end());
  EXPECT_EQ(args, (std::vector<std::string>{"file:///data/prints", "file:///data/prints", "file:///data/prints",
                                            "https://example.org/help"}));
  EXPECT_TRUE(opener.presenter.alertsShown().empty());
}

// An opener that exits with a failure, or none at all: the user gets the
// path or address to open by hand.
TEST(Workspace, AFailedOpenerIsToldWithThePathToOpenByHand) {
  StandInOpener opener;
  opener.behave("3");
  opener.presenter.answerAlert("OK");
  EXPECT_TRUE(Workspace::revealFile("/data/prints/curve 1.quad"));
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return !opener.presenter.alertsShown().empty(); }));
  pumpFor(std::chrono::milliseconds(200));
  ASSERT_EQ(opener.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(opener.presenter.alertsShown()[0].messageText, "Nothing Showed the File");
  EXPECT_EQ(opener.presenter.alertsShown()[0].informativeText,
            "No program could show this item, so please open it yourself:\n/data/prints/curve 1.quad");
  EXPECT_EQ(opener.recorded("args"), (std::vector<std::string>{"file:///data/prints"}));

  // Failures told before the alert shows join it.
  opener.presenter.answerAlert("OK");
  Workspace::tellOpenFailure("file:///data/prints/a.quad");
  Workspace::tellOpenFailure("/data/prints/folder");
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return opener.presenter.alertsShown().size() == 2; }));
  pumpFor(std::chrono::milliseconds(100));
  ASSERT_EQ(opener.presenter.alertsShown().size(), 2u);
  EXPECT_EQ(opener.presenter.alertsShown()[1].informativeText,
            "No program could show these items, so please open it yourself:\n/data/prints/a.quad\n/data/prints/folder");

  opener.presenter.answerAlert("OK");
  EXPECT_TRUE(Workspace::openURL("https://example.org/help?a=1&b=2"));
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return opener.presenter.alertsShown().size() == 3; }));
  EXPECT_EQ(opener.presenter.alertsShown()[2].messageText, "Nothing Opened the Page");
  EXPECT_EQ(opener.presenter.alertsShown()[2].informativeText,
            "No program could open this address, so please open it yourself:\nhttps://example.org/help?a=1&b=2");

  // No opener at all: false, and told unless the caller tells it itself.
  opener.remove();
  opener.presenter.answerAlert("OK");
  EXPECT_FALSE(Workspace::openPath("/data/prints"));
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return opener.presenter.alertsShown().size() == 4; }));
  EXPECT_TRUE(opener.presenter.alertsShown()[3].informativeText.ends_with(":\n/data/prints"));
  EXPECT_FALSE(Workspace::revealFile("/data/prints/x.quad", Workspace::Failure::callerTells));
  pumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(opener.presenter.alertsShown().size(), 4u);
  EXPECT_TRUE(opener.presenter.unexpected().empty());
}

TEST(Workspace, AddressesGoToXdgOpenAsOneArgument) {
  FakeDesktop desktop;
  // Shell syntax and a leading dash stay inert inside a file URL.
  EXPECT_TRUE(Workspace::openPath("/tmp/-x; rm -rf ~"));
  EXPECT_EQ(desktop.started.back().second, (std::vector<std::string>{"file:///tmp/-x;%20rm%20-rf%20~"}));
  EXPECT_TRUE(Workspace::openURL("https://example.org/help?a=1&b=2"));
  EXPECT_EQ(desktop.started.back().second, (std::vector<std::string>{"https://example.org/help?a=1&b=2"}));
  for (const char* bad : {"", "--help", "relative/path", "not a url"}) {
    EXPECT_FALSE(Workspace::openURL(bad)) << bad;
  }
  EXPECT_EQ(desktop.started.size(), 2u);
}

TEST(Workspace, TrashCompletesOnTheMainQueue) {
  const auto file = testsupport::temporaryHome() / "old.quad";
  std::ofstream(file) << "x";
  std::optional<std::filesystem::path> trashed;
  std::string error = "not called";
  bool done = false;
  Workspace::moveToTrash(file, [&](std::optional<std::filesystem::path> where, const std::string& message) {
    trashed = where;
    error = message;
    done = true;
  });
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return done; }));
  EXPECT_TRUE(error.empty());
  ASSERT_TRUE(trashed);
  EXPECT_TRUE(std::filesystem::exists(*trashed));
  EXPECT_FALSE(std::filesystem::exists(file));

  done = false;
  Workspace::moveToTrash(file, [&](std::optional<std::filesystem::path> where, const std::string& message) {
    trashed = where;
    error = message;
    done = true;
  });
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return done; }));
  EXPECT_FALSE(trashed);
  EXPECT_FALSE(error.empty());
}

TEST(Workspace, ClipboardHoldsPlainText) {
  Workspace::setClipboardText("L: 50, a: 0, b: 0");
  EXPECT_EQ(Workspace::clipboardText(), "L: 50, a: 0, b: 0");
}

// A failure that arrives while the notice is up (its modal loop runs the
// main queue) waits for the next notice instead of stacking a second one.
TEST(Workspace, AFailureDuringTheNoticeWaitsForTheNextOne) {
  struct Presenter : platform::AlertPresenter {
    int depth = 0;
    int deepest = 0;
    std::vector<std::string> told;
    platform::AlertResponse runModal(const platform::AlertRequest& request) override {
      deepest = std::max(deepest, ++depth);
      told.push_back(request.informativeText);
      if (told.size() == 1) {
        Workspace::tellOpenFailure("/data/late.quad");
        platform::TestHarness::waitUntil([] { return false; }, std::chrono::milliseconds(100));
      }
      --depth;
      return {};
    }
  } presenter;
  platform::setDefaultPresenters(&presenter, nullptr);
  Workspace::tellOpenFailure("/data/first.quad");
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return presenter.told.size() == 2; }));
  platform::setDefaultPresenters(nullptr, nullptr);
  EXPECT_EQ(presenter.deepest, 1);
  EXPECT_TRUE(presenter.told[0].ends_with(":\n/data/first.quad"));
  EXPECT_TRUE(presenter.told[1].ends_with(":\n/data/late.quad"));
}
