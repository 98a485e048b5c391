#pragma once
#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"
#include "shared/calibration/VLNCalibrationTargetReadError.hpp"
#include "shared/calibration/VLNCalibrationTargetReadResult.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/calibration/VLNFiducialQuad.hpp"

#include <optional>
#include <string>
#include <vector>

namespace shared {

// Measures every patch of a target in an image once its four fiducial centres
// are known there: each patch's rectangle is mapped through the fiducials'
// perspective map, averaged in linear light and converted to Lab. One reader
// serves any number of reads; a read changes nothing in it.
class VLNCalibrationTargetReader {
 public:
  static constexpr double minimumSampleSidePixels = 6.0;

  explicit VLNCalibrationTargetReader(
      VLNCalibrationTargetReference reference = VLNCalibrationTargetReference::builtInV1(),
      std::optional<platform::ImageContext> context = std::nullopt);

  const VLNCalibrationTargetReference reference;

  // Fiducials in the image's coordinates (bottom-left origin, y up). Throws
  // VLNCalibrationTargetReadError; patches outside the image do not fail the
  // read but are counted in its first warning.
  VLNCalibrationTargetReadResult read(const platform::Image& image, const VLNFiducialQuad& fiducials,
                                      double minimumSampleSide = minimumSampleSidePixels) const;
  // Fiducials relative to the bottom-left corner of the image's extent.
  VLNCalibrationTargetReadResult readZeroBasedFiducials(const platform::Image& image,
                                                        const VLNFiducialQuad& zeroBasedFiducials,
                                                        double minimumSampleSide = minimumSampleSidePixels) const;

  // The mean side of the quad over gridCells - 1 pitches.
  static double averageCellPitchPixels(const VLNFiducialQuad& fiducials, std::int64_t gridCells);
  // The smallest axis-aligned rectangle holding the points; zero for none.
  static VLNRect boundingRect(const std::vector<VLNPoint>& points);
  static std::vector<std::string> qualityWarnings(const std::vector<VLNMeasuredPatch>& patches,
                                                  double sampleSidePixels);
  // The average the reader and the lattice detector sample with: sRGB-encoded
  // red, green, blue clamped to 0...1; (0, 0, 0) for an empty rectangle.
  static std::vector<double> averageRGB(const platform::ImageContext& context, const platform::Image& image,
                                        const VLNRect& rect);

 private:

  platform::ImageContext context_;
};

}  // namespace shared
