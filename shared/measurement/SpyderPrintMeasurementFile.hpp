#pragma once
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

namespace shared {

// SpyderPrint exports: one reading per line, L*, a*, b* (three cells) or a
// line number and L*, a*, b* (four cells); the first line decides. A
// CGATS-style export that starts with BEGIN_DATA_FORMAT is read from its
// LAB_L field and its data block instead. Never averages.
class SpyderPrintMeasurementFile : public MeasurementData, public MeasurementParser {
 public:
  using MeasurementData::MeasurementData;
  void processMeasurements() override;
  // True when there is a first row and it has exactly four cells.
  bool checkForLineNumbers(const std::vector<std::vector<std::string>>& rows) const;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;

 private:
  std::vector<CIELab> getAllLabOfDataFormatBlock(const std::vector<std::vector<std::string>>& rows,
                                                 std::size_t formatRow);
};

}  // namespace shared
