#pragma once
#include "shared/calibration/VLNCalibrationPatch.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// The description of one calibration target design: its grid, its fiducial
// cells, its sampling geometry and one patch per cell. A plain value; the
// constructor checks nothing (validate() does).
class VLNCalibrationTargetReference {
 public:
  struct GridPosition {
    std::int64_t row = 0;
    std::int64_t col = 0;
    friend bool operator==(const GridPosition&, const GridPosition&) = default;
  };

  struct SupportedVersions {
    std::int64_t lowest;
    std::int64_t highest;
    bool contains(std::int64_t v) const { return v >= lowest && v <= highest; }
  };

  static constexpr const char* expectedFormat = "vln-calibration-target-reference";
  static constexpr SupportedVersions supportedVersions{2, 2};

  std::string name;
  std::string format;
  std::int64_t version = 0;
  std::optional<std::int64_t> seed;
  std::int64_t gridRows = 0;
  std::int64_t gridCols = 0;
  double sampleFractionOfCell = 0;
  double cellPitchNorm = 0;
  std::vector<GridPosition> fiducialCells;
  std::vector<VLNCalibrationPatch> patches;  // reference order

  VLNCalibrationTargetReference() = default;
  VLNCalibrationTargetReference(std::string name, std::string format, std::int64_t version,
                                std::optional<std::int64_t> seed, std::int64_t gridRows, std::int64_t gridCols,
                                double sampleFractionOfCell, double cellPitchNorm,
                                std::vector<GridPosition> fiducialCells, std::vector<VLNCalibrationPatch> patches);

  // The built-in 18 x 18 target, made once on first use (thread-safe) and
  // shared, immutable, for the life of the process.
  static const VLNCalibrationTargetReference& builtInV1();

  std::int64_t patchCount() const { return static_cast<std::int64_t>(patches.size()); }
  // First match in reference order.
  std::optional<VLNCalibrationPatch> patch(std::int64_t row, std::int64_t col) const;
  std::optional<VLNCalibrationPatch> patch(std::int64_t id) const;
  std::vector<VLNCalibrationPatch> patchesRole(VLNCalibrationPatchRole role) const;
  // Distinct device values, ascending.
  std::vector<std::int64_t> uniqueDeviceValues() const;
  std::vector<VLNCalibrationPatch> replicates(std::int64_t deviceValue) const;
  // Top-left, top-right, bottom-right, bottom-left corner patches; none when
  // any corner cell has no patch.
  std::optional<std::vector<VLNCalibrationPatch>> fiducialPatchesClockwise() const;
  // The sampling square centred on the cell, of side sampleFractionOfCell x cellPitchNorm.
  VLNRect derivedNormalizedRect(std::int64_t row, std::int64_t col) const;

  // Reading a JSON reference file (format "vln-calibration-target-reference",
  // version 2). All throw VLNCalibrationTargetReferenceError, except that a
  // file that cannot be read throws platform::FileError. Reading does
  // not validate.
  // `name` overrides the name; without it the first of "image"."files" names
  // the reference, else "Calibration target".
  static VLNCalibrationTargetReference fromJsonData(const std::vector<std::uint8_t>& jsonData,
                                                    const std::optional<std::string>& name = std::nullopt);
  // Named after the file without its last extension.
  static VLNCalibrationTargetReference fromContentsOf(const std::filesystem::path& url);
  // `<name>.json` in the resource folder (by default the program's own
  // resources); none when there is no such file.
  static std::optional<VLNCalibrationTargetReference> bundled(const std::string& named,
                                                              const std::optional<std::filesystem::path>& in = std::nullopt);
  // The program's own resource folder: $VELINOR_RESOURCES_DIR, else
  // <executable folder>/../share/velinor.
  static std::filesystem::path defaultResourceFolder();

  // Throws VLNCalibrationTargetReferenceError at the first inconsistency.
  void validate(double rectTolerance = 1e-6) const;
};

}  // namespace shared

template <>
struct std::hash<shared::VLNCalibrationTargetReference::GridPosition> {
  std::size_t operator()(const shared::VLNCalibrationTargetReference::GridPosition& p) const noexcept {
    std::size_t h = std::hash<std::int64_t>{}(p.row);
    return h ^ (std::hash<std::int64_t>{}(p.col) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }
};
