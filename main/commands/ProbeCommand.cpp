/*
 * Fills one folder with what is needed to measure how Lightroom draws a tone curve: presets, a
 * gray ramp image, a table of the reference curve and written instructions. run creates the
 * folder, writes the presets and collects the names of those that succeeded, then writes the table
 * and the ramp, and finishes with the instructions, which list those names and so have to follow
 * the presets. A preset that cannot be written is reported on the output and the run goes on; the
 * exit status turns to 1 for a failed table, ramp or instruction file.
 */
#include "main/commands/ProbeCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/CurveReduction.hpp"
#include "main/charts/TIFFWriter.hpp"
#include "main/presets/XMPPresetWriter.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"

#include <cmath>
#include <ostream>

namespace tool {
namespace {

// Gives the probes one common shape, so that two of them differ in name, curve and summary alone
// and a difference between their renderings can be put down to the curve.
DevelopPreset probePreset(const std::string& name, const PointCurve& curve, const std::string& summary) {
  return DevelopPreset(DevelopPreset::Kind::chartIdentity, name, "Sorvane Probe", curve, std::nullopt, std::nullopt,
                       std::nullopt, std::string(AdobeCameraRaw::defaultProcessVersion), summary, false);
}

// Builds the guide as a list of lines around the names in presetFiles, which are the presets that
// were really written.
std::string instructions(const std::vector<std::string>& presetFiles) {
  std::vector<std::string> lines = {
      "Phase 0 curve probe",
      "===================",
      "",
      "What this answers",
      "-----------------",
      "Two questions the whole product rests on, and neither is documented by Adobe:",
      "",
      "  1. What line does Lightroom draw between tone-curve control points?",
      "  2. How many control points does it actually honor?",
      "",
      "Adobe never writes more than 16 points in any of the 762 presets it ships,",
      "and its own documentation gives 16 as the panel's limit. What the RENDERING",
      "engine accepts is a separate question, and the answer changes how much",
      "correction this product can deliver. The 17-point and 33-point probes are",
      "there to settle it.",
      "",
      "What is in this folder",
      "----------------------",
  };
  if (presetFiles.empty()) lines.push_back("");
  for (const auto& name : presetFiles) lines.push_back("  " + name);
  // The ramp and table names repeat the literals used in run, and the two command lines repeat the
  // syntax of read-ramp and identify, so a change there has to be made here as well.
  const std::vector<std::string> rest = {
      "  probe-ramp-256.tif           the image to apply them to",
      "  probe-reference-curve.txt    the curve the point lists were sampled from",
      "",
      "Running it",
      "----------",
      "1. Copy the .xmp files into Lightroom's user presets folder:",
      "     " + AdobeCameraRaw::userPresetsFolder().string(),
      "   Then RESTART Lightroom. That folder is indexed, so presets dropped in",
      "   while Lightroom is running do not appear until it reopens.",
      "",
      "2. Import probe-ramp-256.tif.",
      "",
      "3. For each probe preset:",
      "     - apply it to the ramp",
      "     - export a 16-bit TIFF at 100%, no resizing, no sharpening, no output",
      "       color management beyond leaving the profile as it is",
      "     - name the export after the preset",
      "",
      "4. Read each export back and score it. Two commands, no pixel-picking:",
      "",
      "     sorvane-lr read-ramp exported-08.tif --out exported-08.txt",
      "     sorvane-lr identify \"Sorvane Probe 08\" exported-08.txt",
      "",
      "   read-ramp knows the ramp's geometry because it wrote it, and samples the",
      "   middle of every band on the middle row. It reads the file in its own",
      "   colour space, so nothing is converted on the way in.",
      "",
      "What to look for",
      "----------------",
      "The 4-point and 8-point probes separate the interpolation models: they",
      "differ most where control points are far apart. The 16-point probe should",
      "fit almost perfectly whatever the model, which is the reassuring result.",
      "",
      "The 17-point and 33-point probes answer the limit question. If they render",
      "the same as the 16-point probe, the extra points were dropped and 16 is a",
      "real ceiling. If they render closer to the reference curve, Lightroom reads",
      "more than Adobe writes, and this product can carry a finer correction than",
      "planned.",
      "",
      "What this does NOT answer",
      "-------------------------",
      "Nothing here involves a printer. It settles what Lightroom does to numbers.",
      "Whether the printing path repeats well enough to close the loop is a",
      "separate experiment with film and chemistry in it.",
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  std::string text;
  // The break goes in front of each line but the first, so the text ends without one.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

}  // namespace

// Mixes a straight line, a power curve and an exponential with weights that add up to 1. All three
// rise with x, so the curve rises throughout: it starts at 0, leaves the black end about four
// times as steep as a straight line, passes about 0.81 at x = 0.5 and ends near 0.9996, since the
// exponential has not quite reached 1 there.
CorrectionCurve ProbeCommand::probeReferenceCurve() {
  std::vector<double> samples;
  samples.reserve(1024);
  for (int i = 0; i < 1024; ++i) {
    // Dividing by 1023 puts the last of the 1024 samples exactly at x = 1.
    const double x = i / 1023.0;
    const double v = 0.2 * x + 0.35 * (1 - std::pow(1 - x, 2.2)) + 0.45 * (1 - std::exp(-7 * x));
    samples.push_back(std::clamp(v, 0.0, 1.0));
  }
  return CorrectionCurve(samples);
}

int ProbeCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  if (CommandLine::answersHelp(arguments, 1, out, err)) return 0;
  const auto given = arguments.positional(0);
  if (!given) throw CommandFailure("which folder should the probe materials go in?");
  const std::filesystem::path folder(*given);
  std::error_code ignored;  // each write below reports a folder it cannot use
  std::filesystem::create_directories(folder, ignored);
  const auto reference = probeReferenceCurve();
  // Names of the presets that reached the disk, in the order of writing.
  std::vector<std::string> written;
  // Set by the text files and the ramp, and the source of the exit status.
  bool anyFileFailed = false;

  // The straight curve goes through the same preset path as the probes, so its rendering shows
  // what Lightroom does on its own and can be set against theirs.
  try {
    const auto path = XMPPresetWriter::write(
        probePreset("Sorvane Probe Baseline", PointCurve::identity(),
                    "Phase 0 control — straight curve, everything else pinned"),
        folder, false);
    written.push_back(path.filename().string());
    out << "wrote " << written.back() << "  (the control: straight curve, measures Lightroom's own rendering)\n";
  } catch (const std::exception& error) {
    out << "could not write the baseline preset: " << CommandLine::describe(error) << "\n";
  }

  // A comb zigzags around the straight line, its inner points pushed above and below it in turn,
  // so losing points changes the visible pattern. For 33 points the step is 255 / 32 = 7.97 levels
  // and the amplitude a third of that, 2.66. For 65 points the step is 3.98, a third would be
  // 1.33, and the floor of 2 applies.
  for (int m : {33, 65}) {
    const double step = 255.0 / (m - 1);
    const double amplitude = std::max(step / 3.0, 2.0);
    std::vector<ControlPoint> points = {{0, 0}};
    for (int i = 1; i <= m - 1; ++i) {
      const double x = std::min(255.0, std::round(i * step));
      // Odd points go up and even ones down; the last stays on the line, so the comb ends at 255,
      // 255 as it began at 0, 0. With 33 points, i = 1 gives x = 8 and y = 10.66, rounded to 11,
      // and i = 2 gives x = 16 and y = 13.34, rounded to 13.
      const double offset = i == m - 1 ? 0.0 : (i % 2 == 1 ? amplitude : -amplitude);
      const double y = x + offset > 0 ? std::round(std::min(255.0, x + offset)) : 0.0;
      points.push_back({static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)});
    }
    std::optional<PointCurve> comb;
    // A point list that PointCurve refuses drops this comb without a message, and the loop goes on
    // to the next size.
    try {
      comb.emplace(points);
    } catch (const std::exception&) {
      continue;
    }
    try {
      const auto path = XMPPresetWriter::write(
          probePreset("Sorvane Comb " + std::to_string(m), *comb,
                      "Phase 0 — " + std::to_string(m) + "-point comb; its period IS its point count"),
          folder, true);
      written.push_back(path.filename().string());
      // One tooth up and one down make a period, hence twice the step: about 16 input levels for
      // 33 points and 8 for 65.
      out << platform::formatC("wrote %s  (comb, %d points, \u00b1%.0f amplitude, period %.0f input levels)",
                               written.back(), static_cast<int>(comb->points.size()), amplitude, 2 * step)
          << "\n";
    } catch (const std::exception& error) {
      out << "could not write the " << m << "-point comb: " << CommandLine::describe(error) << "\n";
    }
  }

