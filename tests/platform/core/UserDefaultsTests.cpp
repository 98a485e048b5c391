/*
 * Tests the settings store from typed access in memory up to recovery from a file it cannot use.
 * Constructing a UserDefaults with a path reads that file at once, and a file that cannot be used
 * is moved aside under a name ending in ".unreadable". Setters change the value in memory and then
 * write the file, returning whether that worked. Most checks therefore open a second instance on
 * the same path to see what reached the disk. When the old file cannot be moved, writing stops so
 * that it survives.
 */
#include "platform/core/UserDefaults.hpp"

#include <gtest/gtest.h>

#include "platform/core/Files.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

TEST(UserDefaults, TypedValuesAbsentIsNotFalseAndWrongTypeIsAbsent) {
  platform::UserDefaults defaults;
  // The Value getters tell an absent key from a stored false; the ForKey getters fall back to
  // false or 0.
  EXPECT_EQ(defaults.boolValue("SorvanePrerenderEnabled"), std::nullopt);
  EXPECT_FALSE(defaults.boolForKey("SorvanePrerenderEnabled"));
  defaults.setBool("SorvanePrerenderEnabled", false);
  EXPECT_EQ(defaults.boolValue("SorvanePrerenderEnabled"), false);
  defaults.setInteger("count", 3);
  defaults.setDouble("ratio", 0.5);
  defaults.setString("name", "x");
  defaults.setData("blob", {0, 1, 255});
  EXPECT_EQ(defaults.integerValue("count"), 3);
  EXPECT_EQ(defaults.doubleValue("count"), 3.0);  // integers widen
  EXPECT_EQ(defaults.integerValue("ratio"), std::nullopt);
  EXPECT_EQ(defaults.boolValue("count"), std::nullopt);
  EXPECT_EQ(defaults.stringValue("count"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("name"), std::nullopt);
  EXPECT_EQ(defaults.dataValue("blob"), (platform::UserDefaults::Data{0, 1, 255}));
  // boolForKey converts the stored 3 to true, where boolValue above refused it for its type.
  EXPECT_TRUE(defaults.boolForKey("count"));
  // integerForKey cannot report a missing value, so the 0.5 that integerValue refuses comes out as
  // 0.
  EXPECT_EQ(defaults.integerForKey("ratio"), 0);
  // Registered values lie beneath those that were set: setting 1 hides the registered 2, and
  // removing the key brings the 2 back.
  defaults.registerDefaults({{"NewImagePlacementMode", 2}});
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 2);
  defaults.setInteger("NewImagePlacementMode", 1);
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 1);
  defaults.remove("NewImagePlacementMode");
  EXPECT_EQ(defaults.integerValue("NewImagePlacementMode"), 2);
}

TEST(UserDefaults, StandardInstancePersistsAsOneJsonFile) {
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.file(), testsupport::temporaryHome() / ".config/Velinor/defaults.json");
  EXPECT_TRUE(defaults.set("QuadToneRIPPrinterSetup.lastCurveFolder", "/home/u/curves"));
  // JSON has no type for binary data, so these bytes must be encoded in the file and recognised
  // again on reading, even within a list.
  defaults.set("list", nlohmann::json::array({1, "two", nlohmann::json::binary({7})}));
  defaults.setDouble("whole", 1.0);
  // A fresh instance has nothing in memory, so what it returns must have come from the file.
  platform::UserDefaults reread(*defaults.file());
  EXPECT_EQ(reread.stringValue("QuadToneRIPPrinterSetup.lastCurveFolder"), "/home/u/curves");
  EXPECT_EQ(reread.arrayValue("list")->at(2).get_binary(), (std::vector<std::uint8_t>{7}));
  EXPECT_EQ(reread.doubleValue("whole"), 1.0);
  EXPECT_EQ(reread.integerValue("whole"), std::nullopt);  // stays a double on disk
}

TEST(UserDefaults, UnreadableFileIsKeptAsideAndNeverOverwritten) {
  const auto file = testsupport::temporaryHome() / "broken.json";
  platform::writeFileAtomically(file, std::string_view("{not json"));
  platform::UserDefaults defaults(file);
  EXPECT_EQ(defaults.object("x"), std::nullopt);
  defaults.setBool("x", true);
  auto aside = file;
  // += appends to the file name without adding a separator, which gives "broken.json.unreadable".
  aside += ".unreadable";
  EXPECT_EQ(platform::readFileText(aside), "{not json");
  EXPECT_EQ(platform::UserDefaults(file).boolValue("x"), true);
}

