#pragma once
#include "main/commands/Command.hpp"

namespace tool {

// history: the conditions on record, or one condition's curve lineage.
class HistoryCommand : public Command {
 public:
  int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) override;
};

}  // namespace tool
