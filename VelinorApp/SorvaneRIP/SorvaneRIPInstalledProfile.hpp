#pragma once
// One profile file of a SorvaneRIP queue with the driver's verdict on it,
// read from the driver's bookkeeping files in the queue's folder
// (".profiles-skipped", ".profiles-stamp"), which only the driver writes.

#include "VelinorApp/SorvaneRIP/SorvaneRIPQueue.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct SorvaneRIPInstalledProfile {
  std::string name;
  std::filesystem::path file;
  std::optional<std::chrono::system_clock::time_point> modified;
  std::optional<std::string> refusal;
  bool awaitingCheck = false;

  friend bool operator==(const SorvaneRIPInstalledProfile&, const SorvaneRIPInstalledProfile&) = default;

  std::string kindText() const;

  // In the order of the queue's profile files.
  static std::vector<SorvaneRIPInstalledProfile> installedProfiles(const SorvaneRIPQueue& queue);
  // The files (by name without extension) that would replace an installed
  // profile: same driver profile name, case-blind.
  static std::vector<std::string> existingProfiles(const std::vector<std::filesystem::path>& files,
                                                   const std::vector<SorvaneRIPInstalledProfile>& installed);
  // "%lld.%09ld" of a file's modification time; the driver's stamps compare
  // as text.
  static std::optional<std::string> modificationStamp(const std::filesystem::path& file);
};

}  // namespace app
