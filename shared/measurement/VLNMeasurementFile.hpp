#pragma once
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

namespace shared {

// The product's own measurement data file: a title line ("Velinor Measurement
// Data File"), a column header, then Step, L*, a*, b* per line. Never averages.
class VLNMeasurementFile : public MeasurementData, public MeasurementParser {
 public:
  using MeasurementData::MeasurementData;
  void processMeasurements() override;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
};

}  // namespace shared
