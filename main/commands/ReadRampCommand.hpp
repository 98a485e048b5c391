#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// read-ramp: the values of a rendered probe ramp, one per band.
class ReadRampCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
