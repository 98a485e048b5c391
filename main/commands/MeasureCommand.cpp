/*
 * Turns a measured chart sheet into the next curve version of its condition, and writes the preset
 * that carries that version. ChartExportContext supplies the ledger, the chart, the condition and
 * the curve state the sheet was printed with; the sheet is then read against that chart and solved
 * for the chosen aim. The refinement is composed and reduced as a trial, and the trial's preset is
 * checked before the ledger records anything. After that the preset is built again under the
 * recorded version number and written. Results are told only once the file is on disk, as fields
 * for the plug-in or as prose.
 */
#include "main/commands/MeasureCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/ComplaintCounter.hpp"
#include "main/CurveReduction.hpp"
#include "main/commands/ChartExportContext.hpp"
#include "main/commands/MeasuredChartReading.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/curves/DrawnPrint.hpp"
#include "main/curves/ResponseSolver.hpp"
#include "main/ledger/ContentHash.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <ostream>

namespace tool {
namespace {

// A function and not a fixed string, because the advice names the condition's code, which the
// table of messages below cannot hold in advance.
std::string predates(const std::string& code) {
  return "this chart export predates the ledger keeping the chart's shape, so it cannot be "
         "rebuilt. Print a fresh chart with `sorvane-lr chart " +
         code + "`.";
}

// The wording this command lends to ChartExportContext, which gets it for the positional words,
// the load and the sheet check. The entries are matched by position and several are plain strings,
// so swapping two would still compile and put the wrong sentence before the user.
const ChartExportContext::Messages messages{
    "which chart export, and which measurement file? Run `sorvane-lr history <code>` to find the export.",
    "the curve state that chart was printed with is missing from the ledger",
    "the condition that chart belongs to is missing from the ledger", predates, "correct"};

// Changed settings under the same name make a second condition of that name;
// its presets must not take the first one's file (or its name in Lightroom's
// list), so while another condition's name gives the same file name, each
// preset carries its condition's code.
std::string presetBaseName(CurveLedger& ledger, const ConditionRecord& condition) {
  // Case is folded on both sides, so names that differ only in their capitals count as the same
  // file name. With "Kallitype" under K1 and "kallitype" under K2, the second one's presets are
  // named "kallitype (K2)", and the first one's get "(K1)" in the same way.
  const auto stem = platform::foldCase(XMPPresetWriter::safeFileName(condition.name));
  for (const auto& [code, name] : ledger.conditionNames()) {
    // The condition's own entry is in the list too; without the code test each name would clash
    // with itself and always carry its code.
    if (code != condition.code && platform::foldCase(XMPPresetWriter::safeFileName(name)) == stem) {
      return condition.name + " (" + condition.code + ")";
    }
  }
  return condition.name;
}

// What the curve the sheet was printed through did as drawn: how far that
// print was off aim at every level, and whether the drawing ran backwards.
struct AsDrawn {
  // Empty when no print could be built from the sheet; the report is then given no as-drawn
  // figure.
  std::optional<DrawnPrint::Miss> miss;
  // The input as a fraction of full scale, which the warning multiplies by 255; empty when the
  // drawing does not run backwards.
  std::optional<double> fallsAt;
};

// The sheet's inputs and the solved response are joined into a model of the print, and the same
// drawing is then sent through that model to see how far it misses the aim. The backwards test
// looks at the drawing alone, so it still gives its answer when no model could be built.
AsDrawn judgeAsDrawn(const CurveStateRecord& printedWith, const MeasuredChart& measured,
                     const SolvedRefinement& solution, Aim aim) {
  const auto drawing = printedWith.printedCurve();
  std::vector<double> inputs;
  for (const auto& step : measured.steps) inputs.push_back(step.input);
  AsDrawn judged;
  if (auto print = DrawnPrint::fromSheet(drawing, inputs, solution.response))
    judged.miss = print->missThrough(drawing, aim);
  judged.fallsAt = drawing.fallsMostAt();
  return judged;
}

// The warnings prose and the plug-in's report carry: what the tool found in
// its own curves, then the reduction's.
std::optional<std::string> warningsOf(const AsDrawn& asDrawn, const ReducedCurve& reduced) {
  // Built from up to two sentences, the tool's own curve first. An empty text becomes nullopt, so
  // that callers can leave out the blank line and the paragraph altogether.
  std::string text;
  if (asDrawn.fallsAt) {
    // The position is rounded to a whole level: a fall at 0.25 is 63.75 and is told as "near input
    // 64 of 255".
    text = platform::formatC("The curve this chart was printed through runs backwards near input %.0f of 255 as "
                             "Lightroom draws it, so two different tones printed as one there. That came from the "
                             "tool's earlier curve, not from the sheet; the new curve does not run backwards.",
                             *asDrawn.fallsAt * 255.0);
  }
  if (auto warning = reduced.warning()) text += (text.empty() ? "" : " ") + *warning;
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

// The order of the steps carries the guarantees here: whatever can be refused, from the aim to the
// preset folder, is tested before recordSolvedMeasurement changes the ledger. A new check belongs
// above that call.
int MeasureCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  using Key = PluginReport::Key;
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  const auto aimText = arguments.option("aim");
  const auto outFolder = arguments.option("out");
  const bool install = arguments.flag("install");
  // Without --points the curve may use as many control points as Camera Raw takes.
  const auto limit = arguments.integerOption("points").value_or(AdobeCameraRaw::maxControlPoints);
  // Help is answered before the ledger is opened or a file is read, so it works without either.
  if (CommandLine::answersHelp(arguments, 2, out, err)) return 0;

  ChartExportContext context;
  std::tie(context.exportNumber, context.measurementPath) = ChartExportContext::positionalWords(arguments, messages);
  // Settled before the ledger is opened, so a mistyped aim costs nothing.
  const auto aim = aimFromText(aimText.value_or("lightness"));
  if (!aim) {
    throw CommandFailure("aim must be \"lightness\" or \"density\", not \"" + aimText.value_or("") + "\"");
  }
  context.open(arguments);
  context.load(messages);
  const auto& condition = *context.condition;
  const auto& printedWith = *context.state;
  const std::filesystem::path measurementFile(context.measurementPath);
  const std::string fileName = measurementFile.filename().string();
  const std::string presetBase = presetBaseName(*context.ledger, condition);

  // The count is kept outside this method, so it is cleared right before the reading; otherwise
  // complaints raised earlier in the process would be blamed on this file.
  ComplaintCounter::reset();
  const auto measured = readMeasuredChart(measurementFile, *context.chart);
  context.requireSheetOfThisCondition(messages);
  const auto complaints = ComplaintCounter::count();
  if (complaints > 0) {
    out << "Note: the parser raised " << complaints << " complaint(s) while reading this file.\n";
    out << "The readings below came through anyway, but check them against the sheet.\n\n";
  }
  // Printed through a negative, a positive condition's chart runs from dark
  // to light; "too little range" would send the user to the darkroom.
  if (printedWith.orientation == ProcessOrientation::positive && measured.range() < -1.0)
    throw CommandFailure(platform::formatC("the sheet runs backwards: its paper step reads L* %.1f and its full-ink "
                                           "step L* %.1f, as a print made through a negative does, but condition ",
                                           measured.paperLightness(), measured.maxBlackLightness()) +
                         condition.code + " was recorded as a positive process. Nothing was recorded. For a negative "
                         "process, record a condition of its own with `sorvane-lr condition --name <name> --negative` "
                         "and a setting that tells it apart from this one, such as --film, and print and measure its "
                         "chart.");
  // The solution serves twice: its response judges the curve already printed, and its refinement
  // is what the next version is made from.
  const auto solution = ResponseSolver::solve(measured, *aim);
  const auto asDrawn = judgeAsDrawn(printedWith, measured, solution, *aim);
  // Facts about the print just measured, which the solution needs for its report and for the
  // off-aim figure at the end. A sheet printed through the identity curve counts as uncorrected,
  // and the as-drawn figures stay unset when no miss could be worked out.
  SolvedRefinement::Printed printed;
  printed.throughACorrection = printedWith.origin != CurveStateRecord::Origin::identity;
  printed.copiesAgreeExactly = measured.copiesAgreeExactly();
  if (asDrawn.miss) {
    printed.offAimAsDrawn = asDrawn.miss->largest;
    printed.offAimAsDrawnAt = asDrawn.miss->atInput;
  }
  const auto& identity = context.measurementIdentity;

  const CurveReduction::Options options(limit);
  // The trial, the ledger and the preset reduce the same curve; once is enough.
  std::optional<std::pair<CorrectionCurve, ReducedCurve>> lastReduced;
  // Keeps one result, keyed by the curve itself: an equal curve gets the kept reduction, a
  // different one is reduced and replaces it. The result is returned as a copy, so it stays valid
  // after a replacement. The ledger is handed this same function, which keeps its reduction and
  // the preset's under the same point limit.
  auto reduce = [&](const CorrectionCurve& curve) {
    if (!lastReduced || lastReduced->first != curve) lastReduced.emplace(curve, CurveReduction::reduce(curve, options));
    return lastReduced->second;
  };
  // A file named without a folder, such as "sheet.txt", has an empty parent path, so "." stands in
  // for it. This folder is used only when neither --install nor --out chooses another.
  const auto beside = measurementFile.parent_path();
  const auto writeFolder = PresetTarget::fullFolder(install, outFolder, beside.empty() ? "." : beside);
  // Used for the trial and for the real preset, so that what was checked and what is written
  // differ only in what the version and the curve bring. Version 4 of "Kallitype" is named
  // "Kallitype v4".
  auto makePreset = [&](const PointCurve& points, std::int64_t version) {
    return DevelopPreset(DevelopPreset::Kind::correction, presetBase + " v" + std::to_string(version), "SorvaneDN",
                         points, std::nullopt, std::nullopt, std::nullopt,
                         std::string(AdobeCameraRaw::defaultProcessVersion),
                         condition.condition.footer(static_cast<int>(version), CommandLine::today()), false);
  };
  // The points depend on the orientation of the curve the chart was printed with. A failure is
  // worded here as a CommandFailure, so both callers tell it alike.
  auto presetCurve = [&](const ReducedCurve& reduced) {
    try {
      return presetPoints(printedWith.orientation, reduced.pointCurve);
    } catch (const std::exception& error) {
      throw CommandFailure(std::string("could not emit the corrected tone curve: ") + CommandLine::describe(error));
    }
  };

  // The ledger takes the new version only when its preset can be written:
  // the same composition and reduction the ledger will make, checked first.
  {
    // The refinement is applied on top of the curve the sheet was printed through, not on its own,
    // since the measurement shows only what that curve left to correct.
    const auto trial = reduce(printedWith.composedWith(solution.refinement));
    try {
      PresetTarget::check(makePreset(presetCurve(trial), printedWith.version + 1), writeFolder);
    } catch (const CommandFailure&) {
      // Passed on untouched, so that a message already worded by presetCurve does not get "could
      // not write the preset" put in front of it.
      throw;
    } catch (const std::exception& error) {
      throw CommandFailure(std::string("could not write the preset: ") + CommandLine::describe(error));
    }
  }

  // The refinement goes in, not the trial's finished curve: the ledger does its own composing and
  // calls reduce on the result. The state that comes back holds the version number and curve the
  // preset must carry.
  const auto state = context.ledger
                         ->recordSolvedMeasurement(context.exported->id, identity, fileName, solution.refinement,
                                                   reduce, "solved from " + fileName, solution.rangeInLightness)
                         .second;
  // Costs nothing when the recorded curve equals the trial's, because the kept reduction is
  // returned.
  const auto reduced = reduce(state.curve);
  const auto preset = makePreset(presetCurve(reduced), state.version);
  std::filesystem::path written;
  try {
    written = XMPPresetWriter::write(preset, writeFolder, false);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not write the preset: ") + CommandLine::describe(error));
  }

  const auto points = reduced.pointCurve.points.size();
  // Formatted once, so the prose and the plug-in show the same figure.
  const auto fit = platform::formatC("%.2f", reduced.largestErrorInEightBitSteps);
  out << "condition " << condition.code << " — " << condition.name << "\n";
  out << "chart export " << context.exportNumber << ", printed with curve v" << printedWith.version << "\n\n";
  out << "  " << measured.report() << "\n";
  out << "  " << solution.report(printed) << "\n\n";
  out << "  new curve      v" << state.version << ", " << points << " control points\n";
  out << "  fit            " << fit << " of an 8-bit step at worst\n";
  const auto warnings = warningsOf(asDrawn, reduced);
  if (warnings) out << "\n  " << *warnings << "\n";
  out << "\n";
  // The plug-in's answer ends the run here, so the advice below about the next chart and
  // restarting Lightroom is for the terminal only. A chart without a noise floor sends that field
  // empty and does not drop it.
  if (plugin) {
    const auto noise = measured.noiseFloor();
    return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                            {Key::report, measured.report() + "\n" + solution.report(printed) +
                                                             (warnings ? "\n" + *warnings : "")},
                                            {Key::conditionCode, condition.code},
                                            {Key::conditionName, condition.name},
                                            {Key::curveVersion, std::to_string(state.version)},
                                            {Key::chartExport, std::to_string(context.exportNumber)},
                                            {Key::presetPath, written.string()},
                                            {Key::presetName, preset.name},
                                            {Key::controlPoints, std::to_string(points)},
                                            {Key::fitInEightBitSteps, fit},
                                            {Key::noiseFloor, noise ? platform::formatC("%.2f", noise->mean) : ""}});
  }
  out << "wrote " << written.string() << "\n\n";
  // Judges the print that was measured, not the new curve, which no sheet has tested yet. The
  // bound is strict: 0.015 off aim counts as converged, while 0.03 asks for another chart.
  if (solution.offAim(printed) < 0.02) {
    out << "The print was already within two percent of aim before this correction.\n";
    out << "You are converged — print a verification wedge rather than another chart.\n";
  } else {
    out << "Print a fresh chart to check the result:\n";
    out << "  sorvane-lr chart " << condition.code << "\n";
  }
  if (install) out << "\nRestart Lightroom to see the new preset.\n";
  return 0;
}

}  // namespace tool
