#include "main/commands/ProcessFileInput.hpp"

#include "main/CommandFailure.hpp"
#include "platform/core/Files.hpp"

namespace tool {
namespace ProcessFileInput {

shared::SDNProcessFile read(const std::string& path, const std::string& notUnderstood) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(path, platform::fileKinds::processFile);
  } catch (const std::exception& error) {
    throw CommandFailure("could not read " + path + ": " + error.what());
  }
  try {
    return shared::SDNProcessFile::decode(bytes);
  } catch (const std::exception& error) {
    throw CommandFailure(std::filesystem::path(path).filename().string() + notUnderstood + " (" + error.what() + ")");
  }
}

std::filesystem::path folderOf(const std::string& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  if (error) return std::filesystem::path(path).parent_path();
  return absolute.parent_path();
}

}  // namespace ProcessFileInput
}  // namespace tool
