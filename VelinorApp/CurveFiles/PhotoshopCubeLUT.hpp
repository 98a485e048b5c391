#pragma once
// One-dimensional .cube lookup tables: a linearity correction (the curve in
// all three columns) or a soft proof (the sRGB of each tone of a ramp).
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CurveFilesServices;

class PhotoshopCubeLUT {
 public:
  PhotoshopCubeLUT(std::vector<double> curve, std::optional<int> resolution,
                   std::optional<CorrectionDomain> correctionDomain);
  explicit PhotoshopCubeLUT(std::vector<shared::CIELab> labArray);

  // The soft-proof table of a Lab ramp.
  static PhotoshopCubeLUT makeSoftProofCube(std::vector<shared::CIELab> labArray) {
    return PhotoshopCubeLUT(std::move(labArray));
  }

  std::vector<double> curve;
  std::vector<shared::CIELab> labArray;
  std::optional<int> resolution;
  std::optional<std::string> outputCube;
  std::optional<CorrectionDomain> correctionDomain;

  // A save panel for "cube" files when there is a table; a failed write
  // shows "Could not save file".
  void presentSavePanel(const CurveFilesServices& services) const;
};

}  // namespace app
