#pragma once
// Where, on the tone scale of the darkest ink, each lighter ink runs out: a
// multiplicative chain of positions that starts at 100 for the first ink.

#include "VelinorApp/CurveMath/InkLimits.hpp"

#include <memory>
#include <tuple>
#include <vector>

namespace app {

class AutoCrossOverCalculation {
 public:
  // Reads inkLimitArray's limiters only while constructing.
  explicit AutoCrossOverCalculation(std::shared_ptr<InkLimits> inkLimitArray);

  std::shared_ptr<InkLimits> inkLimitArray;
  std::vector<std::vector<double>> limitArraysForGraphs;
  std::vector<double> crossOverPoints;

  // One point per limited ink; [100] without inks.
  std::vector<double> computeCrossOverPoints() const;
};

// (segment start index, value at its end, value at its start) of the segment
// of a falling array in which the value lies; (0, 0, 0) for fewer than two
// values.
std::tuple<std::size_t, double, double> bracketingSegment(const std::vector<double>& values, double value);

}  // namespace app
