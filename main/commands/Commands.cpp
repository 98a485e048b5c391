/*
 * Turns a command word into a new Command object through a table of factories. Most words
 * construct their class directly, but read-ramp goes through a source function that
 * setImageCommandSource has to install before the command is made. If that source is absent or
 * returns nothing, the caller still gets a command, one that reports the reason when run; a null
 * pointer is left for words that name no command.
 */
#include "main/commands/CapturePresetCommand.hpp"
#include "main/commands/ChartCommand.hpp"
#include "main/commands/IdentifyCommand.hpp"
#include "main/commands/MeasureCommand.hpp"
#include "main/commands/ProbeCommand.hpp"
#include "main/commands/VerifyCommand.hpp"
#include "main/commands/Command.hpp"
#include "main/commands/ImageCommands.hpp"
#include "main/commands/ConditionCommand.hpp"
#include "main/commands/HistoryCommand.hpp"
#include "main/commands/ImportCommand.hpp"
#include "main/commands/NegativePresetCommand.hpp"
#include "main/commands/PreflightCommand.hpp"
#include "main/commands/PresetCommand.hpp"
#include "main/commands/ProofCommand.hpp"

#include "main/CommandFailure.hpp"

#include <functional>
#include <ostream>
#include <utility>

namespace tool {
namespace {

template <class C>
std::unique_ptr<Command> make() {
  return std::make_unique<C>();
}

// Read each time an image command is made, so a change affects later commands and not those
// already handed out.
ImageCommandSource imageCommandSource = nullptr;

std::unique_ptr<Command> readRamp() { return makeImageCommand("read-ramp"); }

// Throws from run and not while being made, so the message reaches the user by the same route as
// any other command's failure.
class FailingCommand : public Command {
 public:
  explicit FailingCommand(std::string message) : message_(std::move(message)) {}
  int run(std::vector<std::string>, std::ostream&, std::ostream&) override { throw CommandFailure(message_); }

 private:
  std::string message_;
};

}  // namespace

void setImageCommandSource(ImageCommandSource source) { imageCommandSource = source; }

std::unique_ptr<Command> makeImageCommand(const std::string& name) {
  if (name != "read-ramp") return nullptr;
  if (!imageCommandSource) return makeFailingCommand("this program was built without the commands that read images");
  auto command = imageCommandSource(name);
  // The move is needed because the other branch is a temporary: without it the conditional would
  // have to copy a unique_ptr, which does not compile.
  return command ? std::move(command) : makeFailingCommand("the image reader has no " + name + " command");
}

std::unique_ptr<Command> makeFailingCommand(std::string message) {
  return std::make_unique<FailingCommand>(std::move(message));
}

const std::vector<std::string>& commandNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. A new command needs its word here and in the table in makeCommand; with only this entry
  // it would be listed but makeCommand would return null.
  static const std::vector<std::string> names = {
      "preset", "probe", "identify", "chart", "proof", "import", "capture-preset",
      "negative-preset", "measure", "verify", "preflight", "read-ramp", "condition", "history"};
  return names;
}

std::unique_ptr<Command> makeCommand(const std::string& name) {
  static const std::vector<std::pair<std::string, std::function<std::unique_ptr<Command>()>>> factories = {
      {"preset", make<PresetCommand>},
      {"probe", make<ProbeCommand>},
      {"identify", make<IdentifyCommand>},
      {"chart", make<ChartCommand>},
      {"measure", make<MeasureCommand>},
      {"verify", make<VerifyCommand>},
      {"read-ramp", readRamp},
      {"proof", make<ProofCommand>},
      {"import", make<ImportCommand>},
      {"capture-preset", make<CapturePresetCommand>},
      {"negative-preset", make<NegativePresetCommand>},
      {"preflight", make<PreflightCommand>},
      {"condition", make<ConditionCommand>},
      {"history", make<HistoryCommand>},
  };
  // Words are compared exactly, so "Chart" does not find "chart".
  for (const auto& [word, factory] : factories) {
    if (word == name) return factory();
  }
  return nullptr;
}

}  // namespace tool
