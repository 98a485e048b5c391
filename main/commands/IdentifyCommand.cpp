/*
 * Scores a probe's rendered tone ramp against the interpolation models and prints which one fits
 * best. The rendered numbers are read as text, scaled to 0-1, optionally passed back through a
 * baseline ramp and turned into a curve; the probe's preset supplies the control points the models
 * are drawn through. The verdict rests on two figures: the winner's worst error and its margin
 * over the runner-up. A probe with more points than the usual limit gets a second test, which asks
 * whether the whole list or an even subset of it explains the render.
 */
#include "main/commands/IdentifyCommand.hpp"

#include "main/Arguments.hpp"
#include "main/CommandFailure.hpp"
#include "main/CommandLine.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "main/commands/TextLayout.hpp"
#include "main/curves/InterpolationIdentification.hpp"
#include "main/curves/MonotoneCurve.hpp"
#include "main/presets/AdobeCameraRaw.hpp"
#include "main/presets/XMPPresetReader.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace tool {
namespace {

// A list of numbers is a text file like any other: UTF-8, UTF-16 by its
// byte-order mark, else ISO Latin 1.
std::string readText(const std::filesystem::path& path, const std::string& what) {
  // Whatever goes wrong in reading or decoding leaves here as a CommandFailure that names the
  // path. The caller's `what` is pasted directly before the path, so it is either empty or ends in
  // a space.
  try {
    return platform::decodeTextFile(platform::readFile(path, platform::fileKinds::measurement));
  } catch (const std::exception& error) {
    throw CommandFailure("could not read " + what + path.string() + ": " + CommandLine::describe(error));
  }
}

// Collects one number per line, in file order; blank lines and lines that do not parse are dropped
// silently, which lets a heading pass. With lastTabPiece only the last tab-separated column is
// parsed, so "12<tab>0.5" gives 0.5. Without it the whole trimmed line is handed to the parser.
std::vector<double> values(const std::string& text, bool lastTabPiece) {
  std::vector<double> found;
  for (const auto& raw : platform::splitLines(text)) {
    const auto line = platform::trimCharacters(raw, " \t");
    if (line.empty()) continue;
    std::string piece = line;
    if (lastTabPiece) {
      std::vector<std::string> pieces;
      std::size_t start = 0;
      // The last column has no tab after it, so the end of the line stands in for one; start then
      // becomes size + 1 and ends the loop. Two tabs in a row add no empty column.
      while (start <= line.size()) {
        auto tab = line.find('\t', start);
        if (tab == std::string::npos) tab = line.size();
        if (tab > start) pieces.push_back(line.substr(start, tab - start));
        start = tab + 1;
      }
      if (pieces.empty()) continue;
      piece = pieces.back();
    }
    if (auto value = platform::parseDouble(piece)) found.push_back(*value);
  }
  return found;
}

struct Scale {
  double divisor;
  const char* label;
};

// Guesses the scale from the largest value alone: a peak of 240 is read as 8-bit, one of 65000 as
// 16-bit. The bound of 1.5 rather than 1 keeps a normalized list that slightly overshoots, say to
// 1.02, from being divided by 255. An empty list counts as normalized.
Scale scaleOf(const std::vector<double>& list) {
  const double largest = list.empty() ? 0 : *std::max_element(list.begin(), list.end());
  if (largest > 1000) return {65535, "0-65535 (16-bit)"};
  if (largest > 1.5) return {255, "0-255 (8-bit)"};
  return {1, "0-1 (normalized)"};
}

// Matches the probe exactly, against either the file name without its extension or the name stored
// in the preset. The current folder is searched before Lightroom's, so a local copy wins, and the
// first match ends the search.
std::optional<std::filesystem::path> findPreset(const std::string& probe) {
  for (const std::filesystem::path& folder : {std::filesystem::current_path(), AdobeCameraRaw::userPresetsFolder()}) {
    for (const auto& file : XMPPresetReader::presetFiles(folder)) {
      if (file.stem().string() == probe) return file;
      // A preset that cannot be read is passed over, so one bad file in the folder does not end
      // the search.
      try {
        if (XMPPresetReader::read(file).name() == probe) return file;
      } catch (const std::exception&) {
      }
    }
  }
  return std::nullopt;
}

}  // namespace

