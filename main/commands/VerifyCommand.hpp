#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// verify: scores a measured verification wedge against its process's tolerances.
class VerifyCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
