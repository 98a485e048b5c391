#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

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

// The real opener: only an exit status of 0 counts as shown.
TEST(Workspace, ARevealCountsOnlyWhenTheOpenerSucceeds) {
  const auto bin = testsupport::temporaryHome() / "bin";
  std::filesystem::create_directories(bin);
  const auto opener = bin / "xdg-open";
  const char* saved = std::getenv("PATH");
  const std::string previous = saved ? saved : "";
  ::setenv("PATH", bin.c_str(), 1);
  Workspace::setSeams({[](const std::vector<std::string>&) { return false; }, Workspace::runOpener});
  for (const auto& [status, shown] : {std::pair{3, false}, std::pair{0, true}}) {
    std::ofstream(opener) << "#!/bin/sh\necho \"$@\" > '" << (bin / "args").string() << "'\nexit " << status << "\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    EXPECT_EQ(Workspace::revealFile("/data/prints/curve 1.quad"), shown) << status;
    EXPECT_EQ(Workspace::openPath("/data/prints"), shown) << status;
    std::ifstream recorded(bin / "args");
    std::string line;
    std::getline(recorded, line);
    EXPECT_EQ(line, "file:///data/prints");
  }
  std::filesystem::remove(opener);
  EXPECT_FALSE(Workspace::openPath("/data/prints"));  // no opener at all
  Workspace::resetSeams();
  ::setenv("PATH", previous.c_str(), 1);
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