  // Samples the same reference with point counts on both sides of 16, so differences between the
  // renderings come from the number of points. The name and the summary take the count the
  // reduction returned, not the n asked for.
  for (int n : {4, 8, 16, 17, 33, 65}) {
    const auto reduced = CurveReduction::evenlySpaced(reference, n, CurveReduction::Options(n));
    const auto count = static_cast<int>(reduced.pointCurve.points.size());
    const auto name = platform::formatC("Sorvane Probe %02d", count);
    try {
      const auto path = XMPPresetWriter::write(
          probePreset(name, reduced.pointCurve,
                      "Phase 0 curve probe — " + std::to_string(count) + " control points"),
          folder, true);
      written.push_back(path.filename().string());
      out << platform::formatC("wrote %s  (%d points, predicted fit %.2f of an 8-bit step)", written.back(), count,
                               reduced.largestErrorInEightBitSteps)
          << "\n";
    } catch (const std::exception& error) {
      out << "skipped " << name << ": " << CommandLine::describe(error) << "\n";
    }
  }

  // A file that could not be written is reported as such, never as written.
  auto writeText = [&](const std::string& fileName, const std::string& text, const std::string& detail) {
    try {
      platform::writeFileAtomically(folder / fileName, text);
      out << "wrote " << fileName << detail << "\n";
      return true;
    } catch (const std::exception& error) {
      out << "could not write " << fileName << ": " << CommandLine::describe(error) << "\n";
      anyFileFailed = true;
      return false;
    }
  };

