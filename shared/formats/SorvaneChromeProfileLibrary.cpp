/*
 * Stores chrome profiles as files and finds them again. Both write and save turn the record into
 * bytes with encode and pass them to writeLogged, save having first built its target inside
 * profilesFolder. The same folder is what installedProfiles lists, and load reads one file back
 * into a record. Failures caught on the way come back as none, false or an empty list, so callers
 * must test the result.
 */
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include "shared/formats/EncodingError.hpp"
#include "shared/formats/SortedJSONWriter.hpp"
#include "shared/formats/UnicodeText.hpp"

#include "platform/core/Error.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>

namespace shared {
namespace {

// The application's edition folder; the tool uses the same one so that both
// see one library.
constexpr const char* productFolder = "Velinor";
constexpr const char* editionFolder = "Studio";

// Turns a failed write into a log entry and false. Both write and save go through here, so they
// report file errors alike.
bool writeLogged(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& file) {
  try {
    platform::writeFileAtomically(file, std::span<const std::uint8_t>(bytes));
    return true;
  } catch (const std::exception& error) {
    platform::SystemLog("Velinor", "formats").error(std::string("SorvaneChromeProfile save failed: ") + error.what());
    return false;
  }
}

}  // namespace

std::optional<std::filesystem::path> SorvaneChromeProfileLibrary::profilesFolder() {
  try {
    const auto support = platform::applicationSupportDirectory();
    // An empty base would make the path below relative, and the folder would land in the working
    // directory.
    if (support.empty()) return std::nullopt;
    const auto folder = support / productFolder / editionFolder / "profiles";
    platform::createDirectories(folder);
    return folder;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SorvaneChromeProfile> SorvaneChromeProfileLibrary::load(const std::filesystem::path& file) {
  try {
    // Reading and decoding share one handler, so a caller cannot tell a missing file from a
    // malformed one.
    return SorvaneChromeProfile::decode(platform::readFile(file, platform::fileKinds::profile));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::uint8_t>> SorvaneChromeProfileLibrary::encode(const SorvaneChromeProfile& profile) {
  try {
    return SortedJSONWriter::writeBytes(profile.toJSON());
  } catch (const EncodingError&) {
    return std::nullopt;
  }
}

bool SorvaneChromeProfileLibrary::write(const SorvaneChromeProfile& profile, const std::filesystem::path& file) {
  const auto bytes = encode(profile);
  // When encoding fails, the write is not attempted and the file stays untouched.
  return bytes && writeLogged(*bytes, file);
}

std::optional<std::filesystem::path> SorvaneChromeProfileLibrary::save(const SorvaneChromeProfile& profile,
                                                                       std::string_view fileName) {
  const auto folder = profilesFolder();
  if (!folder) return std::nullopt;
  std::string name(fileName);
  // A "/" would act as a path separator: "A/B" would mean file B in a folder A, but becomes
  // "A-B.sch".
  std::replace(name.begin(), name.end(), '/', '-');
  // The extension is appended as text, so a dot in the name survives: "Matte 1.5" becomes "Matte
  // 1.5.sch".
  const auto target = *folder / (name + "." + std::string(fileExtension));
  const auto bytes = encode(profile);
  if (!bytes || !writeLogged(*bytes, target)) return std::nullopt;
  return target;
}

std::vector<std::filesystem::path> SorvaneChromeProfileLibrary::installedProfiles() {
  const auto folder = profilesFolder();
  if (!folder) return {};
  std::vector<std::filesystem::path> entries;
  try {
    entries = platform::listDirectory(*folder, true);
  } catch (const std::exception&) {
    return {};
  }
  std::erase_if(entries, [](const std::filesystem::path& entry) {
    // The extension comes with its dot, and lowercasing lets "X.SCH" through.
    return platform::lowercased(entry.extension().string()) != "." + std::string(fileExtension);
  });
  std::vector<std::pair<std::string, std::filesystem::path>> keyed;
  // Computes each sort key once. Naming and moving the entry in one call is sound, as the move
  // takes place inside emplace_back, after displayName has returned.
  for (auto& entry : entries) keyed.emplace_back(displayName(entry), std::move(entry));
  const unicode::LocalizedCaseInsensitiveOrder order;
  // Stable, so names that compare equal keep the order of the directory listing.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [&](const auto& a, const auto& b) { return order.compare(a.first, b.first) < 0; });
  std::vector<std::filesystem::path> result;
  for (auto& [key, entry] : keyed) result.push_back(std::move(entry));
  return result;
}

std::string SorvaneChromeProfileLibrary::displayName(const std::filesystem::path& file) {
  // Only the last extension goes: "Matte 1.5.sch" gives "Matte 1.5".
  return file.stem().string();
}

}  // namespace shared
