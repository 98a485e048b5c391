/*
 * Fills two display rows by starting both from one shared neutral ramp and replacing each for
 * which a non-empty list was given.
 */
#include "VelinorApp/MeasurementWindows/InkSampleRamps.hpp"

#include <algorithm>

namespace app {

const std::vector<shared::CIELab>& moclLab() {
  static const std::vector<shared::CIELab> ramp = [] {
    std::vector<shared::CIELab> lab;
    for (double L : {99.9, 95.9, 90.0, 85.0, 80.0, 75.0, 70.0, 65.0, 60.0, 55.0, 50.0, 45.0, 40.0, 35.0, 30.0, 25.0,
                     20.0, 15.0, 10.0, 5.0, 0.1})
      lab.push_back(shared::CIELab::fromL(L));
    return lab;
  }();
  return ramp;
}

InkSampleRows inkSampleRows(const std::vector<std::vector<shared::CIELab>>& ramps) {
  InkSampleRows rows{moclLab(), moclLab()};
  if (!ramps.empty() && !ramps[0].empty()) rows.measured = ramps[0];
  if (ramps.size() > 1 && !ramps[1].empty()) {
    rows.target = ramps[1];
    // Only the two ends decide: a list from L 5 to L 95 is reversed, while equal ends leave the
    // order alone.
    if (rows.target.back().L > rows.target.front().L) std::reverse(rows.target.begin(), rows.target.end());
  }
  return rows;
}

}  // namespace app
