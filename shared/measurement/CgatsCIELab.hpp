#pragma once
#include "shared/measurement/CalibrationTargetDecoding.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"
#include "shared/measurement/ReaderAveraging.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shared {

// CGATS text: a tab-separated data block whose field names stand on the line
// after BEGIN_DATA_FORMAT. Lab comes from LAB_L and the two fields after it,
// or, without LAB_L, from one of sixteen density fields. Device values come
// from RGB_R, GRAY, GRAY_K (as 100 - K) or percentage patch names; patch names from SAMPLE_NAME or
// SAMPLE_LOC. Reports nothing: a file it cannot use leaves the lists empty
// and says why in unreadableReason (a NUMBER_OF_SETS that disagrees with the
// rows, unless device values place every reading; rows separated by spaces);
// rows that give no reading are in unreadRows; a block cut before its
// NUMBER_OF_SETS, or read by device value against its count, is told in
// readingNote; for Correction, device values off their even steps in
// stepsOffTheirDevices.
class CgatsCIELab : public MeasurementData, public MeasurementParser, public CalibrationTargetDecoding {
 public:
  CgatsCIELab(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage);

  std::vector<std::string> dataFormatTokens;
  int lumIndex = -1;
  bool lumIsBlackInk = false;  // lumIndex is GRAY_K
  int nameIndex = -1;
  int densityIndex = -1;
  std::int64_t totalSamples = 0;
  std::vector<std::vector<std::string>> dataSets;

  void processMeasurements() override;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
  bool hasLumValues() const { return lumIndex >= 0; }

 private:
  std::variant<CIELab, UnreadRow> readRow(const std::vector<std::string>& row) const;
  std::optional<CIELab> lab(const std::vector<std::string>& row) const;
  std::vector<UnreadRow> findUnreadRows() const;
  std::string unusableFieldListReason() const;
  int findLabLIndex();
  bool firstDataRowNameIsPercentage(int nameIndex) const;
  int findDensityIndex() const;
  std::optional<int> deviceOfRow(const std::vector<std::string>& row) const;
  std::vector<DeviceLabSample> buildDeviceLabSamples() const;
  // The lines of the data block that are its rows (dataRowLines), with a
  // readingNote or an unreadableReason where they disagree with
  // NUMBER_OF_SETS; returns how many counted patches a cut file lacks.
  std::size_t takeRowsOfBlock();
  readeraveraging::BlockLines blockLines(std::size_t begin) const;
  bool placedByDevice(const readeraveraging::BlockLines& block, std::size_t begin) const;
  readeraveraging::DeviceColumn deviceColumn() const;
  std::vector<LocatedLabSample> buildLocatedSamples() const;
  std::size_t findBeginData() const;
  std::int64_t findNumOfSamples() const;
  std::vector<std::vector<std::string>> getAllDataValues() const;
};

}  // namespace shared
