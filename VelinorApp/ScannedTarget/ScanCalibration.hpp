#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VelinorApp/ScannedTarget/ScannedTargetAlert.hpp"
#include "platform/image/Levels.hpp"
#include "shared/measurement/CIELab.hpp"
#include "shared/measurement/CalibrationData.hpp"
#include "shared/measurement/ColorSample.hpp"

namespace app {

enum class CalibrationState { notStarted, samplingWhite, samplingMid, samplingBlack, completed };

// The three-patch calibration of a scan: where the user is, what was
// measured, and the texts of its alerts and labels. `completed` is entered
// only once a corrected image is in place (`finish`), so the status and the
// corrected-scan save never claim a calibration that was not applied.
class ScanCalibration {
 public:
  enum class StatusColor { red, black, green };
  struct Status {
    std::string text;
    StatusColor color;
  };
  enum class Patch { white, mid, black };

  static const ScannedTargetAlert noImageAlert;
  static const ScannedTargetAlert invalidTargetAlert;
  static const ScannedTargetAlert startedAlert;
  static const ScannedTargetAlert appliedAlert;
  static const ScannedTargetAlert resetAlert;
  static const ScannedTargetAlert escapeAlert;

  shared::CalibrationData calibrationData;
  CalibrationState calibrationState() const { return state_; }
  Status status() const;

  // Starts (or restarts) with the known L* fields; false, nothing changed,
  // when one is not a number from 0 to 100.
  bool start(const std::string& knownWhite, const std::string& knownMid, const std::string& knownBlack);
  // Takes a sample in the sampling states: the patch whose confirmation is
  // due, or none when not sampling.
  std::optional<Patch> recordSample(const shared::ColorSample& sample, const shared::CIELab& lab);
  // The label text of a measured L* ("%.2f").
  static std::string measuredText(double lightness);
  // The confirmation after a sample; none when that patch lost its value
  // (a reset in between).
  std::optional<ScannedTargetAlert> confirmation(Patch patch) const;
  void continueAfter(Patch patch);
  // Forgets one patch's sample; the text its label shows now.
  std::string redo(Patch patch);
  // The levels to render once "Apply Calibration" is chosen, or the error
  // text when a patch lacks its value.
  std::variant<platform::LevelsParameters, std::string> levels() const;
  // The corrected image is in place.
  void finish() { state_ = CalibrationState::completed; }
  // Back to `notStarted`; references kept.
  void clear();

 private:
  CalibrationState state_ = CalibrationState::notStarted;
};

}  // namespace app
