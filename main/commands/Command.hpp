#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tool {

// One subcommand of sorvane-lr. It gets the words after the command word and
// the two streams, and returns the process exit status. Commands never write to
// std::cout or std::cerr directly, so tests can run them in-process.
class Command {
 public:
  virtual ~Command() = default;
  virtual int run(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) = 0;
};

// The command for a command word, or nullptr for a word that names none.
std::unique_ptr<Command> makeCommand(const std::string& name);

// The fourteen command words in usage order.
const std::vector<std::string>& commandNames();

}  // namespace tool
