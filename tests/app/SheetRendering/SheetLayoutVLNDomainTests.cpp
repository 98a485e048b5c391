/*
 * Checks how the layout domain reacts to output modes, calibration, ink charts, notifications and
 * RIP queues. Most tests run the domain against FakeHost, which holds the sheet document and
 * records much of what is asked of it: a test changes the document, calls or notifies the domain,
 * then reads back the document and the record. The last two open the real layout window with the
 * domain installed and watch its status line and controls. Feature flags, driver roots, default
 * presenters and the chart predicate are shared state, so the tests that change them put them back
 * at the end.
 */
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"

#include <QComboBox>
#include <QToolButton>

#include <QLabel>

#include <gtest/gtest.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

// A host without a window. Setters keep the last value they were given, and several other calls
// append a line to calls, so a test can look for a call by its text. It does not tell the domain
// about changes: a test that edits doc must call the domain itself, as the window would.
struct FakeHost : SheetLayoutDomainHost {
  SheetDocument doc;
  bool loaded = true;
  SheetPreviewMode preview = SheetPreviewMode::negative;
  std::vector<std::string> calls;
  std::optional<PrintExtras> shownExtras;
  bool extrasEnabled = true, calibrationBox = false, segmentsLimited = false, rowButtonsHidden = false;
  std::string status, printer = "keep";
  int changes = 0;

  bool isViewLoaded() const override { return loaded; }
  const SheetDocument& document() const override { return doc; }
  // Counts each mutation, which lets a test show that the domain left the document alone, even
  // where a change would have written equal values.
  void mutateDocument(const std::function<void(SheetDocument&)>& change) override {
    change(doc);
    ++changes;
  }
  SheetPreviewMode previewMode() const override { return preview; }
  void showOriginalPreview() override { preview = SheetPreviewMode::original; }
  // Replaces the whole default profile rather than only its curve, so ramps and process kind fall
  // back to the defaults of TileProfile.
  void adoptCorrectionCurve(const std::vector<double>& curve, const std::string& name) override {
    TileProfile p;
    p.curve = curve;
    p.name = name;
    doc.defaultProfile = p;
    calls.push_back("adopt " + name);
  }
  void applyOutputMode(SheetOutputMode mode) override {
    doc.layout.outputMode = mode;
    calls.push_back("applyOutputMode");
  }
  std::string printerName() const override { return printer; }
  void showCalibrationCheckbox(bool on) override { calibrationBox = on; }
  void setPreviewSegmentsLimitedToOriginal(bool limited) override { segmentsLimited = limited; }
  // A call without values changes only the enabled state; shownExtras keeps the last real values,
  // so it still holds something to compare after the controls were merely disabled.
  void showPrintExtrasControls(const std::optional<PrintExtras>& values, bool enabled) override {
    if (values) shownExtras = values;
    extrasEnabled = enabled;
  }
  void setRowProfileControlsHidden(bool hidden) override { rowButtonsHidden = hidden; }
  void syncOutputModeControls() override { calls.push_back("syncOutputModeControls"); }
  void updateColorOptionControls() override {}
  void updateCalibrationModeControl() override { calls.push_back("updateCalibrationModeControl"); }
  void updatePrintButtonTitle() override { calls.push_back("updatePrintButtonTitle"); }
  void updateStatusLine() override { calls.push_back("updateStatusLine"); }
  void setStatusText(const std::string& text) override { status = text; }
  void redrawSheet() override {}
  void presentWarning(const std::string& message, const std::string& informative) override {
    calls.push_back("warning " + message + ": " + informative);
  }
  // Profile menu and profile files.
  void assignProfile(const std::optional<TileProfile>&, const std::optional<UUID>&) override {}
  void appendStatusNote(const std::string& note) override { calls.push_back("note " + note); }
  std::size_t runAlert(const platform::AlertRequest&) override { return 0; }
  platform::FilePanelResponse runFilePanel(const platform::FilePanelRequest&) override { return {}; }
  void selectOnly(const UUID&) override {}
  void noteRecentDocument(const fs::path&) override {}
  void showProfileLibrary() override {}
  void popUpProfileMenu(const ProfileMenu&, const std::any&) override {}
  platform::PrintInfo info;
  std::vector<platform::Bitmap> printed;
  bool windowShown = true;
  platform::PrintInfo& printInfo() override { return info; }
  void emptySheetPreviewCaches() override { calls.push_back("emptySheetPreviewCaches"); }
  void reloadImageQueue() override { calls.push_back("reloadImageQueue"); }
  bool hasWindow() const override { return windowShown; }
  void printUnmanaged(platform::Bitmap image) override { printed.push_back(std::move(image)); }
};

