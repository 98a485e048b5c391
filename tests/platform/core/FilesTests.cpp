/*
 * Checks file reading, writing, copying, trashing and listing, and the folder lookups, on real
 * files under a temporary home. Atomic writes are tested through what they leave behind: the
 * target's contents and mode, and the directory listing, which would show a stray temporary file.
 * Failures are expected as FileError with a kind, and in places an exact message. Some tests
 * change state of the whole process, such as the file-size limit or environment variables, so they
 * can't share a process with other tests running at the same time.
 */
#include "platform/core/Files.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "platform/core/Folders.hpp"
#include "tests/support/TemporaryHome.hpp"

namespace fs = std::filesystem;
using platform::FileError;

namespace {

fs::path home() { return testsupport::temporaryHome(); }

// Lowers the process's file-size limit so that writes past it fail with
// EFBIG, the way a full disk fails a write half-way.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered, as a process without privileges may raise that again up to the
  // hard limit, which the destructor relies on.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process; once it is ignored, the write fails with EFBIG instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Comes after the limit is restored, so that the default action is never in force together
    // with the low limit.
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int);
};

}  // namespace

TEST(Files, AtomicWriteReplacesAndReadsBack) {
  const fs::path file = home() / "a.json";
  platform::writeFileAtomically(file, std::string_view("first"));
  platform::writeFileAtomically(file, std::string_view("second"));
  EXPECT_EQ(platform::readFileText(file), "second");
  const std::vector<std::uint8_t> bytes = {0, 255, 10};
  platform::writeFileAtomically(file, bytes);
  EXPECT_EQ(platform::readFile(file), bytes);
  // No temporary file is left beside it.
  EXPECT_EQ(platform::listDirectory(home()).size(), 5u);  // a.json + the four XDG folders
}

TEST(Files, FailedAtomicWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const fs::path file = home() / "keep.txt";
  platform::writeFileAtomically(file, std::string_view("old contents"));
  // Taken with the target already in place, so an equal listing afterwards means that nothing was
  // added or lost.
  const auto before = platform::listDirectory(home());
  {
    // The limit lies between zero and the 4096 bytes written, so the failure can come after part
    // of the data is on disk.
    FileSizeLimit limit(16);
    try {
      platform::writeFileAtomically(file, std::string(4096, 'x'));
      FAIL() << "the write should have failed";
    } catch (const FileError& error) {
      // The error must name the file the caller asked for, not the temporary one.
      EXPECT_EQ(error.path(), file);
      EXPECT_NE(std::string(error.what()).find("keep.txt"), std::string::npos);
    }
  }
  EXPECT_EQ(platform::readFileText(file), "old contents");
  EXPECT_EQ(platform::listDirectory(home()), before);
}

// A save killed half-way leaves ".NAME.XXXXXX" beside its target. The next
// write into that folder removes those older than a day, and nothing else.
TEST(Files, StalePartialFilesAreSweptBeforeTheNextWriteThere) {
  const auto folder = home() / "sheets";
  fs::create_directories(folder / ".held.tif.Dir123");
  // One hour past the one-day limit, so the margin doesn't depend on how long the test takes.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(25);
  const std::vector<std::string> names = {
      ".Sheet 1.tif.a8Kq2Z",  // ours, old: swept
      ".curve.quad.Q9x0Lm",   // ours, old: swept
      ".fresh.tif.b7Jp1Y",    // ours, but perhaps a save still running
      ".bashrc.backup",       // a dot file's backup has the same shape
      ".notes.txt.bak",       // not six characters
      "Sheet 1.tif",          // the targets themselves
      ".held.tif.Dir123",     // a folder
  };
  for (const auto& name : names) {
    if (name != ".held.tif.Dir123") std::ofstream(folder / name) << "partial";
    // Dated back only after writing, because the write sets the time to now. The fresh file is
    // left out and keeps that time.
    if (name != ".fresh.tif.b7Jp1Y") fs::last_write_time(folder / name, old);
  }
  // The link's name fits the pattern and its target is an old regular file, so it survives only if
  // the sweep looks at the link itself.
  fs::create_symlink(folder / "Sheet 1.tif", folder / ".link.tif.L1nk00");
  fs::last_write_time(folder / "Sheet 1.tif", old);

  // The target's name has nothing to do with the leftovers: a write sweeps its whole folder.
  platform::writeFileAtomically(folder / "other.txt", std::string_view("x"));
  std::vector<std::string> left;
  for (const auto& entry : platform::listDirectory(folder)) left.push_back(entry.filename().string());
  // In byte order, which puts the dot before capitals and capitals before small letters.
  EXPECT_EQ(left, (std::vector<std::string>{".bashrc.backup", ".fresh.tif.b7Jp1Y", ".held.tif.Dir123",
                                            ".link.tif.L1nk00", ".notes.txt.bak", "Sheet 1.tif", "other.txt"}));
  // The second name is about the shortest that fits: a dot, a name, an extension and six
  // characters.
  for (const auto* name : {".Sheet 1.tif.a8Kq2Z", ".a.b.XXXXXX"}) EXPECT_TRUE(platform::isStalePartialFileName(name)) << name;
  // In turn these lack an extension before the six characters, have only five characters, have no
  // leading dot, lack the extension again, and have an empty one.
  for (const auto* name : {".bashrc.backup", ".x.tif.12345", "x.tif.123456", ".tif.123456", ".a..123456"})
    EXPECT_FALSE(platform::isStalePartialFileName(name)) << name;
}

