#pragma once
#include "main/presets/DevelopPreset.hpp"
#include "main/presets/XMPWriteError.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tool {

// Turns a develop preset into a Camera Raw XMP document, assembled as text in a
// fixed order: the same preset always gives the same bytes, and its UUID
// depends only on its name, group, process version and curves.
namespace XMPPresetWriter {

inline constexpr std::string_view toolkitString = "SorvaneLightroom";

// Writes <safe name>.xmp into the folder (which must exist), atomically, and
// returns its path. Throws XMPWriteError, or platform::FileError from the write;
// an existing file of that name is then left as it was.
std::filesystem::path write(const DevelopPreset& preset, const std::filesystem::path& folder,
                            bool pastAdobesPointLimit = false);

// The document; throws XMPWriteError (empty name, a curve over the point limit
// unless pastAdobesPointLimit).
std::string xmp(const DevelopPreset& preset, bool pastAdobesPointLimit = false);

// 32 upper-case hex digits.
std::string uuid(const DevelopPreset& preset);

// XML's five special characters replaced. Characters XML cannot carry (most
// C0 controls) are dropped and invalid UTF-8 becomes U+FFFD, so the document
// always parses.
std::string escape(std::string_view text);

// The file name stem: the ten characters a file name must not carry, and
// control characters, become "-"; trimmed; "preset" when nothing remains.
std::string safeFileName(std::string_view name);

}  // namespace XMPPresetWriter
}  // namespace tool
