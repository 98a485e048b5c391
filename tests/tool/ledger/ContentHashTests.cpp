/*
 * Checks the SHA-256 helpers over text, byte spans, files and lists of strings. A list is first
 * joined into one string with a separator byte and then hashed like any other text, so the list
 * tests compare identity with sha256 of the joined form. Fixed digests anchor the results to the
 * standard, and the remaining tests compare one input route with another.
 */
#include "main/ledger/ContentHash.hpp"

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

const std::string emptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(ContentHash, EmptyInputsAllGiveTheDigestOfZeroBytes) {
  EXPECT_EQ(ContentHash::identity({}), emptyDigest);
  EXPECT_EQ(ContentHash::sha256(std::string_view("")), emptyDigest);
  EXPECT_EQ(ContentHash::sha256(std::span<const std::uint8_t>()), emptyDigest);
  const auto file = testsupport::temporaryHome() / "empty";
  platform::writeFileAtomically(file, std::string_view(""));
  EXPECT_EQ(ContentHash::sha256ContentsOf(file), emptyDigest);
}

TEST(ContentHash, ListsJoinWithTheUnitSeparatorAndNothingIsEscaped) {
  EXPECT_EQ(ContentHash::identity({"ab"}), ContentHash::sha256(std::string_view("ab")));
  // The literal is split after \x1f because a hex escape takes in as many hex digits as follow,
  // and "b" is one.
  EXPECT_EQ(ContentHash::identity({"a", "b"}), ContentHash::sha256(std::string_view("a\x1f" "b")));
  EXPECT_NE(ContentHash::identity({"a", "b"}), ContentHash::identity({"ab"}));
  EXPECT_NE(ContentHash::identity({"a", "b"}), ContentHash::identity({"b", "a"}));
  // With no escaping, an element that contains the separator has the same identity as the
  // two-element list.
  EXPECT_EQ(ContentHash::identity({"a\x1f" "b"}), ContentHash::identity({"a", "b"}));
  // A trailing empty element still adds a separator, so "a" and "a\x1f" are hashed.
  EXPECT_NE(ContentHash::identity({"a"}), ContentHash::identity({"a", ""}));
  EXPECT_EQ(ContentHash::identity({"", ""}), ContentHash::sha256(std::string_view("\x1f")));
}

TEST(ContentHash, PublishedDigestsAcrossBlockBoundaries) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  // Runs of "a", the standard's padding cases of one and two final blocks.
  const Case cases[] = {
      {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ContentHash::sha256(std::string(c.length, 'a')), c.digest) << c.length;
  }
}

TEST(ContentHash, TextIsHashedAsUTF8AndAFileOfOneChunkMatchesItsBytes) {
  EXPECT_EQ(ContentHash::sha256(std::string_view("\xC3\xA9")),
            ContentHash::sha256(std::vector<std::uint8_t>{0xC3, 0xA9}));
  std::vector<std::uint8_t> bytes(1 << 20);
  // Since 31 is odd, each run of 256 bytes holds every byte value once, zeros included.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  const auto file = testsupport::temporaryHome() / "chunk";
  platform::writeFileAtomically(file, bytes);
  const auto digest = ContentHash::sha256ContentsOf(file);
  EXPECT_EQ(digest, ContentHash::sha256(bytes));
  EXPECT_EQ(digest.size(), 64u);
  // Hex digits must be lower case, as other code compares digests as text.
  EXPECT_EQ(digest.find_first_of("ABCDEF"), std::string::npos);
}

TEST(ContentHash, AMissingFileThrows) {
  EXPECT_ANY_THROW(ContentHash::sha256ContentsOf(testsupport::temporaryHome() / "missing"));
}

}  // namespace
}  // namespace tool
