/*
 * Condenses repeated readings into single values and reads curves between their points. For
 * replicates, trimmedMeanLab takes the median L* as its centre and passes the readings near it to
 * meanLab. The functions work on their arguments alone and share no state.
 */
#include "shared/calibration/VLNCalibrationStatistics.hpp"

#include <algorithm>
#include <cmath>

namespace shared {

double VLNCalibrationStatistics::median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  // A total order: a NaN in the list must not make the sort misbehave.
  std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
  });
  const std::size_t n = sorted.size();
  // An even count averages the two middle values, so 1, 2, 4, 9 gives 3.
  if (n % 2 == 1) return sorted[n / 2];
  return (sorted[n / 2 - 1] + sorted[n / 2]) * 0.5;
}

CIELab VLNCalibrationStatistics::medianLab(const std::vector<CIELab>& values) {
  if (values.empty()) return {};
  std::vector<double> L, a, b;
  for (const auto& v : values) {
    L.push_back(v.L);
    a.push_back(v.a);
    b.push_back(v.b);
  }
  return {median(L), median(a), median(b)};
}

CIELab VLNCalibrationStatistics::meanLab(const std::vector<CIELab>& values) {
  if (values.empty()) return {};
  double L = 0, a = 0, b = 0;
  for (const auto& v : values) {
    L += v.L;
    a += v.a;
    b += v.b;
  }
  const double n = static_cast<double>(values.size());
  return {L / n, a / n, b / n};
}

CIELab VLNCalibrationStatistics::trimmedMeanLab(const std::vector<CIELab>& values, double rejectionThresholdL) {
  // Two readings cannot show which one is off, so both count. Of 50, 51 and 60, the last lies 9
  // from the median 51, beyond the default 4, and the mean is 50.5.
  if (values.size() < 3) return meanLab(values);
  std::vector<double> L;
  for (const auto& v : values) L.push_back(v.L);
  const double m = median(L);
  std::vector<CIELab> kept;
  for (const auto& v : values)
    if (std::abs(v.L - m) <= rejectionThresholdL) kept.push_back(v);
  // An even count can reject everything: 10, 10, 30, 30 has median 20.
  return kept.empty() ? meanLab(values) : meanLab(kept);
}

double VLNCalibrationStatistics::spread(const std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return *hi - *lo;
}

double VLNCalibrationStatistics::linearInterpolate(double x, const std::vector<double>& xs,
                                                   const std::vector<double>& ys) {
  const std::size_t n = xs.size();
  if (n == 0 || ys.size() != n) return 0;
  if (x <= xs[0]) return ys[0];
  if (x >= xs[n - 1]) return ys[n - 1];
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (x <= xs[i + 1]) {
      const double dx = xs[i + 1] - xs[i];
      // For x = 25 between points (20, 80) and (30, 70) this gives 75.
      if (dx > 0) return ys[i] + (ys[i + 1] - ys[i]) * ((x - xs[i]) / dx);
      return ys[i + 1];
    }
  }
  // A NaN x ends up here, since it fails every comparison above.
  return ys[n - 1];
}

}  // namespace shared
