// Installing a sheet's RIP curve into the current printer's queue, presetting
// the queue and each print to it, and the RIP's calibration print.
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"

#include <system_error>

#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/SheetOutput/RIPCurveFiles.hpp"
#include "VelinorApp/SheetOutput/RIPCurvePresets.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "platform/core/SystemLog.hpp"

namespace app {

namespace fs = std::filesystem;
using RIPCurvePresets::RIP;
using RIPCurvePresets::Alert;
namespace texts = RIPCurvePresets::texts;

// Tells installAndPresetCurve what to do with the soft proof it has already switched on. An
// outcome with no flag set keeps the new curve, even where the queue could not be preset; the
// installers have warned the user by then, so no message travels in here.
struct SheetLayoutVLNDomain::InstallOutcome {
  // A failure after which nothing may name the new curve.
  bool undo = false;
  std::optional<std::string> status;
  // No RIP queue to install into: the soft proof stays on the new curve,
  // but the sheet goes on naming the curve it had.
  bool softProofOnly = false;
};

namespace {

// Replaces the value of a key that is already there and leaves other settings alone, so whichever
// settings are applied last win.
void applySettings(platform::PrintInfo& info, const RIPCurvePresets::Settings& settings) {
  for (const auto& [key, value] : settings) info.printSettings[key] = value;
}

}  // namespace

// One set of tool paths shared by all domain instances, used for presetting the queues of both
// RIPs.
platform::CupsToolPaths SheetLayoutVLNDomain::presetTools;

std::int64_t SheetLayoutVLNDomain::targetHash(const std::vector<CIELab>& target) {
  return RIPCurvePresets::targetHash(target);
}

// Switches the soft proof to the new curve first, then installs it, and lets the outcome decide
// how much of the switch is kept. The state it takes over must therefore be saved before the first
// change; anything more that is switched here also needs a saved copy and a line in the undo
// branch.
void SheetLayoutVLNDomain::installAndPresetCurve(const std::string& name,
                                                 const std::optional<std::vector<std::vector<double>>>& quadCurves,
                                                 const std::optional<std::vector<std::string>>& inkList,
                                                 const std::vector<CIELab>& target,
                                                 const std::optional<std::vector<CIELab>>& measured,
                                                 const std::optional<shared::SorvaneChromeProfile>& chromeProfile) {
  // The user's name for the printer goes into texts; tools and folders take its queue.
  const std::string printer = host_.printerName();
  const std::string queue = queueOfPrinter(printer);
  const auto rip = ripTarget(queue);
  // Points into rip, which has to stay alive as long as this is used. It is null for a QuadToneRIP
  // queue and also when there is no RIP queue at all; the second case goes down the QuadToneRIP
  // path and ends there as softProofOnly if no folder is found.
  const auto* sorvane = rip ? std::get_if<SorvaneRIPQueue>(&*rip) : nullptr;
  // Each RIP has its own naming rule. From here on the cleaned name, not the one passed in, stands
  // for the curve in files, queue defaults and the soft proof.
  const std::string curve = sorvane ? shared::SorvaneChromeProfile::sanitizedName(name)
                                    : RIPCurvePresets::quadToneRIPCurveName(name);

  // What the soft proof takes over, put back when the curve never reaches the queue.
  const SheetOutputMode modeBefore = host_.document().layout.outputMode;
  const std::optional<TileProfile> profileBefore = host_.document().defaultProfile;
  const std::string nameBefore = qtrProfileName;
  const std::vector<CIELab> targetBefore = latestPredictorTarget;

  // Puts the measured values into the current default profile's ramps, if it has ramps and there
  // are values. It looks the profile up afresh on each call, because refreshing the default
  // replaces it and drops the values. Equal values are skipped to avoid a needless document
  // change.
  auto adoptMeasuredRamp = [&] {
    const auto& profile = host_.document().defaultProfile;
    if (!measured || measured->empty() || !profile || !profile->ramps || profile->ramps->measured == *measured) return;
    host_.mutateDocument([&](SheetDocument& d) { d.defaultProfile->ramps->measured = *measured; });
  };
  host_.applyOutputMode(SheetOutputMode::qtrPositive);
  qtrProfileName = curve;
  latestPredictorTarget = target;
  // Comes after the name and target are set and before the ramp is adopted, as a freshly made
  // default does not hold the measured values.
  refreshQTRDefaultProfile();
  adoptMeasuredRamp();
  host_.emptySheetPreviewCaches();

  const InstallOutcome outcome =
      sorvane ? installIntoSorvaneRIP(*sorvane, curve, quadCurves, inkList, target, measured, chromeProfile)
              : installIntoQuadToneRIP(printer, queue, curve, quadCurves, inkList, target);
  // The name goes back, but the output mode and predictor target stay with the new curve, which is
  // what keeps the proof on it.
  if (outcome.softProofOnly) {
    qtrProfileName = nameBefore;
    refreshQTRDefaultProfile();
    adoptMeasuredRamp();
  } else if (outcome.undo) {
    qtrProfileName = nameBefore;
    latestPredictorTarget = targetBefore;
    // The mode was set to qtrPositive above, so there is nothing to return to if it was that
    // already. The saved default profile is written after this call, so it has the last word over
    // anything the mode change does to it.
    if (modeBefore != SheetOutputMode::qtrPositive) host_.applyOutputMode(modeBefore);
    host_.mutateDocument([&](SheetDocument& d) { d.defaultProfile = profileBefore; });
    host_.emptySheetPreviewCaches();
  } else {
    // The saver's installed-curve notice makes the placeholder anew, without it.
    adoptMeasuredRamp();
  }
  host_.reloadImageQueue();
  host_.updateStatusLine();
  // Set last, so the text of updateStatusLine does not replace it.
  if (outcome.status) host_.setStatusText(*outcome.status);
}

// Writes the curve's .quad file into the queue's folder unless a matching one is there, then makes
// it the queue's default. Problems before the file is in place undo the soft proof; a failed
// preset afterwards does not.
SheetLayoutVLNDomain::InstallOutcome SheetLayoutVLNDomain::installIntoQuadToneRIP(
    const std::string& printer, const std::string& queue, const std::string& curve,
    const std::optional<std::vector<std::vector<double>>>& quadCurves,
    const std::optional<std::vector<std::string>>& inkList, const std::vector<CIELab>& target) {
  auto warn = [this](const Alert& alert) {
    host_.presentWarning(alert.title, alert.text);
    return InstallOutcome{true, std::nullopt};
  };
  const auto folder = quadToneFolder(queue);
  if (!folder) {
    // The soft proof stays on: the user picks the RIP printer and tries again.
    const Alert alert = texts::selectRIPPrinter(printer);
    host_.presentWarning(alert.title, alert.text);
    return {false, std::nullopt, true};
  }
  const fs::path file = *folder / (curve + ".quad");
  std::error_code error;
  // The overload with an error code returns false instead of throwing, so a location that can't be
  // examined counts as having no file.
  const bool exists = fs::exists(file, error);

  // Without curve data, a file already installed under this name is taken as the one meant.
  if (!quadCurves || quadCurves->empty()) {
    if (!exists) return warn(texts::quadDataMissing(curve, printer));
  } else {
    const auto printerInks = QuadDataFile::readPrinterPPD(folder->filename().string());
    const FitResult prepared = QuadDataFile::prepareChannels(inkList.value_or(std::vector<std::string>{}),
                                                             *quadCurves, printerInks);
    if (const auto* problem = std::get_if<QuadSaveProblem>(&prepared)) {
      // Inks the printer lacks stop the install even if a file of that name exists. Any other
      // channel problem stops it just when there is no file to fall back on: with one present, the
      // code goes on to preset the queue to the installed file.
      const bool notOnPrinter = problem->kind == QuadSaveProblem::Kind::inksNotOnPrinter;
      if (notOnPrinter || !exists)
        return warn(texts::channelProblem(QuadDataFile::inkChannelProblems(*problem), QuadDataFile::fixAdvice(*problem),
                                          curve, printer, notOnPrinter));
    } else {
      const auto& channels = std::get<FittedChannels>(prepared);
      // A file that already holds these channels is left untouched; a missing or different one is
      // written.
      if (!exists || !RIPCurveFiles::quadFileHolds(file, channels, printerInks)) {
        QuadDataFile document = RIPCurveFiles::quadDocument(channels);
        CurveFilesServices services;
        // The saver's installed-curve notice reaches the domain through this center and remakes
        // the default profile, which is why installAndPresetCurve adopts the measured ramp once
        // more at the end.
        services.notifications = &center_;
        // The saver has told the user whatever stopped it.
        if (!document.save(channels.curves, curve, *folder, services)) return {true, std::nullopt};
      }
    }
  }

  const auto failure = presetQuadToneRIPQueue(queue, curve);
  curveWasInstalled(curve, target, !failure);
  if (failure) {
    const Alert alert = texts::queueNotPreset(RIP::quadToneRIP, curve, printer, *failure);
    host_.presentWarning(alert.title, alert.text);
    // The curve file is in place and just the queue default failed, so the soft proof stays on the
    // new curve without a ready message.
    return {};
  }
  return {false, texts::quadToneRIPReady(curve, printer)};
}

// Does for a SorvaneRIP queue what installIntoQuadToneRIP does for a folder, but works with a
// whole chrome profile: the given one, or one built from the quad curves when none was given.
SheetLayoutVLNDomain::InstallOutcome SheetLayoutVLNDomain::installIntoSorvaneRIP(
    const SorvaneRIPQueue& queue, const std::string& curve,
    const std::optional<std::vector<std::vector<double>>>& quadCurves,
    const std::optional<std::vector<std::string>>& inkList, const std::vector<CIELab>& target,
    const std::optional<std::vector<CIELab>>& measured,
    const std::optional<shared::SorvaneChromeProfile>& chromeProfile) {
  auto warn = [this](const Alert& alert) {
    host_.presentWarning(alert.title, alert.text);
    return InstallOutcome{true, std::nullopt};
  };
  std::optional<fs::path> installed;
  for (const auto& profile : queue.profileFiles())
    if (profile.name == curve) {
      installed = profile.file;
      break;
    }

  std::optional<shared::SorvaneChromeProfile> profile = chromeProfile;
  if (!profile && quadCurves && !quadCurves->empty())
    profile = RIPCurveFiles::chromeProfileFromQuadCurves(curve, *quadCurves, inkList, target, measured,
                                                         std::chrono::system_clock::now());
  // An installed profile of that name stays only when it is this one; with
  // nothing to compare it against, it is the one meant.
  const bool keep = installed && (!profile || RIPCurveFiles::installedProfileHolds(*installed, *profile, curve, queue));
  // For example, an installed profile with no data to compare is kept, one that differs from the
  // given data is saved over, and with neither an installed profile nor data there is nothing to
  // install.
  if (!keep) {
    if (!profile) return warn(texts::profileCurvesMissing(curve, queue.name));
    const auto saved = SorvaneRIPProfileSaver::save(*profile, curve, queue);
    if (!saved.url) return warn(texts::profileRefused(curve, queue.name, saved.message));
  }

  // Kept as a member because applyCurvePresets needs it at print time. A curve that brings no
  // resolution of its own clears it, so the last curve's value is not carried over.
  sorvaneProfileResolution =
      chromeProfile && chromeProfile->print ? chromeProfile->print->resolution : std::optional<std::string>();
  const auto run = SorvaneRIPProfileSaver::applyPreset(queue, curve, host_.document().layout.use16BitOutput,
                                                       sorvaneProfileResolution, presetTools);
  const auto failure = RIPCurvePresets::presetFailure(run);
  curveWasInstalled(curve, target, !failure);
  if (failure) {
    const Alert alert = texts::queueNotPreset(RIP::sorvaneRIP, curve, queue.name, *failure);
    host_.presentWarning(alert.title, alert.text);
    return {};
  }
  return {false, texts::sorvaneRIPReady(curve, queue.name)};
}

// Both installers call this once the curve is in place, even if the preset failed; the flag
// records that difference for the next rendered sheet.
void SheetLayoutVLNDomain::curveWasInstalled(const std::string& curve, const std::vector<CIELab>& target, bool preset) {
  qtrCurveWasPreset = preset;
  installedCurveName = curve;
  installedTargetHash = targetHash(target);
}

// Returns nothing on success and the reason on failure. An exception is stored as the run's start
// error, so presetFailure judges it along with tools that ran and failed.
std::optional<std::string> SheetLayoutVLNDomain::presetQuadToneRIPQueue(const std::string& queue,
                                                                        const std::string& curve) {
  platform::ToolRun run;
  try {
    run = platform::CupsTools(presetTools).setQueueDefaults(
        queue, RIPCurvePresets::quadToneRIPQueueDefaults(curve, host_.document().layout.use16BitOutput));
  } catch (const std::exception& error) {
    run.startError = error.what();
  }
  auto failure = RIPCurvePresets::presetFailure(run);
  if (failure) platform::traceLine("[SheetLayout] lpoptions preset failed: " + *failure);
  return failure;
}

// Sets the curve on the print itself, going by the printer in info rather than the host's current
// one. A printer that is not a SorvaneRIP queue gets the QuadToneRIP keys, and output modes other
// than qtrPositive are left alone.
void SheetLayoutVLNDomain::applyCurvePresets(platform::PrintInfo& info) const {
  const SheetLayout& layout = host_.document().layout;
  if (layout.outputMode != SheetOutputMode::qtrPositive) return;
  if (const auto queue = SorvaneRIPProfileSaver::queue(info.printerName)) {
    applySettings(info, RIPCurvePresets::printKeys(RIP::sorvaneRIP, qtrProfileName, layout.use16BitOutput,
                                                   RIPCurvePresets::resolutionChoice(*queue, sorvaneProfileResolution)));
    return;
  }
  applySettings(info, RIPCurvePresets::printKeys(RIP::quadToneRIP, qtrProfileName, layout.use16BitOutput));
}

// Hands the flag over and clears it, so one preset counts for one sheet. After a successful
// install, the first rendered sheet records true and the next one false, unless a curve was preset
// in between.
void SheetLayoutVLNDomain::renderedSheetReturned() {
  lastRenderCurvePreset = qtrCurveWasPreset;
  qtrCurveWasPreset = false;
}

void SheetLayoutVLNDomain::printCalibrationSheet(const std::optional<platform::Image>& image) {
  if (!host_.hasWindow()) return;
  // Device values as rendered: the calibration mode prints them untouched.
  std::optional<platform::Bitmap> raster;
  if (image) raster = renderUnmanaged(*image);
  // A missing image and a failed rendering both end here, so image can be dereferenced below
  // without another test.
  if (!raster) {
    host_.presentWarning("Print failed", "Could not render the calibration sheet.");
    return;
  }
  platform::traceLine("[Calibration] page " + std::to_string(raster->width) + "×" + std::to_string(raster->height) +
                      ", colorSpace=" + image->sourceColorSpaceName().value_or("device values (untagged)"));
  // A reference to the host's own settings, not a copy: printUnmanaged takes just the bitmap and
  // prints with whatever has been written here.
  platform::PrintInfo& info = host_.printInfo();
  configurePrintInfo(info);
  // Applied after configurePrintInfo so that the calibration value wins where both set the same
  // key.
  if (const auto rip = ripTarget(queueOfPrinter(info.printerName)))
    applySettings(info, RIPCurvePresets::calibrationKeys(std::holds_alternative<SorvaneRIPQueue>(*rip) ? RIP::sorvaneRIP
                                                                                                   : RIP::quadToneRIP));
  MediaPresetCapture::applyColorMatching(true, false, info);
  host_.printUnmanaged(std::move(*raster));
}

}  // namespace app