// An RGB file with distinct channels (a grayscale sheet refuses calibration mode).
fs::path colourImage(const std::string& name) {
  // Red and green are constant at 200 and 40 while blue runs through 0 to 255, so the three
  // channels differ and the file cannot pass for a gray one.
  platform::Bitmap b;
  b.width = 300;
  b.height = 200;
  b.format = platform::PixelFormat::rgb8;
  for (int i = 0; i < 300 * 200; ++i) b.data.insert(b.data.end(), {200, 40, static_cast<std::uint8_t>(i % 256)});
  const fs::path path = testsupport::temporaryHome() / name;
  platform::ImageWriteOptions options;
  options.dpi = 300;
  platform::writeImageFile(b, path, options);
  return path;
}

// The layout window with the driver integration, shown.
std::unique_ptr<SheetLayoutViewController> shownLayoutWindow() {
  // The factory has to be installed before the scene is instantiated, so that the controller is
  // created with its domain. The result may be null, which is why callers assert it before use.
  installSheetLayoutDomainFactory();
  SheetLayoutViewController::registerScene();
  auto controller = platform::SceneRegistry::shared().instantiateAs<SheetLayoutViewController>(
      "PrintLayoutScene", "SheetLayoutViewController");
  if (controller) controller->show();
  platform::TestHarness::pump();
  return controller;
}

TileProfile curveProfile(ProcessKind kind) {
  TileProfile p;
  p.curve = {0, 50, 100};
  p.name = "Pt/Pd";
  p.processKind = kind;
  return p;
}

}  // namespace

// Follows the placeholder profile that stands for the installed quad curve while the sheet is in
// the positive RIP mode: how it is made, when it is removed, and how a target is added to it.
TEST(SheetLayoutVLNDomain, TheQTRCurvePathAndTheStatusSuffix) {
  FakeHost host;
  SheetLayoutVLNDomain domain(host);
  EXPECT_EQ(domain.qtrProfileName, "QTR quad");
  EXPECT_EQ(domain.statusSuffix(), "");

  // The mode goes into the document first and the domain is told afterwards. The order matters
  // because the domain is given the host and can read the mode from its document, as statusSuffix
  // does.
  host.doc.layout.outputMode = SheetOutputMode::qtrPositive;
  domain.outputModeDidChange(SheetOutputMode::qtrPositive);
  ASSERT_TRUE(host.doc.defaultProfile);
  EXPECT_TRUE(host.doc.defaultProfile->curve.empty());
  EXPECT_EQ(host.doc.defaultProfile->name, "QTR quad");
  EXPECT_EQ(host.doc.defaultProfile->processKind, ProcessKind::positive);
  EXPECT_FALSE(host.doc.defaultProfile->ramps);
  EXPECT_EQ(domain.statusSuffix(), " · printing through quad: QTR quad");
  host.doc.defaultProfile.reset();
  EXPECT_EQ(domain.statusSuffix(), " · printing through quad: QTR quad");  // the name when there is no profile

  // Leaving removes only the placeholder.
  domain.refreshQTRDefaultProfile();
  // The refresh above puts the placeholder back after the reset, so there is something to remove
  // when the mode changes here.
  host.doc.layout.outputMode = SheetOutputMode::negativeFilm;
  domain.outputModeDidChange(SheetOutputMode::negativeFilm);
  EXPECT_FALSE(host.doc.defaultProfile);
  // Neither profile is the placeholder: the first is positive but has a curve, the second has no
  // curve but keeps the default process kind and its own name. Both must come through the mode
  // change unchanged, or a profile the user picked would be lost.
  for (const auto& kept : {curveProfile(ProcessKind::positive), [] {
         TileProfile p;
         p.name = "empty negative";
         return p;
       }()}) {
    host.doc.defaultProfile = kept;
    domain.outputModeDidChange(SheetOutputMode::negativeFilm);
    EXPECT_EQ(host.doc.defaultProfile, kept);
  }

  // A target from the last installation becomes the placeholder's target ramp.
  domain.latestPredictorTarget = {CIELab(95, 0, 2), CIELab(20, 1, 1)};
  // The target alone fills the ramps: measured stays empty because nothing has been measured yet,
  // while target takes both colours.
  const TileProfile withTarget = SheetLayoutVLNDomain::qtrDefaultProfile("K7", domain.latestPredictorTarget);
  ASSERT_TRUE(withTarget.ramps);
  EXPECT_TRUE(withTarget.ramps->measured.empty());
  EXPECT_EQ(withTarget.ramps->target.size(), 2u);
  // The second list is built anew from the same numbers, so equal hashes show that the hash
  // depends on the colours and not on the object holding them.
  EXPECT_EQ(SheetLayoutVLNDomain::targetHash(domain.latestPredictorTarget),
            SheetLayoutVLNDomain::targetHash({CIELab(95, 0, 2), CIELab(20, 1, 1)}));
}

