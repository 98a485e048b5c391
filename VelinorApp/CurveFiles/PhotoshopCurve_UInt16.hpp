#pragma once
// Photoshop curves presets (.acv): reading a file's curves, and building the
// words of a correction or a soft-proof file. Big-endian 16-bit words.
#include "shared/measurement/CIELab.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class AlertPresenter;
}

namespace app {

enum class acvType { correction, softproof };

// (output, input), as the file stores them.
using ACVPoint = std::pair<std::uint16_t, std::uint16_t>;
using ACVPoints = std::vector<ACVPoint>;

class PhotoshopCurve_UInt16 {
 public:
  // A correction over 256 values from 0 to 100.
  PhotoshopCurve_UInt16(acvType type, std::vector<double> correctionCurve, bool isDN);
  // A soft proof over a Lab ramp.
  PhotoshopCurve_UInt16(acvType type, std::vector<shared::CIELab> labData);

  // Never fails: a file it refuses shows "Can't process curve" and leaves
  // the identity point lists. Never reads past the data.
  static PhotoshopCurve_UInt16 load(const std::filesystem::path& file, platform::AlertPresenter* presenter = nullptr);

  std::vector<std::uint16_t> acvWords();

  std::optional<std::vector<std::uint8_t>> loadedCurve;
  std::optional<std::vector<std::uint8_t>> exportCurve;
  std::optional<acvType> type;
  std::optional<bool> isDN;
  std::vector<std::uint16_t> acvData;
  std::optional<std::vector<shared::CIELab>> labData;
  std::optional<std::vector<double>> correctionCurve;
  std::uint16_t nChannels = 5;
  ACVPoints compCurvePoints = identity();
  ACVPoints rCurvePoints = identity();
  ACVPoints gCurvePoints = identity();
  ACVPoints bCurvePoints = identity();
  ACVPoints cmykCompCurvePoints = identity();
  ACVPoints cCurvePoints = identity();
  ACVPoints mCurvePoints = identity();
  ACVPoints yCurvePoints = identity();
  ACVPoints kCurvePoints = identity();

  static ACVPoints identity() { return {{0, 0}, {255, 255}}; }

 private:
  PhotoshopCurve_UInt16() = default;
};

struct acvPacker {
  // Each word as two bytes, high byte first.
  static std::vector<std::uint8_t> pack(const std::vector<std::uint16_t>& words);
};

}  // namespace app
