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
  // One entry's bytes. Throws platform::Error when it is missing or damaged.
  static std::vector<std::uint8_t> readEntry(const std::filesystem::path& archive, const std::string& name);
};

}  // namespace platform