// Turning calibration on changes the colour mode, the preview and the print extras together. The
// original extras, border 0.25 with marks on and labels off, are kept in a stash so that turning
// it off can bring them back.
TEST(SheetLayoutVLNDomain, CalibrationModeStashesAndRestores) {
  FakeHost host;
  host.doc.layout.outputMode = SheetOutputMode::qtrPositive;
  host.doc.layout.pixelColorMode = PixelColorMode::printerManagedRGB;
  host.doc.layout.borderInches = 0.25;
  host.doc.layout.showRegistrationMarks = true;
  host.doc.layout.showProfileLabels = false;
  SheetLayoutVLNDomain domain(host);

  domain.setCalibrationMode(true);
  EXPECT_TRUE(host.doc.layout.ripCalibration);
  EXPECT_TRUE(host.calibrationBox);
  EXPECT_EQ(host.doc.layout.pixelColorMode, PixelColorMode::unmanagedDeviceRGB);
  EXPECT_EQ(host.preview, SheetPreviewMode::original);
  EXPECT_TRUE(host.segmentsLimited);
  EXPECT_TRUE(host.rowButtonsHidden);
  EXPECT_FALSE(host.extrasEnabled);
  EXPECT_EQ(host.doc.layout.borderInches, 0);
  EXPECT_FALSE(host.doc.layout.showRegistrationMarks);
  EXPECT_EQ(domain.statusSuffix(), " · CALIBRATION MODE — prints unmanaged (no color management)");

  // Twice on: the first saved mode and the first stash stay.
  domain.setCalibrationMode(true);
  host.doc.layout.ripCalibration = false;  // as if the flag were changed behind the domain's back
  domain.setCalibrationMode(true);
  EXPECT_EQ(domain.pixelColorModeBeforeCalibration, PixelColorMode::unmanagedDeviceRGB);
  // By now the sheet itself has border 0 and no marks. The stash still holding 0.25 and true shows
  // that turning calibration on again did not overwrite it with the cleared values, which would
  // make the later restore useless.
  EXPECT_EQ(domain.stashedPrintExtras, (PrintExtras{0.25, true, false}));

  // Emptied so that the syncOutputModeControls found below can only come from turning calibration
  // off.
  host.calls.clear();
  domain.setCalibrationMode(false);
  EXPECT_FALSE(host.doc.layout.ripCalibration);
  EXPECT_EQ(host.doc.layout.borderInches, 0.25);
  EXPECT_TRUE(host.doc.layout.showRegistrationMarks);
  EXPECT_TRUE(host.extrasEnabled);
  EXPECT_EQ(host.shownExtras, (PrintExtras{0.25, true, false}));  // the border box on: width above 0
  EXPECT_FALSE(host.segmentsLimited);
  // The stash is dropped after the restore; if it stayed, the next calibration would bring back
  // these old extras instead of the ones then on the sheet.
  EXPECT_FALSE(domain.stashedPrintExtras);
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(), "syncOutputModeControls"), host.calls.end());

  // Nothing kept: gray.
  SheetLayoutVLNDomain fresh(host);
  // Setting the flag directly gives a domain that is asked to leave calibration without ever
  // having entered it. It has no earlier colour mode to return to and falls back to gray gamma
  // 2.2.
  host.doc.layout.ripCalibration = true;
  fresh.setCalibrationMode(false);
  EXPECT_EQ(host.doc.layout.pixelColorMode, PixelColorMode::grayGamma22);

  // Leaving the RIP path turns calibration off.
  fresh.setCalibrationMode(true);
  host.doc.layout.outputMode = SheetOutputMode::negativeFilm;
  fresh.outputModeDidChange(SheetOutputMode::negativeFilm);
  EXPECT_FALSE(host.doc.layout.ripCalibration);
}

