#pragma once
#include "main/CorrectionCurve.hpp"
#include "main/commands/Command.hpp"

namespace tool {

// probe: the material of the interpolation experiment, in one folder.
class ProbeCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
  // 1024 samples of the smooth curve the probe points are taken from.
  static CorrectionCurve probeReferenceCurve();
};

}  // namespace tool
