/*
 * Chooses the folder a preset goes to, and tests a preset and its folder without writing a file.
 */
#include "main/commands/PresetTarget.hpp"

#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Error.hpp"

namespace tool {
namespace PresetTarget {

// The XMP text is built and thrown away; only a failure to build it matters here.
void check(const DevelopPreset& preset, const std::filesystem::path& folder) {
  (void)XMPPresetWriter::xmp(preset, false);
  std::error_code error;
  // A folder that cannot be examined counts as missing.
  if (!std::filesystem::is_directory(folder, error)) {
    throw platform::Error("the folder " + folder.string() + " does not exist");
  }
}

std::filesystem::path folder(bool install, const std::optional<std::string>& out, const std::filesystem::path& fallback) {
  if (install) return AdobeCameraRaw::userPresetsFolder();
  return out ? std::filesystem::path(*out) : fallback;
}

std::filesystem::path fullFolder(bool install, const std::optional<std::string>& out,
                                 const std::filesystem::path& fallback) {
  const auto given = folder(install, out, fallback);
  std::error_code error;
  // From /work, "presets/../out" becomes "/work/out"; if no absolute path can be formed, the
  // folder is returned as given.
  auto full = std::filesystem::absolute(given, error);
  return error ? given : full.lexically_normal();
}

}  // namespace PresetTarget
}  // namespace tool
