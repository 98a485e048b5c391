/*
 * Drives the sheet canvas and its surrounding window with mouse, key, drop and menu events, then
 * checks the document, the undo names, the widgets and painted pixels. Canvas tests work on a bare
 * view in a scroll area; window tests load a controller and answer its alerts and panels from a
 * script queued beforehand. Edits made by gesture, by control or directly through mutateDocument
 * meet in one view model, which is where results are read back. Feature flags, default presenters,
 * static hooks, user defaults and the icon theme are process-wide, so a test sets what it needs
 * before the controller loads. The tests that swap presenters or hooks destroy the controller
 * first and put those back afterwards.
 */
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/UndoManager.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// The file goes into the test's temporary home, and a failed save fails the test. The extra copy
// overwrites the picture of an earlier run, but its folder has to exist already, since copy_file
// creates none and throws.
void screenshot(QWidget* widget, const std::string& name) {
  const auto file = testsupport::temporaryHome() / name;
  EXPECT_TRUE(TestHarness::saveScreenshot(widget, file));
  // Kept outside the test's home when asked for, to be looked at.
  if (const char* folder = std::getenv("VELINOR_SCREENSHOT_DIR"))
    fs::copy_file(file, fs::path(folder) / name, fs::copy_options::overwrite_existing);
}

// A canvas in its scroll area with an undo stack, as the window holds it.
struct CanvasWindow {
  // The raw pointers below need no delete: the scroll area is a child of this window, and
  // setWidget hands the view to the scroll area, so destroying the window destroys all three.
  QWidget window;
  QScrollArea* scroll = new QScrollArea(&window);
  SheetView* view = new SheetView;
  platform::UndoManager undo;
  CanvasWindow() {
    window.resize(1000, 800);
    scroll->setGeometry(0, 0, 1000, 800);
    scroll->setWidget(view);
    view->setUndoManager(&undo);
    // One gesture has to be one undo step here. The drag test undoes once and expects the move
    // gone but the images dropped just before it still there.
    undo.setGroupsByEvent(false);
    window.show();
    // widgetPoint reads the view's height, so the view gets its size and pending events are
    // handled before a test computes a point from it.
    view->updateFrameSize();
    TestHarness::pump();
  }
  SheetViewModel& model() { return view->model(); }
  // Turns a point on the sheet into a widget pixel. The view transform yields y counted upwards
  // while Qt counts downwards, hence the subtraction: in a view 800 high, a transformed y of 500
  // becomes pixel row 300. Rounding picks the nearest pixel rather than cutting towards zero.
  QPoint widgetPoint(double x, double y) {
    const Point p = model().sheetToViewTransform().apply({x, y});
    return QPoint(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(view->height() - p.y)));
  }
};

}  // namespace

