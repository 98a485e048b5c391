#pragma once
#include "main/presets/ParsedPreset.hpp"
#include "main/presets/XMPReadError.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tool {

// Reads develop presets back. The parse is event driven without namespace
// processing: elements are recognised by their prefixed names as written. A
// document with a DOCTYPE is refused, so no DTD or external entity is ever
// loaded from a file the tool is handed.
namespace XMPPresetReader {

// Throws XMPReadError: unreadable (the file failed to read) or notAPreset
// (malformed XML, or no crs: attribute and no curve in it).
ParsedPreset read(const std::filesystem::path& file);

// Nothing when the XML does not parse; a document without settings is accepted.
std::optional<ParsedPreset> parse(std::span<const std::uint8_t> document);
std::optional<ParsedPreset> parse(std::string_view document);

// The .xmp files (extension in any case) beneath a folder, hidden entries
// skipped, sorted by path. A folder that cannot be listed gives none.
std::vector<std::filesystem::path> presetFiles(const std::filesystem::path& folder);

}  // namespace XMPPresetReader
}  // namespace tool
