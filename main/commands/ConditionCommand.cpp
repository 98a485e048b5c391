#include "main/commands/ConditionCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/ConditionFieldLines.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/ledger/PrintConditionBuilder.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Text.hpp"

#include <optional>
#include <ostream>

namespace tool {
namespace {

// The measure command names each new preset "<name> v<version>.xmp", or
// "<name> (<code>) v<version>.xmp" beside another condition of the same name;
// with room for that and a ten-digit version the stem must stay within 255 - 27 bytes.
constexpr std::size_t longestNameInFileName = 255 - std::string_view(" (XXXXXXXX) v4294967295.xmp").size();

// A name travels into prose lines that the plug-in reads as a report, and into
// file names: it must be one line of printable text that fits a file name.
void checkName(const std::string& name) {
  if (platform::trimWhitespaceAndNewlines(name).empty()) {
    throw CommandFailure("the name is empty; give the condition a name with --name, for example --name \"Platinum on "
                         "cotton\".");
  }
  for (const char32_t c : platform::codePoints(name)) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) {
      throw CommandFailure("the name holds a line break or another control character; give it on one line of plain "
                           "text.");
    }
  }
  const auto stem = XMPPresetWriter::safeFileName(name).size();
  if (stem > longestNameInFileName) {
    throw CommandFailure("the name is " + std::to_string(stem) + " bytes long, and a condition name can have at most " +
                         std::to_string(longestNameInFileName) +
                         ", because its presets are files named after it. Choose a shorter name.");
  }
}

}  // namespace

int ConditionCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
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
  if (CommandLine::answersHelp(arguments, 0, out, err)) return 0;
  checkName(name);

  auto ledger = LedgerLocation::openLedgerForWriting(arguments);
  const auto built = builder.build(name);
  // Recorded and started together: a run recording the same settings at the
  // same moment finds both, and a chart printed in between finds the state
  // with this run's orientation.
  const auto orientation = negative ? ProcessOrientation::negative : ProcessOrientation::positive;
  std::optional<std::pair<ConditionRecord, CurveStateRecord>> recorded;
  try {
    recorded = ledger->recordWithLineage(built.condition, orientation, std::nullopt);
  } catch (const std::exception& error) {
    std::optional<ConditionRecord> already;
    try {
      already = ledger->condition(built.condition.code());
    } catch (const std::exception&) {
    }
    // A footer claiming v1 with no state behind it would be printed on charts
    // that no measurement could be read against.
    if (already) {
      throw CommandFailure("condition " + already->code + " is recorded, but its first curve state could not be " +
                           "started: " + CommandLine::describe(error));
    }
    throw CommandFailure("could not record the condition: " + CommandLine::describe(error));
  }
  const auto& record = recorded->first;
  const int version = recorded->second.version;
  // A lineage already under way keeps the orientation it began with.
  const bool keptPositive = negative && recorded->second.orientation == ProcessOrientation::positive;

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
  if (keptPositive) {
    out << "\n  Its curve history was begun as a positive process, and that orientation stands:\n";
    out << "  --negative counts only when a condition is first recorded. To print this setup\n";
    out << "  from a negative, record it with a setting that tells it apart, such as --film.\n";
  }
  out << "\n  chart footer:\n";
  out << "    " << record.condition.footer(version, CommandLine::today()) << "\n";
  return 0;
}

}  // namespace tool
