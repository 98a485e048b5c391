#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// A 128-bit identifier. Its text is 32 hexadecimal digits in groups of
// 8-4-4-4-12 separated by hyphens, written in upper case and read in either.
class UUID {
 public:
  // A fresh random (version 4) identifier.
  UUID();
  static UUID random() { return UUID(); }
  // None unless the text is exactly the canonical form.
  static std::optional<UUID> fromString(std::string_view text);

  std::string uuidString() const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const UUID&, const UUID&) = default;
  friend auto operator<=>(const UUID&, const UUID&) = default;

 private:
  explicit UUID(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace app
