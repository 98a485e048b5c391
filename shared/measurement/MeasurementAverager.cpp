/*
 * Reduces repeated step-wedge readings to one Lab value per step. The constructor runs the whole
 * chain: the count of readings fixes the steps and replicates, the channels are split, put in
 * side-by-side order if needed, averaged and joined again. The stages pass their results on
 * through member vectors that they append to, so each is meant to run once.
 */
#include "shared/measurement/MeasurementAverager.hpp"

#include <cmath>

namespace shared {

MeasurementAverager::MeasurementAverager(int /*nSamples*/, std::vector<CIELab> measuredLab)
    : inputMeasurements(std::move(measuredLab)) {
  // Comes first because it also sets targetSize; sorting and averaging depend on both numbers.
  // Virtual calls made from this constructor run this class's versions, not a derived class's
  // overrides.
  samplesPerStep = findNumSamplesPerStep();
  separateLab();
  setup();
  averageMeasurments();
  combineLab();
}

int MeasurementAverager::findNumSamplesPerStep() {
  const auto n = static_cast<long long>(inputMeasurements.size());
  if (n == 0) return 1;
  // Every wedge size averages all of its readings: 11 steps have a rule, and a
  // multiple of 256 or 128 readings keeps its replicates instead of using only
  // the first pass.
  for (long long steps : {21LL, 51LL, 86LL, 101LL, 256LL, 128LL, 129LL, 11LL}) {
    // The first size that divides the count wins, so the order of the list matters: 512 readings
    // are 256 steps of 2, not 128 steps of 4, and 231 are 21 steps of 11.
    if (n % steps == 0) {
      targetSize = static_cast<int>(steps);
      return static_cast<int>(n / steps);
    }
  }
  // No listed size fits, as with 10 readings: targetSize stays 0 and no averages come out.
  return 1;
}

void MeasurementAverager::separateLab() {
  for (const auto& lab : inputMeasurements) {
    inputL.push_back(lab.L);
    inputA.push_back(lab.a);
    inputB.push_back(lab.b);
  }
}

bool MeasurementAverager::areSamplesSorted(const std::vector<double>& rawMeasurements) const {
  const auto n = static_cast<long long>(rawMeasurements.size());
  const long long count = samplesPerStep;
  // With 63 readings of 21 steps the window is 30 to 32, which is exactly step 10 when replicates
  // lie side by side, but three different steps when they come in passes.
  const long long start = n / 2 - count / 2;
  if (count < 1 || start < 0 || start + count > n) return true;
  double sum = 0;
  for (long long k = start; k < start + count; ++k) sum += rawMeasurements[static_cast<std::size_t>(k)];
  return std::abs(sum / static_cast<double>(count) - rawMeasurements[static_cast<std::size_t>(start)]) < 0.5;
}

std::vector<double> MeasurementAverager::sortSamples(const std::vector<double>& unSorted) const {
  std::vector<double> sorted;
  sorted.reserve(unSorted.size());
  const auto steps = static_cast<std::size_t>(targetSize);
  for (std::size_t s = 0; s < steps; ++s)
    for (int k = 0; k < samplesPerStep; ++k) {
      // With 21 steps and 3 passes, step 0 collects readings 0, 21 and 42, and step 1 collects 1,
      // 22 and 43.
      const std::size_t at = s + static_cast<std::size_t>(k) * steps;
      if (at < unSorted.size()) sorted.push_back(unSorted[at]);
    }
  return sorted;
}

void MeasurementAverager::setup() {
  // L* alone decides for all three channels, which keeps each L*, a*, b* triple at one index.
  if (areSamplesSorted(inputL)) {
    sortedL = inputL;
    sortedA = inputA;
    sortedB = inputB;
  } else {
    sortedL = sortSamples(inputL);
    sortedA = sortSamples(inputA);
    sortedB = sortSamples(inputB);
  }
}

std::vector<double> MeasurementAverager::getLocalSamples(const std::vector<double>& rawMeasurements) {
  std::vector<double> local;
  // j is kept between calls, so each call continues where the last one ended; near the end the
  // result is short or empty.
  while (static_cast<int>(local.size()) < samplesPerStep && j >= 0 &&
         static_cast<std::size_t>(j) < rawMeasurements.size())
    local.push_back(rawMeasurements[static_cast<std::size_t>(j++)]);
  return local;
}

double MeasurementAverager::averageSamples(const std::vector<double>& values, std::size_t startIndex,
                                           std::size_t nSamples) const {
  double sum = 0;
  for (std::size_t k = startIndex; k < startIndex + nSamples; ++k) sum += values[k];
  return sum / static_cast<double>(nSamples);
}

void MeasurementAverager::averageMeasurments() {
  const auto per = static_cast<std::size_t>(samplesPerStep);
  if (per == 0) return;
  for (std::size_t s = 0; s < static_cast<std::size_t>(targetSize); ++s) {
    const std::size_t start = s * per;
    // Keeps averageSamples within the vector, as it does no bounds check of its own.
    if (start + per > sortedL.size()) break;
    avgLArray.push_back(averageSamples(sortedL, start, per));
    avgAArray.push_back(averageSamples(sortedA, start, per));
    avgBArray.push_back(averageSamples(sortedB, start, per));
  }
}

void MeasurementAverager::combineLab() {
  for (std::size_t k = 0; k < avgLArray.size(); ++k)
    averagedMeasurements.emplace_back(avgLArray[k], avgAArray[k], avgBArray[k]);
}

}  // namespace shared
