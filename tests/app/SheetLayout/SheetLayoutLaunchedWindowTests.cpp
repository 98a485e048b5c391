// The layout window as the application opens it (its launcher, a scene
// window with the menu bar), driven through its menus, keys and controls.
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/support/DirectoryFirstTiff.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

struct LaunchedLayoutWindow : ::testing::Test {
  platform::ScriptedPresenter presenter;
  SheetLayoutViewController* controller = nullptr;
  platform::SceneWindow* window = nullptr;

  void SetUp() override {
    platform::setDefaultPresenters(&presenter, &presenter);
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    SheetLayoutViewController::domainFactory = [](SheetLayoutViewController&) {
      return std::shared_ptr<SheetLayoutDomainIntegrating>();
    };
    SheetLayoutViewController::registerScene();
    NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
    controller = SheetLayoutWindowLauncher::showLayoutWindow();
    ASSERT_TRUE(controller);
    window = platform::SceneWindow::containing(controller);
    ASSERT_TRUE(window);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; }));
  }
  void TearDown() override {
    for (const auto& line : presenter.unexpected()) ADD_FAILURE() << line;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* scene = qobject_cast<platform::SceneWindow*>(top)) scene->close();
    TestHarness::pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SheetLayoutViewController::domainFactory = nullptr;
    platform::MainMenu::shared().reset();
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  SheetViewModel& model() { return controller->sheetView()->model(); }
  QAction* editItem(const QString& title) { return TestHarness::menuAction(window->menuBar(), {"Edit", title}); }
  // The canvas point (widget coordinates) of a sheet point.
  QPoint canvasPoint(double x, double y) {
    const Point p = model().sheetToViewTransform().apply({x, y});
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(controller->sheetView()->height() - p.y))};
  }
  void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    TestHarness::pressKey(field, Qt::Key_Return);
  }
};

std::vector<UUID> ids(const std::vector<PlacedImage>& images) {
  std::vector<UUID> out;
  for (const auto& image : images) out.push_back(image.id());
  return out;
}

}  // namespace

// A delete is one step of the window's Edit menu: undo puts the images back
// at their places in the list with the old selection and anchor, redo takes
// them away again, from the menu and from Ctrl+Z / Ctrl+Shift+Z.
TEST_F(LaunchedLayoutWindow, UndoOfADeleteBringsTheImagesBackAndRedoRemovesThem) {
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) files.push_back(sheettest::grayImage("d" + std::to_string(i) + ".tif", 150, 150, 300));
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400), files));
  // The drop places the images at once and finishes once the files are
  // read (frames from the files, the last one selected); a finish that came
  // after the steps below would undo them.
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    const auto& images = model().document().images;
    return images.size() == 3 && model().selectedIDs() == std::set<UUID>{images.back().id()};
  }));
  TestHarness::pump();
  // Apart on the sheet, so each can be clicked.
  model().mutateDocument([](SheetDocument& d) {
    for (std::size_t i = 0; i < d.images.size(); ++i) d.images[i].frame = {72 + 144.0 * double(i), 500, 36, 36};
  });
  const auto before = model().document().images;

  // The third, then the first with Ctrl held: the first is the anchor.
  auto click = [&](std::size_t index, Qt::KeyboardModifiers modifiers) {
    const Rect f = before[index].frame;
    const QPoint at = canvasPoint(f.center().x, f.center().y);
    TestHarness::mouse(controller->sheetView(), TestHarness::MouseStep::press, at, modifiers);
    TestHarness::mouse(controller->sheetView(), TestHarness::MouseStep::release, at, modifiers);
  };
  click(2, Qt::NoModifier);
  click(0, Qt::ControlModifier);
  TestHarness::pump();
  const std::set<UUID> selected{before[0].id(), before[2].id()};
  ASSERT_EQ(model().selectedIDs(), selected);
  ASSERT_EQ(model().anchorID(), before[0].id());

  controller->deleteButton->click();
  TestHarness::pump();
  ASSERT_EQ(ids(model().document().images), std::vector<UUID>{before[1].id()});

  QAction* undo = editItem("Undo Delete Images");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(model().document().images, before);
  EXPECT_EQ(model().selectedIDs(), selected);
  EXPECT_EQ(model().anchorID(), before[0].id());
  EXPECT_EQ(controller->imageQueueTableView->count(), 3);

  QAction* redo = editItem("Redo Delete Images");
  ASSERT_NE(redo, nullptr);
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(ids(model().document().images), std::vector<UUID>{before[1].id()});
  EXPECT_TRUE(model().selectedIDs().empty());

  // The keys, with the focus where the last click left it.
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(model().document().images, before);
  EXPECT_EQ(model().selectedIDs(), selected);
  EXPECT_EQ(model().anchorID(), before[0].id());
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ids(model().document().images), std::vector<UUID>{before[1].id()});
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(model().document().images.size(), 3u);
}

