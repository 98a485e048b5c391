/*
 * Judges a printed wedge: it finds the chart export in the ledger, reads the measurement file
 * against that chart, and scores it for the chosen aim within the tolerance of the process.
 * ChartExportContext carries the chart, condition and curve state, and has to be opened and then
 * loaded before they are used. The outcome is recorded in the ledger and then goes to the plugin
 * as fields or to the terminal as prose.
 */
#include "main/commands/VerifyCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/ComplaintCounter.hpp"
#include "main/commands/ChartExportContext.hpp"
#include "main/commands/MeasuredChartReading.hpp"
#include "main/curves/VerificationScorer.hpp"
#include "main/ledger/ContentHash.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"

#include <ostream>

namespace tool {
namespace {

// Has the signature Messages asks for; the argument is ignored because the sentence does not vary.
std::string predates(const std::string&) {
  return "this export predates the ledger keeping the chart's shape, so the wedge cannot be rebuilt";
}

const ChartExportContext::Messages messages{
    "which chart export, and which measurement file? Print a wedge first with `sorvane-lr chart <code> --verify`.",
    "the curve state that wedge was printed with is missing from the ledger",
    "the condition that wedge belongs to is missing from the ledger", predates, "score"};

}  // namespace

int VerifyCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  // The aim the correction was solved toward; a density-aimed curve judged
  // against the lightness aim would fail while being right.
  const auto aimText = arguments.option("aim");
  if (CommandLine::answersHelp(arguments, 2, out, err)) return 0;
  ChartExportContext context;
  try {
    std::tie(context.exportNumber, context.measurementPath) = ChartExportContext::positionalWords(arguments, messages);
  } catch (const std::exception& error) {
    return CommandLine::failFor(plugin, CommandLine::describe(error), out, err);
  }
  // Without --aim the wedge is judged for lightness. The word is checked before the ledger is
  // opened, so a misspelled aim ends the command early.
  const auto aim = aimFromText(aimText.value_or("lightness"));
  if (!aim) {
    return CommandLine::failFor(
        plugin, "aim must be \"lightness\" or \"density\", not \"" + aimText.value_or("") + "\"", out, err);
  }
  context.open(arguments);  // a ledger that cannot be opened always goes to standard error

  // Declared outside the try because the answer further down reads them. Past the catch, score and
  // measured hold values, while process may still be empty.
  std::optional<VerificationScore> score;
  std::optional<MeasuredChart> measured;
  std::optional<std::string> process;
  std::int64_t complaints = 0;
  try {
    context.load(messages);
    // The counter is shared, so it is cleared just before the file is read and copied soon after;
    // otherwise complaints from an earlier read would count against this file.
    ComplaintCounter::reset();
    measured.emplace(readMeasuredChart(context.measurementPath, *context.chart));
    // A sheet refused here ends the command before a score exists or a row is recorded.
    context.requireSheetOfThisCondition(messages);
    complaints = ComplaintCounter::count();
    // The first field named process selects the tolerance. Without one, forProcess gets an empty
    // optional, and the terminal answer adds that no process was recorded.
    for (const auto& field : context.condition->condition.fields) {
      if (field.key == "process") {
        process = field.value;
        break;
      }
    }
    score.emplace(VerificationScorer::score(*measured, *aim, context.state->rangeInLightness,
                                            ProcessTolerance::forProcess(process)));
  } catch (const std::exception& error) {
    return CommandLine::failFor(plugin, CommandLine::describe(error), out, err);
  }
  try {
    // The row identifies the measurement by a hash of the file's bytes, not by its path, so a
    // renamed or moved file keeps its identity.
    const auto identity = ContentHash::sha256(platform::readFile(context.measurementPath, platform::fileKinds::measurement));
    context.ledger->recordMeasurement(context.exported->id, identity, "verification — " + headline(score->outcome));
  } catch (const std::exception&) {
    // The verdict stands without its row.
  }

  const auto& condition = *context.condition;
  if (plugin) {
    // A figure the score does not have is passed as an empty string, since a number such as 0.00
    // would read as a measured result.
    auto optional = [](const std::optional<double>& value, const char* format) {
      return value ? platform::formatC(format, *value) : std::string();
    };
    // The exit status comes from emitForPlugin, so the plugin has to take the verdict from the
    // outcome field; status "ok" says that scoring worked, not that the wedge passed.
    return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                            {Key::outcome, rawValue(score->outcome)},
                                            {Key::headline, headline(score->outcome)},
                                            {Key::report, score->report()},
                                            {Key::conditionCode, condition.code},
                                            {Key::conditionName, condition.name},
                                            {Key::curveVersion, std::to_string(context.state->version)},
                                            {Key::chartExport, std::to_string(context.exportNumber)},
                                            {Key::toneErrorLightness, platform::formatC("%.2f", score->toneErrorLightness)},
                                            {Key::rangeNow, platform::formatC("%.1f", score->rangeNow)},
                                            {Key::rangeWhenSolved, optional(score->rangeWhenSolved, "%.1f")},
                                            {Key::detectionLimit, optional(score->detectionLimit, "%.2f")}});
  }
  out << "condition " << condition.code << " — " << condition.name << "\n";
  out << "wedge from chart export " << context.exportNumber << ", printed with curve v" << context.state->version << "\n";
  out << "judged as " << score->tolerance.name << (process ? "" : " (no process recorded)") << "\n\n";
  out << score->report() << "\n\n";
  out << "  " << measured->report() << "\n";
  if (complaints > 0) out << "\nNote: the parser raised " << complaints << " complaint(s) reading this file.\n";
  // On the terminal the verdict is also the exit status, 0 for a pass and 1 for any other outcome,
  // so a script can test it.
  return score->outcome == VerificationOutcome::pass ? 0 : 1;
}

}  // namespace tool
