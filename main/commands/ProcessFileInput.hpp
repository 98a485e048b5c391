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

// The proof's ramps (smoothedMeasurements, targetCIELab) hold Lab colours:
// a value that is not finite, or far outside what any colour reads, throws
// CommandFailure naming the file, the array and the index.
void requireLabRamps(const shared::SDNProcessFile& file, const std::string& path);

// The folder that holds the file, as an absolute path.
std::filesystem::path folderOf(const std::string& path);

}  // namespace ProcessFileInput
}  // namespace tool
