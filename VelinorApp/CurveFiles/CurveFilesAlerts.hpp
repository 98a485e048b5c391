#pragma once
// The warning every curve-file export shows when its file cannot be made.
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace app {

// "Could not save file" with the error's description.
void showCouldNotSaveFile(const CurveFilesServices& services, const std::string& description);
// Writes the file atomically; on failure shows "Could not save file" and
// answers false.
bool writeOrWarn(const CurveFilesServices& services, const std::filesystem::path& file,
                 std::span<const std::uint8_t> bytes);
bool writeOrWarn(const CurveFilesServices& services, const std::filesystem::path& file, std::string_view text);
// A save panel (new folders allowed, the one type, the suggested name); the
// bytes are written on confirm as writeOrWarn does.
void saveThroughPanel(const CurveFilesServices& services, const std::string& type, const std::string& suggestedName,
                      std::span<const std::uint8_t> bytes);

}  // namespace app