// A scan cut off while it was copied keeps its header, so it looks like an
// image until its pixels run out. Dropped on the sheet with a whole one, each
// cut is refused by name and never placed with its missing part black.
TEST_F(LaunchedLayoutWindow, ImagesCutShortAreRefusedByNameAndNotPlaced) {
  testsupport::TiffLayout layout;
  layout.width = 2048;
  layout.height = 128;
  layout.samples = 3;
  layout.rowsPerStrip = 128;  // one strip, as scanners and the chart writer lay it out
  const auto bytes = testsupport::directoryFirstTIFF(layout, [](int x, int) { return std::uint16_t(x / 8); });
  std::vector<fs::path> files;
  std::string names;
  for (int percent : {50, 60, 90, 95}) {
    files.push_back(testsupport::temporaryHome() / ("scan cut at " + std::to_string(percent) + ".tif"));
    const auto cut = static_cast<std::ptrdiff_t>(bytes.size() * static_cast<std::size_t>(percent) / 100);
    platform::writeFileAtomically(files.back(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    names += (names.empty() ? "" : ", ") + files.back().filename().string();
  }
  const fs::path whole = sheettest::grayImage("whole.tif", 300, 200, 300);
  files.push_back(whole);
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400), files));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().selectedIDs().size() == 1; }));
  TestHarness::pump();
  const std::string status = controller->statusLabel->text().toStdString();
  EXPECT_NE(status.find("Could not read " + names + " — removed from the sheet"), std::string::npos) << status;
  ASSERT_EQ(model().document().images.size(), 1u);
  EXPECT_EQ(model().document().images[0].sourceURL, whole);
  EXPECT_EQ(controller->imageQueueTableView->count(), 1);
}

// A 10 in wide ramp (black at its left, white at its right) at the paper's
// left edge of a Letter sheet overhangs the right edge by 1.5 in. The
// negative shows, and saves, the mirror of the page the positive shows:
// inverted, the positive's column at W − x is the negative's column at x.
TEST_F(LaunchedLayoutWindow, TheNegativeOfAnOverhangingImageIsTheMirroredPositivePage) {
  const fs::path ramp = sheettest::rampImage("ramp.tif", 3000, 600, 300);
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400), {ramp}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().selectedIDs().size() == 1; }));
  ASSERT_EQ(model().document().layout.paperSize, (Size{612, 792}));
  controller->unitsControl->button(0)->click();
  type(controller->leftField, "0");
  type(controller->topField, "1");
  const Rect frame = model().document().images[0].frame;
  ASSERT_EQ(frame.x, 0);
  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(model().document().layout.outputMode, SheetOutputMode::negativeFilm);
  ASSERT_TRUE(model().document().layout.mirrorDefault);
  // Nothing drawn over the image.
  model().setSelection({}, std::nullopt);
  TestHarness::pump();

  // The canvas: the same row of the page in both modes, sampled away from the
  // paper's edges.
  const double midY = frame.center().y;
  auto row = [&] {
    controller->sheetView()->repaint();
    const QImage shot = controller->sheetView()->grab().toImage();
    std::vector<int> values;
    for (int i = 1; i < 20; ++i) {
      const QPoint at = canvasPoint(612.0 * i / 20, midY);
      values.push_back(qGray(shot.pixel(at)));
    }
    return values;
  };
  const auto positive = row();
  EXPECT_LT(positive.front(), 30);  // the ramp's dark start is on the page
  controller->previewModeSegmentedControl->button(1)->click();
  ASSERT_EQ(model().previewMode, SheetPreviewMode::negative);
  const auto negative = row();
  curveeditors_test::screenshot(window, "layout-overhanging-negative");
  for (std::size_t i = 0; i < negative.size(); ++i)
    EXPECT_NEAR(negative[i], 255 - positive[positive.size() - 1 - i], 8) << "sample " << i + 1 << " of 20";

  // The saved 16-bit sheets, mirrored and with Mirror off: the one is the
  // other turned over, and the page the unmirrored one shows starts with the
  // ramp's black end, inverted.
  auto save = [&](const std::string& name) {
    const fs::path path = testsupport::temporaryHome() / name;
    presenter.answerPanel({path});
    controller->saveSheetButton->click();
    EXPECT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }, std::chrono::seconds(300)));
    return platform::readImageRaster(path);
  };
  if (!controller->bitDepthCheckbox->isChecked()) controller->bitDepthCheckbox->click();
  ASSERT_TRUE(model().document().layout.use16BitOutput);
  const auto mirrored = save("mirrored.tif");
  ASSERT_TRUE(controller->mirrorImagesCheckbox->isChecked());
  controller->mirrorImagesCheckbox->click();
  ASSERT_FALSE(model().document().layout.mirrorDefault);
  const auto unmirrored = save("unmirrored.tif");
  ASSERT_EQ(mirrored.bitsPerSample, 16);
  ASSERT_EQ(unmirrored.bitsPerSample, 16);
  ASSERT_EQ(mirrored.width, 6120);
  ASSERT_EQ(unmirrored.width, 6120);
  const int y = static_cast<int>(std::lround((792 - midY) * 10));
  EXPECT_GT(unmirrored.sample(0, y, 0), 63000u);
  EXPECT_LT(unmirrored.sample(6119, y, 0), 20000u);
  for (int x : {0, 1, 600, 3000, 5519, 6118, 6119})
    EXPECT_NEAR(double(mirrored.sample(x, y, 0)), double(unmirrored.sample(6119 - x, y, 0)), 64) << "column " << x;
}

