#pragma once

#include <filesystem>

namespace app {

// What a window that takes a saved Lab list offers; the linearization
// window's controller implements it.
class MeasurementFileReceiver {
 public:
  virtual ~MeasurementFileReceiver() = default;
  virtual bool offerCalibrationTargetReading(const std::filesystem::path& file) = 0;
  virtual void loadMeasurements(const std::filesystem::path& file) = 0;
  virtual void askHowToGroupMeasurements(const std::filesystem::path& file) = 0;
};

}  // namespace app
