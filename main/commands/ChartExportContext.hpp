#pragma once
#include "main/Arguments.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/curves/Aim.hpp"
#include "main/ledger/CurveLedger.hpp"

#include <memory>
#include <optional>
#include <string>

namespace tool {

// What measure and verify load for a chart export: the ledger, the export, the
// state it was printed with, its condition and the rebuilt chart.
struct ChartExportContext {
  // The messages differ between a chart (measure) and a wedge (verify).
  struct Messages {
    std::string missingWords;
    std::string missingState;
    std::string missingCondition;
    // Gets the condition's code.
    std::string (*predates)(const std::string& code);
    // What reading a sheet already on record would do: "correct" or "score".
    std::string readingDoes;
  };

  std::int64_t exportNumber = 0;
  std::string measurementPath;
  std::unique_ptr<CurveLedger> ledger;
  std::optional<ChartExportRecord> exported;
  std::optional<CurveStateRecord> state;
  std::optional<ConditionRecord> condition;
  std::optional<StepWedgeChart> chart;

  // Reads the two positional words (throws CommandFailure before the ledger
  // is opened) and then calls openAndLoad.
  static std::pair<std::int64_t, std::string> positionalWords(const Arguments& arguments, const Messages& messages);
  // Opens the ledger for recording (its failure, a newer ledger included,
  // always a CommandFailure); then loads.
  void open(Arguments& arguments);
  // Throws CommandFailure with the messages.
  void load(const Messages& messages);
  // The SHA-256 of the measurement file, kept by requireSheetOfThisCondition.
  std::string measurementIdentity;
  // A file already on record for another export is that export's sheet:
  // throws CommandFailure naming the export and its condition or curve version.
  void requireSheetOfThisCondition(const Messages& messages);
};

// "lightness" and "linear" give linear lightness, "density" linear density, in
// any letter case; nothing for anything else.
std::optional<Aim> aimFromText(const std::string& text);

}  // namespace tool
