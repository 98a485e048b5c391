#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// chart: the chart image, its reference sidecar, the develop preset to print
// it through and a printing note, recorded as a chart export.
class ChartCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
