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

std::vector<CIELab> inPasses(const std::vector<CIELab>& values, int steps) {
  std::vector<CIELab> result;
  for (int r = 0; r < steps; ++r) {
    double L = 0, a = 0, b = 0;
    int count = 0;
    for (std::size_t at = static_cast<std::size_t>(r); at < values.size(); at += static_cast<std::size_t>(steps)) {
      L += values[at].L;
      a += values[at].a;
      b += values[at].b;
      ++count;
    }
    if (count == 0) break;
    result.emplace_back(L / count, a / count, b / count);
  }
  return result;
}

}  // namespace

StepStructure detectStructure(long long totalCount) {
  std::optional<StepStructure> best;
  for (int d : canonicalSteps) {
    if (totalCount < d) continue;
    if (totalCount % d == 0 && totalCount / d >= 2) {
      const auto reps = static_cast<int>(std::min<long long>(totalCount / d, 1LL << 30));
      if (!best || reps < best->reps) best = StepStructure{d, reps};
    }
  }
  if (best) return *best;
  return {static_cast<int>(std::min<long long>(totalCount, 1LL << 30)), 1};
}

std::vector<CIELab> averageGrouped(const std::vector<CIELab>& values, int reps) {
  std::vector<CIELab> result;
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
  if (values.size() < 2) return 0;
  const bool falling = values.back().L < values.front().L;
  std::size_t steady = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    const double delta = values[i].L - values[i - 1].L;
    if (falling ? delta < 0 : delta > 0) ++steady;
  }
  return static_cast<double>(steady) / static_cast<double>(values.size() - 1);
}

Detection detectAndAverage(const std::vector<LocatedLabSample>& samples, double monotonicThreshold) {
  const StepStructure structure = detectStructure(static_cast<long long>(samples.size()));
  if (structure.reps < 2) {
    auto averaged = labsOf(samples);
    measurementtext::sortLightToDark(averaged);
    return {std::move(averaged), 1.0, true};
  }

  std::vector<std::vector<CIELab>> candidates;
  {
    auto byRead = samples;
    std::stable_sort(byRead.begin(), byRead.end(),
                     [](const auto& l, const auto& r) { return l.readIndex < r.readIndex; });
    candidates.push_back(labsOf(byRead));
  }
  struct Named {
    std::string row;
    long long column;
    CIELab lab;
  };
  std::vector<Named> named;
  for (const auto& s : samples) {
    auto parsed = measurementtext::parseSampleName(s.sampleName);
    if (!parsed) break;
    named.push_back({parsed->first, parsed->second, s.lab});
  }
  if (named.size() == samples.size()) {
    auto rows = named;
    std::stable_sort(rows.begin(), rows.end(), [](const Named& l, const Named& r) {
      return l.row != r.row ? l.row < r.row : l.column < r.column;
    });
    auto columns = named;
    std::stable_sort(columns.begin(), columns.end(), [](const Named& l, const Named& r) {
      return l.column != r.column ? l.column < r.column : l.row < r.row;
    });
    for (const auto* order : {&rows, &columns}) {
      std::vector<CIELab> values;
      for (const auto& n : *order) values.push_back(n.lab);
      candidates.push_back(std::move(values));
    }
  }

  std::optional<std::pair<std::vector<CIELab>, double>> best;
  for (const auto& candidate : candidates) {
    for (auto grouping : {averageGrouped(candidate, structure.reps), inPasses(candidate, structure.steps)}) {
      if (grouping.size() != static_cast<std::size_t>(structure.steps)) continue;
      const double score = monotonicScore(grouping);
      if (!best || score > best->second) best = std::make_pair(std::move(grouping), score);
    }
  }
  Detection detection;
  if (best) {
    detection.averaged = std::move(best->first);
    detection.score = best->second;
  }
  measurementtext::sortLightToDark(detection.averaged);
  detection.confident = detection.score >= monotonicThreshold;
  return detection;
}

std::vector<CIELab> clusterByLuminance(const std::vector<LocatedLabSample>& samples) {
  const int reps = detectStructure(static_cast<long long>(samples.size())).reps;
  auto sorted = labsOf(samples);
  measurementtext::sortLightToDark(sorted);
  if (reps > 1) return averageGrouped(sorted, reps);
  return sorted;
}

}  // namespace shared::ReplicateGrouping
