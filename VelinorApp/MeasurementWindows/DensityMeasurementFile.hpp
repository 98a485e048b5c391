#pragma once
// A hand-typed or exported list of densitometer readings under a first line
// that begins with "Density", one reading per line from lightest to darkest.

#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

#include <optional>
#include <vector>

namespace app {

class DensityMeasurementFile : public shared::MeasurementData, public shared::MeasurementParser {
 public:
  using MeasurementData::MeasurementData;

  // The densities as read, for TransmissiveCorrection only.
  std::optional<std::vector<double>> densityMeasurements;

  void processMeasurements() override;
  // Neutral Lab values of the rows' densities; headers and cells that do not
  // read are skipped.
  std::vector<shared::CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
};

}  // namespace app
