#include "main/commands/Command.hpp"

#include <ostream>

namespace tool {
namespace {

// Stands in for a command whose code has not landed: a clear error, never a crash.
class UnavailableCommand : public Command {
 public:
  explicit UnavailableCommand(std::string name) : name_(std::move(name)) {}
  int run(std::vector<std::string>, std::ostream&, std::ostream& err) override {
    err << "error: the " << name_ << " command is not available in this build\n";
    return 1;
  }

 private:
  std::string name_;
};

}  // namespace

const std::vector<std::string>& commandNames() {
  static const std::vector<std::string> names = {
      "preset", "probe", "identify", "chart", "proof", "import", "capture-preset",
      "negative-preset", "measure", "verify", "preflight", "read-ramp", "condition", "history"};
  return names;
}

std::unique_ptr<Command> makeCommand(const std::string& name) {
  for (const auto& known : commandNames()) {
    if (known == name) return std::make_unique<UnavailableCommand>(name);
  }
  return nullptr;
}

}  // namespace tool
