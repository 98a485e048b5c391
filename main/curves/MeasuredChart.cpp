/*
 * Joins a list of lightness readings to the chart they were measured from and works out how well
 * the copies of each tonal value agree. fromReadings picks the join by list length, puts readings
 * in patch order where their numbers allow it, and refuses a per-patch join whose copies typically
 * disagree too much. Both joins produce one step per tonal value, holding its ink fraction, a
 * lightness and the readings behind it. Paper, full ink and range come from the two ends of that
 * step list, so its order matters to everything computed later.
 */
#include "main/curves/MeasuredChart.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/core/Numbers.hpp"

namespace tool {

MeasuredChart::ReadError MeasuredChart::ReadError::unreadable(const std::string& reason) {
  return {Kind::unreadable, "the measurement file could not be read: " + reason};
}

MeasuredChart::ReadError MeasuredChart::ReadError::countMismatch(std::int64_t found, std::int64_t patches,
                                                                 std::int64_t steps) {
  return {Kind::countMismatch, "the file holds " + std::to_string(found) + " readings, but this chart has " +
                                   std::to_string(patches) + " patches and " + std::to_string(steps) +
                                   " tonal values. " +
                                   "Either the file is from a different chart, or only part of the sheet was measured."};
}

MeasuredChart::ReadError MeasuredChart::ReadError::notEnoughSteps(std::int64_t count) {
  return {Kind::notEnoughSteps,
          "only " + std::to_string(count) + " tonal values could be recovered; a curve needs at least 3"};
}

MeasuredChart::ReadError MeasuredChart::ReadError::readingsDisagree(double typical, double bound,
                                                                    const StepReading& worst,
                                                                    const std::string& numbering) {
  // joinPerPatch sorts each step's readings, so the ends are the lowest and highest; a step
  // without readings prints 0.0 for both.
  const auto lowest = worst.readings.empty() ? 0.0 : worst.readings.front();
  const auto highest = worst.readings.empty() ? 0.0 : worst.readings.back();
  // The input is a fraction, so 0.35 prints as 35 %. The numbering text brings its own trailing
  // blank, which is why the next sentence starts without one.
  return {Kind::readingsDisagree,
          platform::formatC("the readings do not fit this chart: copies of one tonal value disagree by %.1f L* on a "
                            "typical step, and copies printed on this sheet stay within %.1f L* of each other even "
                            "when read with a noisy instrument. The worst is step "
                            "%lld (%.0f %% ink), whose copies read from L* %.1f to %.1f. ",
                            typical, bound, static_cast<long long>(worst.stepIndex),
                            worst.input * 100.0, lowest, highest) +
              numbering +
              "Nothing was recorded. Measure the sheet printed for this chart export, and export every patch with "
              "its patch number (SAMPLE_ID) or in the chart's order."};
}

double MeasuredChart::largestTypicalDisagreement(double sheetSpan) {
  // A span of 20 L* gives a bound of 6. A span of 5 would give 1.5 and is raised to 2; a span of
  // 90 would give 27 and is cut to 8.
  return std::clamp(0.3 * std::abs(sheetSpan), 2.0, 8.0);
}

// Takes the steps as they come, without sorting or checking them. A caller must pass them from
// paper to full ink, or paperLightness, maxBlackLightness and range read the wrong ends.
MeasuredChart::MeasuredChart(StepWedgeChart chart_, Join join_, std::vector<StepReading> steps_)
    : chart(std::move(chart_)), join(join_), steps(std::move(steps_)) {}

// An even count averages the two middle values: 40, 42, 43, 50 gives 42.5. An empty list gives 0,
// which callers rule out beforehand where it would mislead.
double MeasuredChart::median(const std::vector<double>& sorted) {
  if (sorted.empty()) return 0.0;
  const std::size_t n = sorted.size();
  if (n % 2 == 1) return sorted[n / 2];
  return (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

namespace {

// The list in patch order when the numbers name every patch of the chart once,
// counted from 1 or from 0; none otherwise.
std::optional<std::vector<double>> inPatchOrder(const std::vector<double>& lightness,
                                                const std::vector<std::int64_t>& numbers, std::int64_t patches) {
  // With exactly as many numbers as patches, "in range and not yet taken" is enough to prove that
  // every slot gets filled, so no 0.0 placeholder can survive in the ordered list.
  if (numbers.size() != lightness.size() || static_cast<std::int64_t>(numbers.size()) != patches) return std::nullopt;
  // For four patches, 1 to 4 fits on the first pass. 0 to 3 fails there, because 0 becomes id -1,
  // and fits on the second pass. Each pass starts with fresh lists, so a failed attempt leaves
  // nothing behind.
  for (const std::int64_t first : {1, 0}) {
    std::vector<double> ordered(lightness.size());
    std::vector<bool> taken(lightness.size(), false);
    bool fits = true;
    for (std::size_t i = 0; i < numbers.size() && fits; ++i) {
      const auto id = numbers[i] - first;
      // The range test has to come before the lookup in taken, since a number from another chart
      // could index outside it.
      fits = id >= 0 && id < patches && !taken[static_cast<std::size_t>(id)];
      if (fits) {
        taken[static_cast<std::size_t>(id)] = true;
        ordered[static_cast<std::size_t>(id)] = lightness[i];
      }
    }
    if (fits) return ordered;
  }
  return std::nullopt;
}

// How the patches were taken, for a join whose copies disagree: by the
// file's numbers, or in reading order because it has none, or because its
// numbers repeat or are not the chart's.
std::string numberingText(bool joinedByNumber, const std::optional<std::vector<std::int64_t>>& numbers,
                          const std::vector<std::size_t>& lines, std::int64_t patches) {
  if (joinedByNumber)
    return "The file numbers its patches, so it was most likely measured from another chart, or its readings were "
           "put beside the wrong patch numbers. ";
  if (!numbers)
    return "The file does not number its patches, so they are taken in the chart's patch order; it was most likely "
           "measured from another chart, or lists the patches in another order (column by column, or as a strip "
           "reader took them). ";
  std::map<std::int64_t, std::vector<std::size_t>> places;
  // Positions are added in file order, so each list is ascending. That lets the last position
  // alone decide below whether every copy has a known line.
  for (std::size_t i = 0; i < numbers->size(); ++i) places[(*numbers)[i]].push_back(i);
  // Walks the numbers in file order rather than the map, so the message names the repeated patch
  // that turns up first in the file, not the one with the smallest number.
  for (std::size_t i = 0; i < numbers->size(); ++i) {
    const auto& same = places[(*numbers)[i]];
    if (same.size() < 2) continue;
    const bool onLines = same.back() < lines.size();
    std::string at = onLines ? "on lines " : "as readings ";
    for (std::size_t k = 0; k < same.size(); ++k)
      at += (k == 0 ? "" : k + 1 == same.size() ? " and " : ", ") +
            std::to_string(onLines ? lines[same[k]] : same[k] + 1);
    return "The file numbers its patches, but patch " + std::to_string((*numbers)[i]) + " stands " +
           (same.size() == 2 ? "twice" : std::to_string(same.size()) + " times") + ", " + at +
           ", so its readings could not be joined by number and were taken in the chart's patch order. ";
  }
  // No number repeats here, so with one number per patch the join can only have failed because
  // some lie outside the chart's run, such as 101 to 150 on a chart of 50 patches.
  const auto [lowest, highest] = std::minmax_element(numbers->begin(), numbers->end());
  return "The file numbers its patches " + std::to_string(*lowest) + " to " + std::to_string(*highest) +
         ", but this chart's run from 1 to " + std::to_string(patches) +
         ", so its readings were taken in the chart's patch order. ";
}

}  // namespace

// The per-patch list is tried first, so when both lists have a fitting length the copies are kept
// and can be checked against each other. The per-step list gets no such check, as it holds no
// copies.
MeasuredChart MeasuredChart::fromReadings(const std::vector<double>& perPatch, const std::vector<double>& perStep,
                                          const StepWedgeChart& chart,
                                          const std::optional<std::vector<std::int64_t>>& patchNumbers,
                                          const std::vector<std::size_t>& lines) {
  const auto patches = static_cast<std::int64_t>(chart.patches.size());
  if (static_cast<std::int64_t>(perPatch.size()) == patches) {
    std::optional<std::vector<double>> numbered;
    // Numbers that do not fit the chart are no error by themselves: the readings are then joined
    // in the order given, and the disagreement check decides whether that order is believable.
    if (patchNumbers) numbered = inPatchOrder(perPatch, *patchNumbers, patches);
    auto measured = joinPerPatch(numbered ? *numbered : perPatch, chart);
    const auto typical = measured.typicalDisagreement();
    // The span is taken from the raw readings, not from range(), because a wrong join mixes light
    // and dark patches and pulls the step medians together, which would tighten the bound. An
    // empty list never gets here: joinPerPatch has already thrown for too few steps.
    const auto [lowest, highest] = std::minmax_element(perPatch.begin(), perPatch.end());
    const auto bound = largestTypicalDisagreement(*highest - *lowest);
    // A chart that prints each value once has no typical disagreement, so its join is accepted
    // unchecked.
    if (typical && *typical > bound) {
      const auto worst = std::max_element(measured.steps.begin(), measured.steps.end(),
                                          [](const auto& a, const auto& b) { return a.spread() < b.spread(); });
      throw ReadError::readingsDisagree(*typical, bound, *worst,
                                        numberingText(numbered.has_value(), patchNumbers, lines, patches));
    }
    return measured;
  }
  if (static_cast<std::int64_t>(perStep.size()) == chart.steps) return joinPerStep(perStep, chart);
  // Reports the longer of the two lists as the count found: 40 per-patch and 10 per-step readings
  // are reported as 40.
  throw ReadError::countMismatch(static_cast<std::int64_t>(std::max(perPatch.size(), perStep.size())), patches,
                                 chart.steps);
}

MeasuredChart MeasuredChart::joinPerPatch(const std::vector<double>& lightness, const StepWedgeChart& chart) {
  if (lightness.size() != chart.patches.size())
    throw ReadError::countMismatch(static_cast<std::int64_t>(lightness.size()),
                                   static_cast<std::int64_t>(chart.patches.size()), chart.steps);
  // Collects the copies of each step wherever they sit on the sheet. A patch's id is used as its
  // index in the list, so the readings must already be in id order, counted from 0.
  std::map<std::int64_t, std::vector<double>> byStep;
  for (const auto& patch : chart.patches)
    byStep[patch.stepIndex].push_back(lightness[static_cast<std::size_t>(patch.id)]);
  std::vector<StepReading> steps;
  for (const auto& unique : chart.uniqueSteps()) {
    auto found = byStep.find(unique.stepIndex);
    // A step with no patch behind it is left out rather than given an invented lightness, so there
    // can be fewer steps than the chart names.
    if (found == byStep.end() || found->second.empty()) continue;
    std::vector<double> readings = found->second;
    std::sort(readings.begin(), readings.end());
    // Braced values are evaluated from left to right, so the median is computed before the
    // readings are moved away. Swapping those two would take the median of an emptied list.
    steps.push_back({unique.stepIndex, unique.percent / 100.0, median(readings), std::move(readings)});
  }
  // Rising ink puts paper at the front and full ink at the back, which the lightness and range
  // accessors depend on.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const StepReading& a, const StepReading& b) { return a.input < b.input; });
  if (steps.size() < 3) throw ReadError::notEnoughSteps(static_cast<std::int64_t>(steps.size()));
  return MeasuredChart(chart, Join::perPatch, std::move(steps));
}

MeasuredChart MeasuredChart::joinPerStep(const std::vector<double>& lightness, const StepWedgeChart& chart) {
  // The value at position i belongs to unique step i. Nothing is sorted here, so the list must
  // follow the order of uniqueSteps, and the resulting steps keep it.
  const auto unique = chart.uniqueSteps();
  if (lightness.size() != unique.size())
    throw ReadError::countMismatch(static_cast<std::int64_t>(lightness.size()),
                                   static_cast<std::int64_t>(chart.patches.size()), chart.steps);
  std::vector<StepReading> steps;
  for (std::size_t i = 0; i < unique.size(); ++i)
    steps.push_back({unique[i].stepIndex, unique[i].percent / 100.0, lightness[i], {lightness[i]}});
  if (steps.size() < 3) throw ReadError::notEnoughSteps(static_cast<std::int64_t>(steps.size()));
  return MeasuredChart(chart, Join::perStep, std::move(steps));
}

// The fallbacks for an empty step list agree with each other: paper 100, full ink 0, range 100.
double MeasuredChart::paperLightness() const { return steps.empty() ? 100.0 : steps.front().lightness; }

double MeasuredChart::maxBlackLightness() const { return steps.empty() ? 0.0 : steps.back().lightness; }

double MeasuredChart::range() const {
  return steps.empty() ? 100.0 : steps.front().lightness - steps.back().lightness;
}

std::optional<MeasuredChart::NoiseFloor> MeasuredChart::noiseFloor() const {
  if (join == Join::perStep) return std::nullopt;
  std::vector<double> spreads;
  // Steps read once are skipped, since they say nothing about noise and would pull the mean down.
  // Spreads of 0.4, 0.6 and 2.0 give a mean of 1.0 and a worst of 2.0.
  for (const auto& step : steps)
    if (step.readings.size() > 1) spreads.push_back(step.spread());
  if (spreads.empty()) return std::nullopt;
  double sum = 0.0;
  for (double s : spreads) sum += s;
  return NoiseFloor{sum / static_cast<double>(spreads.size()), *std::max_element(spreads.begin(), spreads.end())};
}

// The median keeps one marked patch from condemning a good sheet: spreads of 0.4, 0.6 and 9.0 give
// 0.6, where their mean would be 3.3. A wrong join spoils most steps and so still raises it.
std::optional<double> MeasuredChart::typicalDisagreement() const {
  std::vector<double> spreads;
  for (const auto& step : steps)
    if (step.readings.size() > 1) spreads.push_back(step.spread());
  if (spreads.empty()) return std::nullopt;
  std::sort(spreads.begin(), spreads.end());
  return median(spreads);
}

// Pools the variation of all steps, each about its own mean, so the differences between tones do
// not count as noise. Copies of 50, 52 and of 30, 31, 32 give squares of 2 + 2 over 1 + 2 degrees
// of freedom, a deviation of about 1.15.
std::optional<double> MeasuredChart::replicateStandardDeviation() const {
  double sumSquares = 0.0;
  std::int64_t degrees = 0;
  for (const auto& step : steps) {
    if (step.readings.size() < 2) continue;
    double mean = 0.0;
    for (double r : step.readings) mean += r;
    mean /= static_cast<double>(step.readings.size());
    for (double r : step.readings) sumSquares += (r - mean) * (r - mean);
    degrees += static_cast<std::int64_t>(step.readings.size()) - 1;
  }
  if (degrees == 0) return std::nullopt;
  const double deviation = std::sqrt(sumSquares / static_cast<double>(degrees));
  // A deviation this small is rounding left over from the mean, so it is reported as none.
  // copiesAgreeExactly relies on that, and asks noiseFloor as well because none also means that no
  // copies exist.
  if (deviation > 1e-6) return deviation;
  return std::nullopt;
}

std::string MeasuredChart::report() const {
  std::string text = "Read " + std::to_string(steps.size()) + " tonal values from " +
                     std::to_string(chart.patches.size()) + " patches.";
  text += " " + platform::formatC("Paper measured L* %.1f, full ink L* %.1f — a range of %.1f.", paperLightness(),
                                  maxBlackLightness(), range());
  const auto noise = noiseFloor();
  if (!noise) {
    text += " The file was already averaged, so there is no noise floor to report. Measuring each patch separately "
            "would give one.";
  } else if (copiesAgreeExactly()) {
    text += " Copies of the same value agree exactly, which printed patches rarely do: check that the file holds "
            "each patch's own reading rather than averages.";
  } else {
    text += " " + platform::formatC("Copies of the same value disagreed by %.2f L* on average, %.2f at worst.",
                                    noise->mean, noise->worst);
    // With a range of 75 L*, the warning appears once the worst step spreads over more than 3.75.
    if (noise->worst > range() * 0.05)
      text += " That worst case is more than a twentieth of the whole tonal range, which is enough to move a "
              "correction. Check the sheet for a marked or dusty patch before trusting the result.";
  }
  return text;
}

}  // namespace tool
