/*
 * Turns a flat list of Lab readings of a step wedge into one averaged value per step. The step and
 * replicate counts follow from the total alone. detectAndAverage then lays the readings out in up
 * to three orders, averages each order side by side and in passes, and keeps the grouping whose L*
 * runs most steadily in one direction. clusterByLuminance takes a simpler route: it sorts light to
 * dark and averages neighbours. The functions share no state and leave the caller's samples as
 * they were.
 */
#include "shared/measurement/ReplicateGrouping.hpp"

#include "shared/measurement/MeasurementText.hpp"

#include <algorithm>
#include <optional>

namespace shared::ReplicateGrouping {
namespace {

std::vector<CIELab> labsOf(const std::vector<LocatedLabSample>& samples) {
  std::vector<CIELab> values;
  values.reserve(samples.size());
  for (const auto& s : samples) values.push_back(s.lab);
  return values;
}

using Slots = std::vector<std::optional<CIELab>>;

// Each step the mean of the readings at its places: consecutive places side
// by side, or every `steps`-th place in passes. None when a step has none.
std::optional<std::vector<CIELab>> groupSlots(const Slots& slots, StepStructure structure, bool passes) {
  struct Sum {
    double L = 0, a = 0, b = 0;
    int count = 0;
  };
  std::vector<Sum> sums(static_cast<std::size_t>(structure.steps));
  // With steps times reps equal to the slot count, both index formulas below stay under the step
  // count. Since detectStructure caps reps, the two can differ for a huge total.
  if (slots.size() != static_cast<std::size_t>(structure.steps) * static_cast<std::size_t>(structure.reps))
    return std::nullopt;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    // With 21 steps and 2 replicates, place 23 goes to step 23 / 2 = 11 side by side, but to step
    // 23 % 21 = 2 in passes.
    const auto step = passes ? i % sums.size() : i / static_cast<std::size_t>(structure.reps);
    sums[step].L += slots[i]->L;
    sums[step].a += slots[i]->a;
    sums[step].b += slots[i]->b;
    ++sums[step].count;
  }
  std::vector<CIELab> steps;
  steps.reserve(sums.size());
  for (const auto& sum : sums) {
    if (sum.count == 0) return std::nullopt;
    steps.emplace_back(sum.L / sum.count, sum.a / sum.count, sum.b / sum.count);
  }
  return steps;
}

}  // namespace

StepStructure detectStructure(long long totalCount) {
  std::optional<StepStructure> best;
  for (int d : canonicalSteps) {
    if (totalCount < d) continue;
    if (totalCount % d == 0 && totalCount / d >= 2) {
      const auto reps = static_cast<int>(std::min<long long>(totalCount / d, 1LL << 30));
      // 258 readings fit both 129 x 2 and 86 x 3; the 129 steps win because they need fewer
      // replicates.
      if (!best || reps < best->reps) best = StepStructure{d, reps};
    }
  }
  if (best) return *best;
  return {static_cast<int>(std::min<long long>(totalCount, 1LL << 30)), 1};
}

std::vector<CIELab> averageGrouped(const std::vector<CIELab>& values, int reps) {
  std::vector<CIELab> result;
  // Replicates must already be neighbours here, as grouping goes by position alone. A reps of 0
  // would leave the loop below standing still, so it gives an empty result.
  if (reps < 1 || values.size() < static_cast<std::size_t>(reps)) return result;
  const auto size = static_cast<std::size_t>(reps);
  for (std::size_t start = 0; start + size <= values.size(); start += size) {
    double L = 0, a = 0, b = 0;
    for (std::size_t i = start; i < start + size; ++i) {
      L += values[i].L;
      a += values[i].a;
      b += values[i].b;
    }
    result.emplace_back(L / reps, a / reps, b / reps);
  }
  return result;
}

double monotonicScore(const std::vector<CIELab>& values) {
  // Also keeps the division below from dividing by zero. L* 90, 70, 75, 40 falls overall and 2 of
  // its 3 moves fall, so it scores 0.67; equal neighbours count as not steady.
  if (values.size() < 2) return 0;
  const bool falling = values.back().L < values.front().L;
  std::size_t steady = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double delta = values[i].L - values[i - 1].L;
    if (falling ? delta < 0 : delta > 0) ++steady;
  }
  return static_cast<double>(steady) / static_cast<double>(values.size() - 1);
}