// One long session whose steps build on each other: images[1] is the top image until the
// right-click, and Delete later removes images[0] because that click selected it. A step moved or
// inserted changes what the following ones act on.
TEST(SheetViewWindow, DragsKeysMenusAndDrops) {
  // The placement mode is a stored preference, not a property of the window, so it is set here
  // instead of relying on whatever an earlier test chose.
  NewImagePlacementPreference::setMode(NewImagePlacementMode::fitToPage);
  CanvasWindow w;
  const auto a = sheettest::grayImage("a.tif", 300, 200, 300, 90);
  const auto b = sheettest::grayImage("b.JPG", 200, 200, 300, 200, platform::ImageFileType::jpeg);
  const auto folder = testsupport::temporaryHome() / "folder";
  fs::create_directories(folder);
  // A folder alone, or a file with an unsupported extension, is refused outright. The mixed drop
  // that follows is accepted and the folder in it skipped, which leaves two images; b.JPG also
  // shows that an upper-case extension counts.
  EXPECT_FALSE(TestHarness::dragFiles(w.view, {300, 300}, {folder}));
  EXPECT_FALSE(TestHarness::dropFiles(w.view, {300, 300}, {testsupport::temporaryHome() / "x.pdf"}));
  ASSERT_TRUE(TestHarness::dropFiles(w.view, {300, 300}, {a, b, folder}));
  // The images may arrive after dropFiles has returned, so the selection is awaited before they
  // are counted. Two images come in, yet a single one ends up selected.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return w.model().selectedIDs().size() == 1; }));
  ASSERT_EQ(w.model().document().images.size(), 2u);
  EXPECT_EQ(w.undo.undoActionName(), "Add Images");

  // A real drag of the top image moves it by the snapped offset.
  const auto& top = w.model().document().images[1];
  // A copy, because the drag changes the document. The frame afterwards is fetched by index again
  // rather than through the reference, which need not survive an edit of the list.
  const Rect before = top.frame;
  TestHarness::dragMouse(w.view, w.widgetPoint(before.center().x, before.center().y),
                         w.widgetPoint(before.center().x + 40, before.center().y - 40));
  const Rect after = w.model().document().images[1].frame;
  // Snapping puts the left edge on a multiple of 9 points, so the offset is only roughly the 40
  // dragged. An edge at 100 would be pulled to 140 and could land on 144, an offset of 44, which
  // is within the 9 allowed.
  EXPECT_NEAR(after.x - before.x, 40, 9);
  EXPECT_NEAR(std::fmod(after.x, 9), 0, 1e-9);
  EXPECT_EQ(w.undo.undoActionName(), "Move Image");
  w.undo.undo();
  // Compared exactly, without a tolerance: undo has to bring back the earlier frame itself, free
  // of rounding from moving it back.
  EXPECT_EQ(w.model().document().images[1].frame, before);

  // Arrows nudge; a held key is one step.
  w.view->setFocus();
  // With Shift held an arrow moves by 5 points, and the result is not pulled to the 9-point grid
  // as a drag is.
  TestHarness::pressKey(w.view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(w.model().document().images[1].frame.x, before.x + 5);
  EXPECT_EQ(w.undo.undoActionName(), "Nudge Image");
  TestHarness::pressKey(w.view, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(w.model().document().images[1].rotationQuarterTurns, 1);
  EXPECT_EQ(w.undo.undoActionName(), "Rotate Image");
  // Adding Shift makes this a different shortcut: the count stays at 1, neither going on to 2 nor
  // turning back to 0.
  TestHarness::pressKey(w.view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(w.model().document().images[1].rotationQuarterTurns, 1);

  // A right-click on the other image selects it and opens the image menu.
  const Rect other = w.model().document().images[0].frame;
  TestHarness::rightClickAt(w.view, w.widgetPoint(other.x + 5, other.y + 5));
  ASSERT_TRUE(w.view->lastContextMenu);
  EXPECT_EQ(w.view->lastContextMenu->objectName(), "imageContextMenu");
  QStringList titles;
  for (auto* action : w.view->lastContextMenu->actions())
    if (!action->isSeparator()) titles << action->text();
  // The whole list is compared, so adding, renaming or reordering an entry of the image menu means
  // changing this line as well. Separators were left out above.
  EXPECT_EQ(titles, (QStringList{"Edit Image…", "Rotate 90° Clockwise", "Center Horizontally", "Center Vertically",
                                 "Center in Printable Area", "Assign Profile…", "Duplicate", "Delete"}));
  EXPECT_EQ(w.model().selectedIDs(), (std::set<UUID>{w.model().document().images[0].id()}));
  // Closed before the next key, so that Delete is meant for the canvas and not for an open popup.
  w.view->lastContextMenu->close();
  TestHarness::pressKey(w.view, Qt::Key_Delete);
  EXPECT_EQ(w.model().document().images.size(), 1u);
  EXPECT_EQ(w.undo.undoActionName(), "Delete Image");
  // Widget pixels this time, not sheet coordinates: the view's top left corner, where no image
  // lies, which brings up the other menu.
  TestHarness::rightClickAt(w.view, {5, 5});
  ASSERT_TRUE(w.view->lastContextMenu);
  EXPECT_EQ(w.view->lastContextMenu->objectName(), "emptySheetMenu");
  w.view->lastContextMenu->close();
  TestHarness::pressKey(w.view, Qt::Key_Escape);
  EXPECT_TRUE(w.model().selectedIDs().empty());
}

TEST(SheetViewWindow, PreviewModesOnScreen) {
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  CanvasWindow w;
  const auto file = sheettest::rampImage("ramp.png", 600, 400);
  // The images below are put into the document directly, without going through addImages, so the
  // cache is asked for the file first and the painting has its pixels.
  const auto entry = w.model().cache()->entry(file);
  ASSERT_TRUE(entry);
  TileProfile profile;
  profile.name = "Palladium";
  profile.curve = {0, 20, 45, 70, 100};
  // The first ramp is coloured (6 and 14 beside the 50) and the second has zeros there. The soft
  // proof has to show the first one, and that is what makes red exceed blue in the check further
  // down.
  profile.ramps = SoftProofRamps{{{95, 2, 8}, {50, 6, 14}, {12, 3, 6}}, {{95, 0, 0}, {50, 0, 0}, {12, 0, 0}}};
  w.model().mutateDocument([&](SheetDocument& d) {
    d.defaultProfile = profile;
    d.layout.showProfileLabels = true;
    d.layout.showRegistrationMarks = true;
    PlacedImage inside(UUID::random(), file, {60, 420, 300, 200});
    inside.markStyle = TrimMarkStyle::crosshair;
    inside.margins = {9, 9, 9, 9};
    d.images.push_back(inside);
    // Hanging over the printable area's edge: tinted there.
    d.images.push_back(PlacedImage(UUID::random(), file, {400, 100, 240, 160}));
    // No such file exists, so each mode also has to paint a placed image that cannot be decoded.
    d.images.push_back(PlacedImage(UUID::random(), "/not/decoded/placeholder.tif", {60, 100, 200, 150}));
  });
  w.model().showRulerGuides = true;
  // The selected image is the overhanging one, not the one whose pixel is sampled below, which
  // keeps selection drawing away from that pixel.
  w.model().setSelection({w.model().document().images[1].id()}, std::nullopt);
  w.model().setPrintConditionsLabel("Arches Platine");
  for (auto [mode, name] : {std::pair{SheetPreviewMode::original, "original"}, std::pair{SheetPreviewMode::negative, "negative"},
                            std::pair{SheetPreviewMode::correctedNegative, "corrected"},
                            std::pair{SheetPreviewMode::finalSoftProof, "softproof"}}) {
    // The mode is assigned as a plain member, so a repaint is requested explicitly and the events
    // pumped before the picture is taken.
    w.model().previewMode = mode;
    w.view->update();
    TestHarness::pump();
    screenshot(&w.window, std::string("sheet-") + name + ".png");
    // The middle of the first image: gray as placed, warm in the soft proof,
    // as the measured print is (the target is neutral).
    const QColor shown = w.view->grab().toImage().pixelColor(w.widgetPoint(210, 520));
    if (mode == SheetPreviewMode::original) {
      EXPECT_NEAR(shown.red(), shown.blue(), 2) << name;
    }
    if (mode == SheetPreviewMode::finalSoftProof) {
      EXPECT_GT(shown.red(), shown.blue() + 8) << name;
      EXPECT_GE(shown.green(), shown.blue()) << name;
    }
  }
  // Two decodable images in four modes would give eight entries if each pairing kept its own; the
  // cache holds two.
  EXPECT_EQ(w.model().editedPreviewCache.size(), 2u);
  w.model().units = SheetUnits::metric;
  w.view->update();
  screenshot(&w.window, "sheet-metric.png");
}

TEST(SheetLayoutWindow, SetUpStatusLineAndOutputModes) {
  platform::ScriptedPresenter presenter;
  // Alerts and panels go to the script from here on, so none waits for a person. The presenter is
  // a local, which is why the defaults are cleared again before the test ends.
  platform::setDefaultPresenters(&presenter, &presenter);
  // auto makes a copy of the shared feature set. The lines below change the shared one, and the
  // copy restores it at the end.
  auto saved = SorvaneFeatureSet::current();
  SorvaneFeatureSet::current().negativeDomain = true;
  SorvaneFeatureSet::current().qtrIntegration = true;
  int factoryCalls = 0;
  SheetLayoutViewController::domainFactory = [&](SheetLayoutViewController&) {
    ++factoryCalls;
    return std::shared_ptr<SheetLayoutDomainIntegrating>();
  };
  // The registry can only build the scene by name once it has been registered.
  SheetLayoutViewController::registerScene();
  auto controller = platform::SceneRegistry::shared().instantiateAs<SheetLayoutViewController>(
      "PrintLayoutScene", "SheetLayoutViewController");
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->isViewLoaded());
  EXPECT_EQ(controller->windowTitle(), "Print Layout");
  controller->show();
  TestHarness::pump();
  // Loading, showing and this explicit request together run the factory once, even though its
  // answer was null: an absent integration is remembered too.
  controller->integrationDomain();
  EXPECT_EQ(factoryCalls, 1);
  EXPECT_FALSE(controller->rotateButton->isEnabled());

  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  // Despite its name this is the view model, not the widget. It belongs to the controller, so the
  // reference is dead after the reset near the end.
  auto& view = controller->sheetView()->model();
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) files.push_back(sheettest::grayImage("s" + std::to_string(i) + ".tif", 3600, 2400, 300));
  view.addImages(files, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !view.selectedIDs().empty(); }));
  // Actual size in points: 3600 pixels at 300 per inch are 12 inches, times 72 is 864; 2400 pixels
  // are 8 inches, or 576.
  EXPECT_EQ(view.document().images[0].frame.width, 864);
  EXPECT_EQ(view.document().images[0].frame.height, 576);
  controller->updateStatusLine();
  // Ten characters are exactly "3 image(s)"; what the line says after that is left open.
  EXPECT_EQ(controller->statusLabel->text().toStdString().substr(0, 10), "3 image(s)");
  EXPECT_TRUE(controller->rotateButton->isEnabled());
  EXPECT_EQ(controller->imageQueueTableView->count(), 3);

  // The inspector shows the anchor and takes typed values.
  controller->unitsControl->button(1)->click();
  // The button just clicked makes the fields metric: 2.54 centimetres are one inch, stored as 72
  // points. The document keeps points whatever unit is shown.
  controller->widthField->setText("2.54");
  TestHarness::pressKey(controller->widthField, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(view.anchorImage()->frame.width, 72);
  EXPECT_EQ(controller->widthField->text(), "2.54");
  // Text that is no number does not leave the width at 72: it falls to 24 points.
  controller->widthField->setText("wide");
  TestHarness::pressKey(controller->widthField, Qt::Key_Return);
  EXPECT_DOUBLE_EQ(view.anchorImage()->frame.width, 24);

  // Film extras survive a trip through the positive modes.
  controller->blackBordersCheckbox->click();
  controller->registrationMarksCheckbox->click();
  // Ticking the checkbox sets a border a quarter of an inch wide. That value has to come back
  // after the positive modes, during which the layout holds 0.
  EXPECT_EQ(view.document().layout.borderInches, 0.25);
  controller->previewModeSegmentedControl->button(1)->click();
  EXPECT_EQ(view.previewMode, SheetPreviewMode::negative);
  controller->outputModeControl->button(0)->click();
  EXPECT_EQ(view.document().layout.outputMode, SheetOutputMode::qtrPositive);
  EXPECT_EQ(view.document().layout.borderInches, 0);
  EXPECT_EQ(view.previewMode, SheetPreviewMode::original);
  EXPECT_FALSE(controller->previewModeSegmentedControl->isSegmentEnabled(1));
  // A second positive mode before going back to film. If this switch saved the film settings anew,
  // it would store the present border of 0 over the remembered 0.25, and the checks below would
  // fail.
  controller->applyOutputMode(SheetOutputMode::positivePrint);
  controller->outputModeControl->button(1)->click();
  EXPECT_EQ(view.document().layout.outputMode, SheetOutputMode::negativeFilm);
  EXPECT_EQ(view.document().layout.borderInches, 0.25);
  EXPECT_TRUE(view.document().layout.showRegistrationMarks);
  EXPECT_EQ(view.previewMode, SheetPreviewMode::negative);
  EXPECT_TRUE(controller->blackBordersCheckbox->isChecked());

  // The table follows the sheet's selection and leads it.
  view.selectAllImages();
  EXPECT_EQ(controller->imageQueueTableView->selectedItems().size(), 3);
  // The opposite direction: emptying the table's selection empties the one on the sheet.
  controller->imageQueueTableView->clearSelection();
  EXPECT_TRUE(view.selectedIDs().empty());

  controller->resize(1280, 820);
  TestHarness::pump();
  screenshot(controller.get(), "layout-window.png");
  controller->presentWarning("Something", "Details");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].shownButtons(), (std::vector<std::string>{"OK"}));

  // The controller goes first, while the presenters it may call are still installed. The factory
  // must be cleared before the test returns, since its lambda refers to the local counter.
  controller.reset();
  SheetLayoutViewController::domainFactory = nullptr;
  SorvaneFeatureSet::current() = saved;
  platform::setDefaultPresenters(nullptr, nullptr);
}

