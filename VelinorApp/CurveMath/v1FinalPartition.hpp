#pragma once
// The partition of one hue family's tone range over its inks: one raw curve
// per ink (knot curves or Hermite-style curves) and the balanced curves that
// add up to the tone scale. Lists in are darkest ink first; curves out are
// lightest ink first, 100 values each.

#include "VelinorApp/CurveMath/v1BalancedInks.hpp"
#include "VelinorApp/CurveMath/v1SingleInkSlopePartition.hpp"

#include <optional>
#include <vector>

namespace app {

class v1FinalPartition {
 public:
  v1FinalPartition();

  std::vector<double> grayValueArray{100};
  std::vector<double> overlaps{0};
  std::vector<double> endingOverlaps{0};
  std::vector<v1SingleInkSlopePartition> rawPartitionedInks;
  std::optional<v1BalancedInks> balancedInks;
  bool useHermite = false;
  double hermitePower = 1.5;
  bool isDN = false;
  std::vector<std::vector<double>> rawPartitionedQuadCurves;
  std::vector<std::vector<double>> balancedPartitionedQuadCurves;

  // Recomputes both curve sets from the fields. Lists shorter than
  // grayValueArray, or no gray value, leave the curves empty.
  void update();
  std::vector<std::vector<double>> hermitePartition(const std::vector<double>& grayValues,
                                                    const std::vector<double>& overlaps,
                                                    const std::vector<double>& endingOverlaps) const;
};

// One knot partition per gray value, lightest ink first; empty when an overlap
// list is shorter than the gray values.
std::vector<v1SingleInkSlopePartition> slopePartitions(const std::vector<double>& grayValues,
                                                       const std::vector<double>& overlaps,
                                                       const std::vector<double>& endingOverlaps);

}  // namespace app
