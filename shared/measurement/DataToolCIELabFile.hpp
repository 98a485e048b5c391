#pragma once
#include "shared/measurement/CalibrationTargetDecoding.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

namespace shared {

// The Lab text the scanned-target window saves: a header line beginning with
// GRAY, then one reading per line with L*, a*, b* in fields 1 to 3 (tabs).
// Reports nothing: a file it cannot use leaves the lists empty.
class DataToolCIELabFile : public MeasurementData, public MeasurementParser, public CalibrationTargetDecoding {
 public:
  // isCSV is recorded only; fields are always split at tabs.
  DataToolCIELabFile(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage, bool isCSV);

  bool isCSV;

  void processMeasurements() override;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
};

}  // namespace shared