// A mode and a curve given before the view is loaded are only held back: the document keeps its
// negativeFilm mode and has no default profile. Loading then applies both.
TEST(SheetLayoutWindow, OutputModeBeforeLoadingAndHandedCurve) {
  SheetLayoutViewController controller;
  controller.setCorrectionCurve(std::vector<double>{0, 40, 100});
  controller.applyOutputMode(SheetOutputMode::qtrPositive);
  EXPECT_EQ(controller.sheetView()->model().document().layout.outputMode, SheetOutputMode::negativeFilm);
  EXPECT_FALSE(controller.sheetView()->model().document().defaultProfile);
  auto saved = SorvaneFeatureSet::current();
  SorvaneFeatureSet::current().negativeDomain = true;
  controller.loadViewIfNeeded();
  EXPECT_EQ(controller.sheetView()->model().document().layout.outputMode, SheetOutputMode::qtrPositive);
  // The held mode is emptied once applied, so it cannot override a mode chosen later.
  EXPECT_FALSE(controller.state().initialOutputMode);
  ASSERT_TRUE(controller.sheetView()->model().document().defaultProfile);
  // A bare list of numbers carries no name, so the profile built around it gets this fixed one.
  EXPECT_EQ(controller.sheetView()->model().document().defaultProfile->name, "Linearization curve");
  SorvaneFeatureSet::current() = saved;
}

