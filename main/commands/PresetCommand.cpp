/*
 * Converts the correction curve of an .sdn process file into one develop preset and, given
 * --condition, records it in the ledger as a curve version of that condition. The curve is read,
 * reduced to control points and fitted to the file's orientation before anything is stored. With a
 * condition, a trial preset is checked first, then the curve is recorded, and the final preset
 * names the recorded version in its summary. Without one, the ledger is not opened. The closing
 * prose is printed only after the file has been written.
 */
#include "main/commands/PresetCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/CurveReduction.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/commands/ProcessFileInput.hpp"
#include "main/ledger/ProcessOrientation.hpp"
#include "main/ledger/ConditionCode.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Numbers.hpp"

#include <ostream>

namespace tool {

int PresetCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  const auto outFolder = arguments.option("out");
  const auto givenName = arguments.option("name");
  const auto group = arguments.option("group");
  const auto limit = arguments.integerOption("points").value_or(AdobeCameraRaw::maxControlPoints);
  const bool install = arguments.flag("install");
  const auto conditionCode = arguments.option("condition");
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;

  const auto path = arguments.positional(0);
  if (!path) throw CommandFailure("which .sdn file?");
  const auto file = ProcessFileInput::read(*path, " is not a process file this version understands");
  const std::filesystem::path sdn(*path);
  const std::string fileName = sdn.filename().string();
  // A curve needs at least two entries. The missing array is tested first, so its size is not
  // asked for when there is none.
  if (!file.correctionCurveArray || file.correctionCurveArray->size() < 2) {
    throw CommandFailure(fileName + " carries no correction curve, so there is nothing to convert");
  }
  // Held in an optional so that it can be built inside the try, where a failure gets the file's
  // name, and still be used further down.
  std::optional<CorrectionCurve> correction;
  try {
    correction.emplace(CorrectionCurve::fromSDNCorrectionArray(*file.correctionCurveArray));
  } catch (const std::exception& error) {
    throw CommandFailure("the correction in " + fileName + " is unusable: " + CommandLine::describe(error));
  }
  const auto reduced = CurveReduction::reduce(*correction, CurveReduction::Options(limit));
  // Only the exact word "negative" selects the inversion; other text is handled as a positive.
  const bool negative = file.correctionCurveType == "negative";
  std::optional<PointCurve> presetCurve;
  if (negative) {
    try {
      // Only the preset's copy is mirrored. The reduced curve keeps its own direction, and that is
      // the one handed to the ledger below, together with the orientation.
      presetCurve.emplace(reduced.pointCurve.mirroredInInput());
    } catch (const std::exception& error) {
      throw CommandFailure("could not compose the negative inversion into the curve: " +
                           CommandLine::describe(error));
    }
  } else {
    // A process file's correction maps ink to ink, as the ledger's curves do.
    presetCurve.emplace(presetPoints(ProcessOrientation::positive, reduced.pointCurve));
  }
  // The name given on the command line comes first, then the process name in the file, then the
  // file name without its extension: "kallitype.sdn" gives "kallitype".
  const std::string name = givenName ? *givenName : (file.processName ? *file.processName : sdn.stem().string());
  const double fit = reduced.largestErrorInEightBitSteps;
  // Called with an empty prefix for the trial, and with the condition and version once they are
  // known. It reads presetCurve by reference, so that must be filled before the first call.
  const auto summaryAfter = [&](const std::string& prefix) {
    return prefix + "From " + fileName + ". " + "Starting point only — not yet measured through Lightroom. " +
           platform::formatC("Fit within %.2f of an 8-bit step ", fit) + "using " +
           std::to_string(presetCurve->points.size()) + " control points.";
  };
  auto makePreset = [&](const std::string& summary) {
    return DevelopPreset(DevelopPreset::Kind::correction, name, group.value_or("SorvaneDN"), *presetCurve, std::nullopt,
                         std::nullopt, std::nullopt, std::string(AdobeCameraRaw::defaultProcessVersion), summary, false);
  };
  const auto folder = PresetTarget::folder(install, outFolder, ProcessFileInput::folderOf(*path));
  // Concerns --install alone, where a missing folder means that Camera Raw has not set it up; the
  // message says so. It runs ahead of PresetTarget::check, which would only say that the folder
  // does not exist.
  auto checkFolder = [&] {
    std::error_code ignored;
    if (install && !std::filesystem::exists(folder, ignored)) {
      throw CommandFailure("Lightroom's presets folder is not at " + folder.string() + " — is Camera Raw installed?");
    }
  };

