/*
 * Produces a printable chart for one recorded condition: the TIFF, its patch reference, a develop
 * preset and a printing note. The run checks its options, looks up the condition and its curve
 * state, builds and draws the chart, stages three files, records the export in the ledger and only
 * then puts the files in place. The footer text and the file names tie the outputs to the
 * condition code and curve version. Failures up to the commit end the run as errors; a failed note
 * is merely reported.
 */
#include "main/commands/ChartCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/charts/ChartImage.hpp"
#include "main/charts/ChartReferenceWriter.hpp"
#include "main/charts/TIFFWriter.hpp"
#include "main/commands/LedgerLocation.hpp"
#include "main/ledger/ConditionCode.hpp"
#include "main/ledger/ContentHash.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <ostream>

namespace tool {
namespace {

std::string upper(const std::string& text) { return platform::uppercased(text); }

// Collects the note line by line and joins the lines at the end. It needs the export number, so it
// can be called only once the export is recorded.
std::string printingNote(const std::string& tiffName, const std::string& presetFileName, const std::string& presetName,
                         const std::string& sidecarName, const ConditionRecord& condition, const CurveStateRecord& state,
                         const StepWedgeChart& chart, std::int64_t exportNumber, const std::string& date) {
  std::vector<std::string> lines;
  lines.push_back("How to print " + tiffName);
  // Counts user-perceived characters, not bytes, so an accented letter in the name lengthens the
  // underline by one sign.
  lines.push_back(std::string(platform::graphemeCount(tiffName) + 14, '='));
  lines.push_back("");
  lines.push_back("This sheet belongs to condition " + condition.code + " — " + condition.name + " — and carries");
  lines.push_back("curve v" + std::to_string(state.version) +
                  ". Both are printed along the bottom of the sheet, so the");
  lines.push_back("measurement can be matched to them later. If the code on the sheet in your");
  lines.push_back("hand does not match the session you are measuring, the measurement would");
  lines.push_back("correct the wrong process; the software will refuse it and say so.");
  lines.push_back("");
  lines.push_back("In Lightroom");
  lines.push_back("------------");
  lines.push_back("1. Copy " + presetFileName + " into");
  lines.push_back("     " + AdobeCameraRaw::userPresetsFolder().string());
  lines.push_back("   and RESTART Lightroom. That folder is indexed, so a preset dropped in");
  lines.push_back("   while Lightroom is running does not appear until it reopens.");
  lines.push_back("");
  lines.push_back("2. Import " + tiffName + ".");
  lines.push_back("");
  lines.push_back("3. Apply the preset \"" + presetName + "\". It pins every develop setting");
  lines.push_back("   AND carries the correction being tested, so what reaches the printer is");
  lines.push_back("   the same thing your photographs will get.");
  lines.push_back("");
  lines.push_back("4. Print through your saved Print module template and your named driver");
  lines.push_back("   preset — the ones recorded in this condition:");
  std::string fieldLines;
  // Picks the fields whose key starts with print, plus driverPreset, and joins them into one entry
  // with inner line breaks. With no such field the entry is empty and leaves a blank line.
  for (const auto& field : condition.condition.fields) {
    if (field.key.starts_with("print") || field.key == "driverPreset") {
      if (!fieldLines.empty()) fieldLines += "\n";
      fieldLines += "         " + field.label + ": " + field.value;
    }
  }
  lines.push_back(fieldLines);
  lines.push_back("   Nothing in the Print module is scriptable, so this part is on you. That");
  lines.push_back("   is what the saved template and the named driver preset are for: pick them");
  lines.push_back("   from the list rather than setting the controls by hand each time.");
  lines.push_back("");
  lines.push_back("Then");
  lines.push_back("----");
  // A positive process prints straight onto its paper: there is no negative to process.
  lines.push_back(state.orientation == ProcessOrientation::negative
                      ? "5. Process the sheet exactly as you would a real negative."
                      : "5. Treat the sheet exactly as you would a real print, drying time included.");
  lines.push_back("6. Scan or measure it through the usual measurement path. The patch map is");
  lines.push_back("   in " + sidecarName + " — the same reference format every");
  lines.push_back("   other chart in this system uses, so nothing about measurement changes.");
  lines.push_back("");
  lines.push_back("What is on the sheet");
  lines.push_back("--------------------");
  lines.push_back("  " + std::to_string(chart.cells) + " by " + std::to_string(chart.cells) + " cells, " +
                  std::to_string(chart.patches.size()) + " patches");
  // Says at least because the grid's spare cells hold further copies: a calibration chart asks for
  // 3 of each value, and its first 12 values get 4.
  lines.push_back("  " + std::to_string(chart.steps) + " tonal values, each printed at least " +
                  std::to_string(chart.replicates) + " times");
  lines.push_back("  four corner squares with black frames, for registration");
  lines.push_back("  the disagreement between copies of one value IS the noise floor");
  lines.push_back("");
  lines.push_back("The copies of each value are scattered rather than laid out in order. A");
  lines.push_back("ramp printed in order puts every dark patch at one end of the sheet, so");
  lines.push_back("anything that varies across the sheet — lamp falloff in the scanner, uneven");
  lines.push_back("coating, an exposure unit hotter in the middle — would be measured as if it");
  lines.push_back("were the process. Scattered, it becomes noise spread over the whole tone");
  lines.push_back("scale instead of a false curve shape.");
  lines.push_back("");
  lines.push_back("Recorded as chart export " + std::to_string(exportNumber) + " at " + date + ".");
  std::string text;
  // The break goes before each line but the first, so the note ends without a newline.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

int ChartCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  const auto outFolder = arguments.option("out");
  const auto cellText = arguments.option("cell-pixels");
  const auto dpiText = arguments.option("dpi");
  const bool verify = arguments.flag("verify");
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;
  // Text that does not parse as a number falls back to the default, just as a missing option does;
  // the same holds for the resolution below.
  const std::int64_t cellPixels = cellText ? platform::parseInteger(*cellText).value_or(50) : 50;
  double dpi = dpiText ? platform::parseDouble(*dpiText).value_or(180.0) : 180.0;
  // The summary shows the resolution as a whole number; a value that has none is refused.
  if (!std::isfinite(dpi) || std::fabs(dpi) >= 9.2e18) {
    // The default of 180 passes the test, so the option was given whenever this message is built.
    // The bound of 9.2e18 lies just under the largest 64-bit integer, which keeps the cast in the
    // summary defined.
    throw CommandFailure("--dpi must be a finite number of pixels per inch, not " + dpiText.value_or(""));
  }
  // The file keeps thousandths of a pixel per inch; a resolution of 0 there
  // is no resolution, and readers refuse or guess.
  if (!(std::round(dpi * 1000.0) >= 1.0)) {
    // Negative values end here too. 0.0006 rounds to one thousandth and passes; 0.0004 rounds to
    // zero and is refused.
    throw CommandFailure("--dpi must be more than 0 pixels per inch, not " + dpiText.value_or("") +
                         ". Give the resolution the sheet will be printed at, such as --dpi 180.");
  }

  const auto typed = arguments.positional(0);
  if (!typed) throw CommandFailure("which condition? Run `sorvane-lr history` to see what is on record.");
  // Opened only after the options and the condition argument have been checked, so a mistyped call
  // ends before the ledger is touched.
  auto ledger = LedgerLocation::openLedgerForWriting(arguments);
  std::optional<ConditionRecord> condition;
  try {
    // A lookup that throws leaves condition empty, and the run then stops with the same message as
    // for an unknown code.
    condition = ledger->condition(*typed);
  } catch (const std::exception&) {
  }
  if (!condition) throw CommandFailure("no condition with code " + ConditionCode::normalize(*typed) + " is on record");
  std::optional<CurveStateRecord> state;
  try {
    // Gives the state to use when no later one is found. Failure here ends the run, because
    // everything below reads the version, orientation and points from state.
    state = ledger->startLineage(condition->code, ProcessOrientation::positive, std::nullopt);
  } catch (const std::exception& error) {
    throw CommandFailure("could not read the curve history: " + CommandLine::describe(error));
  }
  try {
    // Replaces the starting state when the ledger returns a curve state. If the lookup throws, the
    // starting state is kept and the run goes on.
    if (auto latest = ledger->latestCurveState(condition->code)) state = std::move(latest);
  } catch (const std::exception&) {
  }

  std::optional<StepWedgeChart> chart;
  try {
    // No seed is passed, so the default applies and every chart of the same kind has the same
    // placement; only the footer and the name differ between conditions.
    chart.emplace(verify ? StepWedgeChart::verification(condition->name) : StepWedgeChart::calibration(condition->name));
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not build the chart: ") + CommandLine::describe(error));
  }
  // Read once, so the footer and the printing note carry the same date even when the run passes
  // midnight.
  const auto date = CommandLine::today();
  const auto note = verify ? std::optional<std::string>("VERIFY") : std::nullopt;
  // This one string goes into the patch reference, the preset, the ledger record and the summary;
  // the drawn sheet shows it in upper case.
  const auto footer = condition->condition.footer(state->version, date, note);
  ChartImage::Style style;
  style.cellPixels = cellPixels;
  style.dpi = dpi;
  const std::vector<std::string> footerLines = {upper(footer)};
  // The size is worked out before drawing, so a chart too large for the format is refused without
  // allocating its pixels.
  const auto size = ChartImage::pixelSize(*chart, footerLines, style);
  const std::string sizeText = std::to_string(size.width) + " \u00d7 " + std::to_string(size.height) + " pixels";
  if (!TIFFWriter::holds(size.width, size.height)) {
    // The largest cell whose chart still fits, for the user to pick instead.
    std::int64_t fits = 4, tooLarge = std::max<std::int64_t>(cellPixels, 5);
    // Halves the gap between a size that fits and one that does not until they are neighbours. It
    // relies on the chart growing with the cell size, and takes 4 as fitting without a test.
    // Starting from 5000, the first trial is 4 + 4996 / 2 = 2502.
    while (tooLarge - fits > 1) {
      ChartImage::Style trial = style;
      // Adding half the gap to the lower end cannot overflow, whereas halving the sum of both ends
      // could for a huge --cell-pixels.
      trial.cellPixels = fits + (tooLarge - fits) / 2;
      const auto trialSize = ChartImage::pixelSize(*chart, footerLines, trial);
      (TIFFWriter::holds(trialSize.width, trialSize.height) ? fits : tooLarge) = trial.cellPixels;
    }
    throw CommandFailure("--cell-pixels " + std::to_string(cellPixels) + " makes a chart of " + sizeText +
                         ", more than a TIFF file can hold. Give --cell-pixels " + std::to_string(fits) +
                         " or less (the default is 50).");
  }
  std::optional<ChartImage> drawn;
  try {
    // A size the format can hold may still exceed the memory at hand, so that case gets its own
    // advice. Other exceptions from drawing pass through unchanged.
    drawn.emplace(*chart, footerLines, style);
  } catch (const std::bad_alloc&) {
    throw CommandFailure("there is not enough memory to draw a chart of " + sizeText +
                         ". Give a smaller --cell-pixels (the default is 50).");
  }
  const ChartImage& image = *drawn;

  const std::filesystem::path folder = outFolder ? std::filesystem::path(*outFolder) : std::filesystem::current_path();
  std::error_code ignored;  // the first write reports a folder it cannot use
  std::filesystem::create_directories(folder, ignored);
  // Holds the kind, the condition code and the curve version. A new version therefore gets new
  // files, a repeated export of the same version replaces its earlier ones, and a verification
  // chart does not overwrite a calibration chart.
  const std::string base = std::string(verify ? "Verify" : "Chart") + "-" + condition->code + "-v" +
                           std::to_string(state->version);
  const auto tiffPath = folder / (base + ".tif");
  const auto sidecarPath = folder / (base + "-reference.json");
  const auto presetPath = folder / (base + "-develop.xmp");
  const auto notePath = folder / (base + "-HOW-TO-PRINT.txt");
  // May be empty; the TIFF is then written without a profile and the summary says so.
  const auto profile = CommandLine::embeddableSRGBProfile();

  // The three files appear only once the export is on record: a run that
  // fails leaves the files of the earlier export of this version as they were.
  platform::StagedFiles staged;
  // Declared outside the try block because the ledger record below hashes these same bytes.
  std::vector<std::uint8_t> tiff;
  try {
    tiff = TIFFWriter::rgb(image.rgb(), image.width, image.height, dpi,
                           profile ? std::optional(profile->bytes) : std::nullopt);
    staged.stage(tiffPath, tiff);
    // The reference names the TIFF by file name alone, without the folder, so the pair can be
    // moved together.
    staged.stage(sidecarPath, ChartReferenceWriter::json(*chart, image, tiffPath.filename().string(), footer));
  } catch (const std::bad_alloc&) {
    // This handler must stay ahead of the next one: bad_alloc derives from std::exception, which
    // would catch it first and lose the advice.
    throw CommandFailure("there is not enough memory to write a chart of " + sizeText +
                         ". Give a smaller --cell-pixels (the default is 50).");
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not write the chart: ") + CommandLine::describe(error));
  }
  std::optional<PointCurve> points;
  try {
    // The curve is converted according to the state's orientation, and the preset below receives
    // the converted points, not the recorded ones.
    points = presetPoints(state->orientation, state->points);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not emit the chart's tone curve: ") + CommandLine::describe(error));
  }
  // The name holds the condition and the curve version and appears again in the printing note,
  // where the user is told which preset to apply.
  const DevelopPreset preset(DevelopPreset::Kind::chartIdentity,
                             condition->name + " chart v" + std::to_string(state->version), "Sorvane Charts", *points,
                             std::nullopt, std::nullopt, std::nullopt,
                             std::string(AdobeCameraRaw::defaultProcessVersion), footer, false);
  try {
    staged.stage(presetPath, XMPPresetWriter::xmp(preset, false));
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("could not write the chart's develop preset: ") + CommandLine::describe(error));
  }
  std::int64_t exportNumber = 0;
  try {
    // Hashes the exact bytes that were staged, so the record identifies the file that reaches the
    // folder. If recording throws, commit is never reached.
    exportNumber = ledger->recordChartExport(state->id, ContentHash::sha256(tiff), footer, &*chart).id;
  } catch (const std::exception& error) {
    throw CommandFailure("could not record the chart export: " + CommandLine::describe(error));
  }
  try {
    staged.commit();
  } catch (const std::exception& error) {
    // The record already exists at this point and is not taken back, so the message gives its
    // number along with the failure.
    throw CommandFailure("chart export " + std::to_string(exportNumber) + " is recorded, but its files could not " +
                         "be put in place: " + CommandLine::describe(error));
  }
  std::optional<std::string> noteFailure;
  try {
    // Written last and outside the staged set, since its text includes the export number. A
    // failure is kept for the summary and does not change the return value of 0, because the chart
    // itself is already in place.
    platform::writeFileAtomically(
        notePath, printingNote(tiffPath.filename().string(), presetPath.filename().string(), preset.name,
                               sidecarPath.filename().string(), *condition, *state, *chart, exportNumber, date));
  } catch (const std::exception& error) {
    noteFailure = CommandLine::describe(error);
  }

