/*
 * Compares SHA-256 file digests with an outside tool's, then tests the memo that spares reading an
 * unchanged file again. The memo goes by size and modification date, so the tests rewrite a file
 * and set its date by hand to decide whether the stored digest still counts. A counting function
 * passed to memoisedDigest shows whether a digest was computed or recalled.
 */
#include "VelinorApp/PrintQueue/FileHasher.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using app::FileHasher;

// sha256sum's answer, as a user would check it.
std::string sha256sum(const std::filesystem::path& file) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/sha256sum";
  request.arguments = {file.string()};
  const auto result = platform::runProcess(request);
  // The tool prints the digest's 64 hex digits first and the file name after them. With no output
  // this is an empty string, and the comparison fails.
  return result.standardOutput.substr(0, 64);
}

void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  platform::writeFileAtomically(file, bytes);
}

// Sets the modification date to a fixed second and nanosecond.
void touch(const std::filesystem::path& file, long seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  // A failed ASSERT leaves this helper only; the calling test carries on.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(FileHasherTest, DigestsMatchSha256sum) {
  const auto folder = testsupport::temporaryHome();
  struct Case {
    std::string name;
    std::size_t size;
  };
  for (const auto& [name, size] : std::vector<Case>{{"empty", 0}, {"one", 1}, {"mib", 1 << 20}, {"more", (1 << 20) + 7}}) {
    std::vector<std::uint8_t> bytes(size);
    // Since 31 is odd, the bytes run through all 256 values before repeating: 10, 41, 72 and so
    // on.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 10);
    const auto file = folder / name;
    write(file, bytes);
    const auto digest = FileHasher::hexDigest(file);
    ASSERT_TRUE(digest) << name;
    EXPECT_EQ(*digest, sha256sum(file)) << name;
    EXPECT_EQ(digest->find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(FileHasher::hexDigest(folder / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // A missing file and a folder give no digest, unlike the empty file, which has one.
  EXPECT_EQ(FileHasher::hexDigest(folder / "missing"), std::nullopt);
  EXPECT_EQ(FileHasher::hexDigest(folder), std::nullopt);
}

TEST(FileHasherTest, MemoFollowsSizeAndNanosecondDate) {
  const auto file = testsupport::temporaryHome() / "image.tif";
  write(file, {1, 2, 3});
  touch(file, 1'700'000'000, 5);
  const auto first = FileHasher::contentHash(file);
  ASSERT_TRUE(first);

  // Same size, same date: the memo answers, though the bytes differ.
  write(file, {9, 9, 9});
  // Writing changed the date, so the old one is put back; the size is three bytes both times.
  touch(file, 1'700'000'000, 5);
  EXPECT_EQ(FileHasher::contentHash(file), first);

  // One nanosecond later: read again.
  touch(file, 1'700'000'000, 6);
  const auto second = FileHasher::contentHash(file);
  EXPECT_EQ(second, FileHasher::hexDigest(file));
  EXPECT_NE(second, first);

  // A file that cannot be read gives none and keeps the entry.
  const auto moved = file.string() + ".away";
  std::filesystem::rename(file, moved);
  EXPECT_EQ(FileHasher::contentHash(file), std::nullopt);
  std::filesystem::rename(moved, file);
  touch(file, 1'700'000'000, 6);
  // Size and date match the entry behind second again, so the function that would answer x must
  // not run.
  int computed = 0;
  EXPECT_EQ(FileHasher::memoisedDigest(file, [&] { ++computed; return std::optional<std::string>("x"); }), second);
  EXPECT_EQ(computed, 0);
}

TEST(FileHasherTest, UnknownAttributesComputeEveryTimeAndStoreNothing) {
  // Without a file there is no size or date to remember a digest by, so the second call computes
  // again.
  const auto file = testsupport::temporaryHome() / "never-there";
  int computed = 0;
  const auto compute = [&] {
    ++computed;
    return std::optional<std::string>("digest");
  };
  EXPECT_EQ(FileHasher::memoisedDigest(file, compute), "digest");
  EXPECT_EQ(FileHasher::memoisedDigest(file, compute), "digest");
  EXPECT_EQ(computed, 2);
}

}  // namespace
