#include "main/commands/ConditionCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/ConditionFieldLines.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/ledger/PrintConditionBuilder.hpp"

#include <ostream>

namespace tool {

int ConditionCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream&) {
  Arguments arguments(std::move(words));
  PrintConditionBuilder builder;
  const auto givenName = arguments.option("name");
  const std::string name = givenName.value_or("Unnamed condition");
  builder.lightroomVersion = arguments.option("lightroom");
  if (auto version = arguments.option("process-version")) builder.processVersion = *version;
  builder.printTemplateName = arguments.option("template");
  builder.printResolution = arguments.option("resolution");
  builder.printBitDepth = arguments.option("bit-depth");
  builder.printColorManagement = arguments.option("color-management");
  builder.driverPresetName = arguments.option("driver-preset");
  builder.printer = arguments.option("printer");
  builder.ink = arguments.option("ink");
  builder.filmStock = arguments.option("film");
  builder.process = arguments.option("process");
  builder.paper = arguments.option("paper");
  builder.chemistry = arguments.option("chemistry");
  builder.exposureSource = arguments.option("exposure-source");
  builder.exposureTime = arguments.option("exposure-time");
  const bool negative = arguments.flag("negative");

  auto ledger = LedgerLocation::openLedger(arguments);
  const auto built = builder.build(name);
  ConditionRecord record;
  try {
    record = ledger->record(built.condition);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not record the condition: ") + error.what());
  }
  int version = 1;
  try {
    version = ledger
                  ->startLineage(record.code, negative ? ProcessOrientation::negative : ProcessOrientation::positive,
                                 std::nullopt)
                  .version;
  } catch (const std::exception& error) {
    // The condition stays recorded; a footer claiming v1 with no state behind
    // it would be printed on charts that no measurement could be read against.
    throw CommandFailure("condition " + record.code + " is recorded, but its first curve state could not be " +
                         "started: " + error.what());
  }

  out << "condition " << record.code << "\n\n";
  out << "  name           " << record.name << "\n";
  printConditionFields(out, record.condition);
  out << "\n";
  out << "  " << record.condition.verifiability().summary() << "\n";
  out << "  (* marks a setting entered by hand)\n";
  if (!built.missing.empty()) {
    out << "\n  Not recorded yet, and each one changes the process:\n";
    for (const auto& slot : built.missing) out << "    " << slot.key << " — " << slot.why << "\n";
    out << "\n  A chart can still be printed under this condition. It just means the code\n";
    out << "  cannot tell you when one of those changed.\n";
  }
  if (record.name != name) {
    out << "\n  This setup was already on record under a different name; the original name stands.\n";
  }
  out << "\n  chart footer:\n";
  out << "    " << record.condition.footer(version, CommandLine::today()) << "\n";
  return 0;
}

}  // namespace tool
