#pragma once
// The paper surface, coded as its integer.
#include <optional>

namespace app {

enum class MediaType { Gloss = 0, Matte = 1, Gravure = 2, DTPGravure = 3 };

// None for any integer that names no surface.
inline std::optional<MediaType> mediaTypeFromRawValue(long long value) {
  if (value < 0 || value > 3) return std::nullopt;
  return static_cast<MediaType>(value);
}

inline int rawValue(MediaType type) { return static_cast<int>(type); }

}  // namespace app
