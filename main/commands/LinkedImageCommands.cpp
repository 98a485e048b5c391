/*
 * Gives the command behind read-ramp; a name it does not know yields nullptr.
 */
#include "main/commands/ImageCommands.hpp"
#include "main/commands/ReadRampCommand.hpp"

namespace tool {

std::unique_ptr<Command> makeLinkedImageCommand(const std::string& name) {
  if (name == "read-ramp") return std::make_unique<ReadRampCommand>();
  return nullptr;
}

}  // namespace tool