// A refresh while the menu is open only raises a flag. Two refreshes raise the same flag, so a
// single rebuild on closing covers both, and closing lowers it again.
TEST(SheetLayoutWindow, PrinterMenuRebuildsOnceAfterItCloses) {
  SheetLayoutViewController controller;
  controller.loadViewIfNeeded();
  controller.printerMenuWillOpen();
  controller.printerStatusDidRefresh();
  controller.printerStatusDidRefresh();
  EXPECT_TRUE(controller.printerMenuNeedsRebuild());
  controller.printerMenuDidClose();
  EXPECT_FALSE(controller.printerMenuNeedsRebuild());
}

namespace {

// Records what the controller tells the integration. The lists keep each call, so comparing a
// whole list also catches a repeated notification.
struct StubDomain : SheetLayoutDomainIntegrating {
  std::vector<bool> calibration;
  std::vector<SheetOutputMode> modes;
  void startObserving() override {}
  std::string statusSuffix() const override { return ""; }
  void outputModeDidChange(SheetOutputMode mode) override { modes.push_back(mode); }
  void updateCalibrationStatus(const std::vector<fs::path>&) override {}
  void setCalibrationMode(bool on) override { calibration.push_back(on); }
};

// A loaded controller with scripted alerts and panels.
struct LoadedWindow {
  // Declared before the controller and therefore destroyed after it. The default presenters are
  // raw pointers to this member, so the object should not be moved or copied.
  platform::ScriptedPresenter presenter;
  // Member initialisers run before the constructor body, so this copy is taken before
  // negativeDomain is switched on.
  SorvaneFeatureSet saved = SorvaneFeatureSet::current();
  std::unique_ptr<SheetLayoutViewController> controller;
  explicit LoadedWindow(std::shared_ptr<SheetLayoutDomainIntegrating> domain = nullptr) {
    platform::setDefaultPresenters(&presenter, &presenter);
    SorvaneFeatureSet::current().negativeDomain = true;
    // The lambda holds its own shared pointer, which keeps the domain alive while the hook is
    // installed. It must be in place before the controller is made and loaded.
    if (domain) SheetLayoutViewController::domainFactory = [domain](SheetLayoutViewController&) { return domain; };
    controller = std::make_unique<SheetLayoutViewController>();
    controller->loadViewIfNeeded();
  }
  ~LoadedWindow() {
    // Explicit, because members are destroyed only after this body: the controller has to be gone
    // before the hooks, flags and presenters it uses are taken away.
    controller.reset();
    SheetLayoutViewController::domainFactory = nullptr;
    SheetLayoutViewController::imageEditorOpener = nullptr;
    SorvaneFeatureSet::current() = saved;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  SheetViewModel& model() { return controller->sheetView()->model(); }
  // Adds an image synchronously at a known frame, bypassing the placement preference, and leaves
  // no undo step. The ASSERT returns from this helper only, so the calling test carries on after a
  // failure, without the image.
  void place(const fs::path& file, Rect frame = {36, 36, 200, 150}) {
    ASSERT_TRUE(model().cache()->entry(file));
    model().mutateDocument([&](SheetDocument& d) { d.images.push_back(PlacedImage(UUID::random(), file, frame)); });
  }
};

// Needs tiffinfo at this fixed path. The exit status is not looked at: when the tool fails, the
// text lacks the expected words and the caller's check reports it.
std::string tiffInfo(const fs::path& file) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/tiffinfo";
  request.arguments = {file.string()};
  const auto result = platform::runProcess(request);
  return result.standardOutput;
}

}  // namespace

