#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/calibration/VLNFiducialDetection.hpp"
#include "shared/calibration/VLNFiducialDetectionError.hpp"
#include "shared/calibration/VLNPerspectiveMap.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace shared {

// Finds a calibration target in a scan or photograph by its lattice of dark
// separator bars: a darkness map at a bounded working resolution, a search for
// the lattice angle, a comb fit of the bars along each axis, then the corner
// patches' lightness to tell which corner is the target's top-left. Holds no
// mutable state; every call is synchronous.
class VLNTargetLatticeDetector {
 public:
  static constexpr std::int64_t minimumShortSide = 400;
  static constexpr std::int64_t workingMaximumDimension = 1600;

  // Darkness 0 (paper) to 1 (ink) per working-frame pixel, rows from the top.
  struct DarknessFrame {
    std::vector<double> values;
    std::int64_t width = 0;
    std::int64_t height = 0;
    VLNRect bounds;     // integral extent of the working image (bottom-left origin)
    double scale = 1;   // image pixels per frame pixel

    double value(std::int64_t x, std::int64_t y) const { return values[static_cast<std::size_t>(x + y * width)]; }
    // Frame position (x right, y down) to image coordinates.
    VLNPoint toImage(VLNPoint p) const { return {(bounds.minX() + p.x) * scale, (bounds.maxY() - p.y) * scale}; }
  };

  struct Projection {
    std::vector<double> values;
    double offset = 0;
  };

  // Along one axis, in frame pixels.
  struct AxisFit {
    double origin = 0;  // the line between cells 0 and 1
    double pitch = 0;
    double barWidth = 0;
    double residual = 0;
    double strength = 0;
  };

  struct LatticeSolution {
    double angleRadians = 0;
    AxisFit horizontal;  // lines between columns
    AxisFit vertical;    // lines between rows
  };

  // Which side of a bar's middle line a cell boundary lies on, per rotation.
  static constexpr std::array<std::array<double, 2>, 4> barSignsByRotation{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};

  explicit VLNTargetLatticeDetector(
      VLNCalibrationTargetReference reference = VLNCalibrationTargetReference::builtInV1(),
      std::optional<platform::ImageContext> context = std::nullopt);

  const VLNCalibrationTargetReference reference;

  // Throws VLNFiducialDetectionError. With allowPerspectiveStage, a failed
  // first attempt is retried on perspective-corrected candidates from the
  // rectangle detector; if none completes, the first attempt's error is thrown.
  VLNFiducialDetection detect(const platform::Image& in, bool allowPerspectiveStage) const;

  DarknessFrame renderDarknessMap(const platform::Image& image) const;
  static std::int64_t percentile(const std::array<std::int64_t, 256>& histogram, std::int64_t total, double fraction);
  static Projection projection(const DarknessFrame& frame, double angle, bool alongX);
  LatticeSolution solveLattice(const DarknessFrame& frame) const;
  AxisFit fitAxis(const DarknessFrame& frame, double angle, bool alongX) const;

  VLNFiducialDetection finish(const LatticeSolution& solution, const DarknessFrame& frame,
                              const platform::Image& image, bool usedPerspectiveStage,
                              const std::vector<std::string>& extraNotes,
                              const std::optional<VLNPerspectiveMap>& mapToOriginal,
                              const std::optional<platform::Image>& toneImage) const;
  static double cellCentre(std::int64_t index, const AxisFit& fit, double barSign);
  static std::int64_t orientationRotation(const std::vector<double>& cornerLightness);

 private:
  // The working image's pixels as rendered for a darkness map.
  struct WorkingPixels {
    platform::Bitmap bitmap;
    VLNRect bounds;
    double factor = 1;  // working pixels per image pixel
  };
  WorkingPixels renderWorking(const platform::Image& image) const;
  WorkingPixels renderPixels(const platform::Image& working, const VLNRect& bounds, double factor) const;
  DarknessFrame frameOf(const WorkingPixels& working) const;
  // `reduced`: the input's own working pixels, which the rectangle search and
  // the corrected candidates are made from instead of the full image.
  std::optional<VLNFiducialDetection> perspectiveStage(const platform::Image& in, WorkingPixels reduced) const;

  platform::ImageContext context_;
};

}  // namespace shared
