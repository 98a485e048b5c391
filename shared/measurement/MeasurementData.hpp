#pragma once
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/DeviceLabSample.hpp"
#include "shared/measurement/LocatedLabSample.hpp"
#include "shared/measurement/MeasurementDataUsage.hpp"
#include "shared/measurement/UnreadRow.hpp"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shared {

// One measurement file after a reader has read it. Every reader derives from
// it (and from MeasurementParser); callers read the public fields after
// processMeasurements(). Nothing here throws.
class MeasurementData {
 public:
  MeasurementData(std::vector<std::string> openedFileContents, MeasurementDataUsage dataUsage);
  virtual ~MeasurementData() = default;

  MeasurementDataUsage usage;
  bool forLinearization;
  std::optional<std::vector<std::string>> rawData;
  // Every reading in file order.
  std::vector<CIELab> measuredLab;
  int samplesPerStep = 1;
  // Column of L* in the data rows, -1 when the reader found none.
  int labLIndex = 0;
  // Each line split at every tab, empty cells kept.
  std::vector<std::vector<std::string>> rawStringMeasurement2DArray;
  // The result: one value per step, light to dark where the path averages.
  std::vector<CIELab> averagedMeasurements;
  std::vector<DeviceLabSample> deviceSamples;
  std::vector<LocatedLabSample> allLocatedSamples;
  // Raised when the readings wait for a chart reference (or for averaging
  // without one); the pending readings are then in pendingLocatedSamples.
  bool requiresReferenceSelection = false;
  std::optional<std::vector<LocatedLabSample>> pendingLocatedSamples;
  // What the .ti3 and CGATS readers could not take, for the caller to tell:
  // the data rows left out, in file order; why the whole file could not be
  // read, where more can be said than that its lists are empty; and a remark
  // on a file that was read. The reason follows the file's name ("is cut
  // short: ..."); the note is a sentence of its own.
  std::vector<UnreadRow> unreadRows;
  // The file line (counted from 1) of each data row the .ti3 and CGATS
  // readers took, by its place in the block (a LocatedLabSample's readIndex).
  std::vector<std::size_t> dataRowLines;
  std::optional<std::string> unreadableReason;
  std::optional<std::string> readingNote;
  // Raised when a row left out, or a patch missing from a cut file, was the
  // only reading of its step: the steps read would stand at other steps'
  // places. The rows concerned have stepLost set.
  bool stepsLost = false;
  // Correction with device values: why steps spaced evenly would stand at
  // other device values than their readings' (a value without a reading, or
  // values that do not step evenly), following the file's name. The
  // application, which spaces them so, refuses the file; the tool joins
  // readings to its chart by patch and does not.
  std::optional<std::string> stepsOffTheirDevices;

  // Regroups the pending readings by the device value their patch name maps
  // to, clears requiresReferenceSelection and returns the new averages.
  // Without pending readings nothing changes.
  virtual std::vector<CIELab> applyReference(const std::map<std::string, int>& deviceByName);
  // Averages the pending readings by luminance alone; the pending state stays.
  virtual std::vector<CIELab> averageWithoutReference();

  static std::vector<std::vector<std::string>> get2DMeasurmentDataString(const std::vector<std::string>& lines);
  // Replicates per step implied by the count of measuredLab (0 for none).
  virtual int getAveragedSampleNum() const;
  // One sample per value, no names, read indexes 0, 1, 2, ...
  static std::vector<LocatedLabSample> makeLocatedSamples(const std::vector<CIELab>& values);
  // L*, a*, b* columns.
  static std::array<std::vector<double>, 3> separateLab(const std::vector<CIELab>& values);
};

}  // namespace shared
