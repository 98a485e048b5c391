#pragma once
#include "VelinorApp/SheetRendering/PrintGuidance.hpp"
#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "VelinorApp/Sheets/UUID.hpp"
#include "platform/image/Image.hpp"
#include "platform/print/PrintInfo.hpp"

#include <any>
#include <filesystem>
#include <optional>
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

  // What follows has nothing to do by default: an integration without
  // profiles or RIP curves leaves the window as it is.

  // The profile menu of one image at the anchor (the window's QWidget*);
  // false when it cannot be shown.
  virtual bool showProfileMenu(const UUID&, const std::any&) { return false; }
  // A profile file opened for the sheet or for one image; false when it is
  // not one the integration takes.
  virtual bool openProfileFile(const std::filesystem::path&, const std::optional<UUID>&) { return false; }
  // The unmanaged calibration sheet, rendered (none when rendering failed).
  virtual void printCalibrationSheet(const std::optional<platform::Image>&) {}
  // A rendered sheet came back to be printed: its curve preset becomes the
  // last render's, for the guidance.
  virtual void renderedSheetReturned() {}
  virtual void applyCurvePresets(platform::PrintInfo&) const {}
  virtual void fillGuidance(PrintGuidance&) const {}
};

}  // namespace app
