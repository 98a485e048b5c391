#pragma once
#include "VelinorApp/Sheets/SheetEnumerations.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The driver-integration object of a layout window (QuadToneRIP and
// SorvaneRIP curves, calibration status). Made once per window by the
// factory the application installs; the window works without one.
class SheetLayoutDomainIntegrating {
 public:
  virtual ~SheetLayoutDomainIntegrating() = default;
  // Observe the application's curve and installation notifications.
  virtual void startObserving() = 0;
  // The status line's part of the integration; empty for none.
  virtual std::string statusSuffix() const = 0;
  virtual void outputModeDidChange(SheetOutputMode mode) = 0;
  virtual void updateCalibrationStatus(const std::vector<std::filesystem::path>& decodedFiles) = 0;
  // Writes ripCalibration, keeps and restores the pixel colour mode and
  // refreshes the window's controls.
  virtual void setCalibrationMode(bool on) = 0;
};

}  // namespace app
