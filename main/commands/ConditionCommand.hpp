#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// condition: records a print condition under its code and starts its first
// curve state.
class ConditionCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