TEST(SheetLayoutEditedCopies, NamesFormatsAndTheCloseQuestion) {
  LoadedWindow w;
  const auto source = sheettest::grayImage("a.jpg", 60, 40, 300, 120, platform::ImageFileType::jpeg);
  w.place(source);
  const auto folder = testsupport::temporaryHome() / "copies";
  fs::create_directories(folder);
  // With a-edited and a-edited-2 taken, the next free name is a-edited-3: the first copy has no
  // number and counting starts at 2. A JPEG source still gets a .tif name. The contents do not
  // matter, only that the files exist.
  platform::writeFileAtomically(folder / "a-edited.tif", std::string_view("x"));
  platform::writeFileAtomically(folder / "a-edited-2.tif", std::string_view("x"));
  EXPECT_EQ(SheetEditedCopies::target(folder, source), folder / "a-edited-3.tif");

  // Nothing edited: only "Close this layout?".
  w.presenter.answerAlert("Cancel");
  EXPECT_FALSE(w.controller->confirmClose());
  EXPECT_EQ(w.presenter.alertsShown().back().messageText, "Close this layout?");

  w.model().mutateDocument([](SheetDocument& d) { d.images[0].edits.brightness = 0.2; });
  // Two answers, used in turn: the alert's button, then the folder panel. Saving also settles the
  // closing, as this question remains the last alert and "Close this layout?" does not follow it.
  w.presenter.answerAlert("Save Edited Copy…");
  w.presenter.answerPanel({folder});
  EXPECT_TRUE(w.controller->confirmClose());
  EXPECT_EQ(w.presenter.alertsShown().back().messageText, "Save a copy of your edited image?");
  ASSERT_TRUE(fs::exists(folder / "a-edited-3.tif"));
  // The source was an 8-bit gray JPEG; the copy is a 16-bit gray TIFF, so the edit's finer steps
  // are not cut back to 256 levels.
  const auto gray = tiffInfo(folder / "a-edited-3.tif");
  EXPECT_NE(gray.find("Bits/Sample: 16"), std::string::npos) << gray;
  EXPECT_NE(gray.find("min-is-black"), std::string::npos) << gray;

  // A colour positive is 16-bit RGB.
  w.model().mutateDocument([](SheetDocument& d) {
    d.layout.outputMode = SheetOutputMode::positivePrint;
    d.layout.pixelColorMode = PixelColorMode::printerManagedRGB;
  });
  ASSERT_TRUE(SheetEditedCopies::writeEditedCopy(w.controller->renderer(), w.model().document(),
                                                 w.model().document().images[0], folder / "rgb.tif"));
  const auto rgb = tiffInfo(folder / "rgb.tif");
  EXPECT_NE(rgb.find("Bits/Sample: 16"), std::string::npos) << rgb;
  EXPECT_NE(rgb.find("RGB"), std::string::npos) << rgb;

  // A cancelled folder panel keeps the window open.
  w.presenter.answerAlert("Save Edited Copy…");
  w.presenter.cancelPanel();
  EXPECT_FALSE(w.controller->confirmClose());
  EXPECT_TRUE(w.presenter.unexpected().empty());
}

