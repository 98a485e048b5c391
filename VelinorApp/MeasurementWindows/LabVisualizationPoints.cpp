/*
 * Projects Lab values onto a plane around a given centre and pairs two lists of them index by
 * index, refusing lists of unequal length.
 */
#include "VelinorApp/MeasurementWindows/LabVisualizationPoints.hpp"

namespace app {

std::pair<double, double> labVisualizationPoint(const shared::CIELab& lab, double centreX, double centreY) {
  // Lab (50, 10, 5) lands exactly on the centre; L 70 instead lowers y by 10, and an a of 12 moves
  // x right by 20.
  return {centreX + (lab.a - 10) * 10, centreY + (lab.b - 5) * 10 - (lab.L - 50) * 0.5};
}

std::optional<std::vector<LabVisualizationPair>> labVisualizationPairs(const std::vector<shared::CIELab>& actual,
                                                                       const std::vector<shared::CIELab>& predicted,
                                                                       double centreX, double centreY) {
  if (actual.size() != predicted.size()) return std::nullopt;
  std::vector<LabVisualizationPair> pairs;
  pairs.reserve(actual.size());
  for (std::size_t i = 0; i < actual.size(); ++i)
    pairs.push_back({labVisualizationPoint(actual[i], centreX, centreY),
                     labVisualizationPoint(predicted[i], centreX, centreY)});
  return pairs;
}

}  // namespace app
