/*
 * Exercises duplicating, renaming and replacing profile files on real files in a temporary home
 * folder. Duplicating finds a free name by itself, while renaming refuses a taken one with an
 * alreadyExists error. Contents are read back after refusals and failures, because the old files
 * must survive them.
 */
#include "VelinorApp/ProfileLibrary/ProfileLibraryFiles.hpp"

#include "platform/core/FileError.hpp"
#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace files = app::ProfileLibraryFiles;

std::filesystem::path make(const std::string& name, const std::string& content) {
  const auto path = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(path, content);
  return path;
}

// Names of the plain files directly in the temporary home; folders are left out.
std::vector<std::string> names() {
  std::vector<std::string> result;
  for (const auto& entry : platform::listDirectory(testsupport::temporaryHome(), true))
    if (std::filesystem::is_regular_file(entry)) result.push_back(entry.filename().string());
  return result;
}

TEST(ProfileLibraryFiles, DuplicatesTakeTheFirstFreeName) {
  const auto night = make("Night.sdn", "n");
  EXPECT_EQ(files::duplicate(night).filename(), "Night copy.sdn");
  EXPECT_EQ(files::duplicate(night).filename(), "Night copy 2.sdn");
  EXPECT_EQ(files::duplicate(night).filename(), "Night copy 3.sdn");
  EXPECT_EQ(platform::readFileText(testsupport::temporaryHome() / "Night copy 3.sdn"), "n");
  // The suffix is added to the given file's own stem, so a copy of a copy does not continue the
  // numbering.
  EXPECT_EQ(files::duplicate(testsupport::temporaryHome() / "Night copy.sdn").filename(), "Night copy copy.sdn");
}

TEST(ProfileLibraryFiles, RenameNamesAndRefusesATakenName) {
  // Typed text is trimmed and its slash becomes a dash, which keeps it a single file name. No
  // value means there is nothing to rename: blank text, or a name that equals the current one once
  // trimmed. A change of case alone still counts as a new name.
  const std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> cases{
      {"  a/b  ", "Night", "a-b"}, {"Night", "Night", std::nullopt}, {" \t\n", "Night", std::nullopt},
      {"Night ", "Night", std::nullopt}, {"night", "Night", "night"},
  };
  for (const auto& [typed, current, expected] : cases) EXPECT_EQ(files::renamedName(typed, current), expected) << typed;

  const auto night = make("Night.sdn", "n");
  const auto day = make("Day.sdn", "d");
  try {
    files::rename(night, "Day");
    FAIL() << "renamed over another file";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(error.kind(), platform::FileError::Kind::alreadyExists);
  }
  EXPECT_EQ(platform::readFileText(night), "n");
  EXPECT_EQ(platform::readFileText(day), "d");
  // Only the stem is passed in; the old file's extension is kept.
  EXPECT_EQ(files::rename(night, "a-b").filename(), "a-b.sdn");
}

TEST(ProfileLibraryFiles, CopyReplacesWholeOrNotAtAll) {
  const auto source = make("source.sch", "new");
  const auto destination = make("library.sch", "old");
  EXPECT_TRUE(files::copyReplacing(source, destination));
  EXPECT_EQ(platform::readFileText(destination), "new");
  // Copying a file onto itself reports false and must leave its content alone.
  EXPECT_FALSE(files::copyReplacing(destination, destination));
  EXPECT_EQ(platform::readFileText(destination), "new");

  // A source that cannot be read leaves the old file in place, and no temporary behind.
  EXPECT_THROW(files::copyReplacing(testsupport::temporaryHome() / "missing.sch", destination), platform::FileError);
  EXPECT_EQ(platform::readFileText(destination), "new");
  // Root can read a file whatever its mode, so the copy would not fail there.
  if (::geteuid() != 0) {
    const auto unreadable = make("locked.sch", "secret");
    ::chmod(unreadable.c_str(), 0);
    EXPECT_THROW(files::copyReplacing(unreadable, destination), platform::FileError);
    EXPECT_EQ(platform::readFileText(destination), "new");
  }
  // A leftover temporary would show up as a name starting with a dot.
  for (const auto& name : names()) EXPECT_NE(name.front(), '.') << name;
}

}  // namespace