TEST(Files, AtomicWriteKeepsPermissionsOfTheFileItReplaces) {
  const fs::path file = home() / "script.sh";
  platform::writeFileAtomically(file, std::string_view("1"));
  ::chmod(file.c_str(), 0750);
  // Replacing a file brings in a new one with its own mode, so 0750 survives only if the write
  // carries it over.
  platform::writeFileAtomically(file, std::string_view("2"));
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode and keeps the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0750u);
}

TEST(Files, ErrorsNameTheFileAndTheKind) {
  struct Case {
    const char* name;
    // The lambdas refer to the paths above by reference, so the table must not outlive them.
    std::function<void()> operation;
    FileError::Kind kind;
  };
  const fs::path missing = home() / "missing.txt";
  const fs::path folder = home() / "folder";
  platform::createDirectories(folder);
  const Case cases[] = {
      {"read missing", [&] { platform::readFile(missing); }, FileError::Kind::notFound},
      {"read folder", [&] { platform::readFile(folder); }, FileError::Kind::isADirectory},
      {"write into missing folder", [&] { platform::writeFileAtomically(home() / "no/x", std::string_view("x")); },
       FileError::Kind::notFound},
      {"atomic write over folder", [&] { platform::writeFileAtomically(folder, std::string_view("x")); },
       FileError::Kind::isADirectory},
      {"write in place into missing folder", [&] { platform::writeFileInPlace(home() / "no/x", std::string_view("x")); },
       FileError::Kind::notFound},
      {"remove missing", [&] { platform::removeItem(missing); }, FileError::Kind::notFound},
      {"copy missing", [&] { platform::copyItem(missing, home() / "b"); }, FileError::Kind::notFound},
      {"copy onto existing", [&] { platform::copyItem(folder, folder); }, FileError::Kind::alreadyExists},
      {"attributes of missing", [&] { platform::fileAttributes(missing); }, FileError::Kind::notFound},
      {"list missing", [&] { platform::listDirectory(missing); }, FileError::Kind::notFound},
      {"trash missing", [&] { platform::moveToTrash(missing); }, FileError::Kind::notFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.operation();
      // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip the
      // remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_NE(std::string(error.what()).find("The file “"), std::string::npos) << error.what();
    }
  }
  try {
    platform::readFile(missing);
  } catch (const FileError& error) {
    // The message gives the last part of the path only, in curly quotes.
    EXPECT_STREQ(error.what(), "The file “missing.txt” couldn’t be opened because there is no such file.");
  }
}

