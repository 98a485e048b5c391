/*
 * Builds the two read errors, each pairing a message that shows only the file's name with the full
 * path and bare reason for callers to inspect.
 */
#include "main/presets/XMPReadError.hpp"

namespace tool {

XMPReadError XMPReadError::unreadable(const std::filesystem::path& file, const std::string& underlying) {
  return XMPReadError(Kind::unreadable, file, underlying,
                      "could not read " + file.filename().string() + ": " + underlying);
}

XMPReadError XMPReadError::notAPreset(const std::filesystem::path& file, const std::string& reason) {
  return XMPReadError(Kind::notAPreset, file, reason,
                      file.filename().string() + " is not a develop preset: " + reason);
}

}  // namespace tool
