#pragma once
// A neutral gray output profile for darkroom negatives: only the ramp's
// lightness, with the tone curve and the inversion inside the colour tables,
// for every rendering intent.
#include "VelinorApp/CurveFiles/ICCBuildError.hpp"
#include "VelinorApp/CurveFiles/ICCEncoding.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

struct CurveFilesServices;

class NegativeTRCGrayICCBuilder {
 public:
  static const std::vector<std::pair<std::string, std::string>>& tagAliases();
  // Throws ICCBuildError (as the gray-ramp builder).
  static ICCBytes makeProfileData(std::vector<shared::CIELab> ramp, const std::string& description, int gridPoints,
                                  const std::optional<std::vector<double>>& curve, bool invert);
  static ICCBytes a2b0Tag(int gridPoints, const std::optional<std::vector<double>>& curve, bool invert,
                          const std::vector<shared::CIELab>& ramp);
  static ICCBytes b2a0Tag(int gridPoints, const std::optional<std::vector<double>>& curve, bool invert,
                          const std::vector<double>& lightness);
  // Proposes "Darkroom-Neg-TRC.icc"; a build failure saves nothing.
  static void saveWithPanel(const std::vector<shared::CIELab>& ramp, const std::optional<std::vector<double>>& curve,
                            bool invert, const std::string& description, int gridPoints,
                            const CurveFilesServices& services);
};

}  // namespace app
