/*
 * Builds a square tone chart and measures how far apart its copies lie. The constructor checks the
 * counts, sizes the grid, has decorrelatedPlacement order the cells other than the corners, deals
 * out the tones in rotation along that order, then sorts and numbers the patches by position.
 * Equal steps, replicates and seed give equal patches. The query methods read the patch list and
 * leave out the corners, whose step index 0 would otherwise mix with the paper step.
 */
#include "main/charts/StepWedgeChart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "main/charts/SeededGenerator.hpp"

namespace tool {
namespace {

std::string buildErrorText(StepWedgeChart::BuildError::Kind kind, std::int64_t count) {
  using Kind = StepWedgeChart::BuildError::Kind;
  switch (kind) {
    case Kind::tooFewSteps:
      return "a wedge needs at least 2 steps, got " + std::to_string(count);
    case Kind::tooFewReplicates:
      return "a wedge needs at least 1 replicate of each step, got " + std::to_string(count);
    case Kind::tooManyPatches:
      break;
  }
  // Reached for tooManyPatches; the text names the fixed limit and does not use count.
  return "a wedge of more than " + std::to_string(StepWedgeChart::largestPatchCount) +
         " patches cannot be laid out";
}

}  // namespace

StepWedgeChart::BuildError::BuildError(Kind kind, std::int64_t count)
    : platform::Error(buildErrorText(kind, count)), kind_(kind), count_(count) {}

std::string StepWedgeChart::rawValue(Role role) { return role == Role::corner ? "corner" : "center"; }

std::optional<StepWedgeChart::Role> StepWedgeChart::roleFromRawValue(const std::string& raw) {
  if (raw == "corner") return Role::corner;
  if (raw == "center") return Role::center;
  return std::nullopt;
}

StepWedgeChart::StepWedgeChart(std::string name_, std::int64_t steps_, std::int64_t replicates_,
                               double sampleFractionOfCell_, std::uint64_t seed_)
    : name(std::move(name_)),
      cells(0),
      steps(steps_),
      replicates(replicates_),
      sampleFractionOfCell(sampleFractionOfCell_),
      seed(seed_) {
  if (steps < 2) throw BuildError(BuildError::Kind::tooFewSteps, steps);
  if (replicates < 1) throw BuildError(BuildError::Kind::tooFewReplicates, replicates);
  // Dividing avoids an overflow in steps * replicates, and relies on the check above to rule out a
  // zero divisor. The 4 is the corners: with one replicate, up to 1048572 steps pass.
  if (steps > (largestPatchCount - 4) / replicates)
    throw BuildError(BuildError::Kind::tooManyPatches, largestPatchCount);
  const std::int64_t needed = steps * replicates + 4;
  // The smallest square that holds all patches: 51 steps of 3 need 157 cells, whose root 12.53
  // rounds up to a side of 13. The loop below makes up for a root that was rounded too low.
  cells = std::max<std::int64_t>(3, static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(needed)))));
  while (cells * cells < needed) ++cells;
  const std::int64_t g = cells - 1;
  auto isCorner = [g](std::int64_t r, std::int64_t c) { return (r == 0 || r == g) && (c == 0 || c == g); };

  std::vector<Cell> freeCells;
  freeCells.reserve(static_cast<std::size_t>(cells * cells - 4));
  for (std::int64_t r = 0; r <= g; ++r)
    for (std::int64_t c = 0; c <= g; ++c)
      if (!isCorner(r, c)) freeCells.push_back({r, c});

  const std::vector<Cell> placement = decorrelatedPlacement(freeCells, steps, seed);
  patches.reserve(static_cast<std::size_t>(cells * cells));
  for (std::size_t k = 0; k < placement.size(); ++k) {
    // The same k % steps rotation that decorrelatedPlacement scores, so the two must change
    // together. Cells beyond the requested copies take extra ones: 165 free cells for 51 steps of
    // 3 give steps 0 to 11 a fourth copy.
    const std::int64_t s = static_cast<std::int64_t>(k) % steps;
    const double percent = static_cast<double>(s) / static_cast<double>(steps - 1) * 100.0;
    // 0 percent gives 255 and 100 percent gives 0; 50 percent gives 127.5, which rounds away from
    // zero to 128.
    const auto dv8 = static_cast<std::int64_t>(std::round((percent / -100.0 + 1.0) * 255.0));
    patches.push_back({0, Role::center, placement[k][0], placement[k][1], percent, dv8, s});
  }
  for (const Cell& corner : std::vector<Cell>{{0, 0}, {0, g}, {g, 0}, {g, g}})
    patches.push_back({0, Role::corner, corner[0], corner[1], 0.0, 255, 0});
  std::stable_sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  // Ids follow reading order, row by row, so they can be set only after the sort.
  for (std::size_t i = 0; i < patches.size(); ++i) patches[i].id = static_cast<std::int64_t>(i);
}

StepWedgeChart StepWedgeChart::calibration(std::string name, std::uint64_t seed) {
  return StepWedgeChart(std::move(name), 51, 3, 0.7, seed);
}

