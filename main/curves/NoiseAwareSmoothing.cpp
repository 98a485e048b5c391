/*
 * Picks a smoothing strength by trying ever wider loess windows and stopping once the change to
 * the readings exceeds the noise level. Each trial starts from the original values, never from an
 * earlier result, so the residual measures the total change. The outcome records which exit was
 * taken, and summary turns that into a sentence.
 */
#include "main/curves/NoiseAwareSmoothing.hpp"

#include <algorithm>
#include <cmath>

#include "main/curves/MeasurementSmoothing.hpp"
#include "platform/core/Numbers.hpp"

namespace tool {

// The limit is about a quarter of the steps, made odd and held between 5 and 21: 40 steps give q =
// 10 and a limit of 9, 100 steps give 21.
std::int64_t NoiseAwareSmoothing::widestWindow(std::int64_t stepCount) {
  const std::int64_t q = stepCount / 4;
  const std::int64_t w = q % 2 != 0 ? q : q - 1;
  if (w < 6) return 5;
  return std::min<std::int64_t>(w, 21);
}

double NoiseAwareSmoothing::rootMeanSquareDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.empty() || a.size() != b.size()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(a.size()));
}

NoiseAwareSmoothing::Result NoiseAwareSmoothing::smooth(const std::vector<double>& values, double noiseLevel) {
  // The negated test also catches a NaN noise level. The final false marks that no window was
  // tried.
  if (values.size() < 5 || !(noiseLevel > 0)) return {values, 1, 0.0, noiseLevel, false, false};
  const std::int64_t widest = widestWindow(static_cast<std::int64_t>(values.size()));
  Result accepted{values, 1, 0.0, noiseLevel, false};
  for (std::int64_t window = narrowestWindow; window <= widest; window += 2) {
    std::vector<double> smoothed = MeasurementSmoothing::loess(values, window);
    const double residual = rootMeanSquareDifference(values, smoothed);
    if (residual > noiseLevel) {
      // The readings come back untouched, but with the residual of the rejected trial, which
      // summary quotes.
      if (window == narrowestWindow) return {values, 1, residual, noiseLevel, false};
      return accepted;
    }
    accepted = {std::move(smoothed), window, residual, noiseLevel, false};
  }
  // Reached when even the widest window stayed within the noise, so the limit and not the noise
  // ended the search.
  accepted.reachedWindowLimit = true;
  return accepted;
}

std::string NoiseAwareSmoothing::Result::summary() const {
  if (window >= 5)
    return platform::formatC(
        "Smoothed over %d steps, which moved the readings by %.2f L* — inside the %.2f L* the replicates say is "
        "noise, so nothing but noise was removed.",
        static_cast<long long>(window), residual, noiseLevel);
  if (!attempted)
    return "No smoothing was applied: there were too few tonal values, or no measured noise, to choose a window "
           "from.";
  return "No smoothing was applied: even the narrowest window would have " +
         platform::formatC(
             "moved the readings by %.2f, more than the %.2f the replicates say is noise. The measurements have real "
             "structure at that scale.",
             residual, noiseLevel);
}

}  // namespace tool