// Only the names of added files decide here; the paths do not exist on disk. The predicate is a
// static member, so the previous one is kept and put back for later tests.
TEST(SheetLayoutVLNDomain, AnInkSeparationChartTurnsCalibrationOn) {
  FakeHost host;
  SheetLayoutVLNDomain domain(host);
  const auto previous = SheetLayoutVLNDomain::isInkSeparationChart;
  SheetLayoutVLNDomain::isInkSeparationChart = [](const std::string& name) { return name.rfind("InkSep", 0) == 0; };
  domain.updateCalibrationStatus({"/photos/harbour.tif"});
  EXPECT_FALSE(host.doc.layout.ripCalibration);
  // One chart among ordinary photographs is enough to switch both the output mode and calibration.
  // With two charts the status names the first, shown without folder or extension: "/charts/InkSep
  // K7.tif" becomes "InkSep K7".
  domain.updateCalibrationStatus({"/photos/harbour.tif", "/charts/InkSep K7.tif", "/charts/InkSep other.tif"});
  EXPECT_EQ(host.doc.layout.outputMode, SheetOutputMode::qtrPositive);
  EXPECT_TRUE(host.doc.layout.ripCalibration);
  EXPECT_EQ(host.status, "\u201CInkSep K7\u201D is an ink-separation target — Calibration Mode on (unmanaged; prints "
                         "in the RIP's calibration mode with no curve)");
  SheetLayoutVLNDomain::isInkSeparationChart = previous;
}

// The domain observes a notification center of the test's own, so posts here do not reach other
// observers. It is held by pointer because the end of the test destroys it while the center and
// the host live on.
TEST(SheetLayoutVLNDomain, NotificationsWithTheirObjects) {
  FakeHost host;
  platform::NotificationCenter center;
  auto domain = std::make_unique<SheetLayoutVLNDomain>(host, center);
  domain->startObserving();

  // An empty curve, an object of the wrong type and no object at all are each ignored, so a
  // malformed post cannot replace the default profile.
  center.post(NotificationNames::didUpdateCorrectionCurve, std::vector<double>{});
  center.post(NotificationNames::didUpdateCorrectionCurve, std::string("not a curve"));
  center.post(NotificationNames::didUpdateCorrectionCurve);
  EXPECT_FALSE(host.doc.defaultProfile);
  center.post(NotificationNames::didUpdateCorrectionCurve, std::vector<double>{0, 40, 100});
  ASSERT_TRUE(host.doc.defaultProfile);
  EXPECT_EQ(host.doc.defaultProfile->name, "Linearization curve");

  // One ramp: an empty target; two: the second reversed.
  const std::vector<CIELab> measured{CIELab(90, 0, 0), CIELab(10, 0, 0)};
  // Ink arrays fill the ramps of the default profile that the curve above created; they do not
  // create a profile themselves, as the check on host.changes below shows.
  center.post(NotificationNames::updatedColorInkArrays, std::vector<std::vector<CIELab>>{measured});
  ASSERT_TRUE(host.doc.defaultProfile->ramps);
  EXPECT_EQ(host.doc.defaultProfile->ramps->measured, measured);
  EXPECT_TRUE(host.doc.defaultProfile->ramps->target.empty());
  // The second ramp is posted dark to light, L 5 then 95, and is expected as 95 then 5, the same
  // direction as the measured ramp.
  center.post(NotificationNames::updatedColorInkArrays,
              std::vector<std::vector<CIELab>>{measured, {CIELab(5, 0, 0), CIELab(95, 0, 0)}});
  EXPECT_EQ(host.doc.defaultProfile->ramps->target, (std::vector<CIELab>{CIELab(95, 0, 0), CIELab(5, 0, 0)}));
  host.doc.defaultProfile.reset();
  const int before = host.changes;
  center.post(NotificationNames::updatedColorInkArrays, std::vector<std::vector<CIELab>>{measured});
  EXPECT_EQ(host.changes, before);

  // An installed curve outside the RIP path only renames.
  center.post("com.Ferrowind.didInstallQuadCurve", std::string("K7-warm"));
  // The negative path has no use for a quad profile, so only the names and the target hash are
  // kept. Once the sheet is in the positive RIP mode, the next installed curve does create the
  // default profile.
  EXPECT_EQ(domain->qtrProfileName, "K7-warm");
  EXPECT_EQ(domain->installedCurveName, "K7-warm");
  EXPECT_TRUE(domain->installedTargetHash);
  EXPECT_FALSE(host.doc.defaultProfile);
  host.doc.layout.outputMode = SheetOutputMode::qtrPositive;
  center.post("com.Ferrowind.didInstallQuadCurve", std::string("K7-cool"));
  ASSERT_TRUE(host.doc.defaultProfile);
  EXPECT_EQ(host.doc.defaultProfile->name, "K7-cool");
  // An empty curve name is ignored; otherwise the status line would name a quad with no name.
  center.post("com.Ferrowind.didInstallQuadCurve", std::string());
  EXPECT_EQ(domain->qtrProfileName, "K7-cool");

  // The domain gone, its observers are gone with it.
  domain.reset();
  // A domain still observing would adopt this curve and rename the profile to "Linearization
  // curve", or touch a destroyed object. The unchanged name shows that neither happened.
  center.post(NotificationNames::didUpdateCorrectionCurve, std::vector<double>{1, 2});
  EXPECT_EQ(host.doc.defaultProfile->name, "K7-cool");
}

