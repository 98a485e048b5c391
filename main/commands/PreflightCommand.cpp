/*
 * Checks whether the ledger opens, whether its conditions can be read and whether Lightroom's
 * preset folder exists, and gathers the findings in one report. The status starts as ok and turns
 * to error when the ledger cannot be opened or its conditions cannot be listed; single damaged
 * records and a missing folder are only mentioned in the text. The same report then goes to the
 * plug-in or is told as prose.
 */
#include "main/commands/PreflightCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandLine.hpp"
#include "main/PluginReport.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/commands/TextLayout.hpp"
#include "main/presets/AdobeCameraRaw.hpp"

#include <ostream>

namespace tool {
namespace {

std::string joinedCodes(const std::vector<std::string>& codes) {
  std::string text;
  for (const auto& code : codes) text += (text.empty() ? "" : ", ") + code;
  return text;
}

}  // namespace

int PreflightCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  auto given = arguments.option("ledger");
  if (CommandLine::answersHelp(arguments, 0, out, err)) return 0;
  // The default is asked for only when it is needed and after help is answered, because finding it
  // also creates the product folder.
  const std::string ledgerPath = given ? *given : LedgerLocation::defaultLedgerPath();

  const std::string version(CommandLine::toolVersion);
  PluginReport::Report report;
  report[Key::status] = "ok";
  report[Key::helperVersion] = version;
  const auto& invoked = CommandLine::invocationPath();
  report[Key::helperPath] = invoked.empty() ? "sorvane-lr" : invoked;
  report[Key::ledgerPath] = ledgerPath;
  const auto presetFolder = AdobeCameraRaw::userPresetsFolder();
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be examined is
  // reported as not found and the check goes on.
  const bool folderExists = std::filesystem::exists(presetFolder, ignored);
  report[Key::presetFolderExists] = folderExists ? "true" : "false";
  report[Key::presetFolderPath] = presetFolder.string();

  std::unique_ptr<CurveLedger> ledger;
  try {
    // Opened directly and not through openLedger, whose CommandFailure would end the run before a
    // report exists. On failure the pointer stays null and the counting below is skipped.
    ledger = std::make_unique<CurveLedger>(std::filesystem::path(ledgerPath));
  } catch (const std::exception& error) {
    report[Key::status] = "error";
    report[Key::error] = "The curve ledger at " + ledgerPath + " could not be opened: " + LedgerLocation::openingFailure(error);
  }
  if (ledger) {
    try {
      // A damaged record is reported and the others still counted, as history lists them.
      std::vector<std::string> unreadable;
      const auto codes = ledger->conditionCodes();
      for (const auto& code : codes) {
        try {
          // A listed code without a record is as unreadable as one whose record throws, so both
          // end in the same list.
          if (!ledger->condition(code)) unreadable.push_back(code);
        } catch (const std::exception&) {
          unreadable.push_back(code);
        }
      }
      // Counts the damaged records too: with five codes and one unreadable, the text says 5 on
      // record and then that 1 of them cannot be read.
      const auto count = static_cast<long long>(codes.size());
      std::string text = "Helper " + version + " is working. " + std::to_string(count) + " condition" +
                         TextLayout::plural(count) + " on record. ";
      if (!unreadable.empty()) {
        const auto damaged = static_cast<long long>(unreadable.size());
        text += std::to_string(damaged) + " of them cannot be read (" + joinedCodes(unreadable) +
                "); the ledger may be damaged. Run `sorvane-lr history` to see what can still be read. ";
      }
      if (folderExists) {
        text += "Lightroom's preset folder was found.";
      } else {
        text += "Lightroom's preset folder was NOT found at " + presetFolder.string() + " — " +
                "presets cannot be installed until Camera Raw has been run at least once.";
      }
      // Set last, once nothing in the block can fail any more, so a report and an error never
      // stand side by side. The prose at the end relies on this when it prints whichever one is
      // there.
      report[Key::report] = text;
    } catch (const std::exception& error) {
      report[Key::status] = "error";
      report[Key::error] = "The curve ledger at " + ledgerPath + " could not be read: " + CommandLine::describe(error);
    }
  }

  if (plugin) return CommandLine::emitForPlugin(out, report);
  out << "sorvane-lr " << version << "\n";
  out << "  ledger         " << ledgerPath << "\n";
  out << "  preset folder  " << presetFolder.string() << " " << (folderExists ? "(found)" : "(NOT FOUND)") << "\n";
  out << "\n";
  out << (report.count(Key::report) ? report[Key::report] : report[Key::error]) << "\n";
  // A missing preset folder still exits with 0, as it leaves the status at ok.
  return report[Key::status] == "ok" ? 0 : 1;
}

}  // namespace tool
