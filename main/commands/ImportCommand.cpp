/*
 * Turns a SorvaneDN process file into Lightroom presets: a print correction, a soft proof where
 * the file's ramps allow one, and the plain uncorrected negative. The command takes its flags and
 * options first, then hands over to one conversion function that reads, computes and either
 * describes the result or writes it. All computing comes before the first write, so a file that
 * cannot be converted leaves the destination untouched. Only the correction is essential; trouble
 * with the proof or the plain negative is reported or passed over. Failures come back as
 * exceptions, which the command turns into its answer in one place.
 */
#include "main/commands/ImportCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/commands/PresetTarget.hpp"
#include "main/CurveReduction.hpp"
#include "main/commands/ProcessFileInput.hpp"
#include "main/ledger/ProcessOrientation.hpp"
#include "main/presets/SoftProofPreset.hpp"
#include "main/presets/StandingPresets.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <ostream>

namespace tool {
namespace {

using Key = PluginReport::Key;

// Changes the bytes A to Z only, so the bytes of a UTF-8 name outside ASCII pass through intact
// and the locale plays no part.
std::string lowercasedASCII(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Finds the name the presets are built on: the process name, else the file's stem, else "Process",
// so the result is never empty. A trailing ".txt" in any case is cut, and the rest keeps its own
// capitals: "Silver Rag.TXT " becomes "Silver Rag". A process name of just ".txt" is left empty by
// the cut and falls back to the stem.
std::string baseNameOf(const shared::SDNProcessFile& file, const std::filesystem::path& sdn) {
  std::string base = platform::trimWhitespaceAndNewlines(file.processName ? *file.processName : sdn.stem().string());
  if (lowercasedASCII(base).ends_with(".txt")) {
    base = platform::trimWhitespaceAndNewlines(base.substr(0, base.size() - 4));
  }
  if (base.empty()) base = platform::trimWhitespaceAndNewlines(sdn.stem().string());
  if (base.empty()) base = "Process";
  return base;
}

// An option without its value ends the run on standard error even under --plugin.
struct OptionFailure : CommandFailure {
  using CommandFailure::CommandFailure;
};

// Does the whole conversion and returns the exit code. Failures are thrown for run to report, so
// nothing may be printed to `out` before the work that can still fail is done; otherwise a failed
// run would leave half an answer there.
int convertAndWrite(Arguments& arguments, bool plugin, bool install, bool inspect, const std::optional<std::string>& outFolder,
        std::int64_t pointLimit, std::ostream& out) {
  const auto path = arguments.positional(0);
  if (!path) throw CommandFailure("which .sdn process file?");
  const auto file = ProcessFileInput::read(*path, " is not a SorvaneDN process file this version understands");
  ProcessFileInput::requireLabRamps(file, *path);
  const std::filesystem::path sdn(*path);
  const std::string fileName = sdn.filename().string();
  // One value cannot describe a curve, so a single entry is refused with the same message as a
  // missing array.
  if (!file.correctionCurveArray || file.correctionCurveArray->size() < 2) {
    throw CommandFailure(fileName + " carries no correction curve. Solve the process in SorvaneDN first, then export it again.");
  }
  std::string base = baseNameOf(file, sdn);
  std::optional<std::string> name;
  try {
    // Because the name is taken only now, a bad process file is reported before a --name without
    // its value. The rethrow as OptionFailure is what lets run tell this usage error from a failed
    // conversion.
    name = arguments.option("name");
  } catch (const CommandFailure& error) {
    throw OptionFailure(error.what());
  }
  // A --name of nothing but blanks is ignored and the name from the file stays.
  if (name) {
    auto trimmed = platform::trimWhitespaceAndNewlines(*name);
    if (!trimmed.empty()) base = trimmed;
  }
  const auto folder = PresetTarget::fullFolder(install, outFolder, ProcessFileInput::folderOf(*path));

  std::optional<CorrectionCurve> correction;
  try {
    correction.emplace(CorrectionCurve::fromSDNCorrectionArray(*file.correctionCurveArray));
  } catch (const std::exception& error) {
    throw CommandFailure("the correction in " + fileName + " is unusable: " + CommandLine::describe(error));
  }
  // From here on the reduced points stand for the correction; the full curve is not used again.
  // The reduction also reports how far it strays, which becomes the `fit` shown to the user.
  const auto reduced = CurveReduction::reduce(*correction, CurveReduction::Options(pointLimit, 1.0));
  // Only the exact word "negative" selects the inversion; any other value is handled as a
  // positive.
  const bool negative = file.correctionCurveType == "negative";
  std::optional<PointCurve> printCurve;
  if (negative) {
    try {
      // Mirroring the input puts the inversion and the correction into a single curve, so the one
      // preset does both.
      printCurve.emplace(reduced.pointCurve.mirroredInInput());
    } catch (const std::exception& error) {
      throw CommandFailure(std::string("could not compose the negative inversion: ") + CommandLine::describe(error));
    }
  } else {
    // A process file's correction maps ink to ink, as the ledger's curves do.
    printCurve.emplace(presetPoints(ProcessOrientation::positive, reduced.pointCurve));
  }
  const double fit = reduced.largestErrorInEightBitSteps;
  std::string printSummary = "Print correction from " + fileName + ". The image will display as a " +
                             (negative ? "negative" : "corrected positive") +
                             " — that is what gets printed. Switch back to editing by applying the " +
                             "matching soft proof; the two replace each other completely. ";
  if (negative) printSummary += StandingPresets::flipIsManual;
  const DevelopPreset printPreset(DevelopPreset::Kind::correction, base + " — print", "SorvaneDN", *printCurve,
                                  std::nullopt, std::nullopt, std::nullopt,
                                  std::string(AdobeCameraRaw::defaultProcessVersion), printSummary, false);

  // A ramp the file lacks becomes an empty one, so absent and empty are treated alike from here
  // on.
  const auto measured = file.smoothedMeasurements.value_or(std::vector<shared::CIELab>{});
  const auto target = file.targetCIELab.value_or(std::vector<shared::CIELab>{});
  std::optional<SoftProofPreset::Result> proof;
  // Why there is no proof when the file has ramps but they build none.
  std::optional<std::string> noProof;
  // One ramp is enough to try; whether it suffices is left to the builder. Three outcomes follow:
  // a proof, no proof with a reason in noProof, or neither when the file has no ramps at all. The
  // report further down relies on telling these apart.
  if (!measured.empty() || !target.empty()) {
    try {
      // The proof's text quotes the print preset's name, so the print preset has to be built
      // first.
      proof = SoftProofPreset::build(base + " — soft proof", measured, target,
                                     "Soft proof from " + fileName + ". Adjust under it, then apply \"" +
                                         printPreset.name + "\" to print — the two replace each other completely.");
    } catch (const std::exception& error) {
      proof.reset();
      noProof = CommandLine::describe(error);
    }
  }

  const auto points = static_cast<long long>(printCurve->points.size());
  // An inspection must return before the folder is created below, since it promises that nothing
  // was written.
  if (inspect) {
    std::vector<std::string> lines;
    lines.push_back(negative ? "Prints as a negative." : "Prints as a corrected positive.");
    lines.push_back("Correction curve: " + std::to_string(points) + " points" +
                    (proof ? ", with its soft proof." : ". No soft proof — save the process again from the"));
    // Finishes the sentence begun in the line before; the two are one sentence broken by hand and
    // must stay next to each other under the same condition.
    if (!proof) lines.push_back("linearization screen to include the measured color.");
    // A fit within one step is not mentioned: 0.8 adds no line, 1.4 adds one that says 1.4.
    if (fit > 1.0) {
      lines.push_back(platform::formatC(
          "Lightroom curves hold 16 points, so this correction is matched to within %.1f of 255 tone levels.", fit));
    }
    if (plugin) {
      std::string joined;
      // The plug-in gets the report as one value, with newlines between the lines but none at
      // either end.
      for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
      return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                              {Key::baseName, base},
                                              {Key::controlPoints, std::to_string(points)},
                                              {Key::fitInEightBitSteps, platform::formatC("%.2f", fit)},
                                              {Key::report, joined}});
    }
    out << "would import \"" << base << "\" from " << fileName << ":\n\n";
    for (const auto& line : lines) out << "  " << line << "\n";
    auto wrappedBlock = [&](const std::string& text) {
      out << "\n";
      for (const auto& line : CommandLine::wrapped(text, 76)) out << "  " << line << "\n";
    };
    if (auto warning = reduced.warning()) wrappedBlock(*warning);
    if (proof) wrappedBlock(proof->report());
    out << "\nNothing was written. Run again with --install (or --out) to write the presets.\n";
    return 0;
  }

