#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Error.hpp"

namespace tool {

// The printed test target: steps × replicates patches spread over a square
// grid whose four corner cells are fiducials. The placement is a seeded
// shuffle chosen so tone does not correlate with row or column; the ledger
// keeps only steps, replicates and seed, so every step of the build is fixed
// to the bit.
class StepWedgeChart {
 public:
  enum class Role { corner, center };
  static std::string rawValue(Role role);
  static std::optional<Role> roleFromRawValue(const std::string& raw);

  struct Patch {
    std::int64_t id;
    Role role;
    std::int64_t row, col;
    double percent;  // ink coverage in the positive target, 0 = paper
    std::int64_t dv8;  // 8-bit grey printed, 255 = paper
    std::int64_t stepIndex;
    bool operator==(const Patch&) const = default;
  };

  struct UniqueStep {
    std::int64_t stepIndex;
    double percent;
    std::int64_t dv8;
    bool operator==(const UniqueStep&) const = default;
  };

  class BuildError : public platform::Error {
   public:
    // tooManyPatches: the grid would not fit in memory or in 64 bits.
    enum class Kind { tooFewSteps, tooFewReplicates, tooManyPatches };
    BuildError(Kind kind, std::int64_t count);
    Kind kind() const { return kind_; }
    std::int64_t count() const { return count_; }

   private:
    Kind kind_;
    std::int64_t count_;
  };

  using Cell = std::array<std::int64_t, 2>;  // row, column

  static constexpr int placementAttempts = 64;
  static constexpr double correlationTarget = 0.05;
  static constexpr std::int64_t defaultReplicates = 3;
  static constexpr double defaultSampleFraction = 0.7;
  static constexpr std::uint64_t defaultSeed = 20260812;
  // Far beyond any chart a sheet can hold; guards against absurd counts.
  static constexpr std::int64_t largestPatchCount = 1 << 20;

  // Throws BuildError.
  StepWedgeChart(std::string name, std::int64_t steps, std::int64_t replicates = defaultReplicates,
                 double sampleFractionOfCell = defaultSampleFraction,
                 std::uint64_t seed = defaultSeed);

  static StepWedgeChart calibration(std::string name, std::uint64_t seed = defaultSeed);
  static StepWedgeChart verification(std::string name, std::uint64_t seed = defaultSeed);

  std::vector<UniqueStep> uniqueSteps() const;
  std::vector<Patch> cellsCarrying(std::int64_t stepIndex) const;
  // (mean, worst) of the nearest-replicate distances over the grid diagonal.
  std::pair<double, double> replicateSpread() const;
  double cellPitchNorm() const { return 1.0 / static_cast<double>(cells - 1); }

  static std::vector<Cell> decorrelatedPlacement(const std::vector<Cell>& cells, std::int64_t steps,
                                                 std::uint64_t seed);
  // Pearson correlation; 0 for short, unequal or constant lists.
  static double correlation(const std::vector<double>& x, const std::vector<double>& y);

  std::string name;
  std::int64_t cells;
  std::int64_t steps;
  std::int64_t replicates;
  double sampleFractionOfCell;
  std::uint64_t seed;
  std::vector<Patch> patches;
};

}  // namespace tool