  // The resolution is cut to a whole number for display only: 299.9 shows as 299, while the TIFF
  // keeps its thousandths.
  out << "wrote " << tiffPath.filename().string() << "  (" << image.width << "\u00d7" << image.height << " at "
      << static_cast<std::int64_t>(dpi) << " ppi, "
      << (profile ? "tagged " + profile->name : std::string("UNTAGGED — no system profile found")) << ")\n";
  out << "      " << sidecarPath.filename().string() << "\n";
  out << "      " << presetPath.filename().string() << "\n";
  // A note that could not be written is not named as written.
  if (noteFailure) {
    out << "      (could not write " << notePath.filename().string() << ": " << *noteFailure << ")\n";
  } else {
    out << "      " << notePath.filename().string() << "\n";
  }
  out << "\n";
  out << "  condition      " << condition->code << " — " << condition->name << "\n";
  // Counts the recorded curve's points, which need not equal the number in the converted preset
  // curve.
  out << "  curve          v" << state->version << ", " << state->points.points.size() << " control points\n";
  // replicates is the requested minimum, so cells times cells can exceed steps times replicates
  // plus the four corners.
  out << "  chart          " << chart->cells << "\u00d7" << chart->cells << " cells, " << chart->steps << " steps \u00d7 "
      << chart->replicates << " replicates\n";
  out << "  footer         " << footer << "\n";
  out << "  chart export   " << exportNumber << "\n";
  // Left out when the note could not be written, so the user is not sent to a note this run did
  // not produce.
  if (!noteFailure) out << "\nRead " << notePath.filename().string() << " before printing.\n";
  return 0;
}

}  // namespace tool
