#pragma once
#include "main/presets/DevelopPreset.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tool {

// Checks, before anything is recorded in the ledger, that a preset can be
// written: the writer accepts its document and the folder exists. A command
// that records first and writes second would otherwise leave a curve version
// in the ledger that no preset carries.
namespace PresetTarget {

// Throws the writer's XMPWriteError, or platform::Error naming a missing folder.
void check(const DevelopPreset& preset, const std::filesystem::path& folder);

// Where a preset goes: Camera Raw's presets folder with --install, else the
// --out folder, else the command's own default.
std::filesystem::path folder(bool install, const std::optional<std::string>& out, const std::filesystem::path& fallback);
// The same folder as a full path, for the commands whose answer names the
// written file by its full path.
std::filesystem::path fullFolder(bool install, const std::optional<std::string>& out,
                                 const std::filesystem::path& fallback);

}  // namespace PresetTarget
}  // namespace tool
