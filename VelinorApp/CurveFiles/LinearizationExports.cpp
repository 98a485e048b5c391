/*
 * Writes the results of a linearization as ICC profiles, Photoshop curves and a cube table. Each
 * export checks that the snapshot holds what it needs, puts ramp or curve into the orientation its
 * format expects, asks for a file and writes it. The .acv and .cube corrections share
 * correctionForExport(), while saveICC() turns the curve itself. Missing data ends an export
 * silently, except for the process profile, which explains itself in an alert.
 */
#include "VelinorApp/CurveFiles/LinearizationExports.hpp"

#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "VelinorApp/CurveFiles/DNProcessICC.hpp"
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/CurveMath/CorrectionDomain.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/UserDefaults.hpp"

#include <algorithm>

namespace app {

namespace {

platform::FilePanelRequest savePanel(const std::string& type, const std::string& name = "", const std::string& message = "") {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.canCreateDirectories = true;
  request.allowedTypes = {type};
  request.suggestedName = name;
  request.message = message;
  return request;
}

// A confirmed answer without a path counts as cancelled, so callers have a single case to test.
std::optional<std::filesystem::path> chosen(const platform::FilePanelResponse& response) {
  if (!response.confirmed || response.paths.empty()) return std::nullopt;
  return response.paths.front();
}

}  // namespace

// The snapshot is moved in and not changed afterwards, so later edits to the linearization do not
// reach these exports. The process panel is a plain pointer that is not owned and must outlive
// this object; null selects the ordinary save panel.
LinearizationExports::LinearizationExports(LinearizationExportSnapshot snapshot, CurveFilesServices services,
                                           ProcessProfileSavePanel* processPanel)
    : snapshot_(std::move(snapshot)), services_(services), processPanel_(processPanel) {}

bool LinearizationExports::leavesPureWhiteUnprinted() {
  return platform::UserDefaults::standard().boolValue(leavesPureWhiteUnprintedKey).value_or(true);
}

// The polarity label lands inside a sentence, so "negative" reads as "The driver receives the
// corrected negative."
std::string LinearizationExports::processPanelMessage(const std::string& polarity) {
  return "Print the positive unchanged from Photoshop: Photoshop Manages Colors, this profile, Relative Colorimetric, "
         "Black Point Compensation off, color management off in the printer driver, the image in Gray Gamma 2.2. The "
         "driver receives the corrected " +
         polarity +
         ". To proof it, choose this profile under View ▸ Proof Setup ▸ Custom with Relative Colorimetric and Simulate "
         "Paper Color.";
}

void LinearizationExports::saveICC(const std::string& baseName) const {
  const auto& curve = snapshot_.correctionCurveArray;
  // The empty test also protects the dereference of max_element below.
  if (!snapshot_.smoothedMeasurements || !curve || curve->empty()) return;
  // The correction gives, per target step from the paper on, the ink
  // position that prints it; the profile's tone curve runs from the darkest
  // device value to the paper over ramp positions 0 (darkest) … 1 (paper).
  // That is the same curve turned half a turn, in either process.
  std::vector<double> percent = *curve;
  // The curve may be stored as 0 to 1 or 0 to 100. A largest value of at most 1 marks the first
  // kind, and 0.3 becomes 30, because the turn that follows subtracts from 100.
  if (*std::max_element(percent.begin(), percent.end()) <= 1)
    for (double& v : percent) v *= 100;
  // Turning reverses the order and takes each value from 100: {0, 30, 100} becomes {0, 70, 100},
  // and the division then gives {0, 0.7, 1}.
  std::vector<double> tone = CorrectionCurveOrientation::flipped(percent);
  for (double& v : tone) v /= 100;
  const auto file = chosen(services_.panelPresenter().runModal(savePanel("icc", baseName)));
  if (!file) return;
  // The measurements are stored paper first; reversed, they run from the darkest step to the paper
  // like the tone curve.
  const std::vector<shared::CIELab> ramp(snapshot_.smoothedMeasurements->rbegin(), snapshot_.smoothedMeasurements->rend());
  try {
    // The builder gets the name the user settled on in the panel, without its extension, not
    // baseName.
    const auto bytes = GrayRampICCBuilder_TRC_LABPCS::makeProfileData(ramp, file->stem().string(), 33, tone);
    writeOrWarn(services_, *file, bytes);
  } catch (const ICCBuildError&) {
    // A ramp the builder refuses saves nothing; the linearization never hands one over.
  }
}

void LinearizationExports::saveSoftProofICC(SoftProofICCKind kind, const std::string& baseName) const {
  // The final kind shows the target ramp and any other kind the measured one. Missing measurements
  // become an empty ramp, which returns before a panel opens.
  const std::vector<shared::CIELab> ramp = kind == SoftProofICCKind::final
                                               ? snapshot_.targetCIELab
                                               : snapshot_.smoothedMeasurements.value_or(std::vector<shared::CIELab>{});
  if (ramp.empty()) return;
  const auto file = chosen(services_.panelPresenter().runModal(savePanel(
      "icc", SoftProofICC::defaultFileName(kind, baseName),
      "In Photoshop, choose this profile under View ▸ Proof Setup ▸ Custom and tick Preserve RGB Numbers, so the "
      "image's values are proofed as what they print through the output curve.")));
  if (!file) return;
  try {
    const auto bytes = SoftProofICC::makeProfileData(ramp, kind, file->stem().string(), file->stem().string());
    writeOrWarn(services_, *file, bytes);
  } catch (const platform::Error&) {
    // Too short a ramp: nothing is saved, as the menu item promised nothing.
  }
}

void LinearizationExports::processProfileNotSaved(const std::string& reason) const {
  platform::AlertRequest request;
  request.messageText = "The process profile was not saved";
  request.informativeText = reason;
  request.style = platform::AlertStyle::warning;
  request.buttons = {"OK"};
  services_.alertPresenter().runModal(request);
}

void LinearizationExports::saveDNProcessProfile(const std::string& baseName) const {
  if (!snapshot_.smoothedMeasurements || snapshot_.smoothedMeasurements->empty())
    return processProfileNotSaved("There are no smoothed measurements to build it from. Open a measurement file first.");
  if (snapshot_.targetCIELab.empty())
    return processProfileNotSaved("There is no target ramp yet. Choose an output curve first.");
  // Every type other than negative is treated as positive.
  const auto polarity = snapshot_.correctionCurveType == CorrectionCurveType::negative
                            ? DNProcessPolarity::negativeWorking
                            : DNProcessPolarity::positiveWorking;
  const auto request =
      savePanel("icc", DNProcessICC::defaultFileName(baseName, polarity), processPanelMessage(label(polarity)));
  const bool negative = polarity == DNProcessPolarity::negativeWorking;
  ProcessProfileSavePanel::Answer answer;
  if (processPanel_) {
    // The check box is offered for a negative only; an empty optional asks for a panel without it.
    answer = processPanel_->run(request, negative ? std::optional(leavesPureWhiteUnprinted()) : std::nullopt);
  } else {
    answer.response = services_.panelPresenter().runModal(request);
    // The ordinary panel has no check box, so the stored setting answers in its place.
    answer.checkBoxOn = leavesPureWhiteUnprinted();
  }
  const auto file = chosen(answer.response);
  if (!file) return;
  // A positive passes true and leaves the stored setting untouched.
  bool option = true;
  if (negative) {
    option = answer.checkBoxOn;
    // The choice is remembered only once a file is confirmed, as cancelling has returned above. It
    // is stored before the build, so it stays even if the build fails.
    platform::UserDefaults::standard().setBool(leavesPureWhiteUnprintedKey, option);
  }
  try {
    // The ramps go in as stored, with paperFirst telling the builder their direction; reversing
    // them as saveICC() does would contradict that argument.
    const auto bytes = DNProcessICC::makeProfileData(*snapshot_.smoothedMeasurements, snapshot_.targetCIELab,
                                                     DNRampOrientation::paperFirst, polarity, file->stem().string(),
                                                     DNProcessICC::defaultGamma, option);
    platform::writeFileAtomically(*file, bytes);
  } catch (const platform::Error& error) {
    processProfileNotSaved(error.what());
  }
}

std::optional<std::vector<double>> LinearizationExports::correctionForExport() const {
  if (!snapshot_.correctionCurveArray) return std::nullopt;
  // The renderer applies a positive process's correction to the positive as
  // 100 - c(255 - i); a file applied to the positive in an image editor must
  // do the same, or it inverts the image.
  if (snapshot_.correctionCurveType == CorrectionCurveType::negative) return snapshot_.correctionCurveArray;
  return CorrectionCurveOrientation::flipped(*snapshot_.correctionCurveArray);
}

// The shared last step of the three .acv exports: the words are packed before the panel opens, and
// a failed write is shown in an alert.
void LinearizationExports::saveACV(const std::vector<std::uint16_t>& words) const {
  const auto bytes = acvPacker::pack(words);
  const auto file = chosen(services_.panelPresenter().runModal(savePanel("acv")));
  if (!file) return;
  try {
    platform::writeFileAtomically(*file, bytes);
  } catch (const platform::FileError& error) {
    platform::AlertRequest request;
    request.messageText = "Could not save curve file!";
    request.informativeText = error.what();
    request.style = platform::AlertStyle::warning;
    services_.alertPresenter().runModal(request);
  }
}

void LinearizationExports::saveCorrectionACV() const {
  const auto curve = correctionForExport();
  if (!curve) return;
  // The curve is already in the orientation it will be applied in; the flag tells the .acv which
  // process it belongs to.
  PhotoshopCurve_UInt16 acv(acvType::correction, *curve, snapshot_.correctionCurveType == CorrectionCurveType::negative);
  saveACV(acv.acvWords());
}

void LinearizationExports::saveMeasuredSoftProofACV() const {
  if (!snapshot_.smoothedMeasurements) return;
  PhotoshopCurve_UInt16 acv(acvType::softproof, *snapshot_.smoothedMeasurements);
  saveACV(acv.acvWords());
}

void LinearizationExports::saveTargetSoftProofACV() const {
  if (snapshot_.targetCIELab.empty()) return;
  PhotoshopCurve_UInt16 acv(acvType::softproof, snapshot_.targetCIELab);
  saveACV(acv.acvWords());
}

void LinearizationExports::saveCubeLUT() const {
  // The table takes the same oriented curve as the correction .acv, so both files apply the
  // correction in the same direction.
  const auto curve = correctionForExport();
  if (!curve) return;
  PhotoshopCubeLUT(*curve, 33, std::nullopt).presentSavePanel(services_);
}

}  // namespace app
