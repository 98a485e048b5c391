#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Every identity the tool records: SHA-256 as 64 lower-case hex digits. These
// digests are stored in ledgers and, through condition codes, printed on
// charts, so the byte input and the text form are a stored format.
namespace ContentHash {

std::string sha256(std::span<const std::uint8_t> bytes);
// The UTF-8 bytes of the text, no terminator.
std::string sha256(std::string_view text);
// Reads the file in 1 MiB pieces; throws platform::FileError when it cannot.
std::string sha256ContentsOf(const std::filesystem::path& file);

// The strings joined by U+001F, nothing escaped.
std::string canonicalString(const std::vector<std::string>& strings);
std::string identity(const std::vector<std::string>& strings);

}  // namespace ContentHash
}  // namespace tool
