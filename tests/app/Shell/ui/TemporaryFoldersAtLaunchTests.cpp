// What the launch does with the temporary folder: it starts whatever TMPDIR
// names, and it removes the folders copies killed mid-work left there,
// keeping those a running copy still holds.
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "tests/support/LockHolders.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::TestHarness;

fs::path home() { return testsupport::temporaryHome(); }

fs::path runtimeFolder() {
  const fs::path runtime = home() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  return runtime;
}

// A folder as a copy of velinor leaves it: its lock file (unlocked once the
// copy is gone, since the lock dies with its process) and some work.
fs::path leftFolder(const fs::path& parent, const std::string& name, bool withLock = true) {
  const fs::path folder = parent / name;
  fs::create_directories(folder);
  platform::writeFileAtomically(folder / "work.pdf", "%PDF-1.4\n");
  if (withLock) platform::writeFileAtomically(folder / "in-use", "");
  return folder;
}

}  // namespace

// After kill -9 every kind of folder velinor makes is left behind: a launch
// removes them, in the temporary folder and in the render cache, but keeps
// one whose lock another running copy holds (here flock(1) holds it), one
// being made this moment (no lock file yet, new) and names not its own.
TEST(TemporaryFoldersAtLaunch, ALaunchRemovesWhatKilledCopiesLeftAndKeepsWhatARunningCopyHolds) {
  const fs::path tmp = platform::temporaryDirectory();
  const fs::path pipelines = platform::cachesDirectory() / "Velinor/PrintRenderCache/tmp";
  std::vector<fs::path> abandoned;
  for (const char* name : {"velinor-sheet-a1b2c3", "velinor-ppdQ7rT2x", "velinor-device-values-k9Lm0p",
                           "velinor-pdfprobe-Zx81aa", "SorvaneRIP-install-4Hh2Jk"})
    abandoned.push_back(leftFolder(tmp, name));
  abandoned.push_back(leftFolder(pipelines, "job-7-Ab12Cd"));
  // Left by a build before the lock: no lock file, and older than a minute.
  const fs::path older = leftFolder(tmp, "velinor-ppdOLDold", false);
  fs::last_write_time(older, fs::file_time_type::clock::now() - 5min);
  abandoned.push_back(older);

  std::vector<fs::path> kept{leftFolder(tmp, "velinor-device-values-NEWnew", false), leftFolder(tmp, "velinor-other-1"),
                             leftFolder(tmp, "velinor-ppdHELD01"), leftFolder(pipelines, "job-8-Held01")};
  platform::writeFileAtomically(tmp / "velinor-ppdFILE00", "a file, not a folder");
  kept.push_back(tmp / "velinor-ppdFILE00");
  std::vector<std::unique_ptr<testsupport::StartedProcess>> holders;
  for (const auto& held : {kept[2], kept[3]}) {
    holders.push_back(std::make_unique<testsupport::StartedProcess>(
        "/usr/bin/flock", std::vector<std::string>{(held / "in-use").string(), "sleep", "300"},
        std::map<std::string, std::string>{}, (home() / ("flock-" + held.filename().string() + ".log")).string()));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return testsupport::lockHeldElsewhere(held / "in-use"); }, 10s));
  }

  testsupport::StartedProcess launch(VELINOR_APP_PATH, {}, {{"XDG_RUNTIME_DIR", runtimeFolder().string()}},
                                     (home() / "launch.log").string());
  const auto gone = [&] {
    return std::none_of(abandoned.begin(), abandoned.end(), [](const fs::path& f) { return fs::exists(f); });
  };
  EXPECT_TRUE(TestHarness::waitUntil([&] { return gone() || !launch.running(); }, 60s));
  EXPECT_TRUE(launch.running()) << launch.output();
  for (const auto& folder : abandoned) EXPECT_FALSE(fs::exists(folder)) << folder;
  for (const auto& folder : kept) EXPECT_TRUE(fs::exists(folder)) << folder;
  EXPECT_TRUE(fs::exists(kept[2] / "work.pdf"));
  EXPECT_EQ(launch.stop(SIGTERM, 30s), std::optional(0)) << launch.output();
  for (auto& holder : holders) holder->stop(SIGTERM, 10s);
}

// TMPDIR naming no folder, or a file: the launch runs on to its window (a
// second launch is answered and hands over), and ends as usual.
TEST(TemporaryFoldersAtLaunch, ALaunchStartsWhateverTMPDIRNames) {
  const fs::path file = home() / "not-a-folder";
  platform::writeFileAtomically(file, "text");
  for (const fs::path& temporary : {fs::path("/nonexistent"), file}) {
    SCOPED_TRACE(temporary.string());
    const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtimeFolder().string()},
                                                         {"TMPDIR", temporary.string()}};
    testsupport::StartedProcess first(VELINOR_APP_PATH, {}, environment, (home() / "first.log").string());
    ASSERT_TRUE(TestHarness::waitUntil([&] { return fs::exists(home() / "run/velinor/instance") || !first.running(); },
                                       60s));
    testsupport::StartedProcess second(VELINOR_APP_PATH, {}, environment, (home() / "second.log").string());
    EXPECT_EQ(second.wait(60s), std::optional(0)) << second.output() << first.output();
    EXPECT_TRUE(first.running()) << first.output();
    EXPECT_EQ(first.stop(SIGTERM, 30s), std::optional(0)) << first.output();
    EXPECT_EQ(first.output().find("terminate called"), std::string::npos) << first.output();
    second.stop(SIGKILL, 10s);
  }
}
