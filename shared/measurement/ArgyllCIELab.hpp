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

// Argyll CMS .ti3 files: a data-format line naming the columns (LAB_L and the
// two after it, RGB_R or else GRAY_K (as 100 - K) as device value, SAMPLE_NAME or SAMPLE_LOC as patch
// name) and a data block of NUMBER_OF_SETS lines after BEGIN_DATA. Columns are
// split at runs of spaces and tabs. The only reader that complains through
// showMeasurementDataAlertBox(), for a file without lines; without a LAB_L
// column or a readable data block it says why in unreadableReason instead
// (XYZ only, how the block is cut, short or longer than NUMBER_OF_SETS unless
// device values place every reading), for the caller to tell. Either way it
// leaves its lists empty. Rows of the block that give no reading are in
// unreadRows; a block read by device value against its count is told in
// readingNote; for Correction, device values off their even steps in
// stepsOffTheirDevices.
class ArgyllCIELab : public MeasurementData, public MeasurementParser, public CalibrationTargetDecoding {
 public:
  ArgyllCIELab(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage);

  std::int64_t totalSamples = 0;
  int lumIndex = -1;
  bool lumIsBlackInk = false;  // lumIndex is GRAY_K
  int nameIndex = -1;
  std::vector<std::vector<std::string>> dataSets;

  // Line ends trimmed, split at runs of spaces and tabs; a line without a
  // piece becomes one empty column.
  static std::vector<std::vector<std::string>> addMeasurmentData(const std::vector<std::string>& measurements);
  void processMeasurements() override;
  std::vector<CIELab> getAllLab(const std::vector<std::vector<std::string>>& rows) override;
  bool hasLumValues() const { return lumIndex >= 0; }

 private:
  readeraveraging::BlockLines dataBlockLines(std::size_t begin) const;
  bool placedByDevice(const readeraveraging::BlockLines& block, std::size_t begin) const;
  readeraveraging::DeviceColumn deviceColumn() const;
  std::variant<CIELab, UnreadRow> readRow(const std::vector<std::string>& row) const;
  std::optional<CIELab> labOfRow(const std::vector<std::string>& row) const;
  std::vector<UnreadRow> findUnreadRows() const;
  std::optional<int> deviceOfRow(const std::vector<std::string>& row) const;
  std::vector<DeviceLabSample> buildDeviceLabSamples() const;
  std::vector<LocatedLabSample> buildLocatedSamples() const;
  int findLabLStartIndex();
  std::optional<std::size_t> findBeginData() const;
  std::optional<std::int64_t> findNumOfSamples() const;
  std::vector<std::vector<std::string>> getAllDataValues() const;
  std::size_t beginData = 0;
  int idIndex = -1;
  std::optional<std::vector<std::string>> formatColumns;
};

}  // namespace shared