  std::error_code ignored;  // the write reports a folder it cannot use
  std::filesystem::create_directories(folder, ignored);
  std::filesystem::path printPath;
  // The correction is written first and is the only preset whose failure ends the run; without it
  // the other two would have nothing to accompany.
  try {
    printPath = XMPPresetWriter::write(printPreset, folder, false);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not write the correction preset: ") + CommandLine::describe(error));
  }
  std::optional<std::filesystem::path> proofPath;
  if (proof) {
    // A failed write only leaves proofPath empty. With the proof itself still set, that is how the
    // report and the headline know it was computed but not saved.
    try {
      proofPath = XMPPresetWriter::write(proof->preset, folder, false);
    } catch (const std::exception&) {
    }
  }
  // Written on every import, for positives as well as negatives.
  const auto negativePreset = StandingPresets::uncorrectedNegativePreset();
  std::optional<std::filesystem::path> negativePath;
  try {
    negativePath = XMPPresetWriter::write(negativePreset, folder, false);
  } catch (const std::exception&) {
  }

  std::vector<std::string> reportLines;
  reportLines.push_back("Correction \"" + printPreset.name + "\": " + std::to_string(points) + " control points, " +
                        platform::formatC("fit %.2f of an 8-bit step.", fit));
  if (auto warning = reduced.warning()) reportLines.push_back(*warning);
  // The reason has to be tested before the missing proof, because proof is empty in both cases. In
  // the other order, ramps that were present but unusable would be reported as absent.
  if (noProof) {
    reportLines.push_back("No soft proof: its ramps build none (" + *noProof + ").");
  } else if (!proof) {
    reportLines.push_back("No soft proof: this file carries no measurement or target ramps. Save the process from "
                          "SorvaneDN's linearization screen to include them.");
  } else if (!proofPath) {
    reportLines.push_back("The soft proof computed but could not be written; the correction was. Check the "
                          "destination folder and run the import again.");
  } else {
    reportLines.push_back("Proof \"" + proof->preset.name + "\": " + proof->report());
  }
  if (negativePath) {
    reportLines.push_back("Also refreshed \"" + negativePreset.name + "\" — the plain inversion, no " +
                          "correction, for the uncorrected view of any photograph.");
  }
  if (negative) reportLines.push_back(std::string(StandingPresets::flipIsManual));

