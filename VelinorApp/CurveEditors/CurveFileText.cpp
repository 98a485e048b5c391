#include "VelinorApp/CurveEditors/CurveFileText.hpp"

#include "platform/core/Text.hpp"

namespace app {

// The platform's fallback decoders always give a text, so there is never none.
std::optional<std::string> decodeText(std::span<const std::uint8_t> bytes) { return platform::decodeCurveFileText(bytes); }

}  // namespace app