// A FIFO, a device and a sparse file claiming far more than it holds: each is
// refused at once, without waiting for a writer or reading without end.
TEST(Files, ReadsTakeRegularFilesOfTheirKindsSizeOnly) {
  const fs::path fifo = home() / "x.sch";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a missing check would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path device = home() / "x.sdn";
  // The path is a link with an ordinary name; the refusal has to come from what it leads to.
  // Reading /dev/zero would never reach an end.
  fs::create_symlink("/dev/zero", device);
  const fs::path sparse = home() / "big.sdn";
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 40 bytes is the size the file reports. The refusal must go by that size, before memory
    // is set aside or data is read.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);  // 1 TiB, no blocks
    ::close(fd);
  }
  struct Case {
    const char* name;
    std::function<void()> read;
    FileError::Kind kind;
    // Null where only the kind of error is checked.
    const char* message;
  };
  // The limit follows the kind of file passed: the same sparse file is refused at 64 MB as a
  // process file and at 256 MB when no kind is given.
  const Case cases[] = {
      {"fifo", [&] { platform::readFile(fifo); }, FileError::Kind::notARegularFile,
       "The file “x.sch” couldn’t be opened because it is not a regular file."},
      {"fifo head", [&] { platform::readFileHead(fifo, 16); }, FileError::Kind::notARegularFile, nullptr},
      {"device", [&] { platform::readFile(device, platform::fileKinds::processFile); },
       FileError::Kind::notARegularFile, nullptr},
      {"device head", [&] { platform::readFileHead(device, 16384); }, FileError::Kind::notARegularFile, nullptr},
      {"device for a library", [&] { platform::checkReadableFile(device, platform::fileKinds::image); },
       FileError::Kind::notARegularFile, nullptr},
      {"sparse", [&] { platform::readFile(sparse, platform::fileKinds::processFile); }, FileError::Kind::tooLarge,
       "The file “big.sdn” couldn’t be opened because it is larger than 64 MB, the most a process file may be."},
      {"sparse, any file", [&] { platform::readFileText(sparse); }, FileError::Kind::tooLarge,
       "The file “big.sdn” couldn’t be opened because it is larger than 256 MB, the most a file may be."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.read();
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      if (c.message) {
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
  // The head of a large file is still there to read; a small file reads whole.
  EXPECT_EQ(platform::readFileHead(sparse, 4), std::string(4, '\0'));
  platform::writeFileAtomically(home() / "small.txt", std::string_view("abc"));
  // Asking for more than the file holds gives what is there, without an error.
  EXPECT_EQ(platform::readFileHead(home() / "small.txt", 16384), "abc");
  EXPECT_EQ(platform::readFileText(home() / "small.txt", platform::fileKinds::curve), "abc");
  // A text file passes as an image: the check concerns the type of file and its size, not its
  // contents.
  EXPECT_NO_THROW(platform::checkReadableFile(home() / "small.txt", platform::fileKinds::image));
}

TEST(Files, CopyMoveAndRemoveWholeTrees) {
  const fs::path tree = home() / "tree";
  platform::createDirectories(tree / "sub");
  platform::createDirectories(tree / "sub");  // already there is fine
  platform::writeFileInPlace(tree / "sub" / "f.txt", std::string_view("data"));
  platform::copyItem(tree, home() / "copy");
  EXPECT_EQ(platform::readFileText(home() / "copy" / "sub" / "f.txt"), "data");
  // An existing folder is neither replaced nor merged into. The source has to survive the refusal,
  // since the next line moves it.
  EXPECT_THROW(platform::moveItem(home() / "copy", tree), FileError);  // destination exists
  platform::moveItem(home() / "copy", home() / "moved");
  EXPECT_FALSE(fs::exists(home() / "copy"));
  EXPECT_EQ(platform::readFileText(home() / "moved" / "sub" / "f.txt"), "data");
  platform::removeItem(home() / "moved");
  EXPECT_FALSE(fs::exists(home() / "moved"));
  // A plain file where a folder should be.
  EXPECT_THROW(platform::createDirectories(tree / "sub" / "f.txt"), FileError);
}

TEST(Files, WriteInPlaceKeepsTheFilesIdentity) {
  const fs::path file = home() / "inplace.txt";
  platform::writeFileInPlace(file, std::string_view("long original text"));
  struct stat before {};
  ::stat(file.c_str(), &before);
  // Shorter than before on purpose: without cutting the file, the 13 old characters after the
  // fifth would remain, giving "shortoriginal text".
  platform::writeFileInPlace(file, std::string_view("short"));
  struct stat after {};
  ::stat(file.c_str(), &after);
  // The same inode means the file was rewritten and not replaced, so hard links and open handles
  // still refer to it.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(platform::readFileText(file), "short");
}

TEST(Files, AttributesCarryNanosecondModificationTimes) {
  const fs::path file = home() / "t.bin";
  platform::writeFileInPlace(file, std::string_view("12345"));
  // The first entry is the access time, left as it is; the second sets the modification time.
  timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const auto attributes = platform::fileAttributes(file);
  EXPECT_EQ(attributes.size, 5u);
  EXPECT_TRUE(attributes.isRegularFile);
  EXPECT_FALSE(attributes.isDirectory);
  const auto since = attributes.modificationDate.time_since_epoch();
  // All nine decimals must survive; a time kept in microseconds would lose the final 789.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count(), 1700000000123456789LL);
  fs::create_symlink(file, home() / "link");
  const auto viaLink = platform::fileAttributes(home() / "link");
  EXPECT_TRUE(viaLink.isSymbolicLink);
  // The size is that of the file the link leads to, although the entry is also reported as a link.
  EXPECT_EQ(viaLink.size, 5u);
}

TEST(Files, ListingsAreSortedAndHiddenEntriesOptional) {
  const fs::path folder = home() / "list";
  platform::createDirectories(folder);
  // Created out of order, so that a sorted listing is unlikely to come about by chance.
  for (const char* name : {"b", ".hidden", "a"}) platform::writeFileInPlace(folder / name, std::string_view(""));
  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> result;
    for (const auto& p : paths) result.push_back(p.filename().string());
    return result;
  };
  EXPECT_EQ(names(platform::listDirectory(folder)), (std::vector<std::string>{".hidden", "a", "b"}));
  EXPECT_EQ(names(platform::listDirectory(folder, false)), (std::vector<std::string>{"a", "b"}));
}

TEST(Files, TrashFollowsTheFreedesktopLayout) {
  // The space in the name is there for the trash record, which must write it as %20.
  const fs::path doc = home() / "my doc.quad";
  platform::writeFileInPlace(doc, std::string_view("one"));
  const fs::path first = platform::moveToTrash(doc);
  platform::writeFileInPlace(doc, std::string_view("two"));
  const fs::path second = platform::moveToTrash(doc);
  const fs::path trash = home() / ".local/share/Trash";
  EXPECT_EQ(first, trash / "files" / "my doc.quad");
  // The first file already holds the name, so the second gets a number before its extension and
  // nothing is overwritten.
  EXPECT_EQ(second, trash / "files" / "my doc.2.quad");
  EXPECT_FALSE(fs::exists(doc));
  EXPECT_EQ(platform::readFileText(second), "two");
  const std::string info = platform::readFileText(trash / "info" / "my doc.quad.trashinfo");
  // rfind with position 0 tests only the start of the text, which leaves the deletion date open.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + (home() / "my%20doc.quad").string() + "\nDeletionDate=", 0), 0u) << info;
}

TEST(Folders, FollowHomeAndXdgVariables) {
  EXPECT_EQ(platform::homeDirectory(), home());
  EXPECT_EQ(platform::applicationSupportDirectory(), home() / ".local/share");
  EXPECT_EQ(platform::preferencesDirectory(), home() / ".config");
  EXPECT_EQ(platform::cachesDirectory(), home() / ".cache");
  // A relative XDG value is ignored, as the XDG rules say.
  ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
  ::unsetenv("XDG_CACHE_HOME");
  // The relative value falls back to the default under the home folder, as the unset cache
  // variable does below.
  EXPECT_EQ(platform::preferencesDirectory(), home() / ".config");
  EXPECT_EQ(platform::cachesDirectory(), home() / ".cache");
}

TEST(Folders, PrivateTemporaryDirectoriesAreUniqueAndClosed) {
  const fs::path a = platform::makePrivateTemporaryDirectory("Velinor-Diagnostics-");
  const fs::path b = platform::makePrivateTemporaryDirectory("Velinor-Diagnostics-");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), home() / "tmp");
  EXPECT_EQ(a.filename().string().rfind("Velinor-Diagnostics-", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat(a.c_str(), &info), 0);
  // Only the owner may list, enter or change the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The prefix becomes part of a path, so one that leads out of the temporary folder is refused.
  EXPECT_THROW(platform::makePrivateTemporaryDirectory("../escape"), FileError);
}

