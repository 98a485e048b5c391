#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <array>
#include <string>
#include <vector>

namespace shared::ReplicateGrouping {

// The step counts of the supported wedges, in the order they are tried.
inline constexpr std::array<int, 8> canonicalSteps{256, 129, 128, 101, 86, 51, 21, 11};

struct StepStructure {
  int steps = 0;
  int reps = 1;
  friend bool operator==(const StepStructure&, const StepStructure&) = default;
};

struct Detection {
  std::vector<CIELab> averaged;  // one value per step, light to dark
  double score = 0;              // share of steps that continue the overall direction
  bool confident = false;
  // A row that gave no reading left a step with none in every grouping;
  // nothing is averaged then.
  bool stepLost = false;
};

// A row of the block that gave no reading: its name and its place in the
// block, counted as LocatedLabSample::readIndex is.
struct Gap {
  std::string sampleName;
  int readIndex = 0;
};

// The canonical step count with the fewest replicates (at least 2) that
// divides the count; otherwise every reading is its own step.
StepStructure detectStructure(long long totalCount);

// Tries reading order, row-by-row and column-by-column names, each with the
// replicates side by side and in passes, and keeps the most monotonic.
// Gaps keep their places, so that a row without a reading moves no other
// reading to another step: its step is averaged from its other replicates,
// and a grouping that leaves a step without any is not taken.
Detection detectAndAverage(const std::vector<LocatedLabSample>& samples, double monotonicThreshold = 0.9,
                           const std::vector<Gap>& gaps = {});

// Sorted light to dark, then averaged in groups of the detected replicates.
std::vector<CIELab> clusterByLuminance(const std::vector<LocatedLabSample>& samples);

// Consecutive groups of `reps` averaged; a last short group is dropped.
std::vector<CIELab> averageGrouped(const std::vector<CIELab>& values, int reps);

// Share of neighbouring steps moving in the first-to-last direction.
double monotonicScore(const std::vector<CIELab>& values);

}  // namespace shared::ReplicateGrouping
