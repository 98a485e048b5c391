/*
 * Saves, loads, lists and names profile files inside a temporary home folder, so expected paths
 * are built from that folder. A profile goes through encoding to a file and back through load, and
 * the result is compared with the profile it started from. Failure cases check both the returned
 * value and the system log, because a refused encoding stays silent while a file-system failure
 * leaves one line.
 */
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/SystemLog.hpp"
#include "tests/shared/formats/FormatsTestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <mutex>

using shared::SorvaneChromeProfile;
using Library = shared::SorvaneChromeProfileLibrary;
namespace fs = std::filesystem;

namespace {

// Collects the system-log lines written during one test.
class LogCapture {
 public:
  LogCapture() {
    // The callback holds a pointer to this object, so the object must stay in place while the
    // capture is active.
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  // An empty callback ends the capture. This runs before the members are destroyed, so no later
  // record can reach a dead mutex or list.
  ~LogCapture() { platform::SystemLog::captureForTesting({}); }
  std::vector<std::string> lines() {
    // Returns a copy made under the lock, so the caller can read it while more records arrive.
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The name argument fills profileName; the file name is chosen separately when saving.
SorvaneChromeProfile profileNamed(const std::string& name) {
  SorvaneChromeProfile p;
  p.profileName = name;
  p.kind = SorvaneChromeProfile::Kind::quad;
  p.inputs = SorvaneChromeProfile::Inputs{{"Gray", {{"K", {0, 0.5, 1}}}}};
  p.device = shared::SCHDevice{"escp2-p800", 8, std::vector<std::string>{"K", "C"}};
  return p;
}

std::vector<std::string> namesOf(const std::vector<fs::path>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.filename().string());
  return names;
}

fs::path expectedFolder() { return testsupport::temporaryHome() / ".local/share/Velinor/Studio/profiles"; }

}  // namespace

TEST(SorvaneChromeProfileLibrary, SavesIntoTheProfilesFolderAndLoadsBack) {
  LogCapture log;
  EXPECT_EQ(Library::profilesFolder(), expectedFolder());
  // The folder must exist on disk once profilesFolder has returned it.
  EXPECT_TRUE(fs::is_directory(expectedFolder()));

  // The second argument decides the file name, not the profile's own name. The slash becomes a
  // dash, so the result is one file and not a subfolder.
  const auto saved = Library::save(profileNamed("Warm"), "Warm/Cool");
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, expectedFolder() / "Warm-Cool.sch");
  EXPECT_EQ(Library::load(*saved), profileNamed("Warm"));
  // The extension is appended even when the name already ends in it.
  EXPECT_EQ(Library::save(profileNamed("S"), "Selenium.sch"), expectedFolder() / "Selenium.sch.sch");

  // A second save under one name replaces the first.
  ASSERT_TRUE(Library::save(profileNamed("Second"), "Warm/Cool"));
  EXPECT_EQ(Library::load(*saved)->profileName, "Second");
  EXPECT_EQ(namesOf(Library::installedProfiles()), (std::vector<std::string>{"Selenium.sch.sch", "Warm-Cool.sch"}));

  // The file is laid out as jq lays it out: sorted members at every level.
  const auto text = formatstest::textOf(platform::readFile(*saved));
  EXPECT_EQ(formatstest::throughJQ(text), text);
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(SorvaneChromeProfileLibrary, ListsProfilesInDisplayOrder) {
  const auto folder = *Library::profilesFolder();
  for (const char* name : {"b.sch", "A.SCH", "c.txt", "a2.sch", "broken.sch", ".hidden.sch", "Z.Sch", "Étude.sch"})
    std::ofstream(folder / name) << "{}";
  // Opening the stream again empties the file, so this text replaces the "{}" written by the loop.
  std::ofstream(folder / "broken.sch") << "not a profile";
  fs::create_directory(folder / "folder");
  const auto listed = Library::installedProfiles();
  // The extension matches in any letter case and sorting ignores case too, with É placed between b
  // and Z. Listing goes by name, so broken.sch appears although load refuses it; c.txt and the
  // plain folder do not.
  EXPECT_EQ(namesOf(listed),
            (std::vector<std::string>{".hidden.sch", "A.SCH", "a2.sch", "b.sch", "broken.sch", "Étude.sch", "Z.Sch"}));
  EXPECT_FALSE(Library::load(folder / "broken.sch"));
  EXPECT_TRUE(Library::load(folder / "A.SCH"));
  EXPECT_FALSE(Library::load(folder / "missing.sch"));
}

TEST(SorvaneChromeProfileLibrary, WithoutAProfilesFolderNothingIsSavedOrListed) {
  LogCapture log;
  // A regular file on the path keeps the profiles folder from being created beneath it.
  std::ofstream(testsupport::temporaryHome() / ".local/share/Velinor") << "a file where the folder belongs";
  EXPECT_FALSE(Library::profilesFolder());
  EXPECT_FALSE(Library::save(profileNamed("X"), "X"));
  EXPECT_EQ(Library::installedProfiles(), std::vector<fs::path>{});
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST(SorvaneChromeProfileLibrary, FailuresAndUnencodableProfiles) {
  LogCapture log;
  auto bad = profileNamed("NaN");
  (*bad.inputs)["Gray"]["K"][1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(Library::encode(bad));
  EXPECT_FALSE(Library::write(bad, testsupport::temporaryHome() / "nan.sch"));
  EXPECT_FALSE(Library::save(bad, "nan"));
  // The refusal comes before anything reaches the disk, so no empty or partial file remains.
  EXPECT_FALSE(fs::exists(testsupport::temporaryHome() / "nan.sch"));
  EXPECT_FALSE(fs::exists(expectedFolder() / "nan.sch"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{}) << "an unencodable profile is not logged";

  // The file system refuses: a folder stands where the file should go.
  const auto occupied = testsupport::temporaryHome() / "occupied.sch";
  fs::create_directory(occupied);
  EXPECT_FALSE(Library::write(profileNamed("X"), occupied));
  EXPECT_TRUE(fs::is_directory(occupied));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 tests for a prefix; the rest of the message may vary.
  EXPECT_EQ(lines[0].rfind("SorvaneChromeProfile save failed: ", 0), 0u) << lines[0];

  // A replaced file is replaced whole.
  const auto file = testsupport::temporaryHome() / "replaced.sch";
  // The first file is over 5000 bytes long. If the shorter second write left any of its tail
  // behind, the load below would not give back the profile "S".
  ASSERT_TRUE(Library::write(profileNamed(std::string(5000, 'L')), file));
  ASSERT_TRUE(Library::write(profileNamed("S"), file));
  EXPECT_EQ(Library::load(file), profileNamed("S"));
}

TEST(SorvaneChromeProfileLibrary, DisplayName) {
  // Only the last extension is removed: "a.b.sch" keeps "a.b".
  EXPECT_EQ(Library::displayName("/x/Print A.sch"), "Print A");
  EXPECT_EQ(Library::displayName("a.b.sch"), "a.b");
  EXPECT_EQ(Library::displayName("/x/noextension"), "noextension");
  EXPECT_EQ(Library::fileExtension, "sch");
}
