#pragma once
// Zip archives (deflate), for the support report.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Error.hpp"

namespace platform {

class ZipArchive {
 public:
  // Zips the folder's files and subfolders, hidden ones included, into a new
  // archive that replaces any file at that path only once it is complete.
  // Entries are named "<folder name>/<relative path>" when the folder's name
  // is included, else by their relative paths. Symbolic links are skipped.
  // Throws platform::FileError or platform::Error.
  static void zipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive,
                        bool includeFolderName = true);

  // The entry names of an archive, in archive order.
  static std::vector<std::string> entryNames(const std::filesystem::path& archive);
  // One entry's bytes, at most maximumBytes of them once inflated (a small
  // archive can inflate to gigabytes). Throws platform::Error when it is
  // missing, damaged or larger.
  static constexpr std::uint64_t defaultMaximumEntryBytes = 64ull << 20;
  static std::vector<std::uint8_t> readEntry(const std::filesystem::path& archive, const std::string& name,
                                             std::uint64_t maximumBytes = defaultMaximumEntryBytes);
};

}  // namespace platform
