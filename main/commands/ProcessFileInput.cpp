/*
 * Loads a process file for the commands that start from one and turns what goes wrong into a
 * CommandFailure worded for the user. read takes the bytes through two encoding checks and then
 * the decoder; requireLabRamps is a separate step for a caller that needs the ramps, and folderOf
 * gives a caller the file's own folder as a place for output.
 */
#include "main/commands/ProcessFileInput.hpp"

#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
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

// A ramp the file does not carry passes unchecked. The first value out of range ends the check,
// and its message promises that nothing was written, so it has to run before any write.
void requireLabRamps(const shared::SDNProcessFile& file, const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const auto check = [&](const char* array, const std::optional<std::vector<shared::CIELab>>& ramp) {
    if (!ramp) return;
    for (std::size_t i = 0; i < ramp->size(); ++i) {
      const auto& lab = (*ramp)[i];
      // A brightened paper reads a little above L* 100; no surface colour
      // comes near a* or b* of 200.
      const std::pair<const char*, double> components[] = {{"L", lab.L}, {"a", lab.a}, {"b", lab.b}};
      for (const auto& [component, value] : components) {
        const bool lightness = component[0] == 'L';
        // The limits are included, so L 105 passes and 105.1 throws. A NaN fails any comparison
        // and an infinity breaks one limit, so neither needs a test of its own.
        const bool inside = lightness ? value >= 0 && value <= 105 : value >= -200 && value <= 200;
        if (inside) continue;
        throw CommandFailure("the ramps in " + name + " are unusable: " + array + "[" + std::to_string(i) + "]." +
                             component + " is " + platform::formatC("%g", value) + ", and a Lab colour reads " +
                             (lightness ? "L from 0 to 105" : "a and b from -200 to 200") +
                             ". Nothing was written. Save the process again from SorvaneDN, then run this with the "
                             "new file.");
      }
    }
  };
  check("smoothedMeasurements", file.smoothedMeasurements);
  check("targetCIELab", file.targetCIELab);
}

// A bare name such as a.sdn has an empty parent path, so it is made absolute first and yields the
// working directory. If that fails, the parent comes back as given and may be relative or empty.
std::filesystem::path folderOf(const std::string& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  if (error) return std::filesystem::path(path).parent_path();
  return absolute.parent_path();
}

}  // namespace ProcessFileInput
}  // namespace tool
