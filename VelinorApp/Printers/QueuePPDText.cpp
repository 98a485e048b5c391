/*
 * Turns a PPD's stored bytes, plain or gzip, into text along two separate routes. textBytes
 * inflates no further than a caller's limit, and decodedHead decodes such a head when given the
 * same limit; ppdTextFromBytes inflates the whole stream through gunzip and decodes it. Both
 * routes know gzip by its first two bytes, 1F 8B. A damaged stream yields none, while undecodable
 * text falls back to Latin 1, which has a character for each byte.
 */
#include "VelinorApp/Printers/QueuePPDText.hpp"

#include "platform/core/Text.hpp"
#include "platform/print/QueuePPDs.hpp"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace app::QueuePPDText {

namespace {

std::optional<std::vector<std::uint8_t>> gunzip(const std::vector<std::uint8_t>& bytes) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of a zlib
  // one.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64 * 1024];
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    // The same ceiling as a plain PPD: a small file cannot expand without bound.
    if (out.size() > platform::maximumPPDBytes) status = Z_MEM_ERROR;
    // Input used up with room left in the buffer means the stream was cut short. A full buffer
    // proves nothing, since zlib may still hold output, so the loop goes round again.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> textBytes(std::span<const std::uint8_t> ppd, std::size_t limit) {
  if (ppd.size() < 3 || ppd[0] != 0x1F || ppd[1] != 0x8B)
    return std::vector<std::uint8_t>(ppd.begin(), ppd.begin() + static_cast<std::ptrdiff_t>(std::min(limit, ppd.size())));
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[64 * 1024];
  stream.next_in = const_cast<Bytef*>(ppd.data());
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(ppd.size(), UINT32_MAX));
  int status = Z_OK;
  // Only as much as the reader takes: a small file cannot expand without bound.
  while (status == Z_OK && out.size() < limit) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const std::size_t made = sizeof buffer - stream.avail_out;
    // The last chunk is clipped so the result never passes the limit: at 100000, the first full
    // buffer adds 65536 bytes and the second at most 34464.
    out.insert(out.end(), buffer, buffer + std::min(made, limit - out.size()));
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) status = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  // Reaching the limit in mid-stream is as good as reaching the end; the remainder is not read. A
  // limit of 0 skips the loop and gives an empty result.
  if (status != Z_STREAM_END && !(status == Z_OK && out.size() >= limit)) return std::nullopt;
  return out;
}

std::string decodedHead(std::span<const std::uint8_t> head, std::size_t limit) {
  if (auto text = platform::decodeUTF8(head)) return *text;
  if (head.size() == limit) {
    // A UTF-8 character has at most four bytes, so a cut one leaves its lead byte among the last
    // three. For a head ending in E2 82, cut 1 finds a continuation byte and cut 2 the lead, and
    // both bytes are dropped.
    for (std::size_t cut = 1; cut <= 3 && cut < head.size(); ++cut) {
      const std::uint8_t lead = head[head.size() - cut];
      if ((lead & 0xC0) == 0x80) continue;  // continuation byte: look further back
      if (lead >= 0xC0) {
        if (auto text = platform::decodeUTF8(head.first(head.size() - cut))) return *text;
      }
      break;
    }
  }
  return platform::decodeLatin1(head);
}

std::optional<std::string> ppdTextFromBytes(const std::vector<std::uint8_t>& bytes) {
  const auto asText = [](const std::vector<std::uint8_t>& plain) {
    if (auto utf8 = platform::decodeUTF8(plain)) return *utf8;
    return platform::decodeLatin1(plain);
  };
  // One layer only: CUPS compresses a PPD once; what that inflates to is read as text.
  if (bytes.size() >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B) {
    const auto inflated = gunzip(bytes);
    if (!inflated) return std::nullopt;
    return asText(*inflated);
  }
  return asText(bytes);
}

}  // namespace app::QueuePPDText