// A size typed into the inspector is one step of the Edit menu, however the
// field is left (Return, or a click on the canvas); leaving a field whose
// value was not changed, or typing back what it shows, makes no step.
TEST_F(LaunchedLayoutWindow, OneSizeEditIsOneUndoStep) {
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400),
                                     {sheettest::grayImage("u.tif", 900, 600, 300)}));
  // The drop finishes once the file is read (its frame from the file, the
  // image selected); a finish after the edits below would undo them.
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    const auto& images = model().document().images;
    return images.size() == 1 && model().selectedIDs() == std::set<UUID>{images.front().id()};
  }));
  TestHarness::pump();
  controller->unitsControl->button(0)->click();  // inches
  const Rect placed = model().document().images[0].frame;
  // The image's middle where it is now: a size edit moves its far edges.
  auto onImage = [&] {
    const Rect now = model().document().images[0].frame;
    return canvasPoint(now.center().x, now.center().y);
  };
  const QPoint offImage = canvasPoint(placed.maxX() + 72, placed.minY() - 72);
  auto clickCanvas = [&](QPoint at) {
    QTest::mouseClick(controller->sheetView(), Qt::LeftButton, Qt::NoModifier, at);
    TestHarness::pump();
  };
  auto typeAndLeave = [&](QLineEdit* field, const QString& text, QPoint canvas) {
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
    clickCanvas(canvas);
  };
  auto undoTitle = [&] { return controller->undoManager()->undoMenuItemTitle().toStdString(); };
  clickCanvas(onImage());
  ASSERT_EQ(model().selectedIDs().size(), 1u);
  ASSERT_EQ(undoTitle(), "Undo Add Image");

  struct Case {
    const char* what;
    QLineEdit* field;
    QString text;
    std::optional<QPoint> canvas;  // none: on the image
    double width;                  // inches after the edit
  };
  const std::vector<Case> edits{
      {"height, then a click beside it", controller->heightField, "1", offImage, 1.5},
      // Its height is 3.333 in, shown rounded.
      {"width, then a click on the image", controller->widthField, "5", std::nullopt, 5},
  };
  for (const auto& edit : edits) {
    if (model().selectedIDs().empty()) clickCanvas(onImage());
    const double before = model().document().images[0].frame.width;
    const std::string stepBefore = undoTitle();
    typeAndLeave(edit.field, edit.text, edit.canvas.value_or(onImage()));
    EXPECT_NEAR(model().document().images[0].frame.width, edit.width * 72, 0.01) << edit.what;
    EXPECT_EQ(undoTitle(), "Undo Resize Image") << edit.what;
    controller->undoManager()->undo();
    EXPECT_NEAR(model().document().images[0].frame.width, before, 0.01) << edit.what << ": one undo restores it";
    EXPECT_EQ(undoTitle(), stepBefore) << edit.what;
    controller->undoManager()->redo();
  }

  // Into a field and out, and the shown text typed back: no step, no change.
  clickCanvas(onImage());
  const auto frame = model().document().images[0].frame;
  for (QLineEdit* field : {controller->widthField, controller->heightField, controller->leftField}) {
    const QString shown = field->text();
    field->setFocus(Qt::MouseFocusReason);
    clickCanvas(onImage());
    typeAndLeave(field, shown, onImage());
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, shown);
    TestHarness::pressKey(field, Qt::Key_Return);
    EXPECT_EQ(model().document().images[0].frame, frame) << field->objectName().toStdString();
  }
  // The last step is still the width edit.
  EXPECT_EQ(undoTitle(), "Undo Resize Image");
  controller->undoManager()->undo();
  EXPECT_NEAR(model().document().images[0].frame.width, 1.5 * 72, 0.01);
}

