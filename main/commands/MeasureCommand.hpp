#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// measure: closes the loop. A measured chart becomes the next curve version
// and the develop preset that carries it.
class MeasureCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
