#pragma once
// Where the Lab pair view puts a Lab value: a* and b* spread ten times around
// (10, 5), lightness nudging the point down, in y-up coordinates.

#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace app {

std::pair<double, double> labVisualizationPoint(const shared::CIELab& lab, double centreX, double centreY);

struct LabVisualizationPair {
  std::pair<double, double> actual;
  std::pair<double, double> predicted;
};

// One pair per index; none when the lists differ in length (then only the
// background is drawn).
std::optional<std::vector<LabVisualizationPair>> labVisualizationPairs(const std::vector<shared::CIELab>& actual,
                                                                       const std::vector<shared::CIELab>& predicted,
                                                                       double centreX, double centreY);

}  // namespace app
