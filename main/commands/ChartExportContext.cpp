/*
 * Takes a chart export number and a measurement path to a loaded, checked context. load follows
 * the export to its curve state, condition and rebuilt chart, and requireSheetOfThisCondition then
 * compares the measurement file with what the ledger holds. The steps share the struct's fields
 * and do not check that earlier ones ran: the caller stores the two words from positionalWords,
 * then calls open, load and the sheet check in that order.
 */
#include "main/commands/ChartExportContext.hpp"

#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/ledger/ContentHash.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"

namespace tool {

// Static, so bad words are rejected without a context or a ledger. "12 sheet.txt" gives {12,
// "sheet.txt"}. Whether export 12 exists is not checked here; load finds that out.
std::pair<std::int64_t, std::string> ChartExportContext::positionalWords(const Arguments& arguments,
                                                                         const Messages& messages) {
  const auto first = arguments.positional(0);
  const auto second = arguments.positional(1);
  if (!first || !second) throw CommandFailure(messages.missingWords);
  const auto number = platform::parseInteger(*first);
  if (!number) throw CommandFailure(*first + " is not a chart export number");
  return {*number, *second};
}

void ChartExportContext::open(Arguments& arguments) { ledger = LedgerLocation::openLedgerForWriting(arguments); }

namespace {

// A row that is there but cannot be read is not the same as no row: the user
// would look for an export that is in fact on record.
CommandFailure damaged(const std::string& what, const std::exception& error) {
  // The pointer form of dynamic_cast gives null for another type instead of throwing. A database
  // error is passed on with its own description; any other exception also gets the hint about
  // damage and the history command.
  if (dynamic_cast<const shared::SorvaneDatabaseError*>(&error))
    return CommandFailure(what + " cannot be read from the ledger: " + CommandLine::describe(error));
  return CommandFailure(what + " cannot be read from the ledger (" + CommandLine::describe(error) +
                        "); the ledger may be damaged. Run `sorvane-lr history` to see what can still be read.");
}

}  // namespace

// Each lookup needs the key found by the one before: the export's curveStateID, then the state's
// conditionCode, then the condition's name. A throw means the row could not be read and an empty
// optional means it is absent, so the two get different messages.
void ChartExportContext::load(const Messages& messages) {
  const std::string exportName = "chart export " + std::to_string(exportNumber);
  try {
    exported = ledger->chartExport(exportNumber);
  } catch (const std::exception& error) {
    throw damaged(exportName, error);
  }
  if (!exported) throw CommandFailure(exportName + " is not on record");
  try {
    state = ledger->curveState(exported->curveStateID);
  } catch (const std::exception& error) {
    throw damaged("the curve state " + exportName + " was printed with", error);
  }
  if (!state) throw CommandFailure(messages.missingState);
  try {
    condition = ledger->condition(state->conditionCode);
  } catch (const std::exception& error) {
    throw damaged("the condition " + exportName + " belongs to", error);
  }
  if (!condition) throw CommandFailure(messages.missingCondition);
  try {
    // In a fresh context a throw here leaves chart unset, so a failed rebuild and an empty result
    // both end in the predates message.
    chart = exported->rebuiltChart(condition->name);
  } catch (const std::exception&) {
  }
  if (!chart) throw CommandFailure(messages.predates(condition->code));
}

void ChartExportContext::requireSheetOfThisCondition(const Messages& messages) {
  // The hash covers the file's bytes and not its path, so a renamed copy is still recognised,
  // while a file that differs in one byte counts as new.
  measurementIdentity = ContentHash::sha256(platform::readFile(measurementPath, platform::fileKinds::measurement));
  const auto here = std::to_string(exportNumber);
  for (const auto& earlier : ledger->exportsMeasuredFrom(measurementIdentity)) {
    // The export's own earlier reading is no conflict, so the same sheet can be read again under
    // its own number. The loop goes on, because the file may also be on record for another export.
    if (earlier.exportID == exported->id) continue;
    const auto there = std::to_string(earlier.exportID);
    if (earlier.conditionCode == condition->code) {
      // The sheet of an earlier chart read again would correct (or score)
      // what its measurement already did.
      throw CommandFailure("this file is already on record as the measurement of chart export " + there +
                           ", printed with curve v" + std::to_string(earlier.printedWithVersion) +
                           " of the same condition; chart export " + here + " was printed with curve v" +
                           std::to_string(state->version) +
                           ". Read again here, it would " + messages.readingDoes +
                           " that print a second time, so nothing was recorded. "
                           "Measure the sheet printed for chart export " + here +
                           ", or, to read this sheet again, run the command with chart export " + there + ".");
    }
    // The name only makes the message clearer. If it cannot be looked up, the bare code stands and
    // the refusal below is still thrown.
    std::string other = earlier.conditionCode;
    try {
      if (auto found = ledger->condition(earlier.conditionCode)) other += " — " + found->name;
    } catch (const std::exception&) {
    }
    throw CommandFailure("this file is already on record as the measurement of chart export " + there +
                         ", printed for condition " + other + "; chart export " + here +
                         " was printed for condition " + condition->code + " — " + condition->name +
                         ". Read here, it would " + messages.readingDoes +
                         " the wrong process, so nothing was recorded. Measure the "
                         "sheet printed for chart export " + here + ", or, if the sheet in hand is " +
                         earlier.conditionCode + "'s, run the command with chart export " + there + " instead.");
  }
}

std::optional<Aim> aimFromText(const std::string& text) {
  // Folds only A to Z, so the locale has no influence and other bytes stay as they are. "Density"
  // becomes "density" and gives linearDensity.
  std::string lower = text;
  for (auto& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "lightness" || lower == "linear") return Aim::linearLightness;
  if (lower == "density") return Aim::linearDensity;
  return std::nullopt;
}

}  // namespace tool