TEST(SheetLayoutVLNDomain, QueueFoldersAndGuidance) {
  // A queue name becomes one folder below the quadtone root, so names that are empty, contain a
  // slash or mean the current or parent folder are refused.
  for (const char* bad : {"", ".", "..", "a/b", "../etc"})
    EXPECT_FALSE(SheetLayoutVLNDomain::isQueuePathComponent(bad)) << bad;
  // The explicit length of 3 keeps the NUL inside the string; built from the literal alone it
  // would end after "a" and test an ordinary name.
  EXPECT_FALSE(SheetLayoutVLNDomain::isQueuePathComponent(std::string("a\0b", 3)));
  // Dots are refused only where they make up the whole name, so "keep.2" and "..hidden" pass.
  for (const char* good : {"Quad3880", "keep.2", "..hidden"}) EXPECT_TRUE(SheetLayoutVLNDomain::isQueuePathComponent(good));

  const fs::path root = testsupport::temporaryHome() / "QTR";
  fs::create_directories(root / "quadtone" / "Quad3880");
  // Copies the current roots and changes just one, so the other driver folders stay as they were
  // until the reset below.
  auto roots = platform::DriverRoots::current();
  roots.quadToneRIP = root;
  platform::DriverRoots::setCurrent(roots);
  EXPECT_EQ(SheetLayoutVLNDomain::quadToneFolder("Quad3880"), root / "quadtone" / "Quad3880");
  EXPECT_FALSE(SheetLayoutVLNDomain::quadToneFolder("Quad9900"));
  EXPECT_FALSE(SheetLayoutVLNDomain::quadToneFolder(".."));  // would be the root itself

  FakeHost host;
  SheetLayoutVLNDomain domain(host);
  const auto target = domain.ripTarget("Quad3880");
  ASSERT_TRUE(target);
  // The target is a variant; std::get throws if it holds another kind, so this line checks the
  // kind as well as the folder.
  EXPECT_EQ(std::get<SheetLayoutVLNDomain::QuadToneRIPTarget>(*target).curveFolder, root / "quadtone" / "Quad3880");
  EXPECT_FALSE(domain.ripTarget("nowhere"));
  platform::DriverRoots::reset();

  // Guidance only on the RIP path.
  PrintGuidance guidance;
  domain.fillGuidance(guidance);
  EXPECT_FALSE(guidance.quadCurveName);
  host.doc.layout.outputMode = SheetOutputMode::qtrPositive;
  host.doc.defaultProfile = SheetLayoutVLNDomain::qtrDefaultProfile("K7-warm", {});
  domain.lastRenderCurvePreset = true;
  // No such queue exists, so the guidance must not claim a Sorvane RIP, though the curve name and
  // the preset flag are still filled in from the document and the domain.
  host.printer = "no such printer";
  domain.fillGuidance(guidance);
  EXPECT_EQ(guidance.quadCurveName, "K7-warm");
  EXPECT_TRUE(guidance.curvePreset);
  EXPECT_FALSE(guidance.isSorvaneRIP);
}

