#pragma once
// SHA-256 digests as lower-case hexadecimal text.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::span<const std::uint8_t> bytes);
std::string sha256Hex(std::string_view text);
// Reads the file in 1 MiB pieces; throws platform::FileError when it cannot.
std::string sha256HexOfFile(const std::filesystem::path& path);

// Incremental hashing for data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  // The digest of everything so far; the hasher may not be used afterwards.
  std::string finishHex();

 private:
  void* context_;
};

}  // namespace platform
