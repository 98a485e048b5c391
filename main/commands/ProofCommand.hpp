#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// proof: one soft-proof preset from a process file's Lab ramps.
class ProofCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
