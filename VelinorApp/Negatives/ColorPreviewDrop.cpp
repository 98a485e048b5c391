/*
 * Chooses the first usable image from a list of dropped files by extension alone, without opening
 * any of them.
 */
#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"

#include <algorithm>

namespace app {

const std::vector<std::string>& colorPreviewFileTypes() {
  // Built once and kept for the program's lifetime, so the returned reference stays valid.
  static const std::vector<std::string> types{"jpg", "jpeg", "bmp", "png", "gif", "tif", "tiff"};
  return types;
}

std::string lowercasedExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::optional<std::filesystem::path> acceptableFileURL(const std::vector<std::filesystem::path>& files,
                                                       const std::vector<std::string>& fileTypes) {
  for (const auto& file : files) {
    const std::string extension = lowercasedExtension(file);
    // Skipped before the lookup, so a file without an extension cannot match even if the list
    // holds an empty entry.
    if (extension.empty()) continue;
    if (std::find(fileTypes.begin(), fileTypes.end(), extension) != fileTypes.end()) return file;
  }
  return std::nullopt;
}

}  // namespace app
