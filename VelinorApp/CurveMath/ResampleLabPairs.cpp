/*
 * Resamples a list of Lab colours to a new length by splitting it into three columns over shared
 * positions, splining each alone and joining them again.
 */
#include "VelinorApp/CurveMath/ResampleLabPairs.hpp"

#include "VelinorApp/CurveMath/FWInterpolateD.hpp"

namespace app {

std::vector<shared::CIELab> resampleLabPairs(const std::vector<shared::CIELab>& values, int count) {
  if (values.empty() || count < 1) return {};
  std::vector<double> xs, ls, as, bs;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Five values sit at 0, 0.25, 0.5, 0.75 and 1; a single value would otherwise divide 0 by 0.
    xs.push_back(values.size() == 1 ? 0.0 : double(i) / double(values.size() - 1));
    ls.push_back(values[i].L);
    as.push_back(values[i].a);
    bs.push_back(values[i].b);
  }
  const double step = 1.0 / count;
  const auto L = FWInterpolateD::resample(xs, ls, step, "Spline");
  const auto a = FWInterpolateD::resample(xs, as, step, "Spline");
  const auto b = FWInterpolateD::resample(xs, bs, step, "Spline");
  std::vector<shared::CIELab> result;
  for (std::size_t i = 0; i < L.size() && i < a.size() && i < b.size(); ++i) result.emplace_back(L[i], a[i], b[i]);
  return result;
}

}  // namespace app
