#pragma once
// What the PPD readers take of a queue's PPD. The print layer hands over the
// bytes as stored, and a gzip PPD comes back compressed: the readers work on
// the inflated text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app::QueuePPDText {

// At most `limit` bytes of the PPD's text, inflated first when the PPD is
// gzip-compressed; none when the compressed stream is damaged.
std::optional<std::vector<std::uint8_t>> textBytes(std::span<const std::uint8_t> ppd, std::size_t limit);

// The first `limit` bytes decoded as UTF-8, else ISO Latin 1. A head cut off
// inside a UTF-8 sequence keeps its complete characters.
std::string decodedHead(std::span<const std::uint8_t> head, std::size_t limit);

// The whole PPD as text (one gzip layer inflated, up to the print layer's
// ceiling); none when the compressed stream is damaged.
std::optional<std::string> ppdTextFromBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace app::QueuePPDText