TEST(SheetLayoutVLNDomain, TheLayoutWindowPrintsThroughTheQuadAndCalibratesWithAChart) {
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  // Keeps the calibration warning from opening when the chart turns calibration on.
  platform::UserDefaults::standard().setBool("SuppressCalibrationModeWarning", true);
  auto saved = SorvaneFeatureSet::current();
  SorvaneFeatureSet::current().qtrIntegration = true;
  const auto previousChart = SheetLayoutViewController::isInkSeparationChart;
  SheetLayoutViewController::isInkSeparationChart = [](const std::string& name) { return name == "InkSep-K7"; };
  {
    auto controller = shownLayoutWindow();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(sheetLayoutVLNDomain(*controller));
    controller->applyOutputMode(SheetOutputMode::qtrPositive);
    controller->updateStatusLine();
    EXPECT_NE(controller->statusLabel->text().toStdString().find(" · printing through quad: QTR quad"), std::string::npos)
        << controller->statusLabel->text().toStdString();

    // Leaves the RIP path first, so the positive mode checked below can only come from the chart
    // that is added next.
    controller->applyOutputMode(SheetOutputMode::negativeFilm);
    auto& view = controller->sheetView()->model();
    view.addImages({colourImage("harbour.tif"), colourImage("InkSep-K7.tif")}, false);
    // Images are added asynchronously, so the test waits for the flag the chart sets instead of
    // reading the document at once.
    ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return view.document().layout.ripCalibration; }));
    EXPECT_EQ(view.document().layout.outputMode, SheetOutputMode::qtrPositive);
    EXPECT_EQ(view.document().layout.pixelColorMode, PixelColorMode::unmanagedDeviceRGB);
    EXPECT_FALSE(controller->previewModeSegmentedControl->isSegmentEnabled(1));
  }
  SheetLayoutViewController::domainFactory = nullptr;
  SheetLayoutViewController::isInkSeparationChart = previousChart;
  SorvaneFeatureSet::current() = saved;
  platform::setDefaultPresenters(nullptr, nullptr);
}

// The status says the sheet prints through a quad only where it does: on a
// RIP queue, not on a queue of another driver (here Gutenprint, with no
// QuadToneRIP on the machine).
TEST(SheetLayoutVLNDomain, TheStatusNamesTheQuadOnlyForARIPQueue) {
  testsupport::CupsRig rig;
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  roots.quadToneRIP = testsupport::temporaryHome() / "no-quadtone";
  platform::DriverRoots::setCurrent(roots);
  // The roots have just changed, so results the probe may hold from before are dropped; the same
  // is done after the reset at the end, so that nothing learned from this rig carries over to
  // later tests.
  PPDFilterProbe::forget();
  rig.addModelQueue("Gutenprint", "gutenprint.5.3://escp2-r2400/expert");
  rig.addFileQueue("QTR3880", "qtr-filter-only.ppd", "", "Quad 3880");
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  auto saved = SorvaneFeatureSet::current();
  SorvaneFeatureSet::current().qtrIntegration = true;
  SorvaneFeatureSet::current().quadPrintersOnly = false;
  {
    auto controller = shownLayoutWindow();
    ASSERT_TRUE(controller);
    controller->rebuildPrinterMenu();
    struct Case {
      const char* queue;
      bool throughQuad;
    };
    for (const Case& c : {Case{"Gutenprint", false}, Case{"Quad 3880", true}}) {
      auto* printers = controller->printerPopUp;
      // Matches the start of the text only, so an entry may carry more after the queue's name.
      const int index = printers->findText(c.queue, Qt::MatchStartsWith);
      ASSERT_GE(index, 0) << c.queue;
      printers->setCurrentIndex(index);
      // QComboBox emits activated only when a user picks an item, not on setCurrentIndex, so the
      // signal is sent by hand to make the window react as to a real choice.
      emit printers->activated(index);
      // Goes to another mode first so that the click on Positive is a real change, even when that
      // mode was already selected, and the status is worked out again for this queue.
      controller->outputModeControl->button(1)->click();
      controller->outputModeControl->button(0)->click();  // Positive
      platform::TestHarness::pump();
      const std::string status = controller->statusLabel->text().toStdString();
      EXPECT_EQ(status.find(" \u00B7 printing through quad: QTR quad") != std::string::npos, c.throughQuad)
          << c.queue << ": " << status;
      if (!c.throughQuad) {
        // Stricter than the suffix check: for another driver's queue the lower-case word must not
        // appear anywhere in the status, in whatever phrase.
        EXPECT_EQ(status.find("quad"), std::string::npos) << c.queue << ": " << status;
      }
    }
  }
  SheetLayoutViewController::domainFactory = nullptr;
  SorvaneFeatureSet::current() = saved;
  platform::setDefaultPresenters(nullptr, nullptr);
  platform::DriverRoots::reset();
  PPDFilterProbe::forget();
}
