#pragma once
#include "main/presets/DevelopPreset.hpp"
#include "platform/core/Error.hpp"
#include "shared/measurement/CIELab.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tool {

// A soft proof made of develop settings alone: black and white, then three
// channel curves that recolour gray 0 as the process's maximum black and gray
// 255 as its paper white, with the measured ink colour between.
namespace SoftProofPreset {

using RGB = std::array<double, 3>;
using RoundedRGB = std::array<int, 3>;

struct Result {
  DevelopPreset preset;
  double fitRed = 0;
  double fitGreen = 0;
  double fitBlue = 0;
  RoundedRGB paperWhite{};
  RoundedRGB maximumBlack{};
  RoundedRGB paperWhiteInCurves{};
  RoundedRGB maximumBlackInCurves{};

  double worstFit() const;
  std::string report() const;
};

class ProofError : public platform::Error {
 public:
  enum class Kind { noRamps };
  ProofError()
      : platform::Error("this process file carries no measurement or target ramps, so there is nothing to proof") {}
  Kind kind() const { return Kind::noRamps; }
};

// Throws ProofError, or CorrectionCurve::BuildError for a channel that is not finite.
Result build(const std::string& name, const std::vector<shared::CIELab>& measured,
             const std::vector<shared::CIELab>& target, const std::optional<std::string>& summary);

// The target's lightness steps with the measured colour at the matching
// relative position, lightest first.
std::vector<shared::CIELab> proofRamp(const std::vector<shared::CIELab>& measured,
                                      const std::vector<shared::CIELab>& target);
// Gray 1 is the lightest sample, 0 the darkest; nothing for an empty ramp.
std::optional<shared::CIELab> proofLab(double gray, const std::vector<shared::CIELab>& ramp);
RGB sRGB(const shared::CIELab& lab);
// ProPhoto primaries with the sRGB transfer: Lightroom's curve space.
RGB lightroomRGB(const shared::CIELab& lab);

}  // namespace SoftProofPreset
}  // namespace tool