TEST(SheetLayoutEditedCopies, OneEditImageStepPerEditor) {
  LoadedWindow w;
  w.place(sheettest::grayImage("e.tif", 60, 40));
  std::vector<SheetLayoutViewController::ImageEditorRequest> opened;
  // Stands in for the editor window. The request is kept because its onChange callback is used
  // after editImage has returned.
  SheetLayoutViewController::imageEditorOpener = [&](SheetLayoutViewController&,
                                                     SheetLayoutViewController::ImageEditorRequest r) {
    opened.push_back(std::move(r));
  };
  w.controller->editImage(w.model().document().images[0].id());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(w.model().selectedIDs().size(), 1u);  // selected alone first
  // Like a slider sending five values, 0.1 up to 0.5. Each takes effect at once, but all five
  // share one undo step: a single undo goes back to no edits at all, and nothing is left to undo.
  for (int i = 1; i <= 5; ++i) {
    ImageEdits edits;
    edits.brightness = 0.1 * i;
    opened[0].onChange(edits);
  }
  EXPECT_DOUBLE_EQ(w.model().document().images[0].edits.brightness, 0.5);
  EXPECT_EQ(w.controller->undoManager()->undoActionName(), "Edit Image");
  w.controller->undoManager()->undo();
  EXPECT_TRUE(w.model().document().images[0].edits.isIdentity());
  EXPECT_FALSE(w.controller->undoManager()->canUndo());
}

