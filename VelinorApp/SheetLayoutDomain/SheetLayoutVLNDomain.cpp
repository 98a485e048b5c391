/*
 * Keeps a sheet's default profile, colour mode and print extras in step with the RIP curve it
 * prints through and with calibration mode. Notifications, output mode changes and newly added
 * files come in here; results leave through the host, as document changes followed by control and
 * status updates. Outside calibration, positive mode puts a curveless placeholder profile on the
 * sheet, and leaving that mode removes it. Calibration mode overrides several document settings,
 * so their earlier values wait in optional members until it ends. The last functions resolve a
 * printer name to its queue and the queue to a RIP target.
 */
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"

#include <exception>
#include <system_error>

#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Printers/PrinterDirectory.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/print/Printers.hpp"

namespace app {

namespace fs = std::filesystem;

// Empty until assigned; updateCalibrationStatus does nothing while it is.
std::function<bool(const std::string&)> SheetLayoutVLNDomain::isInkSeparationChart;

SheetLayoutVLNDomain::SheetLayoutVLNDomain(SheetLayoutDomainHost& host, platform::NotificationCenter& center)
    : host_(host), center_(center) {}

// Clearing the tokens first means a repeated call replaces the observers, so one notification is
// not handled twice.
void SheetLayoutVLNDomain::startObserving() {
  tokens_.clear();
  tokens_.push_back(center_.addObserver(NotificationNames::didUpdateCorrectionCurve,
                                        [this](const platform::Notification& n) { curveUpdated(n.object); }));
  tokens_.push_back(center_.addObserver(NotificationNames::updatedColorInkArrays,
                                        [this](const platform::Notification& n) { colorRampsUpdated(n.object); }));
  tokens_.push_back(center_.addObserver("com.Ferrowind.didInstallQuadCurve",
                                        [this](const platform::Notification& n) { quadCurveInstalled(n.object); }));
  host_.updateCalibrationModeControl();
}

// ---- notifications

void SheetLayoutVLNDomain::curveUpdated(const std::any& object) {
  // The pointer form of any_cast yields null for an object of another type, where the reference
  // form would throw.
  const auto* curve = std::any_cast<std::vector<double>>(&object);
  if (!curve || curve->empty()) return;
  host_.adoptCorrectionCurve(*curve, "Linearization curve");
}

void SheetLayoutVLNDomain::colorRampsUpdated(const std::any& object) {
  const auto* ramps = std::any_cast<std::vector<std::vector<CIELab>>>(&object);
  if (!ramps || ramps->empty() || !host_.document().defaultProfile) return;
  SoftProofRamps updated;
  updated.measured = ramps->front();
  // The second ramp is stored back to front: a, b, c becomes c, b, a. With only one ramp the
  // target stays empty, and the assignment below then drops an earlier target too.
  if (ramps->size() > 1) updated.target.assign((*ramps)[1].rbegin(), (*ramps)[1].rend());
  host_.mutateDocument([&](SheetDocument& d) {
    if (d.defaultProfile) d.defaultProfile->ramps = updated;
  });
}

void SheetLayoutVLNDomain::quadCurveInstalled(const std::any& object) {
  const auto* name = std::any_cast<std::string>(&object);
  if (!name || name->empty()) return;
  // The name is kept before the mode test, so a curve installed in another mode still names the
  // placeholder when the sheet later switches to positive.
  qtrProfileName = *name;
  installedCurveName = *name;
  installedTargetHash = targetHash(latestPredictorTarget);
  if (!host_.isViewLoaded() || host_.document().layout.outputMode != SheetOutputMode::qtrPositive) return;
  refreshQTRDefaultProfile();
  host_.updatePrintButtonTitle();
  host_.updateStatusLine();
}

// ---- the QTR curve path

TileProfile SheetLayoutVLNDomain::qtrDefaultProfile(const std::string& name, const std::vector<CIELab>& target) {
  TileProfile profile;
  profile.name = name;
  profile.processKind = ProcessKind::positive;
  if (!target.empty()) profile.ramps = SoftProofRamps{{}, target};
  return profile;
}

// The name plays no part: a positive profile without curve points counts as the placeholder, and
// leaveQTRCurvePath removes it.
bool SheetLayoutVLNDomain::isQTRPlaceholder(const std::optional<TileProfile>& profile) {
  return profile && profile->curve.empty() && profile->processKind == ProcessKind::positive;
}

// Replaces the whole default profile, including one that has a curve of its own.
void SheetLayoutVLNDomain::refreshQTRDefaultProfile() {
  const TileProfile profile = qtrDefaultProfile(qtrProfileName, latestPredictorTarget);
  host_.mutateDocument([&](SheetDocument& d) { d.defaultProfile = profile; });
}

void SheetLayoutVLNDomain::leaveQTRCurvePath() {
  if (!isQTRPlaceholder(host_.document().defaultProfile)) return;
  host_.mutateDocument([](SheetDocument& d) { d.defaultProfile.reset(); });
}

bool SheetLayoutVLNDomain::isRIPQueue(const std::string& printer) {
  for (const platform::Printer& queue : platform::listPrinters())
    if (queue.name == printer) return PrinterDriverKind(queue.makeAndModel).isQuadPrinter();
  return true;  // not (yet) listed: say what the mode does
}

// Calibration takes precedence over the quad name, since it prints with no curve. Without a
// default profile the last installed name is shown, or "QTR quad" before one arrives.
std::string SheetLayoutVLNDomain::statusSuffix() const {
  const SheetDocument& d = host_.document();
  if (d.layout.ripCalibration) return " · CALIBRATION MODE — prints unmanaged (no color management)";
  if (d.layout.outputMode != SheetOutputMode::qtrPositive) return {};
  // A queue of another driver prints the positive itself: no quad is involved.
  if (!isRIPQueue(host_.printerName())) return {};
  return " · printing through quad: " + (d.defaultProfile ? d.defaultProfile->name : qtrProfileName);
}

void SheetLayoutVLNDomain::outputModeDidChange(SheetOutputMode) {
  // The document's mode is the one in force (the window has applied it).
  if (host_.document().layout.outputMode == SheetOutputMode::qtrPositive) {
    refreshQTRDefaultProfile();
  } else {
    leaveQTRCurvePath();
    // Calibration belongs to positive mode, so leaving that mode ends it and brings back the
    // colour mode and extras.
    if (host_.document().layout.ripCalibration) setCalibrationMode(false);
  }
  host_.updateCalibrationModeControl();
}

// ---- calibration mode

void SheetLayoutVLNDomain::setCalibrationMode(bool on) {
  // Besides saving work, this stops a second "on" from recording the unmanaged mode as the one to
  // restore.
  if (host_.document().layout.ripCalibration == on) return;
  host_.mutateDocument([on](SheetDocument& d) { d.layout.ripCalibration = on; });
  host_.showCalibrationCheckbox(on);
  if (on) {
    pixelColorModeBeforeCalibration = host_.document().layout.pixelColorMode;
    host_.mutateDocument([](SheetDocument& d) { d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB; });
  } else {
    // Nothing is saved when the document already had calibration on before this object switched
    // it; gray gamma 2.2 then stands in.
    const PixelColorMode restored = pixelColorModeBeforeCalibration.value_or(PixelColorMode::grayGamma22);
    host_.mutateDocument([restored](SheetDocument& d) { d.layout.pixelColorMode = restored; });
    pixelColorModeBeforeCalibration.reset();
  }
  host_.updateColorOptionControls();
  if (on && host_.previewMode() != SheetPreviewMode::original) host_.showOriginalPreview();
  syncCalibrationControls();
  host_.updateStatusLine();
}

void SheetLayoutVLNDomain::syncCalibrationControls() {
  if (!host_.isViewLoaded()) return;
  const bool on = host_.document().layout.ripCalibration;
  host_.setPreviewSegmentsLimitedToOriginal(on);
  if (on) stashPrintExtras();
  else restorePrintExtras();
  host_.setRowProfileControlsHidden(on);
  if (!on) host_.syncOutputModeControls();
}

void SheetLayoutVLNDomain::stashPrintExtras() {
  const SheetLayout& layout = host_.document().layout;
  // Saved before the changes below and only while the stash is empty. With a 0.25 inch border, a
  // second call would otherwise read the zeroed layout and lose the 0.25.
  if (!stashedPrintExtras)
    stashedPrintExtras = PrintExtras{layout.borderInches, layout.showRegistrationMarks, layout.showProfileLabels};
  host_.mutateDocument([](SheetDocument& d) { d.layout.borderInches = 0; });
  host_.mutateDocument([](SheetDocument& d) { d.layout.showRegistrationMarks = false; });
  host_.mutateDocument([](SheetDocument& d) { d.layout.showProfileLabels = false; });
  host_.showPrintExtrasControls(PrintExtras{}, false);
  host_.redrawSheet();
}

void SheetLayoutVLNDomain::restorePrintExtras() {
  // Enabled before the early return, so the check boxes become usable even when no values were
  // stashed.
  host_.showPrintExtrasControls(std::nullopt, true);
  if (!stashedPrintExtras) return;
  // Taking the values also empties the stash, so the next calibration saves the layout as it is
  // then.
  const PrintExtras extras = *std::exchange(stashedPrintExtras, std::nullopt);
  host_.mutateDocument([&](SheetDocument& d) { d.layout.borderInches = extras.borderInches; });
  host_.mutateDocument([&](SheetDocument& d) { d.layout.showRegistrationMarks = extras.registrationMarks; });
  host_.mutateDocument([&](SheetDocument& d) { d.layout.showProfileLabels = extras.profileLabels; });
  host_.showPrintExtrasControls(extras, true);
  host_.redrawSheet();
}

void SheetLayoutVLNDomain::updateCalibrationStatus(const std::vector<fs::path>& addedFiles) {
  if (host_.document().layout.ripCalibration || addedFiles.empty() || !isInkSeparationChart) return;
  for (const fs::path& file : addedFiles) {
    // Only the last extension goes: "chart.v2.tif" is tested as "chart.v2".
    const std::string name = file.stem().string();
    if (!isInkSeparationChart(name)) continue;
    // Positive mode must be in force first, because outputModeDidChange ends calibration in any
    // other mode.
    if (host_.document().layout.outputMode != SheetOutputMode::qtrPositive)
      host_.applyOutputMode(SheetOutputMode::qtrPositive);
    setCalibrationMode(true);
    // A grayscale image already on the sheet turns the mode off again at once.
    if (!host_.document().layout.ripCalibration) return;
    // Written after setCalibrationMode, which itself refreshes the status line. The first matching
    // chart settles the matter; later files are not looked at.
    host_.setStatusText("\u201C" + name + "\u201D is an ink-separation target — " +
                        "Calibration Mode on (unmanaged; prints in the RIP's calibration mode with no curve)");
    return;
  }
}

// ---- guidance and RIP targets

void SheetLayoutVLNDomain::fillGuidance(PrintGuidance& guidance) const {
  const SheetDocument& d = host_.document();
  // In other modes the guidance keeps the values it came with.
  if (d.layout.outputMode != SheetOutputMode::qtrPositive) return;
  guidance.quadCurveName = d.defaultProfile ? std::optional(d.defaultProfile->name) : std::nullopt;
  guidance.curvePreset = lastRenderCurvePreset;
  guidance.isSorvaneRIP = PrinterDirectory::kind(host_.printerName()).kind == PrinterDriverKind::Kind::sorvaneRIP;
}

// The name is appended to a folder path: ".." would climb out of it, and a leading "/" would make
// the path operator discard the root altogether.
bool SheetLayoutVLNDomain::isQueuePathComponent(const std::string& queue) {
  return !queue.empty() && queue != "." && queue != ".." && queue.find('/') == std::string::npos &&
         queue.find('\0') == std::string::npos;
}

std::optional<fs::path> SheetLayoutVLNDomain::quadToneFolder(const std::string& queue) {
  if (!isQueuePathComponent(queue)) return std::nullopt;
  const fs::path folder = platform::DriverRoots::current().quadToneRIP / "quadtone" / queue;
  // With an error code, a folder that is missing or can't be read gives false instead of an
  // exception.
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;
  return folder;
}

std::string SheetLayoutVLNDomain::queueOfPrinter(const std::string& printer) {
  // A failed lookup is treated like an unlisted printer: both fall through to the name given.
  try {
    if (auto queue = platform::queueForPrinter(printer)) return *queue;
  } catch (const std::exception&) {
  }
  return printer;
}

// SorvaneRIP is asked first and wins if both would match. QuadToneRIP is recognised only by its
// existing curve folder, so a queue without one has no target.
std::optional<SheetLayoutVLNDomain::RIPTarget> SheetLayoutVLNDomain::ripTarget(const std::string& queue) const {
  if (auto sorvane = SorvaneRIPProfileSaver::queue(queue)) return RIPTarget{*sorvane};
  if (auto folder = quadToneFolder(queue)) return RIPTarget{QuadToneRIPTarget{*folder}};
  return std::nullopt;
}

}  // namespace app