Detection detectAndAverage(const std::vector<LocatedLabSample>& samples, double monotonicThreshold,
                           const std::vector<Gap>& gaps) {
  // Gaps count as places: 40 readings and 2 gaps still make 21 x 2, while 40 alone would fit no
  // canonical count.
  const StepStructure structure = detectStructure(static_cast<long long>(samples.size() + gaps.size()));
  if (structure.reps < 2) {
    // Without replicates, no other reading can stand in for a gap, so its step is lost.
    if (!gaps.empty()) return {{}, 0, false, true};
    auto averaged = labsOf(samples);
    measurementtext::sortLightToDark(averaged);
    return {std::move(averaged), 1.0, true};
  }

  struct Entry {
    std::string name;
    int readIndex;
    std::optional<CIELab> lab;
  };
  std::vector<Entry> entries;
  entries.reserve(samples.size() + gaps.size());
  for (const auto& s : samples) entries.push_back({s.sampleName, s.readIndex, s.lab});
  for (const auto& g : gaps) entries.push_back({g.sampleName, g.readIndex, std::nullopt});
  const auto slotsOf = [](const std::vector<Entry>& ordered) {
    Slots slots;
    slots.reserve(ordered.size());
    for (const auto& e : ordered) slots.push_back(e.lab);
    return slots;
  };

  std::vector<Slots> candidates;
  {
    auto byRead = entries;
    std::stable_sort(byRead.begin(), byRead.end(),
                     [](const auto& l, const auto& r) { return l.readIndex < r.readIndex; });
    candidates.push_back(slotsOf(byRead));
  }
  struct Named {
    std::string row;
    long long column;
    // Points into entries, which must not grow or be reordered while named is in use.
    const Entry* entry;
  };
  std::vector<Named> named;
  for (const auto& e : entries) {
    auto parsed = measurementtext::parseSampleName(e.name);
    // One name that does not parse leaves named shorter than entries, and the name orders are then
    // not tried.
    if (!parsed) break;
    named.push_back({parsed->first, parsed->second, &e});
  }
  if (named.size() == entries.size()) {
    auto rows = named;
    std::stable_sort(rows.begin(), rows.end(), [](const Named& l, const Named& r) {
      return l.row != r.row ? l.row < r.row : l.column < r.column;
    });
    auto columns = named;
    std::stable_sort(columns.begin(), columns.end(), [](const Named& l, const Named& r) {
      return l.column != r.column ? l.column < r.column : l.row < r.row;
    });
    for (const auto* order : {&rows, &columns}) {
      Slots slots;
      for (const auto& n : *order) slots.push_back(n.entry->lab);
      candidates.push_back(std::move(slots));
    }
  }

  std::optional<std::pair<std::vector<CIELab>, double>> best;
  for (const auto& candidate : candidates) {
    for (const bool passes : {false, true}) {
      auto grouping = groupSlots(candidate, structure, passes);
      if (!grouping) continue;
      const double score = monotonicScore(*grouping);
      // On a tie the earlier grouping stays: reading order before names, side by side before
      // passes.
      if (!best || score > best->second) best = std::make_pair(std::move(*grouping), score);
    }
  }
  Detection detection;
  if (best) {
    detection.averaged = std::move(best->first);
    detection.score = best->second;
  }
  detection.stepLost = !best && !gaps.empty();
  // Sorting has to wait until the scores are taken; sorted values would make a wrong grouping look
  // steady too.
  measurementtext::sortLightToDark(detection.averaged);
  detection.confident = detection.score >= monotonicThreshold;
  return detection;
}

std::vector<CIELab> clusterByLuminance(const std::vector<LocatedLabSample>& samples) {
  const int reps = detectStructure(static_cast<long long>(samples.size())).reps;
  auto sorted = labsOf(samples);
  measurementtext::sortLightToDark(sorted);
  // Relies on copies of a step differing less than neighbouring steps do; 42 sorted readings
  // become 21 pairs.
  if (reps > 1) return averageGrouped(sorted, reps);
  return sorted;
}

}  // namespace shared::ReplicateGrouping
