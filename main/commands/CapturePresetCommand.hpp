#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// capture-preset: the pinned raw rendering for photographed targets.
class CapturePresetCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
