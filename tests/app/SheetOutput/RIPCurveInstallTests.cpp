// Installing a sheet's RIP curve from the layout window: names, key tables,
// the keep-or-write decisions, and the window's domain against the stand-in
// drivers on the CUPS rig.
#include "VelinorApp/SheetOutput/RIPCurveFiles.hpp"
#include "VelinorApp/SheetOutput/RIPCurvePresets.hpp"

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace app;
using shared::SorvaneChromeProfile;
namespace fs = std::filesystem;
namespace presets = RIPCurvePresets;

namespace {

// Curves are matched to inks by position, so index 0 is K, 6 is LK and 7 is LLK in the helpers and
// checks below.
const std::vector<std::string> kEightInks{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"};

// Rises in a straight line from 0 at index 0 to exactly peak at index 255. A peak of 0 gives a
// channel of full length without ink.
std::vector<double> ramp(double peak) {
  std::vector<double> values(256);
  for (int i = 0; i < 256; ++i) values[static_cast<std::size_t>(i)] = peak * i / 255.0;
  return values;
}

// Ink in K, LK and LLK only, as a gray .vlnc carries it.
QuadCurves grayCurves(double peak = 30000) {
  // All eight channels are there, the unused ones filled with zeros, since the number of curves
  // has to match the number of ink names. A different peak gives other curves under the same inks,
  // which the reinstall checks rely on.
  QuadCurves curves(8, std::vector<double>(256, 0.0));
  curves[0] = ramp(peak);
  curves[6] = ramp(peak / 2);
  curves[7] = ramp(peak / 4);
  return curves;
}

// Target and measured values differ in every patch, so a mix-up of the two would show in the
// ramps.
const std::vector<CIELab> kTarget{CIELab(95.5, 0, 1.25), CIELab(50, 0.5, 0), CIELab(12, 0, -0.5)};
const std::vector<CIELab> kMeasured{CIELab(94, 0, 1), CIELab(48, 0.5, 0), CIELab(14, 0, 0)};

// Asks the rig's own lpoptions for the queue, so the checks see what CUPS has saved and not what
// the window believes it set.
std::string optionsOf(const testsupport::CupsRig& rig, const std::string& queue) {
  return rig.tool("/usr/bin/lpoptions", {"-p", queue});
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One option's value in lpoptions' "k=v k=v" line.
std::string optionValue(const std::string& options, const std::string& key) {
  // A hit counts only at the start of the text or after a space, so a key that is the tail of a
  // longer one is passed over. In "a=1 ripCurve1=Warm_Tone" the hit is at 4, the value starts at
  // 14 and runs to the end. A missing key gives an empty text, the same as an empty value.
  for (std::size_t at = options.find(key + "="); at != std::string::npos; at = options.find(key + "=", at + 1)) {
    if (at > 0 && options[at - 1] != ' ') continue;
    const std::size_t start = at + key.size() + 1;
    return options.substr(start, options.find_first_of(" \n", start) - start);
  }
  return {};
}

// Checks only the keys it is given; other options on the queue are ignored, so a caller can name
// just the ones that should have changed.
void expectQueueOptions(const testsupport::CupsRig& rig, const std::string& queue, const presets::Settings& expected) {
  const std::string options = optionsOf(rig, queue);
  for (const auto& [key, value] : expected) EXPECT_EQ(optionValue(options, key), value) << key << " in " << options;
}

// A layout window with the driver integration, its alerts scripted.
struct LayoutWindow {
  // The order counts: presenters, features and the domain factory are set up before the controller
  // is made, and the domain can be fetched only once the controller exists.
  LayoutWindow() {
    platform::setDefaultPresenters(&presenter, &presenter);
    platform::UserDefaults::standard().setBool("SuppressCalibrationModeWarning", true);
    SorvaneFeatureSet::current().qtrIntegration = true;
    installSheetLayoutDomainFactory();
    SheetLayoutViewController::registerScene();
    controller = platform::SceneRegistry::shared().instantiateAs<SheetLayoutViewController>(
        "PrintLayoutScene", "SheetLayoutViewController");
    controller->printPanelPresenter = &printPanels;
    controller->show();
    platform::TestHarness::pump();
    domain = sheetLayoutVLNDomain(*controller);
  }
  // The controller goes first, while the presenters it was built with are still set. After that
  // the process-wide state is put back so that the next test starts clean: the factory, the
  // feature set and the default presenters.
  ~LayoutWindow() {
    controller.reset();
    SheetLayoutViewController::domainFactory = nullptr;
    SorvaneFeatureSet::current() = savedFeatures;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  const SheetDocument& document() const { return controller->sheetView()->model().document(); }
  // The bit depth decides the color model that an install presets: QTRIP16 or QTRIP for
  // QuadToneRIP, SorvaneGray16 or SorvaneGray8 for SorvaneRIP.
  void setSixteenBit(bool on) {
    controller->sheetView()->model().mutateDocument([on](SheetDocument& d) { d.layout.use16BitOutput = on; });
  }
  std::string status() const { return controller->statusLabel->text().toStdString(); }
  std::vector<std::string> alertTitles() const {
    std::vector<std::string> titles;
    for (const auto& alert : presenter.alertsShown()) titles.push_back(alert.messageText);
    return titles;
  }
  std::string lastAlertText() const {
    // Gives an empty text when no alert was shown, so it can be streamed into the message of a
    // failed check at any point.
    const auto alerts = presenter.alertsShown();
    return alerts.empty() ? "" : alerts.back().informativeText;
  }

  // Initialized before the constructor body runs, so it holds the features as they were before
  // qtrIntegration is switched on.
  SorvaneFeatureSet savedFeatures = SorvaneFeatureSet::current();
  platform::ScriptedPresenter presenter;
  platform::ScriptedPrintPanelPresenter printPanels;
  std::unique_ptr<SheetLayoutViewController> controller;
  // A plain pointer fetched from the controller and not freed here; don't use it after the
  // controller has been reset.
  SheetLayoutVLNDomain* domain = nullptr;
};

// A QuadToneRIP queue on the rig with its curve folder and PPD.
struct QuadToneRIPRigQueue {
  // Only the PPD folder is replaced, in a copy of the current roots, so other driver folders
  // already set stay in force. The tree member is built before this body runs, so its curve folder
  // can be created here.
  explicit QuadToneRIPRigQueue(testsupport::CupsRig& rig, const std::string& name = "QuadP800") : queue(name) {
    rig.addFileQueue(queue, "quadtonerip-p800.ppd");
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    platform::createDirectories(tree.curveFolder(queue));
  }
  fs::path curveFile(const std::string& curve) const { return tree.curveFolder(queue) / (curve + ".quad"); }
  testsupport::QuadToneRIPFixtureTree tree;
  std::string queue;
};

// lpoptions that cannot save, while it lives.
struct FailingPresets {
  // Puts a small shell script in place of lpoptions that prints an error and exits with 1. The
  // owner needs execute permission, or the failure would be of another kind. The text it prints is
  // expected word for word in the alert.
  FailingPresets() {
    const fs::path tool = testsupport::temporaryHome() / "bin" / "lpoptions";
    platform::createDirectories(tool.parent_path());
    platform::writeFileAtomically(tool, "#!/bin/sh\necho 'lpoptions: Unable to save options' >&2\nexit 1\n");
    fs::permissions(tool, fs::perms::owner_all);
    SheetLayoutVLNDomain::presetTools.lpoptions = tool;
  }
  // Back to the default tools, so a later preset is not made through the failing script.
  ~FailingPresets() { SheetLayoutVLNDomain::presetTools = {}; }
};

}  // namespace

TEST(RIPCurvePresets, CurveNamesTheQuadToneRIPSaverTakes) {
  // Names are cut to 39 characters and an added Q counts toward that: 1 followed by 45 letters
  // becomes Q1 and 37 letters. A name with nothing usable left falls back to SorvaneChrome.
  const struct {
    std::string in, out;
  } cases[] = {
      {"Warm Tone", "Warm_Tone"},
      {"Pt/Pd (v2)!", "PtPd_v2"},
      {"?!.,", "SorvaneChrome"},
      {"", "SorvaneChrome"},
      {"Café noir", "Cafe_noir"},        // accents folded, not dropped
      {"9 test", "Q9_test"},             // must start with a letter
      {"_draft", "Q_draft"},
      {"Ωmega-7", "mega-7"},              // letters without an ASCII base go
      {std::string(60, 'a'), std::string(39, 'a')},
      {"1" + std::string(45, 'b'), "Q1" + std::string(37, 'b')},
  };
  for (const auto& c : cases) {
    const std::string name = presets::quadToneRIPCurveName(c.in);
    EXPECT_EQ(name, c.out) << c.in;
    // Ties the cleaning to the check made on curve names, so the two can't drift apart unnoticed.
    EXPECT_TRUE(QuadDataFile::isValidCurveName(name)) << name;
  }
}

TEST(RIPCurvePresets, KeyTables) {
  using Settings = presets::Settings;
  // An empty curve name leaves the curve key out altogether instead of setting it to an empty
  // text. The same holds for a missing resolution with SorvaneRIP, while QuadToneRIP gets 2880 in
  // each table here.
  EXPECT_EQ(presets::printKeys(presets::RIP::quadToneRIP, "Warm", true),
            (Settings{{"ripCurve1", "Warm"}, {"ColorModel", "QTRIP16"}, {"stpDither", "Ordered"}, {"Resolution", "2880"}}));
  EXPECT_EQ(presets::printKeys(presets::RIP::quadToneRIP, "", false),
            (Settings{{"ColorModel", "QTRIP"}, {"stpDither", "Ordered"}, {"Resolution", "2880"}}));
  EXPECT_EQ(presets::printKeys(presets::RIP::sorvaneRIP, "Warm", false, std::string("1440dpi")),
            (Settings{{"SorvaneCurveSet", "Warm"}, {"ColorModel", "SorvaneGray8"}, {"Resolution", "1440dpi"}}));
  EXPECT_EQ(presets::printKeys(presets::RIP::sorvaneRIP, "", true), (Settings{{"ColorModel", "SorvaneGray16"}}));
  // Calibration must print without a curve, so the three curve slots are set to a dash, and the
  // SorvaneRIP set to None, rather than left out, which would let an earlier choice stand.
  EXPECT_EQ(presets::calibrationKeys(presets::RIP::quadToneRIP),
            (Settings{{"ColorModel", "QTCAL"}, {"ripCurve1", "-"}, {"ripCurve2", "-"}, {"ripCurve3", "-"},
                      {"stpDither", "Ordered"}, {"Resolution", "2880"}}));
  EXPECT_EQ(presets::calibrationKeys(presets::RIP::sorvaneRIP),
            (Settings{{"ColorModel", "SorvaneCalibrate"}, {"SorvaneCurveSet", "None"}}));

  SorvaneRIPQueue queue;
  // The recorded resolution is compared with the third field and the first field is returned as
  // the option value. Two entries share 1440x720 to show which one wins.
  queue.resolutions = {{"720dpi", "720 DPI", "720x720"}, {"1440dpi", "1440 DPI", "1440x720"}, {"1440b", "", "1440x720"}};
  EXPECT_EQ(presets::resolutionChoice(queue, std::string("1440x720")), "1440dpi");  // the first that matches
  EXPECT_FALSE(presets::resolutionChoice(queue, std::string("2880x1440")));
  EXPECT_FALSE(presets::resolutionChoice(queue, std::nullopt));
}

TEST(RIPCurvePresets, TargetHashCountsHundredthsAndTakesAnyValue) {
  const auto hash = [](double L, double a = 0, double b = 0) { return presets::targetHash({CIELab(L, a, b)}); };
  EXPECT_EQ(presets::targetHash(kTarget), presets::targetHash(std::vector<CIELab>(kTarget)));
  // 50.125 is exact in binary, so times 100 it is truly 5012.5 and tests the rounding of a half:
  // it goes to 5013, as 50.13 does, and not to 5012.
  EXPECT_EQ(hash(50.125), hash(50.13));    // 5012.5 rounds up
  EXPECT_EQ(hash(-0.125), hash(-0.13));    // and away from zero below it
  EXPECT_NE(hash(50.125), hash(50.12));
  EXPECT_EQ(hash(50.001), hash(50.004));   // under a hundredth apart
  EXPECT_NE(hash(0, 1), hash(1, 0));       // components keep their places
  EXPECT_NE(presets::targetHash({}), hash(0));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Hundredths of these don't fit a 64-bit integer: 9.3e16 becomes 9.3e18, just past the limit of
  // about 9.22e18. Converting such a value directly is undefined in C++, so the hash must handle
  // them apart and still give the same result each time.
  const std::vector<double> odd{nan, inf, -inf, 1e300, -1e300, 9.3e16, std::numeric_limits<double>::max()};
  for (double v : odd) EXPECT_EQ(hash(v), hash(v)) << v;
  EXPECT_NE(hash(nan), hash(inf));
  EXPECT_NE(hash(nan), hash(-inf));
  EXPECT_NE(hash(inf), hash(-inf));
  // The window's domain must give the same hash as the presets do.
  EXPECT_EQ(SheetLayoutVLNDomain::targetHash(kTarget), presets::targetHash(kTarget));
}

TEST(RIPCurveFiles, AnExistingQuadStaysOnlyWithTheSameCurves) {
  const fs::path folder = testsupport::temporaryHome() / "quad";
  platform::createDirectories(folder);
  const FittedChannels prepared{kEightInks, grayCurves()};
  // Writes the text that the quad document makes for the channels, so the files compared below
  // have the real format. std::get throws if no text could be made, which fails the test at once.
  auto write = [&](const std::string& name, const FittedChannels& channels) {
    const auto text = RIPCurveFiles::quadDocument(channels).makeQuadText(channels.curves);
    platform::writeFileAtomically(folder / name, std::get<QuadText>(text).text);
    return folder / name;
  };
  const fs::path same = write("same.quad", prepared);
  EXPECT_TRUE(platform::readFileText(same).starts_with("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n# VLN SorvaneChrome preset\n# K Curve\n0\n"));

  FittedChannels nudged = prepared;
  // At index 128 the ramp is 30000 * 128 / 255, about 15058.82. Adding 40 changes the integer
  // stored in the file; the 0.01 added further down gives 15058.83, which is stored as the same
  // integer.
  nudged.curves[0][128] += 40;
  FittedChannels fraction = prepared;
  fraction.curves[0][128] += 0.01;  // the same integer in the file
  const fs::path differs = write("differs.quad", nudged);
  const fs::path garbage = folder / "garbage.quad";
  // The header is right and the body is not, so a check of the header alone would wrongly keep
  // this file.
  platform::writeFileAtomically(garbage, "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\nnot a curve\n");

  const std::optional<std::vector<std::string>> eight = kEightInks;
  EXPECT_TRUE(RIPCurveFiles::quadFileHolds(same, prepared, eight));
  EXPECT_TRUE(RIPCurveFiles::quadFileHolds(same, fraction, eight));
  EXPECT_FALSE(RIPCurveFiles::quadFileHolds(differs, prepared, eight));  // same header, other curves
  EXPECT_FALSE(RIPCurveFiles::quadFileHolds(garbage, prepared, eight));
  EXPECT_FALSE(RIPCurveFiles::quadFileHolds(folder / "missing.quad", prepared, eight));

  // A subset of the file's layout, for a printer with OR and GR after it:
  // kept while the inks outside the subset are empty.
  const FittedChannels fourInks{{"K", "C", "M", "Y"}, {ramp(30000), ramp(0), ramp(0), ramp(0)}};
  // The same K curve as in the four-ink set, written in the eight-ink layout with the other
  // channels at zero.
  FittedChannels eightFromFour{kEightInks, QuadCurves(8, std::vector<double>(256, 0.0))};
  eightFromFour.curves[0] = ramp(30000);
  const fs::path wide = write("wide.quad", eightFromFour);
  std::vector<std::string> withOrGr = kEightInks;
  withOrGr.insert(withOrGr.end(), {"OR", "GR"});
  EXPECT_TRUE(RIPCurveFiles::quadFileHolds(wide, fourInks, withOrGr));
  EXPECT_TRUE(RIPCurveFiles::quadFileHolds(wide, fourInks, std::nullopt));  // a known layout
  // The printer takes four inks here, so a file laid out for eight does not fit it even though the
  // extra channels are empty.
  EXPECT_FALSE(RIPCurveFiles::quadFileHolds(wide, fourInks, std::vector<std::string>{"K", "C", "M", "Y"}));
  // Index 6 is LK, outside the four inks. Keeping this file would lay down ink that the prepared
  // curves don't have.
  eightFromFour.curves[6] = ramp(2000);
  EXPECT_FALSE(RIPCurveFiles::quadFileHolds(write("inked.quad", eightFromFour), fourInks, withOrGr));
}

TEST(RIPCurveFiles, ChromeProfileFromQuadCurvesAndTheInstalledCopy) {
  const auto now = std::chrono::system_clock::now();
  QuadCurves curves = grayCurves();
  std::vector<std::string> inks = kEightInks;
  inks[1] = "# LK Curve";  // a later LK replaces it; C has no ink anyway
  // The name is cleaned like a quad curve name, but a leading digit gets a P here where the quad
  // name gets a Q.
  const auto profile = RIPCurveFiles::chromeProfileFromQuadCurves("9 Warm", curves, inks, kTarget, kMeasured, now);
  EXPECT_EQ(profile.version, 2);
  EXPECT_EQ(profile.profileName, "P9_Warm");
  EXPECT_EQ(profile.name, "P9_Warm");
  EXPECT_EQ(profile.kind, SorvaneChromeProfile::Kind::quad);
  EXPECT_EQ(profile.format, "SorvaneChromeProfile");
  EXPECT_EQ(profile.mode, "grayscale");
  EXPECT_EQ(profile.generator, "Velinor-Pro");
  EXPECT_EQ(profile.createdISO8601, platform::formatISO8601(now));
  EXPECT_EQ(profile.softProofLab, kTarget);
  EXPECT_EQ(profile.measuredLab, kMeasured);
  ASSERT_TRUE(profile.linearization);
  EXPECT_EQ(profile.linearization->measured, kMeasured);
  EXPECT_EQ(profile.linearization->target, kTarget);
  ASSERT_TRUE(profile.inputs);
  const auto& gray = profile.inputs->at("Gray");
  EXPECT_EQ(gray.size(), 3u);  // K, LK, LLK: the empty channels are left out
  EXPECT_EQ(gray.at("K"), curves[0]);
  EXPECT_EQ(gray.at("LK"), curves[6]);
  // Without measured patches there is nothing to pair with the target, so no linearization is
  // recorded.
  EXPECT_FALSE(RIPCurveFiles::chromeProfileFromQuadCurves("W", curves, std::nullopt, kTarget, std::nullopt, now)
                   .linearization);

  SorvaneRIPQueue queue;
  queue.name = "SorvaneP900";
  queue.driver = "escp2-p900";
  queue.channels = 10;
  queue.inkCodes = {"K", "LK", "LLK"};
  auto installedAs = profile;
  // The installed copy carries the queue's device and an older date, and must still count as the
  // same profile. If either were compared, each repeat would install again.
  installedAs.device = shared::SCHDevice{queue.driver, queue.channels, queue.inkCodes};
  installedAs.createdISO8601 = "2020-01-01T00:00:00Z";  // installed earlier
  const fs::path file = testsupport::temporaryHome() / "P9_Warm.sch";
  platform::writeFileAtomically(file, *shared::SorvaneChromeProfileLibrary::encode(installedAs));
  EXPECT_TRUE(RIPCurveFiles::installedProfileHolds(file, profile, "P9_Warm", queue));
  auto changed = profile;
  // One changed point in one curve is enough for a new install.
  changed.quadCurves->at(0)[200] += 100;
  EXPECT_FALSE(RIPCurveFiles::installedProfileHolds(file, changed, "P9_Warm", queue));
  EXPECT_FALSE(RIPCurveFiles::installedProfileHolds(file, profile, "Other", queue));
  // An unreadable installed file counts as not holding the profile, so it would be replaced rather
  // than kept.
  platform::writeFileAtomically(file, "{ not json");
  EXPECT_FALSE(RIPCurveFiles::installedProfileHolds(file, profile, "P9_Warm", queue));
}

TEST(RIPCurveInstall, QuadToneRIPInstallsPresetsTheQueueAndKeepsOnlyTheSameCurve) {
  testsupport::CupsRig rig;
  QuadToneRIPRigQueue qtr(rig);
  LayoutWindow window;
  ASSERT_TRUE(window.domain);
  window.controller->printInfo.printerName = qtr.queue;
  // Set before the install, since the color model for the queue is chosen from the sheet's bit
  // depth at that time.
  window.setSixteenBit(true);
  qtr.tree.answer("quadinstall", "Installing curves for P800\n    Curve Warm_Tone\n");

  window.domain->installAndPresetCurve("Warm Tone", grayCurves(), kEightInks, kTarget, kMeasured, std::nullopt);
  ASSERT_TRUE(fs::exists(qtr.curveFile("Warm_Tone"))) << window.lastAlertText();
  EXPECT_TRUE(platform::readFileText(qtr.curveFile("Warm_Tone")).starts_with("## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n"));
  // The installer gets the printer name without the Quad prefix of the queue, and is run once.
  EXPECT_EQ(qtr.tree.calls("quadinstall"), (std::vector<std::vector<std::string>>{{"P800"}}));
  expectQueueOptions(rig, qtr.queue, {{"ripCurve1", "Warm_Tone"}, {"ColorModel", "QTRIP16"}, {"stpDither", "Ordered"}});
  EXPECT_EQ(window.status(), "Profile “Warm_Tone” ready — curve installed and preset as Curve 1 for QuadP800");
  EXPECT_TRUE(window.domain->qtrCurveWasPreset);
  EXPECT_EQ(window.domain->installedCurveName, "Warm_Tone");
  // The hash is kept with the curve name and covers the target the curve was made for.
  EXPECT_EQ(window.domain->installedTargetHash, SheetLayoutVLNDomain::targetHash(kTarget));
  EXPECT_EQ(window.document().layout.outputMode, SheetOutputMode::qtrPositive);
  ASSERT_TRUE(window.document().defaultProfile && window.document().defaultProfile->ramps);
  EXPECT_EQ(window.document().defaultProfile->name, "Warm_Tone");
  EXPECT_EQ(window.document().defaultProfile->ramps->measured, kMeasured);
  EXPECT_EQ(window.document().defaultProfile->ramps->target, kTarget);

  // The same curves again: the file and the installer are left alone.
  window.domain->qtrCurveWasPreset = false;
  // The bit depth changes while the curve stays the same. The queue must be preset again even when
  // the install is skipped, so QTRIP has to replace QTRIP16 although the installer's call count
  // stays at 1.
  window.setSixteenBit(false);
  window.domain->installAndPresetCurve("Warm Tone", grayCurves(), kEightInks, kTarget, kMeasured, std::nullopt);
  EXPECT_EQ(qtr.tree.calls("quadinstall").size(), 1u);
  EXPECT_TRUE(window.domain->qtrCurveWasPreset);
  expectQueueOptions(rig, qtr.queue, {{"ColorModel", "QTRIP"}});

  // Same name and inks, other curves: written and installed anew.
  window.domain->installAndPresetCurve("Warm Tone", grayCurves(40000), kEightInks, kTarget, kMeasured, std::nullopt);
  EXPECT_EQ(qtr.tree.calls("quadinstall").size(), 2u);
  EXPECT_TRUE(RIPCurveFiles::quadFileHolds(qtr.curveFile("Warm_Tone"), FittedChannels{kEightInks, grayCurves(40000)},
                                           kEightInks));

  // A name that starts with a digit reaches the saver as a valid one.
  qtr.tree.answer("quadinstall", "    Curve Q9_test\n");
  window.domain->installAndPresetCurve("9 test", grayCurves(), kEightInks, kTarget, std::nullopt, std::nullopt);
  EXPECT_TRUE(fs::exists(qtr.curveFile("Q9_test")));
  expectQueueOptions(rig, qtr.queue, {{"ripCurve1", "Q9_test"}});
  // The cleaned name must have passed the name check without an alert on the way.
  for (const auto& title : window.alertTitles()) EXPECT_NE(title, "Invalid Curve Name");

  // Each print in the RIP path carries the curve; the queue of another
  // printer still gets the QuadToneRIP keys.
  platform::PrintInfo print;
  print.printerName = "Office";
  // The print info starts without settings, so what is found in it afterwards was put there by
  // this call.
  window.domain->applyCurvePresets(print);
  EXPECT_EQ(print.textSetting("ripCurve1"), "Q9_test");
  EXPECT_EQ(print.textSetting("ColorModel"), "QTRIP");
  EXPECT_EQ(print.textSetting("Resolution"), "2880");
  // With no name there is no curve to choose, so the key is left out rather than set to an empty
  // text.
  window.domain->qtrProfileName.clear();
  platform::PrintInfo unnamed;
  window.domain->applyCurvePresets(unnamed);
  EXPECT_FALSE(unnamed.printSettings.count("ripCurve1"));
  // Outside the RIP path the call must leave the print settings untouched.
  window.controller->applyOutputMode(SheetOutputMode::negativeFilm);
  platform::PrintInfo negative;
  window.domain->applyCurvePresets(negative);
  EXPECT_TRUE(negative.printSettings.empty());

  // lpoptions fails: the curve is installed, but nothing claims the queue
  // was preset.
  FailingPresets failing;
  // The file already holds these curves, so the installer isn't needed and the failure can only
  // come from lpoptions. That is why the installer's last answer, which lists Q9_test alone, does
  // no harm here.
  window.domain->installAndPresetCurve("Warm Tone", grayCurves(40000), kEightInks, kTarget, kMeasured, std::nullopt);
  EXPECT_FALSE(window.domain->qtrCurveWasPreset);
  EXPECT_EQ(window.domain->installedCurveName, "Warm_Tone");
  ASSERT_FALSE(window.alertTitles().empty());
  EXPECT_EQ(window.alertTitles().back(), "Queue not preset");
  EXPECT_EQ(window.lastAlertText(),
            "“Warm_Tone” is installed for QuadP800, but the queue’s default options could not be set (lpoptions: "
            "Unable to save options). Prints from this window still choose it; elsewhere choose it as Curve 1 in the "
            "printer’s options.");
  // The status must not promise a ready profile when the queue's defaults were not set.
  EXPECT_FALSE(has(window.status(), "ready"));
}

TEST(RIPCurveInstall, QuadToneRIPFailuresLeaveNoStatusNamingTheCurve) {
  testsupport::CupsRig rig;
  QuadToneRIPRigQueue qtr(rig);
  auto& tree = qtr.tree;
  LayoutWindow window;
  ASSERT_TRUE(window.domain);

  // Not a RIP queue: the soft proof stays on with the new curve's ramps,
  // but nothing names the curve, which no queue has.
  window.controller->printInfo.printerName = "Office";
  window.domain->installAndPresetCurve("Warm", grayCurves(), kEightInks, kTarget, kMeasured, std::nullopt);
  EXPECT_EQ(window.alertTitles(), std::vector<std::string>{"Select the RIP printer"});
  EXPECT_EQ(window.lastAlertText(),
            "The soft proof is active, but “Office” isn’t a QuadToneRIP or SorvaneRIP queue — select your Quad… or "
            "Sorvane… printer, then choose this profile again to install and preset the curve.");
  EXPECT_EQ(window.document().layout.outputMode, SheetOutputMode::qtrPositive);
  ASSERT_TRUE(window.document().defaultProfile && window.document().defaultProfile->ramps);
  EXPECT_EQ(window.document().defaultProfile->ramps->target, kTarget);
  EXPECT_EQ(window.document().defaultProfile->ramps->measured, kMeasured);
  // Still the general text and not Warm, because no queue has that curve.
  EXPECT_EQ(window.domain->qtrProfileName, "QTR quad");
  EXPECT_FALSE(has(window.status(), "Warm")) << window.status();
  EXPECT_TRUE(has(window.status(), "printing through quad: QTR quad")) << window.status();
  // No printer chosen at all: the alert names none.
  window.controller->printInfo.printerName = "";
  window.domain->installAndPresetCurve("Warm", grayCurves(), kEightInks, kTarget, kMeasured, std::nullopt);
  EXPECT_EQ(window.lastAlertText(),
            "The soft proof is active, but no printer is chosen — select your Quad… or Sorvane… printer, then choose "
            "this profile again to install and preset the curve.");

  // Every other failure puts the window back as it was before.
  window.controller->applyOutputMode(SheetOutputMode::negativeFilm);
  // Known values for the mode and the name, so that the loop below can tell a window put back from
  // one left half changed.
  window.domain->qtrProfileName = "Earlier";
  window.controller->printInfo.printerName = "QuadP800";
  QuadCurves orange = grayCurves();
  orange.push_back(ramp(9000));  // OR
  orange.push_back(ramp(0));     // GR
  std::vector<std::string> tenInks = kEightInks;
  tenInks.insert(tenInks.end(), {"OR", "GR"});
  // The installer runs but its output doesn't list the curve asked for, which is what makes the
  // last case fail even though its curves are good.
  tree.answer("quadinstall", "    Curve Other\n");  // never lists the new curve
  // The four cases stop at different points: no curves to install, ink in OR on a printer without
  // it, two curves for three ink names, and an installer that doesn't confirm the curve. The last
  // has an empty text part, which matches any text, so only its title is checked.
  const struct {
    std::string name;
    std::optional<QuadCurves> curves;
    std::vector<std::string> inks;
    std::string title, textPart;
  } cases[] = {
      {"Bare", std::nullopt, kEightInks, "Curve not installed",
       "“Bare” isn’t installed for QuadP800 and this profile carries no quad data"},
      {"Orange", orange, tenInks, "Curve not installed", "“Orange” was not preset for QuadP800.\n\n"},
      {"Short", QuadCurves{ramp(100), ramp(0)}, {"K", "C", "M"}, "Curve not installed",
       "“Short” was not installed for QuadP800.\n\n"},
      {"Refused", grayCurves(), kEightInks, "QuadToneRIP did not install “Refused” for QuadP800", ""},
  };
  for (const auto& c : cases) {
    // Counted anew for each case, so that a failure must show exactly one alert and not a second
    // one from a later step.
    const auto before = window.presenter.alertsShown().size();
    window.domain->installAndPresetCurve(c.name, c.curves, c.inks, kTarget, kMeasured, std::nullopt);
    const auto alerts = window.presenter.alertsShown();
    ASSERT_EQ(alerts.size(), before + 1) << c.name;
    EXPECT_EQ(alerts.back().messageText, c.title) << c.name;
    EXPECT_TRUE(has(alerts.back().informativeText, c.textPart)) << alerts.back().informativeText;
    EXPECT_EQ(window.document().layout.outputMode, SheetOutputMode::negativeFilm) << c.name;
    EXPECT_EQ(window.domain->qtrProfileName, "Earlier") << c.name;
    EXPECT_FALSE(window.document().defaultProfile && window.document().defaultProfile->name == c.name) << c.name;
    EXPECT_FALSE(has(window.status(), c.name)) << window.status();
    EXPECT_FALSE(window.domain->qtrCurveWasPreset);
  }
  // Checked after all the failures: none of them, nor the tries without a RIP queue, may leave a
  // curve recorded as installed.
  EXPECT_FALSE(window.domain->installedCurveName);
}

TEST(RIPCurveInstall, SorvaneRIPInstallsOnlyAProfileTheQueueLacksAndPresetsIt) {
  testsupport::CupsRig rig;
  testsupport::SorvaneDriverTree tree;
  // Read after the driver tree is built and changed in the PPD folder only, so that the rig's PPDs
  // are used along with the other roots in force.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  // Both keep results per printer between calls. They are cleared here and again at the end,
  // because another test uses the queue name SorvaneP900 too.
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
  rig.addFileQueue("SorvaneP900", "sorvanerip-p900-curves.ppd");
  LayoutWindow window;
  ASSERT_TRUE(window.domain);
  window.controller->printInfo.printerName = "SorvaneP900";
  window.setSixteenBit(true);

  auto profile = SorvaneChromeProfile::decode(platform::readFile(testsupport::fixturesDir() / "formats/profile-v2-gray.sch"));
  // Without a device the profile isn't tied to one printer. The last case of this test sets a
  // different printer's device and is refused.
  profile.device.reset();
  profile.print = shared::SCHPrint{};
  // Stored as a pair of numbers. The queue's PPD offers it as 1440dpi, and that option name is
  // what must reach the queue and each print.
  profile.print->resolution = "1440x720";
  window.domain->installAndPresetCurve("Warm tone", std::nullopt, std::nullopt, kTarget, std::nullopt, profile);
  ASSERT_TRUE(fs::exists(tree.curves() / "SorvaneP900/Warm_tone.sch")) << window.lastAlertText();
  expectQueueOptions(rig, "SorvaneP900",
                     {{"SorvaneCurveSet", "Warm_tone"}, {"ColorModel", "SorvaneGray16"}, {"Resolution", "1440dpi"}});
  EXPECT_EQ(window.status(), "Profile “Warm_tone” ready — installed and preset as the Profile for SorvaneP900");
  EXPECT_TRUE(window.domain->qtrCurveWasPreset);
  EXPECT_EQ(window.domain->sorvaneProfileResolution, "1440x720");
  // The number of driver calls so far. A skipped install must leave it as it is and a real one
  // must raise it.
  const auto installs = tree.queueCalls().size();

  // Each print through the queue carries the profile.
  platform::PrintInfo print;
  print.printerName = "SorvaneP900";
  window.domain->applyCurvePresets(print);
  EXPECT_EQ(print.textSetting("SorvaneCurveSet"), "Warm_tone");
  EXPECT_EQ(print.textSetting("ColorModel"), "SorvaneGray16");
  EXPECT_EQ(print.textSetting("Resolution"), "1440dpi");
  EXPECT_FALSE(print.printSettings.count("stpDither"));

  // The same profile again only presets; a changed one of that name is saved.
  window.domain->installAndPresetCurve("Warm tone", std::nullopt, std::nullopt, kTarget, std::nullopt, profile);
  EXPECT_EQ(tree.queueCalls().size(), installs);
  auto changed = profile;
  // Only the notes differ, yet that makes it another profile: unlike the date or the device, they
  // are part of the comparison.
  changed.notes = "second print run";
  window.domain->installAndPresetCurve("Warm tone", std::nullopt, std::nullopt, kTarget, std::nullopt, changed);
  EXPECT_GT(tree.queueCalls().size(), installs);

  // From bare quad curves without a profile: built here, saved, then preset 8-bit.
  window.setSixteenBit(false);
  // Two channels for the two ink names passed below, K and LK. No profile comes with them, so one
  // has to be built before it can be installed.
  QuadCurves curves(2, ramp(20000));
  window.domain->installAndPresetCurve("Bare", curves, std::vector<std::string>{"K", "LK"}, kTarget, kMeasured,
                                       std::nullopt);
  ASSERT_TRUE(fs::exists(tree.curves() / "SorvaneP900/Bare.sch")) << window.lastAlertText();
  const auto built = SorvaneChromeProfile::decode(platform::readFile(tree.curves() / "SorvaneP900/Bare.sch"));
  EXPECT_EQ(built.inputs->at("Gray").size(), 2u);
  expectQueueOptions(rig, "SorvaneP900", {{"SorvaneCurveSet", "Bare"}, {"ColorModel", "SorvaneGray8"}});
  // This install came without a print resolution, so the 1440x720 of the earlier profile must be
  // forgotten and not carried over to another curve.
  EXPECT_FALSE(window.domain->sorvaneProfileResolution);

  {
    // Kept in its own block so that the working lpoptions is back for the installs that follow.
    // The profile is already there, so only the presetting fails.
    FailingPresets failing;
    window.domain->installAndPresetCurve("Bare", curves, std::vector<std::string>{"K", "LK"}, kTarget, kMeasured,
                                         std::nullopt);
    EXPECT_FALSE(window.domain->qtrCurveWasPreset);
    EXPECT_EQ(window.alertTitles().back(), "Queue not preset");
    EXPECT_TRUE(has(window.lastAlertText(), "elsewhere choose it as the Profile")) << window.lastAlertText();
  }

  // Nothing to install and nothing installed; a refused profile.
  window.controller->applyOutputMode(SheetOutputMode::negativeFilm);
  window.domain->installAndPresetCurve("Nothing", std::nullopt, std::nullopt, kTarget, std::nullopt, std::nullopt);
  EXPECT_EQ(window.alertTitles().back(), "Profile not installed");
  EXPECT_EQ(window.lastAlertText(), "“Nothing” isn’t installed for SorvaneP900 and this profile carries no curves — "
                                    "install the original .sch, then choose the profile again.");
  auto other = profile;
  // Another printer model and ink count than the queue's, so the driver tools refuse it, and the
  // alert passes on their answer after its first line.
  other.device = shared::SCHDevice{"escp2-p800", 8, std::nullopt};
  window.domain->installAndPresetCurve("Other", std::nullopt, std::nullopt, kTarget, std::nullopt, other);
  EXPECT_EQ(window.alertTitles().back(), "Profile not installed");
  EXPECT_TRUE(window.lastAlertText().starts_with("SorvaneRIP refused “Other” for SorvaneP900:\n")) << window.lastAlertText();
  EXPECT_EQ(window.document().layout.outputMode, SheetOutputMode::negativeFilm);
  // Bare was the last curve installed with success; the two failed tries must not replace its
  // name.
  EXPECT_EQ(window.domain->qtrProfileName, "Bare");
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
}

TEST(RIPCurveInstall, CalibrationPrintThroughTheRIPsCalibrationMode) {
  testsupport::CupsRig rig;
  QuadToneRIPRigQueue qtr(rig);
  MediaPresetCapture::forgetAllPrinters();
  LayoutWindow window;
  ASSERT_TRUE(window.domain);
  window.controller->printInfo.printerName = qtr.queue;
  // A curve left from normal printing. The calibration sheet has to override it, or the patches
  // would be printed through that curve.
  window.controller->printInfo.printSettings["ripCurve1"] = std::string("Warm_Tone");

  // Without an image the call ends in an alert and no print panel opens.
  window.domain->printCalibrationSheet(std::nullopt);
  EXPECT_EQ(window.alertTitles(), std::vector<std::string>{"Print failed"});
  EXPECT_EQ(window.lastAlertText(), "Could not render the calibration sheet.");
  EXPECT_TRUE(window.printPanels.printPanelsShown().empty());

  platform::Bitmap sheet;
  sheet.width = 120;
  sheet.height = 80;
  sheet.format = platform::PixelFormat::rgba8;
  // 120 by 80 pixels at 4 bytes each, filled with one value; the size must agree with the width,
  // height and format set above.
  sheet.data.assign(120 * 80 * 4, 200);
  // Set before the print starts, so that the panel is answered with a cancel and no job is sent.
  window.printPanels.cancel();
  window.domain->printCalibrationSheet(platform::Image::fromBitmap(sheet));
  // The panel may come up after the call has returned, so the test waits for it instead of reading
  // the list at once.
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return !window.printPanels.printPanelsShown().empty(); }));
  const auto panel = window.printPanels.printPanelsShown().front();
  EXPECT_EQ(panel.options, (std::set<platform::PrintPanelOption>{platform::PrintPanelOption::paperSize,
                                                                  platform::PrintPanelOption::orientation,
                                                                  platform::PrintPanelOption::preview}));
  // Both the panel's copy and the window's own print info must carry the calibration keys, and a
  // scale of 1 so that the sheet keeps its size.
  for (const auto& info : {panel.printInfo, window.controller->printInfo}) {
    EXPECT_EQ(info.textSetting("ColorModel"), "QTCAL");
    for (const char* key : {"ripCurve1", "ripCurve2", "ripCurve3"}) EXPECT_EQ(info.textSetting(key), "-") << key;
    EXPECT_EQ(info.textSetting("stpDither"), "Ordered");
    EXPECT_EQ(info.textSetting("Resolution"), "2880");
    EXPECT_EQ(info.scalingFactor, 1);
  }

