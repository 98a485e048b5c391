#pragma once
// An RGB-to-Lab output profile that reproduces a measured gray ramp (darkest
// first, paper last) through an optional tone curve; the three device
// channels are always equal. Pure: builds bytes in memory.
#include "VelinorApp/CurveFiles/ICCBuildError.hpp"
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct CurveFilesServices;

class GrayRampICCBuilder_TRC_LABPCS {
 public:
  // Throws ICCBuildError: invalidRamp for fewer than 16 entries, a grid
  // outside 5 to 33, or a value that is not a finite number; invalidTRC for
  // a curve of fewer than two entries.
  static ICCBytes makeProfileData(const std::vector<shared::CIELab>& ramp, const std::string& description,
                                  int gridPoints, const std::optional<std::vector<double>>& curve);

  static ICCBytes a2b0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                          const std::vector<shared::CIELab>& ramp);
  static ICCBytes b2a0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                          const std::vector<double>& lightness);

  static std::vector<double> monotoneCurve(std::vector<double> curve);
  static std::vector<std::uint16_t> sampledCurve(const std::vector<double>& curve);
  static std::vector<std::uint16_t> inverseCurve(const std::vector<double>& curve);
  static shared::CIELab rampLab(const std::vector<shared::CIELab>& ramp, double t);
  // The curve's linear interpolation at a position in 0 to 1.
  static double curveAt(const std::vector<double>& curve, double position);
  // The position along the lightness array (0 to 1) that prints the
  // lightness the Lab-to-device node c1 stands for.
  static double nodePosition(const std::vector<double>& lightness, std::size_t c1, int gridPoints);
  // x with curve(x) = value, by 24 bisection steps (the lowest x where flat).
  static double inverseCurveAt(const std::vector<double>& curve, double value);
  // 65535 from 1 on, else round(max(p, 0) × 65535).
  static std::uint16_t positionCode(double p);
  // Throws what makeProfileData throws for its inputs.
  static void checkInputs(const std::vector<shared::CIELab>& ramp, int gridPoints,
                          const std::optional<std::vector<double>>& curve);
  // The 256-entry identity table (257 × i).
  static std::vector<std::uint16_t> identity256();

  // Grid 17, "FW Neutral Output (LAB PCS + TRC)", saved through a panel.
  static void saveNeutralProfile(const std::vector<shared::CIELab>& ramp, const std::optional<std::vector<double>>& curve,
                                 const CurveFilesServices& services);
};

// True when every L, a and b is a finite number.
bool isFiniteRamp(const std::vector<shared::CIELab>& ramp);

}  // namespace app
