#include "main/commands/CapturePresetCommand.hpp"
#include "main/commands/ChartCommand.hpp"
#include "main/commands/IdentifyCommand.hpp"
#include "main/commands/MeasureCommand.hpp"
#include "main/commands/ProbeCommand.hpp"
#include "main/commands/ReadRampCommand.hpp"
#include "main/commands/VerifyCommand.hpp"
#include "main/commands/Command.hpp"
#include "main/commands/ConditionCommand.hpp"
#include "main/commands/HistoryCommand.hpp"
#include "main/commands/ImportCommand.hpp"
#include "main/commands/NegativePresetCommand.hpp"
#include "main/commands/PreflightCommand.hpp"
#include "main/commands/PresetCommand.hpp"
#include "main/commands/ProofCommand.hpp"

#include <functional>
#include <ostream>
#include <utility>

namespace tool {
namespace {

template <class C>
std::unique_ptr<Command> make() {
  return std::make_unique<C>();
}

}  // namespace

const std::vector<std::string>& commandNames() {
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
      {"read-ramp", make<ReadRampCommand>},
      {"proof", make<ProofCommand>},
      {"import", make<ImportCommand>},
      {"capture-preset", make<CapturePresetCommand>},
      {"negative-preset", make<NegativePresetCommand>},
      {"preflight", make<PreflightCommand>},
      {"condition", make<ConditionCommand>},
      {"history", make<HistoryCommand>},
  };
  for (const auto& [word, factory] : factories) {
    if (word == name) return factory();
  }
  return nullptr;
}

}  // namespace tool
