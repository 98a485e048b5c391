#pragma once
#include "shared/formats/SDNProcessFile.hpp"

#include <filesystem>
#include <string>

namespace tool {

// Reading the .sdn process file the preset, proof and import commands start from.
namespace ProcessFileInput {

// Throws CommandFailure "could not read <path>", or "<file name>" + notUnderstood
// when the bytes do not decode.
shared::SDNProcessFile read(const std::string& path, const std::string& notUnderstood);

// The folder that holds the file, as an absolute path.
std::filesystem::path folderOf(const std::string& path);

}  // namespace ProcessFileInput
}  // namespace tool
