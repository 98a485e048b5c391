/*
 * Checks the SHA-256 helpers against known digests and against each other: in one call, in pieces
 * and from a file.
 */
#include "platform/core/Sha256.hpp"

#include <gtest/gtest.h>

#include "platform/core/Files.hpp"
#include "tests/support/TemporaryHome.hpp"

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(platform::sha256Hex(std::string_view("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(platform::sha256Hex(std::string_view("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  platform::Sha256 pieces;
  pieces.update(std::string_view("a"));
  pieces.update(std::string_view("bc"));
  EXPECT_EQ(pieces.finishHex(), platform::sha256Hex(std::string_view("abc")));
}

TEST(Sha256, FilesAreHashedAcrossReadBoundaries) {
  // Larger than one 1 MiB read, and not a multiple of it.
  std::string data((1 << 20) * 2 + 17, '\0');
  // As 31 is odd, the bytes pass through all 256 values before repeating. The size is 2097169
  // bytes, which a 1 MiB reader takes as two full reads and one of 17.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  const auto file = testsupport::temporaryHome() / "big.bin";
  platform::writeFileAtomically(file, data);
  EXPECT_EQ(platform::sha256HexOfFile(file), platform::sha256Hex(data));
  // A missing file throws instead of giving the digest of no data.
  EXPECT_THROW(platform::sha256HexOfFile(testsupport::temporaryHome() / "none"), platform::FileError);
}