TEST(UserDefaults, FailedWriteKeepsTheValueInMemoryAndSaysSo) {
  // The settings folder's place is taken by a file.
  platform::writeFileAtomically(testsupport::temporaryHome() / "blocked", std::string_view(""));
  // The parent of this path is a regular file, so the settings folder cannot be created and each
  // write fails.
  platform::UserDefaults defaults(testsupport::temporaryHome() / "blocked" / "defaults.json");
  EXPECT_FALSE(defaults.setInteger("a", 1));
  EXPECT_EQ(defaults.integerValue("a"), 1);
}

namespace {

namespace fs = std::filesystem;

// Gives an absent notice a visible text, so a comparison or a printed line shows plainly that
// there was none.
std::string noticeOf(platform::UserDefaults& defaults) { return defaults.takeUnreadableNotice().value_or("(none)"); }

}  // namespace

// Whatever stands under the settings file's name and cannot be used is kept
// for the user under a name of its own; the settings start empty, the next
// write makes a new file, and the notice says why and where the old one went.
TEST(UserDefaults, AFileThatCannotBeReadIsKeptAsideWithItsReason) {
  // make puts something unusable at the settings path, and keptWhole later checks that the same
  // thing, unchanged, stands under the new name.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string reason;  // in the notice's parentheses; empty for a file that does not parse
    std::function<bool(const fs::path&)> keptWhole;
  };
  // The FIFO needs its type checked before it is opened for reading, since opening one without a
  // writer blocks and would hang the test. The folder shows that the move takes the contents
  // along.
  const std::vector<Case> cases{
      {"not JSON", [](const fs::path& f) { platform::writeFileAtomically(f, std::string_view("{not json")); }, "",
       [](const fs::path& a) { return platform::readFileText(a) == "{not json"; }},
      {"a JSON list", [](const fs::path& f) { platform::writeFileAtomically(f, std::string_view("[1]")); }, "",
       [](const fs::path& a) { return platform::readFileText(a) == "[1]"; }},
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "is not a regular file",
       [](const fs::path& a) { return fs::is_fifo(a); }},
      {"past the size limit",
       [](const fs::path& f) {
         // The temporary stream closes at the end of this statement, so "{}" is on disk before the
         // file is grown to one byte past 16 MiB.
         std::ofstream(f) << "{}";
         fs::resize_file(f, (std::uintmax_t{16} << 20) + 1);
       },
       "16 MB", [](const fs::path& a) { return fs::file_size(a) == (std::uintmax_t{16} << 20) + 1; }},
      {"a folder",
       [](const fs::path& f) {
         fs::create_directories(f);
         std::ofstream(f / "inside") << "x";
       },
       "folder", [](const fs::path& a) { return fs::exists(a / "inside"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = testsupport::temporaryHome() / c.what;
    // A folder for each case keeps the kept files apart; in a shared one the second would get a
    // numbered name.
    fs::create_directories(folder);
    const fs::path file = folder / "defaults.json";
    c.make(file);
    fs::path aside = file;
    aside += ".unreadable";
    // The constructor does the work here: it tries to read the file, moves it aside and prepares
    // the notice.
    platform::UserDefaults defaults(file);
    EXPECT_EQ(defaults.object("x"), std::nullopt);
    const std::string notice = noticeOf(defaults);
    // A file that was read but does not parse is called damaged and gets no reason in parentheses.
    // The others were never read, so the notice gives the reason and says simply "the file".
    if (c.reason.empty()) {
      EXPECT_EQ(notice, "The settings file " + file.string() +
                            " could not be read, so every setting is back at its default. The damaged file was kept as " +
                            aside.string() + ".");
    } else {
      EXPECT_TRUE(notice.starts_with("The settings file " + file.string() + " could not be read (")) << notice;
      EXPECT_NE(notice.find(c.reason), std::string::npos) << notice;
      EXPECT_TRUE(notice.ends_with("), so every setting is back at its default. The file was kept as " +
                                   aside.string() + "."))
          << notice;
    }
    // The path is free after the move, so writing may go on.
    EXPECT_FALSE(defaults.isWritingStopped());
    EXPECT_TRUE(defaults.setBool("x", true));
    // Checked after the write above, to show that saving new settings leaves the kept file alone.
    EXPECT_TRUE(c.keptWhole(aside));
    EXPECT_EQ(platform::UserDefaults(file).boolValue("x"), true);
  }
}

// A second unreadable file never replaces the one kept before it.
TEST(UserDefaults, AnEarlierKeptFileIsNotReplaced) {
  const fs::path file = testsupport::temporaryHome() / "defaults.json";
  for (const char* text : {"{first", "{second", "{third"}) {
    platform::writeFileAtomically(file, std::string_view(text));
    // Constructing the object is enough to move the file, which frees the path for the next round.
    // The kept names run ".unreadable", ".unreadable-2", ".unreadable-3".
    platform::UserDefaults defaults(file);
  }
  EXPECT_EQ(platform::readFileText(file.string() + ".unreadable"), "{first");
  EXPECT_EQ(platform::readFileText(file.string() + ".unreadable-2"), "{second");
  EXPECT_EQ(platform::readFileText(file.string() + ".unreadable-3"), "{third");
}

// As an ordinary user, in a home of its own: a file the user may not read
// is kept aside; one that cannot be moved either (its folder is read-only)
// stays where it is, is never written, and the notice says so.
VELINOR_TEST_CHILD(settingsTheUserCannotRead) {
  // Created before HOME is read, so that the paths below lie inside the child's own home.
  testsupport::ChildHome home;
  const fs::path base = std::getenv("HOME");
  for (const char* what : {"movable", "stuck"}) {
    const fs::path folder = base / what;
    fs::create_directories(folder);
    const fs::path file = folder / "defaults.json";
    platform::writeFileAtomically(file, std::string_view("{\"kept\": true}"));
    ::chmod(file.c_str(), 0);
    // Renaming a file needs write permission on its folder, not on the file. Mode 0555 therefore
    // blocks the move, while mode 0 on the file blocks the reading in both cases.
    if (std::string(what) == "stuck") ::chmod(folder.c_str(), 0555);
    platform::UserDefaults defaults(file);
    std::printf("%s notice %s\n", what, noticeOf(defaults).c_str());
    // The two numbers should be opposites: writing goes on after a successful move and is refused
    // when the file had to stay.
    std::printf("%s stopped %d written %d\n", what, defaults.isWritingStopped(), defaults.setBool("x", true));
    ::chmod(file.c_str(), 0600);
    ::chmod((folder / "defaults.json.unreadable").c_str(), 0600);
    std::error_code ignored;
    // The modes were restored just above so the files can be read again. The settings file is
    // shown as new if it holds x, and otherwise by its raw text, which reveals whether the old
    // content is still there.
    std::printf("%s file %s\n", what,
                !fs::exists(file)                                     ? "(none)"
                : platform::UserDefaults(file).boolValue("x") == true ? "(the new settings)"
                                                                      : platform::readFileText(file).c_str());
    std::printf("%s aside %s\n", what,
                fs::exists(folder / "defaults.json.unreadable")
                    ? platform::readFileText(folder / "defaults.json.unreadable").c_str()
                    : "(none)");
    ::chmod(folder.c_str(), 0755);
  }
  return 0;
}

TEST(UserDefaults, AFileTheUserMayNotReadIsKeptAndSaidTruthfully) {
  // Run as an ordinary user because root may read and move files whatever their modes say, and
  // neither failure would occur.
  const auto run = testsupport::runChild("settingsTheUserCannotRead", testsupport::asOrdinaryUser());
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  std::map<std::string, std::string> seen;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // The first two words form the key and the rest is the value: "stuck stopped 1 written 0"
    // becomes "stuck stopped" with "1 written 0". Lines with fewer than two spaces are passed
    // over.
    const auto second = line.find(' ', line.find(' ') + 1);
    if (second != std::string::npos) seen[line.substr(0, second)] = line.substr(second + 1);
  }
  EXPECT_NE(seen["movable notice"].find(" could not be read (The file “defaults.json” couldn’t be opened because you "
                                        "don’t have permission to access it), so every setting is back at its default. "
                                        "The file was kept as "),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(seen["movable notice"].ends_with("/movable/defaults.json.unreadable.")) << run.output;
  EXPECT_EQ(seen["movable stopped"], "0 written 1");
  EXPECT_EQ(seen["movable aside"], "{\"kept\": true}");
  // The old content is under the kept name and the new settings have taken the original path, so
  // nothing was lost.
  EXPECT_EQ(seen["movable file"], "(the new settings)");

  EXPECT_NE(seen["stuck notice"].find("/stuck/defaults.json could not be read ("), std::string::npos) << run.output;
  // This notice gives two reasons, one for the failed reading and one for the failed move.
  EXPECT_NE(seen["stuck notice"].find("), and it could not be moved aside (The file “defaults.json” couldn’t be moved "),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(seen["stuck notice"].ends_with(
      "), so it was left as it is. Every setting is at its default for now, and settings changed now are not saved."))
      << run.output;
  EXPECT_EQ(seen["stuck stopped"], "1 written 0");
  // The original text is still in place although setBool was called, which shows that the refused
  // write did not touch the file.
  EXPECT_EQ(seen["stuck file"], "{\"kept\": true}");
  EXPECT_EQ(seen["stuck aside"], "(none)");
}
