#pragma once
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shared {

// Chrome profiles kept as files, one JSON file per profile, in the profiles
// folder. Both deliverables resolve that folder through profilesFolder(), so
// they always name the same place. Every chrome-profile file the system
// writes is encoded by encode(), so all .sch files are laid out alike.
// Callable from any thread; nothing is shared between calls.
class SorvaneChromeProfileLibrary {
 public:
  static constexpr std::string_view fileExtension = "sch";

  // <Application Support>/Velinor/Studio/profiles, created with any missing
  // parents on every call; none when it cannot be located or made.
  static std::optional<std::filesystem::path> profilesFolder();

  // None when the file cannot be read or is not a chrome profile.
  static std::optional<SorvaneChromeProfile> load(const std::filesystem::path& file);
  // Writes atomically: a failed write leaves any earlier file as it was. A
  // failure of the file system is logged; an unencodable profile is not.
  static bool write(const SorvaneChromeProfile& profile, const std::filesystem::path& file);
  // Writes "<fileName>.sch" into the profiles folder, every "/" of the name
  // made "-", replacing a file of that name. Returns the written file.
  static std::optional<std::filesystem::path> save(const SorvaneChromeProfile& profile, std::string_view fileName);
  // The .sch files (any letter case) of the profiles folder, ordered by
  // display name without regard to case; empty when it cannot be listed.
  static std::vector<std::filesystem::path> installedProfiles();
  // The file name without its extension.
  static std::string displayName(const std::filesystem::path& file);
  // Pretty printed, members sorted at every level; none for a profile
  // holding a number that is not finite.
  static std::optional<std::vector<std::uint8_t>> encode(const SorvaneChromeProfile& profile);
};

}  // namespace shared
