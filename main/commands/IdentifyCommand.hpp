#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// identify: scores the interpolation models against a probe's real render.
class IdentifyCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
