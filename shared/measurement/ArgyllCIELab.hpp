#pragma once
#include "shared/measurement/CalibrationTargetDecoding.hpp"
#include "shared/measurement/MeasurementData.hpp"
#include "shared/measurement/MeasurementParser.hpp"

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
// showMeasurementDataAlertBox(): for a file without lines or without a LAB_L
// column; without a readable data block it says why in unreadableReason
// instead (how it is cut or short), for the caller to tell. Either way it
// leaves its lists empty. Rows of the block that give no reading are in
// unreadRows; lines before END_DATA past the counted block, in readingNote.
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
  // The lines from BEGIN_DATA to END_DATA (or the end of the file): how
  // many, up to the last one that is not blank, and how many give a reading.
  struct DataBlock {
    std::size_t lines = 0;
    std::size_t filled = 0;
    std::size_t readings = 0;
    bool ended = false;
  };
  DataBlock dataBlockLines(std::size_t begin) const;
  static std::string shortBlockReason(std::int64_t count, const DataBlock& block);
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
};

}  // namespace shared
