#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The files the preview views take: "jpg", "jpeg", "bmp", "png", "gif", "tif",
// "tiff" (lower case; HEIC and others are refused).
const std::vector<std::string>& colorPreviewFileTypes();

// The first file whose lower-cased extension is one of `fileTypes`.
std::optional<std::filesystem::path> acceptableFileURL(const std::vector<std::filesystem::path>& files,
                                                       const std::vector<std::string>& fileTypes);

// The extension without its dot, ASCII letters lower-cased; empty without one.
std::string lowercasedExtension(const std::filesystem::path& file);

inline constexpr const char* didDragImageNotification = "DidDragImage";

}  // namespace app
