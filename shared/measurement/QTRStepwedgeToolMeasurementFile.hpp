#pragma once
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

namespace shared {

// The QuadToneRIP step-wedge tool's text: a header line beginning with
// "Patch", then one reading per line with L*, a*, b* in columns 2 to 4.
// Replicates are averaged for Correction, ICCProfiling and SorvaneDN86x3.
class QTRStepwedgeToolMeasurementFile : public MeasurementData, public MeasurementParser {
 public:
  using MeasurementData::MeasurementData;
  void processMeasurements() override;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
};

}  // namespace shared
