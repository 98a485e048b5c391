#pragma once
// Pure functions on Lab ramps that the graphs and readers share; any thread.
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace app {

// A position on the Lab graph's horizontal axis and the colour plotted there.
struct CIELabXvaluePair {
  double x = 0;
  shared::CIELab y;
};

// Every L* as a percentage of the ramp's own range, first value 100 and last
// 0; a* and b* kept. A ramp whose first and last L* are equal has no range:
// every L* reads 100.
std::vector<shared::CIELab> lightnessPercentPairs(const std::vector<shared::CIELab>& ramp);

// CIE 1976 L*a*b* on the D50 white (96.42, 100, 82.49), Y of the white 100.
shared::CIELab xyzToLab(double x, double y, double z);

}  // namespace app
