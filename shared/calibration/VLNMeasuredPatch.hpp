#pragma once
#include "shared/calibration/VLNCalibrationPatch.hpp"
#include "shared/calibration/VLNGeometry.hpp"
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace shared {

// One patch as a read sampled it from an image.
struct VLNMeasuredPatch {
  VLNCalibrationPatch patch;
  std::vector<double> rgb;  // averaged sRGB red, green, blue, each 0...1
  CIELab lab;
  VLNRect sampledRect;                // image pixels, clipped to the image
  std::vector<VLNPoint> mappedQuad;   // the patch's normalized rect mapped into the image
  bool isInsideImage = true;          // the whole sample rectangle lay inside before clipping

  VLNMeasuredPatch() = default;
  VLNMeasuredPatch(VLNCalibrationPatch patch, std::vector<double> rgb, CIELab lab, VLNRect sampledRect,
                   std::vector<VLNPoint> mappedQuad, bool isInsideImage)
      : patch(std::move(patch)), rgb(std::move(rgb)), lab(lab), sampledRect(sampledRect),
        mappedQuad(std::move(mappedQuad)), isInsideImage(isInsideImage) {}
};

}  // namespace shared