  if (plugin) {
    std::string headline = "Ready: \"" + printPreset.name + "\"";
    if (proofPath) headline += ", \"" + proof->preset.name + "\"";
    headline += ", and \"" + negativePreset.name + "\".";
    if (proof && !proofPath) headline += " The soft proof could not be written — check the destination and re-run.";
    // A preset that was not written is sent as an empty name and its key stays in the answer. The
    // test is on the path, not on the proof, so a proof that was computed but not saved is empty
    // too.
    return CommandLine::emitForPlugin(out, {{Key::status, "ok"},
                                            {Key::presetPath, printPath.string()},
                                            {Key::presetName, printPreset.name},
                                            {Key::proofPresetName, proofPath ? proof->preset.name : ""},
                                            {Key::uncorrectedPresetName, negativePath ? negativePreset.name : ""},
                                            {Key::controlPoints, std::to_string(points)},
                                            {Key::fitInEightBitSteps, platform::formatC("%.2f", fit)},
                                            {Key::report, headline}});
  }
  out << "wrote " << printPath.filename().string() << "\n";
  if (proofPath) out << "wrote " << proofPath->filename().string() << "\n";
  if (negativePath) out << "wrote " << negativePath->filename().string() << "\n";
  out << "\n";
  for (const auto& line : reportLines) out << "  " << line << "\n";
  if (install) {
    out << "\nRestart Lightroom to see them. Apply the proof to a virtual copy, adjust under\n";
    out << "it, then apply the print correction to the same copy when it is time to print.\n";
  }
  return 0;
}

}  // namespace

// Reads what the conversion needs from the command line and decides how its failures are reported.
// The options taken before the try block throw straight out to the caller, while those from the
// conversion pass through the handlers below.
int ImportCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  const bool plugin = arguments.flag("plugin");
  const bool install = arguments.flag("install");
  const bool inspect = arguments.flag("inspect");
  // Options without their value are usage errors on standard error, --plugin or not.
  const auto outFolder = arguments.option("out");
  // Without --points the reduction may use as many points as AdobeCameraRaw::maxControlPoints
  // allows.
  const auto limit = arguments.integerOption("points").value_or(AdobeCameraRaw::maxControlPoints);
  // --name follows the process file and is taken once the file is read.
  if (CommandLine::answersHelp(arguments, 1, out, err, {"name"})) return 0;
  std::optional<std::string> failure;
  // Handlers are tried in order, so the one for OptionFailure must stay first; the general one
  // would otherwise catch it too and send a usage error through failFor, into the plug-in's
  // answer.
  try {
    return convertAndWrite(arguments, plugin, install, inspect, outFolder, limit, out);
  } catch (const OptionFailure&) {
    throw;
  } catch (const std::exception& error) {
    failure = CommandLine::describe(error);
  }
  return CommandLine::failFor(plugin, *failure, out, err);
}

}  // namespace tool