TEST(SheetLayoutCalibration, ConfirmationSuppressionAndTaggedImages) {
  LoadedWindow w;
  // The second argument ticks the alert's checkbox. The tick counts even though the answer is
  // Cancel: the mode stays off, but the question is not asked again.
  w.presenter.answerAlert("Cancel", true);
  w.controller->calibrationModeChanged(true);
  EXPECT_FALSE(w.model().document().layout.ripCalibration);
  EXPECT_FALSE(w.controller->calibrationModeCheckbox->isChecked());
  ASSERT_EQ(w.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(w.presenter.alertsShown()[0].checkBoxTitle, "Don't show this again");
  // Suppressed now: no question the next time.
  w.controller->calibrationModeChanged(true);
  EXPECT_EQ(w.presenter.alertsShown().size(), 1u);
  EXPECT_TRUE(w.model().document().layout.ripCalibration);
  // Turning calibration on also changes the colour mode, so that pixel values go out unmanaged.
  EXPECT_EQ(w.model().document().layout.pixelColorMode, PixelColorMode::unmanagedDeviceRGB);

  // Tagged images added while the mode is on are named.
  const auto a = sheettest::grayImage("t1.tif", 20, 20);
  const auto b = sheettest::grayImage("t2.tif", 20, 20);
  ASSERT_TRUE(w.model().cache()->entry(a));
  ASSERT_TRUE(w.model().cache()->entry(b));
  w.presenter.answerAlert("OK");
  // The tick given earlier silences only the question about the mode; this warning still appears,
  // as the second alert.
  w.controller->warnAboutTaggedCalibrationImages({a, b});
  ASSERT_EQ(w.presenter.alertsShown().size(), 2u);
  EXPECT_EQ(w.presenter.alertsShown()[1].messageText, "These images carry embedded profiles.");
  // The leading line break and the bracket show that each image has a line of its own, with the
  // bare file name rather than the path, followed by a detail in parentheses.
  EXPECT_NE(w.presenter.alertsShown()[1].informativeText.find("\nt1.tif ("), std::string::npos);
}

TEST(SheetLayoutCalibration, TheIntegrationSwitchesToQTRPositiveFirst) {
  auto domain = std::make_shared<StubDomain>();
  LoadedWindow w(domain);
  // Set beforehand so that no confirmation comes up; this test queues no answer for one.
  platform::UserDefaults::standard().setBool("SuppressCalibrationModeWarning", true);
  w.controller->calibrationModeChanged(true);
  EXPECT_EQ(w.model().document().layout.outputMode, SheetOutputMode::qtrPositive);
  // Exactly one notice of each kind: the change of mode that calibration brings about is reported
  // once, not again when calibration itself goes on.
  EXPECT_EQ(domain->modes, (std::vector<SheetOutputMode>{SheetOutputMode::qtrPositive}));
  EXPECT_EQ(domain->calibration, (std::vector<bool>{true}));
}

#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "platform/core/DriverRoots.hpp"
#include "tests/support/CupsRig.hpp"

#include <QComboBox>

namespace {

// Separators have no text and appear as empty strings in the expected lists. Trimming removes
// padding at the ends only, so the double space inside "Gutenprint  (not a quad printer)" stays.
QStringList popUpTitles(QComboBox* popUp) {
  QStringList titles;
  for (int i = 0; i < popUp->count(); ++i) titles << popUp->itemText(i).trimmed();
  return titles;
}

}  // namespace

TEST(SheetLayoutWindow, MenusFromTheRigAndTheInstalledProfiles) {
  testsupport::CupsRig rig;
  const auto user = testsupport::temporaryHome() / "icc";
  fs::create_directories(user);
  // Starts from the current roots and redirects three folders, so that the machine's own queues
  // and profiles cannot change the counts. The local profile folder is never created and so
  // contributes nothing.
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  roots.userColorProfiles = user;
  roots.localColorProfiles = testsupport::temporaryHome() / "no-local-icc";
  platform::DriverRoots::setCurrent(roots);
  // Drops remembered probe results, which could come from other PPD folders. It is done again at
  // the end so that later tests do not inherit the rig's.
  PPDFilterProbe::forget();
  rig.addFileQueue("QTR3880", "qtr-filter-only.ppd", "", "Printer 2");
  rig.addModelQueue("Gutenprint", "gutenprint.5.3://escp2-r2400/expert");
  // 21 printer-class RGB profiles made with LittleCMS: more than 20, so only
  // the printer's own are listed, with the search item.
  for (int i = 0; i < 20; ++i)
    fs::copy_file(testsupport::fixturesDir() / "sorvanerip/icc/printer-rgb.icc",
                  user / ("Other Paper " + std::to_string(i) + ".icc"));
  // All 21 files are copies of one profile, so the menu can tell them apart only by file name.
  // This one carries the printer's model in its name.
  fs::copy_file(testsupport::fixturesDir() / "sorvanerip/icc/printer-rgb.icc", user / "R2400 Baryta.icc");

  LoadedWindow w;
  w.controller->printInfo.printerName = "Gutenprint";
  w.controller->rebuildPrinterMenu();
  SorvaneFeatureSet::current().quadPrintersOnly = false;
  w.controller->rebuildPrinterMenu();
  auto printers = popUpTitles(w.controller->printerPopUp);
  // The queue QTR3880 is listed under its description, "Printer 2", not under its queue name.
  EXPECT_EQ(printers, (QStringList{"Printer 2", "", "Gutenprint"}));  // RIP queues first
  EXPECT_EQ(w.controller->printerPopUp->currentText(), "Gutenprint");
  // Only quad printers: the standard queue stays at the top with its detail.
  SorvaneFeatureSet::current().quadPrintersOnly = true;
  w.controller->rebuildPrinterMenu();
  printers = popUpTitles(w.controller->printerPopUp);
  EXPECT_EQ(printers, (QStringList{"Gutenprint  (not a quad printer)", "", "Printer 2"}));
  EXPECT_EQ(w.controller->printerPopUp->currentIndex(), 0);

  // "R2400" is what this printer name shares with R2400 Baryta, so that profile is listed while
  // the twenty others are reached through the search item, whose count of 21 includes them all.
  // The remembered profile list is dropped before the menu is rebuilt.
  w.controller->printInfo.printerName = "Stylus Photo R2400";
  SheetLayoutViewController::forgetInstalledPrinterProfiles();
  w.controller->rebuildColorModeMenu();
  const auto colors = popUpTitles(w.controller->colorModePopUp);
  EXPECT_TRUE(colors.contains("Search All Profiles… (21)")) << colors.join("|").toStdString();
  EXPECT_FALSE(colors.contains("Other Paper 3"));
  EXPECT_TRUE(colors.contains("R2400 Baryta")) << colors.join("|").toStdString();
  platform::DriverRoots::reset();
  PPDFilterProbe::forget();
  SheetLayoutViewController::forgetInstalledPrinterProfiles();
}

TEST(SheetLayoutWindow, MirrorDefaultsOfTheWrongTypeReadAsAbsent) {
  auto& defaults = platform::UserDefaults::standard();
  // A string where a boolean belongs. It is not read as "no": the setting counts as missing and
  // the default, true, applies. Both values are stored before the window loads, as the layout
  // takes them up then.
  defaults.set("SheetLayoutMirrorNegatives", "NO");
  defaults.setBool("SheetLayoutMirrorPositives", true);
  LoadedWindow w;
  EXPECT_TRUE(w.model().document().layout.mirrorDefault);
  EXPECT_TRUE(w.model().document().layout.mirrorPositive);
  ASSERT_TRUE(w.controller->mirrorImagesCheckbox);
  EXPECT_TRUE(w.controller->mirrorImagesCheckbox->isChecked());
  w.model().mutateDocument([](SheetDocument& d) { d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB; });
  // Changing the document directly does not go through the window's controls; this call brings
  // them up to date. With unmanaged device RGB the mirror checkbox is both greyed out and
  // unticked.
  w.controller->updateStatusLine();
  EXPECT_FALSE(w.controller->mirrorImagesCheckbox->isEnabled());
  EXPECT_FALSE(w.controller->mirrorImagesCheckbox->isChecked());
}

// The tool row's buttons: the desktop theme's icon when it has one, else a
// word the font can draw; the tool tips stay either way.
TEST(SheetLayoutWindow, ToolRowButtonsShowThemeIconsOrWords) {
  // Each row names a button by pointer to member, so one table serves the controllers of both
  // halves; controller.*(c.button) picks that controller's own button.
  struct Case {
    QPushButton* SheetLayoutViewController::*button;
    const char* word;
    const char* toolTip;
    const char* themeIcon;
  };
  const Case cases[] = {
      {&SheetLayoutViewController::rotateButton, "Rotate", "Rotate 90° Clockwise", "object-rotate-right"},
      {&SheetLayoutViewController::centerButton, "Center", "Center in Printable Area", "zoom-fit-best"},
      {&SheetLayoutViewController::centerHorizontalButton, "Center Horizontally", "Center Horizontally",
       "align-horizontal-center"},
      {&SheetLayoutViewController::centerVerticalButton, "Center Vertically", "Center Vertically",
       "align-vertical-center"},
      {&SheetLayoutViewController::duplicateButton, "Duplicate", "Duplicate", "edit-copy"},
      {&SheetLayoutViewController::deleteButton, "Delete", "Delete", "list-remove"},
  };
  // Theme name and search paths belong to the whole application, so both are saved here and put
  // back at the end.
  const QString themeBefore = QIcon::themeName();
  const QStringList pathsBefore = QIcon::themeSearchPaths();

  // A theme without these icons: words, each glyph in the button's font, the
  // whole word in the button's width.
  QIcon::setThemeSearchPaths({});
  QIcon::setThemeName("velinor-none");
  {
    // Each half builds its own controller after the theme is set and destroys it before the theme
    // changes, so no button carries over an icon or a word from the other half.
    SheetLayoutViewController controller;
    controller.loadViewIfNeeded();
    // Wide enough for the row of words, then shown and pumped: button widths mean something only
    // after the layout has run, and they are compared with the text's width below.
    controller.resize(1920, 1000);
    controller.show();
    TestHarness::pump();
    for (const auto& c : cases) {
      QPushButton* button = controller.*(c.button);
      EXPECT_TRUE(button->icon().isNull()) << c.word;
      EXPECT_EQ(button->text().toStdString(), c.word);
      EXPECT_EQ(button->toolTip().toStdString(), c.toolTip);
      const QFontMetrics metrics(button->font());
      for (const QChar ch : button->text()) EXPECT_TRUE(metrics.inFont(ch)) << c.word;
      EXPECT_GE(button->width(), metrics.horizontalAdvance(button->text())) << c.word;
    }
    screenshot(&controller, "layout-tool-row-words.png");
  }

  // A theme with the icons: icons, no text, the same tool tips.
  const fs::path theme = testsupport::temporaryHome() / "icons/velinor-test";
  fs::create_directories(theme / "16x16/actions");
  {
    // The inner block closes the stream, so the index is completely on disk before Qt reads the
    // theme.
    std::ofstream index(theme / "index.theme");
    index << "[Icon Theme]\nName=velinor-test\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n";
  }
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::darkGray);
  for (const auto& c : cases) ASSERT_TRUE(pixmap.save(QString::fromStdString((theme / "16x16/actions" / (std::string(c.themeIcon) + ".png")).string())));
  // The search path is the folder above the theme: Qt looks in it for a folder with the theme's
  // name that holds index.theme.
  QIcon::setThemeSearchPaths({QString::fromStdString((testsupport::temporaryHome() / "icons").string())});
  QIcon::setThemeName("velinor-test");
  {
    // Not shown this time: icon, text and tool tip are all set by loading, and no width is
    // measured.
    SheetLayoutViewController controller;
    controller.loadViewIfNeeded();
    for (const auto& c : cases) {
      QPushButton* button = controller.*(c.button);
      EXPECT_FALSE(button->icon().isNull()) << c.word;
      EXPECT_TRUE(button->text().isEmpty()) << c.word;
      EXPECT_EQ(button->toolTip().toStdString(), c.toolTip);
    }
  }
  QIcon::setThemeSearchPaths(pathsBefore);
  QIcon::setThemeName(themeBefore);
}
