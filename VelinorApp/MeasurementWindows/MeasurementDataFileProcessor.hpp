#pragma once
// Turns a MeasurementFile into measurement data for one usage: the format
// label picks the reader, the reading is checked against the screen, and the
// averaged Lab list, the reader and the failure flag are kept.

#include "VelinorApp/Linearization/MeasurementFile.hpp"
#include "VelinorApp/Linearization/MeasurementFileProcessing.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "shared/measurement/CalibrationTargetDecoding.hpp"
#include "shared/measurement/MeasurementParser.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace app {

enum class MeasurementScreen {
  singleChannelLinearization,
  multiChannelLinearization,
  customCurveCreation,
  advancedTonerProfileCreation,
};

// The name on the "Open in …" button.
std::string measurementScreenName(MeasurementScreen screen);

// What opens a file in another screen; the application installs one.
class MeasurementWindowRouter {
 public:
  virtual ~MeasurementWindowRouter() = default;
  // The router processors use unless given another; null when none is
  // installed. Set at launch; read from any thread.
  static MeasurementWindowRouter* application();
  static void setApplication(MeasurementWindowRouter* router);
  // Whether the screen has a window to open the file in; the wrong-screen
  // alert offers "Open in …" only then.
  virtual bool opensScreen(MeasurementScreen) const { return true; }
  virtual void openInMultiChannelLinearization(const MeasurementFile& file) = 0;
  virtual void openInAdvancedTonerProfileCreation(const MeasurementFile& file) = 0;
  virtual void openInCustomCurveCreation(const MeasurementFile& file) = 0;
  virtual void openInSingleChannelLinearization(const MeasurementFile& file) = 0;
};

// A reader that can be read as the printed calibration target, not yet read.
// The three pointers are views of one object.
struct CalibrationTargetReader {
  std::shared_ptr<shared::MeasurementData> data;
  shared::MeasurementParser* parser = nullptr;
  shared::CalibrationTargetDecoding* decoding = nullptr;
};

class MeasurementDataFileProcessor : public MeasurementFileProcessing {
 public:
  explicit MeasurementDataFileProcessor(MeasurementAlerts alerts = MeasurementAlerts(),
                                        MeasurementWindowRouter* router = MeasurementWindowRouter::application())
      : alerts_(alerts), router_(router) {}

  bool requiresReferenceSelection = false;

  // Re-orders the last reading by a chart reference's device values.
  void applyChartReference(const std::map<std::string, int>& deviceByName);
  // Groups the last reading's pending samples into steps by lightness.
  void groupByLightness();
  // Reads the file; on success the flag is cleared and the lists and reader
  // kept; otherwise what the processor had stays.
  void process(const MeasurementFile& file, shared::MeasurementDataUsage usage) override;

  // A reader of the file for SorvaneDN86x3 by its first line (CGATS, .ti3 or
  // the scanned-target text); nothing for any other file.
  static std::optional<CalibrationTargetReader> readAsCalibrationTarget(const MeasurementFile& file);

 private:
  bool passesScreenCheck(const MeasurementFile& file, const shared::MeasurementData& reader,
                         shared::MeasurementDataUsage usage) const;
  void keep(std::shared_ptr<shared::MeasurementData> reader);
  MeasurementAlerts alerts_;
  MeasurementWindowRouter* router_;
};

}  // namespace app
