/*
 * Hashes bytes, text and files with the platform's SHA-256, and reduces a list of strings to one
 * digest.
 */
#include "main/ledger/ContentHash.hpp"

#include "platform/core/Sha256.hpp"

namespace tool {
namespace ContentHash {

std::string sha256(std::span<const std::uint8_t> bytes) { return platform::sha256Hex(bytes); }

std::string sha256(std::string_view text) { return platform::sha256Hex(text); }

std::string sha256ContentsOf(const std::filesystem::path& file) { return platform::sha256HexOfFile(file); }

std::string canonicalString(const std::vector<std::string>& strings) {
  std::string joined;
  for (std::size_t i = 0; i < strings.size(); ++i) {
    // The separator keeps field boundaries in the digest: "ab", "c" and "a", "bc" join to
    // different texts.
    if (i > 0) joined += '\x1f';
    joined += strings[i];
  }
  return joined;
}

std::string identity(const std::vector<std::string>& strings) { return sha256(canonicalString(strings)); }

}  // namespace ContentHash
}  // namespace tool