  std::string referenceText = "input\tvalue\tvalue255\n";
  // One row per 8-bit input level, matching the 256 bands of the ramp, with the curve value on the
  // 0 to 1 scale and again on the 0 to 255 scale.
  for (int i = 0; i < 256; ++i) {
    const double v = reference.value(i / 255.0);
    referenceText += platform::formatC("%d\t%.6f\t%.3f\n", i, v, v * 255);
  }
  writeText("probe-reference-curve.txt", referenceText, "");

  const int width = 2048;
  const int height = 128;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // 2048 / 8 gives 256 bands: x = 0 to 7 holds 0, x = 1000 holds 125 and the last eight pixels
      // hold 255. read-ramp with its default of 256 bands lands on the fifth pixel of a band,
      // clear of the edges; changing the width without the divisor would break that match.
      const auto value = static_cast<std::uint8_t>(x / 8);
      const auto at = (static_cast<std::size_t>(y) * width + x) * 3;
      pixels[at] = pixels[at + 1] = pixels[at + 2] = value;
    }
  }
  // Without a profile the ramp is still written, untagged, and the message below says so.
  const auto profile = CommandLine::embeddableSRGBProfile();
  try {
    const auto tiff =
        TIFFWriter::rgb(pixels, width, height, 300, profile ? std::optional(profile->bytes) : std::nullopt);
    platform::writeFileAtomically(folder / "probe-ramp-256.tif", tiff);
    out << "wrote probe-ramp-256.tif  (2048\u00d7128, one 8-pixel band per input level, "
        << (profile ? "tagged " + profile->name : std::string("UNTAGGED — no system profile found")) << ")\n";
  } catch (const std::exception& error) {
    out << "could not write probe-ramp-256.tif: " << CommandLine::describe(error) << "\n";
    anyFileFailed = true;
  }

  if (writeText("HOW-TO-RUN-THE-PROBE.txt", instructions(written), "")) {
    out << "\nRead HOW-TO-RUN-THE-PROBE.txt next.\n";
  }
  return anyFileFailed ? 1 : 0;
}

}  // namespace tool