TEST(Folders, DriverRootsHaveDefaultsOverridesAndSettings) {
  // Clears settings from earlier tests, so that the defaults are what is seen first.
  platform::DriverRoots::reset();
  auto roots = platform::DriverRoots::current();
  EXPECT_EQ(roots.quadToneRIP, "/opt/QTR");
  EXPECT_EQ(roots.cupsPPDFolder, "/etc/cups/ppd");
  EXPECT_EQ(roots.userColorProfiles, home() / ".local/share/icc");
  ::setenv("VELINOR_QTR_ROOT", (home() / "qtr").c_str(), 1);
  // No reset is needed in between: the variable takes effect on the next call to current().
  EXPECT_EQ(platform::DriverRoots::current().quadToneRIP, home() / "qtr");
  ::unsetenv("VELINOR_QTR_ROOT");
  // `roots` is a copy taken before the override; changing it has no effect until setCurrent is
  // called.
  roots.sorvaneRIP = home() / "fixture";
  platform::DriverRoots::setCurrent(roots);
  EXPECT_EQ(platform::DriverRoots::current().sorvaneRIP, home() / "fixture");
  // Drops the setting again, so that later tests don't see the fixture path.
  platform::DriverRoots::reset();
  EXPECT_EQ(platform::DriverRoots::current().sorvaneRIP, "/opt/SorvaneRIP");
}
