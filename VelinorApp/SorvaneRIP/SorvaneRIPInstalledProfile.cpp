/*
 * Combines a queue's profile files with the driver's notes to tell which profiles were refused and
 * which still wait for a check. The skipped list and the stamp file's time are read once per call,
 * then each profile's modification time is held against both. The resulting list also serves to
 * find files whose names clash with installed profiles. Missing or unreadable notes are treated as
 * absent and raise no error.
 */
#include "VelinorApp/SorvaneRIP/SorvaneRIPInstalledProfile.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"

#include <sys/stat.h>

#include <map>
#include <set>

namespace app {

namespace fs = std::filesystem;

namespace {

struct Refusal {
  // The modification time the file had when it was refused, as text in the form modificationStamp
  // produces.
  std::string stamp;
  std::string reason;
};

std::optional<struct stat> statusOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// A double holds present-day times to roughly a quarter of a microsecond, so closer times can
// compare equal.
double seconds(const struct stat& info) {
  return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

// Each line is a file name, a stamp and a reason, separated by tabs. Further tabs stay in the
// reason, lines without two tabs or without a name are skipped, and a later line for the same name
// replaces the earlier one.
std::map<std::string, Refusal> refusals(const fs::path& folder) {
  std::map<std::string, Refusal> map;
  std::string bytes;
  try {
    bytes = platform::readFileText(folder / ".profiles-skipped");
  } catch (const platform::Error&) {
    return map;
  }
  const auto text = platform::decodeUTF8(platform::asBytes(bytes));
  if (!text) return map;
  for (const std::string& line : platform::splitLinesLF(*text)) {
    if (line.empty()) continue;
    const auto first = line.find('\t');
    if (first == std::string::npos) continue;
    const auto second = line.find('\t', first + 1);
    if (second == std::string::npos || first == 0) continue;
    map[line.substr(0, first)] = {line.substr(first + 1, second - first - 1), line.substr(second + 1)};
  }
  return map;
}

std::string lowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::optional<std::string> SorvaneRIPInstalledProfile::modificationStamp(const fs::path& file) {
  const auto info = statusOf(file);
  if (!info) return std::nullopt;
  // Nanoseconds are padded to nine digits: 5 s and 42 ns give "5.000000042".
  return platform::formatC("%lld.%09ld", static_cast<long long>(info->st_mtim.tv_sec),
                           static_cast<long>(info->st_mtim.tv_nsec));
}

std::vector<SorvaneRIPInstalledProfile> SorvaneRIPInstalledProfile::installedProfiles(const SorvaneRIPQueue& queue) {
  std::vector<SorvaneRIPInstalledProfile> profiles;
  const auto folder = queue.curvesFolderURL();
  if (!folder) return profiles;
  const auto refused = refusals(*folder);
  const auto stampFile = statusOf(*folder / ".profiles-stamp");
  for (const SorvaneRIPQueue::ProfileFile& entry : queue.profileFiles()) {
    SorvaneRIPInstalledProfile profile{entry.name, entry.file, std::nullopt, std::nullopt, false};
    const auto info = statusOf(entry.file);
    std::optional<std::string> stamp;
    double time = 0;
    if (info) {
      stamp = modificationStamp(entry.file);
      time = seconds(*info);
      profile.modified = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(info->st_mtim.tv_sec) + std::chrono::nanoseconds(info->st_mtim.tv_nsec)));
    }
    const auto it = refused.find(entry.file.filename().string());
    // A refusal counts only while the file still has the stamp noted with it. A file changed since
    // then falls through to the time test.
    if (it != refused.end() && stamp && it->second.stamp == *stamp) {
      profile.refusal = it->second.reason;
    } else {
      // Without a stamp file no check is on record, so the profile waits; otherwise it waits if it
      // is newer than that file.
      profile.awaitingCheck = !stampFile || time > seconds(*stampFile);
    }
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

std::vector<std::string> SorvaneRIPInstalledProfile::existingProfiles(
    const std::vector<fs::path>& files, const std::vector<SorvaneRIPInstalledProfile>& installed) {
  std::set<std::string> names;
  for (const auto& profile : installed) names.insert(lowerASCII(profile.name));
  std::vector<std::string> clashes;
  for (const fs::path& file : files) {
    const std::string last = file.filename().string();
    // Compares the name the driver would derive from the file name. A file that yields no such
    // name cannot clash.
    const auto name = shared::SorvaneChromeProfile::sorvaneRIPNameForFileNameBytes(platform::asBytes(last));
    if (name && names.contains(lowerASCII(*name))) clashes.push_back(file.stem().string());
  }
  return clashes;
}

std::string SorvaneRIPInstalledProfile::kindText() const {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  const std::string lower = lowerASCII(extension);
  if (lower == "sch") return "SorvaneChrome profile";
  if (lower == "quad") return "QuadToneRIP curve";
  if (lower == "sorvanecurves") return "SorvaneRIP curve set";
  // An unknown extension is shown without its dot and in its own spelling.
  return extension;
}

}  // namespace app
