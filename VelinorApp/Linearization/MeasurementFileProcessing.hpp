#pragma once
// What the linearization model needs of the measurement-file processor of
// the measurement windows: pick a reader, read, hand over the measurements.

#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementDataUsage.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class MeasurementFileProcessing {
 public:
  virtual ~MeasurementFileProcessing() = default;
  // Afterwards measurementDataLoadingError is false on success; on failure the
  // processor has shown its own alert.
  virtual void process(const MeasurementFile& file, shared::MeasurementDataUsage usage) = 0;

  bool measurementDataLoadingError = true;
  std::optional<std::vector<shared::CIELab>> rawMeasurements;
  std::optional<std::vector<shared::CIELab>> originalMeasurements;
  std::shared_ptr<shared::MeasurementData> parser;
};

using MeasurementProcessorFactory = std::function<std::shared_ptr<MeasurementFileProcessing>()>;

}  // namespace app
