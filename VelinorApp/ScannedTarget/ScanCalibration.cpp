/*
 * Runs a three-step calibration that collects a measured color for a white, a mid and a black
 * patch and turns them into a levels transform. `start` stores the known L* values; then, for each
 * patch, `recordSample` stores the measurement, `confirmation` words the dialog, and the answer
 * goes to `continueAfter` or `redo`. `state_` decides which patch a sample belongs to and moves
 * only on `continueAfter`, never on sampling. Once all three patches are measured, `levels`
 * computes the transform from measured and reference lightness.
 */
#include "VelinorApp/ScannedTarget/ScanCalibration.hpp"

#include "VelinorApp/ScannedTarget/LevelsCalibration.hpp"
#include "platform/core/Numbers.hpp"

namespace app {

const ScannedTargetAlert ScanCalibration::noImageAlert{
    "No Image Loaded", "Please load a scanned target image before starting calibration.", {"OK"}};
// The range stated here is the one `knownLightness` enforces; the two have to change together.
const ScannedTargetAlert ScanCalibration::invalidTargetAlert{
    "Invalid Target L*", "The known L* of the white, mid and black patches must be numbers from 0 to 100.", {"OK"}};
// The order of patches in this text has to match the order in which `continueAfter` steps through
// the states.
const ScannedTargetAlert ScanCalibration::startedAlert{
    "Calibration Started",
    "Draw a rectangle inside the WHITE patch (step A) of your Q-13 stepwedge.\n\nThe sample rectangle will be shown "
    "in BLUE during calibration.\n\nAfter sampling white, you'll be prompted for:\n• MID patch (step M)\n• BLACK "
    "patch (step 19/Dmax)",
    {"OK"}};
const ScannedTargetAlert ScanCalibration::appliedAlert{
    "Calibration Applied",
    "The scan has been corrected to the Q-13 reference values. You can sample measurements from it now, or save the "
    "corrected image itself.",
    {"Continue", "Save Corrected Scan…"}};
const ScannedTargetAlert ScanCalibration::resetAlert{
    "Reset Calibration?", "This will restore the original uncalibrated image and clear all calibration data.",
    {"Reset", "Cancel"}};
const ScannedTargetAlert ScanCalibration::escapeAlert{"Cancel Calibration?",
                                               "This will exit calibration mode and clear all calibration data.",
                                               {"Cancel Calibration", "Continue Calibration"}};

ScanCalibration::Status ScanCalibration::status() const {
  switch (state_) {
    case CalibrationState::notStarted: return {"Not Calibrated", StatusColor::red};
    case CalibrationState::samplingWhite: return {"Step 1/3: WHITE patch (step A)", StatusColor::black};
    case CalibrationState::samplingMid: return {"Step 2/3: MID patch (step M)", StatusColor::black};
    case CalibrationState::samplingBlack: return {"Step 3/3: BLACK patch (step 19/Dmax)", StatusColor::black};
    case CalibrationState::completed: break;
  }
  // Reached by `completed`, which leaves the switch by its break.
  return {"✓ Calibrated", StatusColor::green};
}

bool ScanCalibration::start(const std::string& knownWhite, const std::string& knownMid, const std::string& knownBlack) {
  const auto w = knownLightness(knownWhite), m = knownLightness(knownMid), b = knownLightness(knownBlack);
  // All three texts are checked before anything is assigned, so a refused start leaves a
  // calibration in progress, its data and its state, as it was.
  if (!w || !m || !b) return false;
  // Replaces the data as a whole, so a start in the middle of a calibration begins again at white
  // with the new references.
  calibrationData = shared::CalibrationData(*w, *m, *b);
  state_ = CalibrationState::samplingWhite;
  return true;
}

// Files the sample under the patch the current state asks for and returns that patch, which the
// later calls take as their argument. Since the state stays put, a second sample before the dialog
// is answered overwrites the first. Outside the three sampling states nothing is stored and the
// result is none.
std::optional<ScanCalibration::Patch> ScanCalibration::recordSample(const shared::ColorSample& sample,
                                                                    const shared::CIELab& lab) {
  shared::CalibrationPoint* point = nullptr;
  Patch patch{};
  switch (state_) {
    case CalibrationState::samplingWhite: point = &calibrationData.whitePatch; patch = Patch::white; break;
    case CalibrationState::samplingMid: point = &calibrationData.midPatch; patch = Patch::mid; break;
    case CalibrationState::samplingBlack: point = &calibrationData.blackPatch; patch = Patch::black; break;
    default: return std::nullopt;
  }
  // `point` is set here: every case that does not set it has returned.
  point->measuredRGB = sample;
  point->measuredLab = lab;
  return patch;
}

std::string ScanCalibration::measuredText(double lightness) { return platform::formatC("%.2f", lightness); }

// Builds the dialog from the stored data rather than from the sample just taken, so it gives none
// if the patch was cleared in the meantime. White and mid need only their own measurement; black
// closes the series and lists all three.
std::optional<ScannedTargetAlert> ScanCalibration::confirmation(Patch patch) const {
  const auto& d = calibrationData;
  const auto f = [](double v) { return platform::formatC("%.2f", v); };
  // White and mid confirm alike, each naming the next patch.
  const auto sampled = [&f](const char* message, const shared::CalibrationPoint& point, const char* next) {
    // The measured Lab value is optional and may be read only once it is known to be there.
    return point.measuredLab
               ? std::optional(ScannedTargetAlert{message,
                                                  "Measured L*: " + f(point.measuredLab->L) + "\nTarget L*: " +
                                                      f(point.referenceLab.L) + "\n\nNext: " + next,
                                                  {"Continue", "Redo Sample"}})
               : std::nullopt;
  };
  switch (patch) {
    case Patch::white:
      return sampled("White Patch Sampled ✓", d.whitePatch, "Draw a rectangle inside the MID patch (step M).");
    case Patch::mid:
      return sampled("Mid Patch Sampled ✓", d.midPatch, "Draw a rectangle inside the BLACK patch (step 19/Dmax).");
    case Patch::black: break;
  }
  // The summary needs all three; a reset in between leaves nothing to show.
  if (!d.whitePatch.measuredLab || !d.midPatch.measuredLab || !d.blackPatch.measuredLab) return std::nullopt;
  // Every optional read below was tested just above; a line added here for another value needs its
  // own test.
  return ScannedTargetAlert{"Calibration Complete ✓",
                     "All three patches have been sampled:\n\nWhite: Measured L* " + f(d.whitePatch.measuredLab->L) +
                         " → Target L* " + f(d.whitePatch.referenceLab.L) + "\nMid:   Measured L* " +
                         f(d.midPatch.measuredLab->L) + " → Target L* " + f(d.midPatch.referenceLab.L) +
                         "\nBlack: Measured L* " + f(d.blackPatch.measuredLab->L) + " → Target L* " +
                         f(d.blackPatch.referenceLab.L) + "\n\nReady to apply calibration to the image.",
                     {"Apply Calibration", "Redo Black Sample"}};
}

// Moves on only when the patch and the state agree, so an answer that arrives late or twice cannot
// skip a step. After white is confirmed the state is `samplingMid`; a second answer for white then
// matches neither line. Black has no following step here, so the state stays at `samplingBlack`.
void ScanCalibration::continueAfter(Patch patch) {
  if (patch == Patch::white && state_ == CalibrationState::samplingWhite) state_ = CalibrationState::samplingMid;
  if (patch == Patch::mid && state_ == CalibrationState::samplingMid) state_ = CalibrationState::samplingBlack;
}

// Clears only the measured values and keeps the reference, which the next sample is compared with.
// The state is left alone: while the dialog is open it still names this patch, so the next
// rectangle fills it again.
std::string ScanCalibration::redo(Patch patch) {
  shared::CalibrationPoint& point = patch == Patch::white ? calibrationData.whitePatch
                                    : patch == Patch::mid ? calibrationData.midPatch
                                                          : calibrationData.blackPatch;
  point.measuredRGB.reset();
  point.measuredLab.reset();
  return patch == Patch::white ? "" : "—";
}

// Returns either the transform or a message, and the caller has to check which one it holds. What
// counts is that the three measurements are present, not the state, so this can be asked as soon
// as black is sampled.
std::variant<platform::LevelsParameters, std::string> ScanCalibration::levels() const {
  const auto& d = calibrationData;
  if (!d.whitePatch.measuredLab || !d.midPatch.measuredLab || !d.blackPatch.measuredLab)
    return std::string("Calibration data incomplete");
  // Measured values come first, then targets, each as white, mid, black. All six are plain
  // doubles, so the compiler would not notice a swap.
  return levelsFromCalibration(d.whitePatch.measuredLab->L, d.midPatch.measuredLab->L, d.blackPatch.measuredLab->L,
                               d.whitePatch.referenceLab.L, d.midPatch.referenceLab.L, d.blackPatch.referenceLab.L);
}

// Data and state are reset together: with the state left at a sampling step, the next rectangle
// would still be recorded as a patch.
void ScanCalibration::clear() {
  calibrationData.reset();
  state_ = CalibrationState::notStarted;
}

}  // namespace app