int IdentifyCommand::run(std::vector<std::string> words, std::ostream& out, std::ostream& err) {
  Arguments arguments(std::move(words));
  const auto baseline = arguments.option("baseline");
  if (CommandLine::answersHelp(arguments, 2, out, err)) return 0;
  const auto probe = arguments.positional(0);
  const auto renderedPath = arguments.positional(1);
  if (!probe || !renderedPath) throw CommandFailure("which probe, and which rendered file?");
  auto observed = values(readText(*renderedPath, ""), true);
  // This minimum also protects the baseline step below: the baseline must have the same length, so
  // its division by size - 1 cannot be by zero.
  if (observed.size() < 16) {
    throw CommandFailure("found only " + std::to_string(observed.size()) + " numbers in " +
                         std::filesystem::path(*renderedPath).filename().string() + "; expected one per input level");
  }
  const auto scale = scaleOf(observed);
  for (auto& v : observed) v /= scale.divisor;

  std::string baselineDescription = "no baseline supplied — Lightroom's own rendering is still in these numbers";
  if (baseline) {
    // The baseline gets its own scale, so a 16-bit baseline can serve an 8-bit render. Only the
    // number of values has to agree, because position in the list is what stands for the input
    // level.
    auto base = values(readText(*baseline, "the baseline file at "), false);
    if (base.size() != observed.size()) {
      throw CommandFailure("the baseline holds " + std::to_string(base.size()) + " values and the render holds " +
                           std::to_string(observed.size()) + "; they must be the same ramp");
    }
    const auto baseScale = scaleOf(base);
    std::vector<double> x;
    for (std::size_t i = 0; i < base.size(); ++i) {
      base[i] /= baseScale.divisor;
      // Spreads the input levels evenly over 0-1: in a list of 256 values, index 51 becomes 51/255
      // = 0.2.
      x.push_back(static_cast<double>(i) / static_cast<double>(base.size() - 1));
    }
    std::optional<MonotoneCurve> curve;
    try {
      curve.emplace(x, base);
    } catch (const std::exception&) {
      throw CommandFailure(
          "the baseline is not monotone, so it cannot be divided out. Re-export it with a straight tone curve and "
          "every adjustment at zero.");
    }
    // Looks up the input level at which the baseline reached each rendered value, which leaves the
    // effect of the tone curve alone. If the baseline turns 0.5 into 0.6, a rendered 0.6 goes back
    // to 0.5. A value the inverse has no answer for is kept as it is, and the clamp holds the
    // result within 0-1.
    for (auto& v : observed) v = std::clamp(curve->inverse(v).value_or(v), 0.0, 1.0);
    baselineDescription = "baseline divided out, using " + std::filesystem::path(*baseline).filename().string();
  }
  std::optional<CorrectionCurve> render;
  try {
    render.emplace(observed);
  } catch (const std::exception& error) {
    throw CommandFailure(std::string("the rendered values are unusable: ") + CommandLine::describe(error));
  }
  const auto presetFile = findPreset(*probe);
  if (!presetFile) {
    throw CommandFailure("could not find a preset named \"" + *probe +
                         "\" in the current folder or Lightroom's presets folder");
  }
  std::optional<PointCurve> points;
  // A preset that fails to read is treated like one without a curve; both end in the message
  // below.
  try {
    points = XMPPresetReader::read(*presetFile).masterPointCurve();
  } catch (const std::exception&) {
  }
  if (!points) throw CommandFailure(presetFile->filename().string() + " has no usable tone curve");

  const auto n = static_cast<std::int64_t>(points->points.size());
  out << "probe        " << *probe << "  (" << n << " control points)\n";
  out << "preset file  " << presetFile->string() << "\n";
  out << "rendered     " << observed.size() << " values, read as " << scale.label << "\n";
  out << "baseline     " << baselineDescription << "\n\n";
  out << "model fit, in 8-bit steps:\n";
  for (const auto& score : InterpolationIdentification::score(*points, *render)) {
    out << platform::formatC("  %s  worst %7.3f   rms %7.3f",
                             TextLayout::padded(PointCurveInterpolation::rawValue(score.model), 14),
                             score.largestErrorInEightBitSteps, score.rootMeanSquareErrorInEightBitSteps)
        << "\n";
  }
  out << "\n";
  const auto best = InterpolationIdentification::best(*points, *render);
  if (!best) throw CommandFailure("nothing to score");
  const auto model = PointCurveInterpolation::rawValue(best->winner.model);
  const double e = best->winner.largestErrorInEightBitSteps;
  const double d = best->margin;
  // The margin is tested before the error, so a probe that cannot separate the models is called
  // inconclusive even when its best fit is also poor: a margin of 0.1 with an error of 3 lands
  // here, not under "no model fits".
  if (d < 0.25) {
    out << "INCONCLUSIVE. " << model << " fits best, but the runner-up is within\n";
    out << platform::formatC("%.3f of an 8-bit step. This probe did not tell the models apart.", d) << "\n";
    out << "Try a probe with fewer control points, where the models diverge most.\n";
  } else if (e > 2.0) {
    out << "NO MODEL FITS. The best is " << model << " at " << platform::formatC("%.2f", e) << " of an 8-bit step.\n";
    out << "Something other than interpolation is changing the numbers — check that the\n";
    out << "export applied no sharpening, no resizing, and no profile conversion, and that\n";
    out << "every Basic panel control is at zero.\n";
  } else {
    out << model << " fits, at " << platform::formatC("%.2f", e) << " of an 8-bit step at worst,\n";
    out << platform::formatC("beating the runner-up by %.2f steps.", d) << "\n\n";
    out << "If the other probes agree, set PointCurveInterpolation.lightroom to\n";
    out << "." << model << " and flip lightroomModelIsMeasured to true.\n";
  }

  if (n > AdobeCameraRaw::maxControlPoints) {
    out << "\n" << platform::formatC("This probe carries %d points, past the %d Adobe writes.", static_cast<int>(n),
                                      AdobeCameraRaw::maxControlPoints)
        << "\n";
    const auto sampleCount = render->count();
    // Both hypotheses are drawn with the model set as PointCurveInterpolation.lightroom, not with
    // the winner found above, so their errors depend on that setting. Sampling at the render's own
    // count lets the curves be compared value by value.
    const double full = render->largestDifferenceInEightBitSteps(
        PointCurveInterpolation::render(PointCurveInterpolation::lightroom, *points, sampleCount));
    const std::int64_t k = AdobeCameraRaw::maxControlPointsAdobeWrites;
    std::optional<double> subset;
    std::vector<ControlPoint> chosen;
    if (k < n) {
      for (std::int64_t j = 0; j < k; ++j) {
        // Picks k points spread evenly by index, both ends included. With n = 32 and k = 16, j = 1
        // gives 31/15 = 2.07, hence index 2, and j = 15 gives index 31. Since k < n the steps are
        // longer than one, so no index repeats.
        const auto index = static_cast<std::size_t>(std::round(static_cast<double>(j * (n - 1)) / static_cast<double>(k - 1)));
        chosen.push_back(points->points[index]);
      }
    } else {
      chosen = points->points;
    }
    // The reduced list may be refused as a curve; subset then stays empty and its line is not
    // printed.
    try {
      const PointCurve subsetCurve(chosen, points->grid);
      subset = render->largestDifferenceInEightBitSteps(
          PointCurveInterpolation::render(PointCurveInterpolation::lightroom, subsetCurve, sampleCount));
    } catch (const std::exception&) {
    }
    // Infinity stands for a missing subset error: the smaller of the two is then `full`, and the
    // verdict for the subset cannot be reached.
    const double s = subset.value_or(std::numeric_limits<double>::infinity());
    out << platform::formatC("  against all %d points:  %.2f 8-bit steps", static_cast<int>(n), full) << "\n";
    if (subset) out << platform::formatC("  against an even %d-point subset:  %.2f 8-bit steps", static_cast<int>(k), s) << "\n";
    // The poor fit is ruled out first, because a comparison between two bad errors would mean
    // nothing. After that one side must win by more than a full step: 3.2 against 1.1 favors the
    // subset, while 1.8 against 1.1 is too close to call.
    if (std::min(full, s) > 5.0) {
      out << "\nNEITHER hypothesis fits, so this render does not answer the question.\n";
      out << "Something other than the point list is shaping it — most likely Lightroom's own\n";
      out << "rendering, which sits under every export. Measure the control and divide it out:\n";
      out << "  sorvane-lr read-ramp baseline.tif --out baseline.txt\n";
      out << "  sorvane-lr identify \"" << *probe << "\" rendered.txt --baseline baseline.txt\n";
    } else if (full > s + 1.0) {
      out << "  -> a " << k << "-point subset explains it: points past the limit were dropped.\n";
    } else if (s > full + 1.0) {
      out << "  -> the full list explains it: Lightroom read every point.\n";
      out << "     The 16-point limit is the panel's, not the engine's.\n";
    } else {
      out << "  -> the two hypotheses are too close to tell apart on this probe.\n";
      out << "     A SMOOTH curve cannot separate them — a 16-point subset of one reproduces\n";
      out << "     it to about a step. Use a comb probe, whose period is its point count.\n";
    }
  }
  return 0;
}

}  // namespace tool