  std::string prefix;
  if (conditionCode) {
    auto ledger = LedgerLocation::openLedgerForWriting(arguments);
    const auto canonical = ConditionCode::normalize(*conditionCode);
    std::optional<ConditionRecord> record;
    try {
      record = ledger->condition(*conditionCode);
    } catch (const std::exception&) {
    }
    // Stops before the folder check and the recording, so a curve cannot be filed under a code the
    // ledger does not return a record for.
    if (!record) {
      throw CommandFailure("no condition with code " + canonical + " is on record. " +
                           "Record it first with: sorvane-lr condition --name \"\u2026\"");
    }
    // Nothing goes into the ledger unless the preset that carries it can be written.
    checkFolder();
    try {
      // The summary has no version yet, since the ledger gives the number only on import. Name,
      // group and points are already those of the final preset.
      PresetTarget::check(makePreset(summaryAfter("")), folder);
    } catch (const std::exception& error) {
      throw CommandFailure(CommandLine::describe(error));
    }
    const auto orientation = negative ? ProcessOrientation::negative : ProcessOrientation::positive;
    try {
      // Both calls get the orientation read from the process file. If either throws, run ends here
      // and no preset file is written.
      ledger->startLineage(*conditionCode, orientation, std::nullopt);
      const auto state = ledger->importCurve(*correction, reduced.pointCurve, *conditionCode, std::nullopt,
                                             "converted from " + fileName, orientation);
      prefix = "Condition " + state.conditionCode + " \u00b7 curve v" + std::to_string(state.version) + ". ";
    } catch (const std::exception& error) {
      throw CommandFailure("could not record the curve: " + CommandLine::describe(error));
    }
  }

  // Built anew because the prefix may now name the condition and version; without --condition it
  // is still empty and the summary begins at "From".
  const auto preset = makePreset(summaryAfter(prefix));
  // The only folder check when no condition was given, as the earlier one sits inside that branch.
  checkFolder();
  std::filesystem::path written;
  try {
    written = XMPPresetWriter::write(preset, folder, false);
  } catch (const std::exception& error) {
    throw CommandFailure(CommandLine::describe(error));
  }

  out << "wrote " << written.string() << "\n\n";
  out << "  process        " << file.processName.value_or("unnamed") << "\n";
  if (file.printer) out << "  printer        " << *file.printer << "\n";
  if (file.paper) out << "  paper          " << *file.paper << "\n";
  out << "  orientation    " << file.correctionCurveType << "\n";
  out << "  correction     " << file.correctionCurveArray->size() << " steps in the process file\n";
  // Counts the points that went into the preset, after mirroring or conversion, against the limit
  // set by --points or Camera Raw's maximum.
  out << "  control points " << presetCurve->points.size() << " of " << limit << " allowed\n";
  out << "  fit            " << platform::formatC("%.2f", fit) << " of an 8-bit step at worst\n";
  // Meant to be read beside the fit above: when the two figures are close, allowing more control
  // points would gain little.
  out << "  point-per-step " << platform::formatC("%.2f", reduced.denseFitErrorInEightBitSteps)
      << " if a point were spent at every position\n";
  // The fit figures rest on this model of how Lightroom draws between points, so the line also
  // says whether the model was measured or inferred.
  out << "  curve model    " << PointCurveInterpolation::rawValue(reduced.interpolation)
      << (PointCurveInterpolation::lightroomModelIsMeasured ? " (measured)" : " (INFERRED, not yet measured)") << "\n";
  if (auto warning = reduced.warning()) out << "\n  " << *warning << "\n";
  out << "\n";
  if (negative) {
    out << "The negative inversion is composed into the curve, because Lightroom has no\n";
    out << "separate invert stage. An image with this preset applied DISPLAYS AS A\n";
    out << "NEGATIVE — that is correct, not a fault. Apply it to a virtual copy named\n";
    out << "for the process and keep your master positive.\n\n";
  }
  out << "This preset is a STARTING POINT, not a linearization. The correction in the\n";
  out << "process file was measured through the flattened printing path, and Lightroom\n";
  out << "renders differently. Print the chart through Lightroom, measure it, and let\n";
  out << "the loop solve against what Lightroom actually did.\n";
  if (install) {
    out << "\nRestart Lightroom to see it: the presets folder is indexed, so a file\n";
    out << "dropped in while Lightroom is running does not appear until it reopens.\n";
  }
  return 0;
}

}  // namespace tool
