#include "main/commands/ProcessFileInput.hpp"

#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

namespace tool {
namespace ProcessFileInput {

shared::SDNProcessFile read(const std::string& path, const std::string& notUnderstood) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::readFile(path, platform::fileKinds::processFile);
  } catch (const std::exception& error) {
    throw CommandFailure("could not read " + path + ": " + CommandLine::describe(error));
  }
  const std::string name = std::filesystem::path(path).filename().string();
  // A process file is JSON in UTF-8; another encoding is said as such.
  if (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    throw CommandFailure(name + notUnderstood + " (it is UTF-16 text; a process file is UTF-8)");
  }
  if (!platform::isValidUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    throw CommandFailure(name + notUnderstood + " (it is not UTF-8 text; a process file is UTF-8)");
  }
  try {
    return shared::SDNProcessFile::decode(bytes);
  } catch (const std::exception& error) {
    // The reason inside the sentence, as a clause: "the member … is missing".
    std::string reason = CommandLine::describe(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    if (reason.ends_with('.')) reason.pop_back();
    throw CommandFailure(name + notUnderstood + " (" + reason + "). Save the process again from SorvaneDN, then " +
                         "run this with the new file.");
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
