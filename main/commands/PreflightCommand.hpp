#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// preflight: the plug-in's health check of the tool, the ledger and
// Lightroom's presets folder.
class PreflightCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