// A margin typed into the inspector changes that edge alone: clicking on
// through the other margin fields, without typing, keeps their values as
// they are (not as rounded for showing), and the edit is one step of the
// Edit menu.
TEST_F(LaunchedLayoutWindow, ClickingThroughTheMarginFieldsChangesNoMargin) {
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400),
                                     {sheettest::grayImage("m.tif", 900, 600, 300)}));
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    const auto& images = model().document().images;
    return images.size() == 1 && model().selectedIDs() == std::set<UUID>{images.front().id()};
  }));
  TestHarness::pump();
  // Margins as a saved sheet may hold them: 9.014 pt shows as 0.125 in.
  const MarginInsets kept{9.014, 9.014, 9.014, 9.014};
  model().mutateDocument([&](SheetDocument& d) { d.images[0].margins = kept; });
  controller->unitsControl->button(0)->click();  // inches; the inspector shows the margins
  ASSERT_EQ(controller->marginBottomField->text(), "0.125");
  const auto stepBefore = controller->undoManager()->undoMenuItemTitle().toStdString();

  controller->marginTopField->setFocus(Qt::MouseFocusReason);
  controller->marginTopField->selectAll();
  QTest::keyClicks(controller->marginTopField, "0.1234");
  TestHarness::pressKey(controller->marginTopField, Qt::Key_Return);
  for (QLineEdit* field : {controller->marginBottomField, controller->marginRightField, controller->marginLeftField}) {
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    TestHarness::pump();
    ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
  }
  // And out of the inspector, onto the image.
  const Rect frame = model().document().images[0].frame;
  QTest::mouseClick(controller->sheetView(), Qt::LeftButton, Qt::NoModifier,
                    canvasPoint(frame.center().x, frame.center().y));
  TestHarness::pump();

  const MarginInsets m = model().document().images[0].margins;
  EXPECT_NEAR(m.top, 0.1234 * 72, 1e-9);
  EXPECT_EQ(m.bottom, kept.bottom);
  EXPECT_EQ(m.right, kept.right);
  EXPECT_EQ(m.left, kept.left);
  EXPECT_EQ(controller->marginTopField->text(), "0.123");
  QAction* undo = editItem("Undo Change Margins");
  ASSERT_NE(undo, nullptr);
  undo->trigger();
  EXPECT_EQ(model().document().images[0].margins, kept);
  EXPECT_EQ(controller->undoManager()->undoMenuItemTitle().toStdString(), stepBefore);
  curveeditors_test::screenshot(window, "layout-margins-clicked-through");
}

// Escape closes the Edit menu and leaves the menu bar with the keyboard;
// the sheet's steps are still the Edit menu's and its keys'.
TEST_F(LaunchedLayoutWindow, TheEditMenuClosedWithEscapeStillUndoesTheSheetsSteps) {
  const auto file = sheettest::grayImage("escape.tif", 150, 150, 300);
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), canvasPoint(300, 400), {file}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().anchorImage() != nullptr; }));
  TestHarness::pump();

  QMenu* edit = window->menuBar()->findChild<QMenu*>("EditMenu");
  ASSERT_NE(edit, nullptr);
  window->menuBar()->setActiveAction(edit->menuAction());
  ASSERT_TRUE(TestHarness::waitUntil([&] { return edit->isVisible(); }));
  QTest::keyClick(edit, Qt::Key_Escape);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !edit->isVisible(); }));
  ASSERT_TRUE(qobject_cast<QMenuBar*>(QApplication::focusWidget())) << "the menu bar keeps the keyboard";

  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(model().document().images.empty());
  QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(model().document().images.size(), 1u);
  QAction* undo = editItem("Undo Add Image");
  ASSERT_NE(undo, nullptr);
  EXPECT_TRUE(undo->isEnabled());
  QAction* remove = editItem("Delete");
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->isEnabled());
}

// Files opened together reach the layout one by one (File ▸ Open, a launch
// hands over each file as its own open): the status line names every one
// it could not read, whatever order their reading ends in.
TEST_F(LaunchedLayoutWindow, UnreadableImagesOpenedTogetherAreAllNamed) {
  auto unreadable = [](const char* name) {
    const fs::path file = testsupport::temporaryHome() / name;
    platform::writeFileAtomically(file, std::string_view("not an image"));
    return file;
  };
  const struct {
    std::vector<fs::path> files;
    std::size_t placed;
    std::string note;
  } cases[] = {
      {{unreadable("a.tif"), unreadable("b.png")}, 0, "Could not read a.tif, b.png \u2014 removed from the sheet"},
      {{unreadable("c.tif"), sheettest::grayImage("whole.tif", 300, 200, 300), unreadable("d.png")}, 1,
       "Could not read c.tif, d.png \u2014 removed from the sheet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    for (const auto& file : c.files) ASSERT_TRUE(controller->openFile(file));
    EXPECT_TRUE(TestHarness::waitUntil([&] {
      return controller->statusLabel->text().toStdString().find(c.note) != std::string::npos &&
             model().document().images.size() == c.placed;
    })) << controller->statusLabel->text().toStdString();
  }
}
