#include "main/commands/ChartExportContext.hpp"

#include "main/CommandFailure.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {

std::pair<std::int64_t, std::string> ChartExportContext::positionalWords(const Arguments& arguments,
                                                                         const Messages& messages) {
  const auto first = arguments.positional(0);
  const auto second = arguments.positional(1);
  if (!first || !second) throw CommandFailure(messages.missingWords);
  const auto number = platform::parseInteger(*first);
  if (!number) throw CommandFailure(*first + " is not a chart export number");
  return {*number, *second};
}

void ChartExportContext::open(Arguments& arguments) { ledger = LedgerLocation::openLedger(arguments); }

void ChartExportContext::load(const Messages& messages) {
  // A ledger error and an absent row say the same: the detail helps nobody here.
  try {
    exported = ledger->chartExport(exportNumber);
  } catch (const std::exception&) {
  }
  if (!exported) throw CommandFailure("chart export " + std::to_string(exportNumber) + " is not on record");
  try {
    state = ledger->curveState(exported->curveStateID);
  } catch (const std::exception&) {
  }
  if (!state) throw CommandFailure(messages.missingState);
  try {
    condition = ledger->condition(state->conditionCode);
  } catch (const std::exception&) {
  }
  if (!condition) throw CommandFailure(messages.missingCondition);
  try {
    chart = exported->rebuiltChart(condition->name);
  } catch (const std::exception&) {
  }
  if (!chart) throw CommandFailure(messages.predates(condition->code));
}

std::optional<Aim> aimFromText(const std::string& text) {
  std::string lower = text;
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "lightness" || lower == "linear") return Aim::linearLightness;
  if (lower == "density") return Aim::linearDensity;
  return std::nullopt;
}

}  // namespace tool