  // A window that is not on screen prints nothing.
  window.controller->hide();
  // The same call showed an alert while the window was visible. The count staying at 1 shows that
  // it now returns before that.
  window.domain->printCalibrationSheet(std::nullopt);
  EXPECT_EQ(window.alertTitles().size(), 1u);
  MediaPresetCapture::forgetAllPrinters();
}

// The whole path from the file: the window opens a .vlnc and the rig's queue
// then carries the curve as its default.
TEST(RIPCurveInstall, OpeningAnInkComponentFilePresetsTheRIPQueue) {
  testsupport::CupsRig rig;
  testsupport::SorvaneDriverTree sorvane;
  QuadToneRIPRigQueue qtr(rig);
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
  rig.addFileQueue("SorvaneP900", "sorvanerip-p900-curves.ppd");
  LayoutWindow window;
  ASSERT_TRUE(window.domain);
  window.setSixteenBit(true);

  std::string json = R"({"inkList":["K","C","M","Y","LC","LM","LK","LLK"],"quad":[)";
  const auto curves = grayCurves();
  for (std::size_t c = 0; c < curves.size(); ++c) {
    json += c ? ",[" : "[";
    // std::to_string writes six decimals, so the curve values in the file are rounded slightly;
    // quad files store integers, which hides the difference.
    for (std::size_t i = 0; i < curves[c].size(); ++i) json += (i ? "," : "") + std::to_string(curves[c][i]);
    json += "]";
  }
  json += R"(],"lab":[[95.5,0,1.25],[50,0.5,0],[12,0,-0.5]]})";
  const fs::path file = testsupport::temporaryHome() / "Warm Tone.vlnc";
  platform::writeFileAtomically(file, json);

  window.controller->printInfo.printerName = qtr.queue;
  // The installer must name the cleaned form, with an underscore for the space in the file name,
  // or the install would count as failed.
  qtr.tree.answer("quadinstall", "    Curve Warm_Tone\n");
  EXPECT_TRUE(window.controller->openFile(file));
  ASSERT_TRUE(fs::exists(qtr.curveFile("Warm_Tone"))) << window.lastAlertText();
  expectQueueOptions(rig, qtr.queue, {{"ripCurve1", "Warm_Tone"}, {"ColorModel", "QTRIP16"}, {"stpDither", "Ordered"}});
  EXPECT_EQ(window.status(), "Profile “Warm_Tone” ready — curve installed and preset as Curve 1 for QuadP800");

  // The same file goes to a queue of the other RIP in the same window. Its curves now have to end
  // up in a .sch profile instead of a .quad file, and the preset keys change with it.
  window.controller->printInfo.printerName = "SorvaneP900";
  EXPECT_TRUE(window.controller->openFile(file));
  ASSERT_TRUE(fs::exists(sorvane.curves() / "SorvaneP900/Warm_Tone.sch")) << window.lastAlertText();
  expectQueueOptions(rig, "SorvaneP900", {{"SorvaneCurveSet", "Warm_Tone"}, {"ColorModel", "SorvaneGray16"}});
  EXPECT_EQ(window.status(), "Profile “Warm_Tone” ready — installed and preset as the Profile for SorvaneP900");
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
}
