#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// import: the plug-in's conversion of a process file into a print correction,
// its soft proof and the standing uncorrected negative.
class ImportCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
