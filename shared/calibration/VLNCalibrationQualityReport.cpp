/*
 * Derives the density range from the report's stored L* values, taking 0 where logD gives none.
 */
#include "shared/calibration/VLNCalibrationQualityReport.hpp"

#include "shared/measurement/CIELab.hpp"

namespace shared {

double VLNCalibrationQualityReport::densityRange() const {
  auto density = [](double L) { return CIELab::logD(CIELab::fromL(L)).value_or(0.0); };
  return density(maximumDensityL) - density(paperWhiteL);
}

}  // namespace shared
