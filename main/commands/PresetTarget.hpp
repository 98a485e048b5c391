#pragma once
#include "main/presets/DevelopPreset.hpp"

#include <filesystem>

namespace tool {

// Checks, before anything is recorded in the ledger, that a preset can be
// written: the writer accepts its document and the folder exists. A command
// that records first and writes second would otherwise leave a curve version
// in the ledger that no preset carries.
namespace PresetTarget {

// Throws the writer's XMPWriteError, or platform::Error naming a missing folder.
void check(const DevelopPreset& preset, const std::filesystem::path& folder);

}  // namespace PresetTarget
}  // namespace tool
