/*
 * Turns encoded sRGB components on a 0 to 1 scale into CIE Lab, going through linear light and XYZ
 * relative to the white point.
 */
#include "shared/measurement/LabValueConvertion.hpp"

#include <cmath>

namespace shared {
namespace {

double linearize(double c) { return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92; }
double labF(double t) { return t > 0.008856 ? std::pow(t, 1.0 / 3.0) : (903.3 * t + 16.0) / 116.0; }

}  // namespace

LabValueConvertion::LabValueConvertion(const ColorSample& rgbSample) {
  const auto lab = convertRGBtoLAB(rgbSample.RGB);
  labL = lab[0];
  labA = lab[1];
  labB = lab[2];
  cielab = CIELab::fromLab(lab);
}

std::array<double, 3> LabValueConvertion::convertRGBtoLAB(const std::vector<double>& rgb) {
  // at() throws std::out_of_range when one of the three components is absent.
  const double r = linearize(rgb.at(0));
  const double g = linearize(rgb.at(1));
  const double b = linearize(rgb.at(2));
  const double X = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double Z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  const double fx = labF(X), fy = labF(Y), fz = labF(Z);
  // Black gives 16/116 on all three axes and so L* 0; white gives Y = 1 and so L* 100.
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

}  // namespace shared
