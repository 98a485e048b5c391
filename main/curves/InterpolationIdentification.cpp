/*
 * Renders a point curve with each interpolation model at the observed render's own length and
 * ranks the models by how closely they match it. best builds on score: it takes the head of the
 * sorted list and measures how far the second entry trails it.
 */
#include "main/curves/InterpolationIdentification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tool {

std::vector<InterpolationIdentification::Score> InterpolationIdentification::score(
    const PointCurve& pointCurve, const CorrectionCurve& observedRender) {
  const std::int64_t c = observedRender.count();
  std::vector<Score> scores;
  for (auto model : PointCurveInterpolation::allCases()) {
    const CorrectionCurve render = PointCurveInterpolation::render(model, pointCurve, c);
    double largest = 0.0, sumSquares = 0.0;
    for (std::int64_t k = 0; k < c; ++k) {
      const auto i = static_cast<std::size_t>(k);
      // Expressed in 8-bit steps: a sample difference of 0.01 counts as 2.55.
      const double d = (render.samples()[i] - observedRender.samples()[i]) * 255.0;
      largest = std::max(largest, std::abs(d));
      sumSquares += d * d;
    }
    scores.push_back({model, largest, std::sqrt(sumSquares / static_cast<double>(c))});
  }
  std::stable_sort(scores.begin(), scores.end());
  return scores;
}

std::optional<InterpolationIdentification::Best> InterpolationIdentification::best(
    const PointCurve& pointCurve, const CorrectionCurve& observedRender) {
  const auto scores = score(pointCurve, observedRender);
  if (scores.empty()) return std::nullopt;
  // A margin of 0 means the first two tie; a lone model has no rival, so its margin is infinite.
  const double margin = scores.size() > 1
                            ? scores[1].largestErrorInEightBitSteps - scores[0].largestErrorInEightBitSteps
                            : std::numeric_limits<double>::infinity();
  return Best{scores[0], margin};
}

}  // namespace tool