StepWedgeChart StepWedgeChart::verification(std::string name, std::uint64_t seed) {
  // 13 steps of 4 need 56 cells, so the grid is 8 by 8 and steps 0 to 7 get a fifth copy.
  return StepWedgeChart(std::move(name), 13, 4, 0.7, seed);
}

// Returns the first shuffle whose tone correlation with row and with column is within the target,
// else the lowest-scoring one of all attempts. steps must be positive because it is used as a
// divisor.
std::vector<StepWedgeChart::Cell> StepWedgeChart::decorrelatedPlacement(
    const std::vector<Cell>& freeCells, std::int64_t steps, std::uint64_t seed) {
  const std::size_t n = freeCells.size();
  std::vector<double> t(n);
  for (std::size_t k = 0; k < n; ++k) t[k] = static_cast<double>(static_cast<std::int64_t>(k) % steps);
  std::vector<Cell> best = freeCells;
  double bestScore = std::numeric_limits<double>::infinity();
  std::vector<double> r(n), c(n);
  for (int attempt = 0; attempt < placementAttempts; ++attempt) {
    std::vector<Cell> candidate = freeCells;
    if (n >= 2) {
      // Each attempt shuffles the original cell order with its own seed, so its result does not
      // depend on the attempts before it.
      SeededGenerator generator(seed + static_cast<std::uint64_t>(attempt));
      generator.shuffle(candidate);
    }
    for (std::size_t k = 0; k < n; ++k) {
      r[k] = static_cast<double>(candidate[k][0]);
      c[k] = static_cast<double>(candidate[k][1]);
    }
    const double score = std::max(std::abs(correlation(t, r)), std::abs(correlation(t, c)));
    // The strict comparison keeps the earlier attempt on a tie; loosening it could change which
    // placement a seed gives.
    if (bestScore > score) {
      best = candidate;
      bestScore = score;
    }
    if (score <= correlationTarget) return candidate;
  }
  return best;
}

double StepWedgeChart::correlation(const std::vector<double>& x, const std::vector<double>& y) {
  if (x.size() < 2 || x.size() != y.size()) return 0.0;
  const double n = static_cast<double>(x.size());
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) sumX += x[i];
  for (std::size_t i = 0; i < y.size(); ++i) sumY += y[i];
  const double mx = sumX / n, my = sumY / n;
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    // Separate multiply and add: the search compares scores exactly.
    const double pxy = dx * dy, pxx = dx * dx, pyy = dy * dy;
    sxy += pxy;
    sxx += pxx;
    syy += pyy;
  }
  // A list without variation has a zero sum of squares, which would make this a division by zero.
  if (sxx > 0.0 && syy > 0.0) return sxy / std::sqrt(sxx * syy);
  return 0.0;
}

// The map merges the copies of a step and yields the steps in ascending index order. Copies
// overwrite each other, which loses nothing because the constructor gives them equal values.
std::vector<StepWedgeChart::UniqueStep> StepWedgeChart::uniqueSteps() const {
  std::map<std::int64_t, UniqueStep> byStep;
  for (const Patch& patch : patches)
    if (patch.role == Role::center) byStep[patch.stepIndex] = {patch.stepIndex, patch.percent, patch.dv8};
  std::vector<UniqueStep> result;
  result.reserve(byStep.size());
  for (const auto& [index, step] : byStep) result.push_back(step);
  return result;
}

std::vector<StepWedgeChart::Patch> StepWedgeChart::cellsCarrying(std::int64_t stepIndex) const {
  std::vector<Patch> result;
  for (const Patch& patch : patches)
    if (patch.role == Role::center && patch.stepIndex == stepIndex) result.push_back(patch);
  return result;
}

// Takes the closest pair of copies for each step and divides its distance by the corner-to-corner
// distance. On an 8 by 8 grid the diagonal is 9.90, so two side-by-side copies score 0.10.
std::pair<double, double> StepWedgeChart::replicateSpread() const {
  const double g = static_cast<double>(cells - 1);
  const double diagonal = std::sqrt(g * 2.0 * g);
  std::vector<double> values;
  for (const UniqueStep& step : uniqueSteps()) {
    const std::vector<Patch> carriers = cellsCarrying(step.stepIndex);
    if (carriers.size() < 2) continue;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < carriers.size(); ++i) {
      for (std::size_t j = i + 1; j < carriers.size(); ++j) {
        const double dc = static_cast<double>(carriers[i].col - carriers[j].col);
        const double dr = static_cast<double>(carriers[i].row - carriers[j].row);
        nearest = std::min(nearest, std::sqrt(dc * dc + dr * dr));
      }
    }
    values.push_back(nearest / diagonal);
  }
  // Happens when no step has two copies, as with 5 steps of 1 on a 3 by 3 grid; the mean and the
  // minimum below need at least one value.
  if (values.empty()) return {0.0, 0.0};
  double sum = 0.0;
  for (double v : values) sum += v;
  return {sum / static_cast<double>(values.size()), *std::min_element(values.begin(), values.end())};
}

}  // namespace tool
