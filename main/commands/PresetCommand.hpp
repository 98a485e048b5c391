#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// preset: a process file's correction as one develop preset, optionally
// recorded as the next curve version of a condition.
class PresetCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
