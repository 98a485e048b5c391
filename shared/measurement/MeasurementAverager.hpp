#pragma once
#include "shared/measurement/CIELab.hpp"

#include <vector>

namespace shared {

// Averages the replicates of a plain step-wedge measurement (no device values,
// no patch names). It finds the step count from the number of readings,
// decides whether a step's replicates lie side by side or in repeated passes,
// and averages each step channel by channel. Computes on construction; read
// averagedMeasurements afterwards.
class MeasurementAverager {
 public:
  // nSamples is not consulted: the structure comes from the count of readings.
  MeasurementAverager(int nSamples, std::vector<CIELab> measuredLab);
  virtual ~MeasurementAverager() = default;

  std::vector<CIELab> inputMeasurements;
  int targetSize = 0;
  int samplesPerStep = 0;
  int i = 0;
  int j = 0;
  std::vector<CIELab> averagedMeasurements;
  std::vector<double> inputL, inputA, inputB;
  std::vector<double> sortedL, sortedA, sortedB;
  std::vector<double> avgLArray, avgAArray, avgBArray;

  virtual void separateLab();
  virtual void combineLab();
  virtual void setup();
  // Sets targetSize and returns the readings per step.
  virtual int findNumSamplesPerStep();
  // Whether a step's replicates lie side by side (judged on the middle window).
  virtual bool areSamplesSorted(const std::vector<double>& rawMeasurements) const;
  // Pass order to side-by-side order.
  virtual std::vector<double> sortSamples(const std::vector<double>& unSorted) const;
  // Up to samplesPerStep values from position j on, advancing j.
  virtual std::vector<double> getLocalSamples(const std::vector<double>& rawMeasurements);
  virtual void averageMeasurments();

 private:
  double averageSamples(const std::vector<double>& values, std::size_t startIndex, std::size_t nSamples) const;
};

}  // namespace shared
