/*
 * Prints what the ledger holds, either as a list of conditions or as one condition with its
 * fields, curve history and next chart footer. run opens the ledger and picks the form by whether
 * a code was given. A failure that leaves nothing to show ends the command with a CommandFailure,
 * while trouble with a single row costs only part of the output.
 */
#include "main/commands/HistoryCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/ConditionFieldLines.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/commands/TextLayout.hpp"
#include "main/ledger/ConditionCode.hpp"

#include <ostream>

namespace tool {
namespace {

const char* originText(CurveStateRecord::Origin origin) {
  switch (origin) {
    case CurveStateRecord::Origin::identity:
      return "started from no correction";
    case CurveStateRecord::Origin::imported:
      return "brought in from outside the loop — never measured under this condition";
    case CurveStateRecord::Origin::refined:
      return "solved from a measured chart";
  }
  // Reached only by a value outside the cases above; the history line then ends after its point
  // count.
  return "";
}

void list(CurveLedger& ledger, std::ostream& out) {
  std::vector<std::string> codes;
  try {
    codes = ledger.conditionCodes();
  } catch (const std::exception& error) {
    // Without the codes there is nothing to list, so this failure ends the command, unlike a
    // failure on one record below.
    throw CommandFailure(std::string("could not read the ledger: ") + CommandLine::describe(error));
  }
  if (codes.empty()) {
    out << "nothing on record yet. Start with: sorvane-lr condition --name \"…\"\n";
    return;
  }
  // Counts codes and not readable records: with three codes and one damaged record it still says
  // 3, and the damaged one gets its own line.
  out << codes.size() << " condition" << TextLayout::plural(static_cast<long long>(codes.size())) << " on record:\n\n";
  // One damaged record is shown as such; the others are still listed.
  for (const auto& code : codes) {
    std::optional<ConditionRecord> record;
    try {
      record = ledger.condition(code);
    } catch (const std::exception& error) {
      out << "  " << code << "  this record cannot be read (" << CommandLine::describe(error) << ")\n";
      continue;
    }
    // An empty result for a code the ledger has just listed is reported as unreadable and not as
    // unknown.
    if (!record) {
      out << "  " << code << "  this record cannot be read (a column is missing)\n";
      continue;
    }
    std::optional<CurveStateRecord> latest;
    try {
      latest = ledger.latestCurveState(record->code);
    } catch (const std::exception&) {
    }
    out << "  " << record->code << "  " << TextLayout::padded(record->name, 32) << " "
        << (latest ? "curve v" + std::to_string(latest->version) : std::string("no curve yet")) << "\n";
  }
}

void show(CurveLedger& ledger, const std::string& word, std::ostream& out) {
  FooterLookup found;
  try {
    found = ledger.lookup(word);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not read the ledger: ") + CommandLine::describe(error));
  }
  // Both failing kinds must be ruled out before found.record is dereferenced below. A word that is
  // no code at all and a code that is not on record get separate messages, so the user can tell a
  // typing slip from a missing condition.
  if (found.kind == FooterLookup::Kind::unreadable) {
    throw CommandFailure("\"" + word + "\" is not " + std::to_string(ConditionCode::length) +
                         " characters, so it is not a condition code");
  }
  if (found.kind == FooterLookup::Kind::unknown) {
    throw CommandFailure("no condition with code " + found.code + " is on record on this machine");
  }
  // Refers into found, which therefore has to live until the footer is written.
  const auto& record = *found.record;
  out << "condition " << record.code << " — " << record.name << "\n\n";
  printConditionFields(out, record.condition);
  out << "\n";
  if (!found.latest) {
    out << "no curve history yet.\n";
    return;
  }
  // The chain is fetched by walking from the latest state's id. If that throws, the list stays
  // empty, but the footer still prints because its version comes from found.latest.
  std::vector<CurveStateRecord> chain;
  try {
    chain = ledger.lineage(found.latest->id);
  } catch (const std::exception&) {
  }
  out << "curve history, oldest first:\n\n";
  for (const auto& state : chain) {
    out << "  v" << state.version << "  " << state.points.points.size() << " control points  "
        << originText(state.origin) << "\n";
    if (state.note && !state.note->empty()) out << "        " << *state.note << "\n";
  }
  out << "\n  chart footer for the next print:\n";
  out << "    " << record.condition.footer(found.latest->version, CommandLine::today()) << "\n";
}

}  // namespace

int HistoryCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  // Help is answered before the ledger is opened, so it works even when the ledger cannot be.
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;
  auto ledger = LedgerLocation::openLedger(arguments);
  if (auto code = arguments.positional(0)) {
    show(*ledger, *code, out);
  } else {
    list(*ledger, out);
  }
  return 0;
}

}  // namespace tool
