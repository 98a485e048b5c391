#pragma once
// The text of a curve file whose encoding is not known.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace app {

// UTF-8; when that fails, Windows-1252 (then ISO Latin 1) for bytes with at
// least as many 0xE0 ... 0xFF as 0x80 ... 0x9F, Mac Roman otherwise.
std::optional<std::string> decodeText(std::span<const std::uint8_t> bytes);

}  // namespace app
