#pragma once
// Calibration targets and calibration sheets as raw device values: read
// without colour management, resampled only by nearest neighbour, rendered
// into untagged 8-bit RGBA, with no edits, curves, mirroring or marks.
#include <filesystem>
#include <optional>

#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Image.hpp"

namespace app {

struct TargetDPI {
  double x = 720;
  double y = 720;
  friend bool operator==(const TargetDPI&, const TargetDPI&) = default;
};

// The file's resolution: x from its horizontal resolution, else its vertical;
// y from its vertical, else x; 720 when it records none or cannot be read.
TargetDPI targetDPI(const std::filesystem::path& file);
// Targets are tif, tiff and png files.
bool isTargetFileType(const std::filesystem::path& file);

// The file's stored values; none when it cannot be read or is over the limits.
std::optional<platform::Image> loadUnmanagedImage(const std::filesystem::path& file);
// A whole image as untagged 8-bit RGBA device values; none when it cannot be.
std::optional<platform::Bitmap> renderUnmanaged(const platform::Image& image);

// Scaled by k to fit target and centred, not moved onto whole pixels: with
// nearest-neighbour sampling every device value stays one. None for an
// unbounded or empty image or an empty target.
std::optional<platform::Image> fitCalibrationTile(const platform::Image& image, const platform::Rect& target);
// The placed images on white at ppi, turned by their quarter turns and
// nothing else; none for an empty paper.
std::optional<platform::Bitmap> composeCalibrationSheet(const SheetDocument& document, double ppi);

}  // namespace app
