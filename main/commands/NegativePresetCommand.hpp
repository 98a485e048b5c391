#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// negative-preset: the uncorrected negative, a straight inversion.
class NegativePresetCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
