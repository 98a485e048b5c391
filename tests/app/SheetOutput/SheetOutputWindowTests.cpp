/*
 * Drives the print layout window through its menu items, buttons and commands, with a scripted
 * presenter answering alerts and file panels in place of a person. Answers are queued first, then
 * a click or command runs, and the test reads back what was shown, what state the controls are in
 * and what reached the disk. Renders finish outside the test's own flow, so the tests wait on
 * conditions before they check results. The main menu, the launcher, the default presenters and
 * the log capture are shared by the whole process, so tests that change the menu reset it around
 * their work.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/FrameAutosave.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/app/Sheets/ImageReads.hpp"

#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

// Flattens a menu to one string per item, with "-" for a separator, so that a single comparison
// covers titles, order, separators and stray extra items.
std::vector<std::string> titles(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items()) out.push_back(item->separator ? "-" : item->title);
  return out;
}

// Counts visible windows whose controller is the layout one. A window that is closed but not yet
// destroyed may still be among Qt's top-level widgets, which is why visibility is checked too.
int layoutWindows() {
  int count = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top);
        window && window->isVisible() && window->controllerAs<SheetLayoutViewController>())
      ++count;
  return count;
}

// Closing a window may only post its deletion. Qt's ordinary event processing leaves deferred
// deletes for a later return to the event loop, so they are sent explicitly here; otherwise a
// closed window could linger into the next step or test.
void closeAll() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top)) window->close();
  TestHarness::pump();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes the picture to the temporary home and, if the environment variable is set, also copies it
// to that folder. A failed screenshot is recorded and the test goes on, but the copy throws if the
// folder does not exist.
void screenshot(QWidget* widget, const std::string& name) {
  const auto file = testsupport::temporaryHome() / name;
  EXPECT_TRUE(TestHarness::saveScreenshot(widget, file));
  if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
    fs::copy_file(file, fs::path(folder) / name, fs::copy_options::overwrite_existing);
}

// Gives each test a fresh presenter, so the counts of alerts and panels start from zero, and
// installs it for both default roles. The domain factory returns a null pointer, so the
// controllers under test run with no domain integration behind them.
struct LayoutWindowTest : ::testing::Test {
  platform::ScriptedPresenter presenter;
  void SetUp() override {
    platform::setDefaultPresenters(&presenter, &presenter);
    SheetLayoutViewController::domainFactory = [](SheetLayoutViewController&) {
      return std::shared_ptr<SheetLayoutDomainIntegrating>();
    };
    SheetLayoutViewController::registerScene();
  }
  void TearDown() override {
    // Windows close while the presenter and the factory are still in place, since closing a window
    // can still run controller code.
    closeAll();
    SheetLayoutViewController::domainFactory = nullptr;
  }
};

}  // namespace

TEST(SheetLayoutLauncher, OneItemInTheWindowMenuOrAMenuOfItsOwn) {
  auto& menu = platform::MainMenu::shared();
  auto& launcher = SheetLayoutWindowLauncher::shared();
  // The menu is a shared object, so whatever an earlier test left in it has to go before titles
  // are compared.
  menu.reset();
  platform::MenuItem minimize;
  minimize.title = "Minimize";
  menu.addMenu("Window")->addItem(std::move(minimize));
  // The second call must add nothing. If it did, the list would show another separator or another
  // "Print Layout…".
  launcher.installMenuItem();
  launcher.installMenuItem();
  EXPECT_EQ(titles(*menu.menu("Window")), (std::vector<std::string>{"Minimize", "-", "Print Layout…"}));

  // With no Window menu to join, the launcher makes a "Layout" menu of its own, and again the
  // second call must not double it.
  menu.reset();
  menu.addMenu("File");
  launcher.installMenuItem();
  launcher.installMenuItem();
  EXPECT_EQ(titles(menu.root()), (std::vector<std::string>{"File", "Layout"}));
  ASSERT_TRUE(menu.menu("Layout"));
  EXPECT_EQ(titles(*menu.menu("Layout")), (std::vector<std::string>{"Print Layout…"}));

  // A "Layout" item of someone else's is left alone.
  menu.reset();
  menu.addMenu("Layout");
  launcher.installMenuItem();
  EXPECT_TRUE(menu.menu("Layout")->items().empty());
  menu.reset();
}

TEST_F(LayoutWindowTest, OneWindowBroughtForwardUnderItsFrameName) {
  auto* controller = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(controller);
  auto* window = platform::SceneWindow::containing(controller);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Print Layout");
  ASSERT_TRUE(platform::FrameAutosave::of(window));
  EXPECT_EQ(platform::FrameAutosave::of(window)->name(), "SorvanePrintLayoutWindow");

  // Another window takes the focus first, so the second call meets a layout window that is open
  // but not in front. It has to return the same controller rather than build a second one. The
  // plain widget is no SceneWindow, so layoutWindows does not count it.
  QWidget other;
  other.show();
  other.activateWindow();
  TestHarness::pump();
  EXPECT_EQ(SheetLayoutWindowLauncher::showLayoutWindow(), controller);
  EXPECT_EQ(layoutWindows(), 1);

  // After a close the launcher has to build a new window, so it must not go on handing out the
  // controller of the closed one.
  closeAll();
  EXPECT_EQ(layoutWindows(), 0);
  ASSERT_TRUE(SheetLayoutWindowLauncher::showLayoutWindow());
  EXPECT_EQ(layoutWindows(), 1);
}

TEST_F(LayoutWindowTest, ARenderDisablesOutputCommandsAndCancelsWithoutCompletion) {
  auto* controller = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(controller);
  auto* window = platform::SceneWindow::containing(controller);
  TestHarness::pump();
  // Saving is valid even with an empty sheet. The emptiness is reported by an alert when the
  // command runs, not by a disabled command, and that happens before any file panel is opened.
  EXPECT_TRUE(controller->validate("saveSheet:"));
  EXPECT_FALSE(controller->validate("delete:"));  // nothing selected

  // Nothing to save on an empty sheet.
  controller->perform("saveSheet:");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Nothing to save");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "Add at least one image to the sheet first.");
  EXPECT_TRUE(presenter.panelsShown().empty());

  // Holds the render open for as long as the test needs. The work spins on this flag while the
  // test carries on, so the two run on different threads and the flag has to be atomic.
  std::atomic<bool> release{false};
  int completions = 0;
  controller->startRender<int>(
      "Rendering sheet…",
      [&](SheetRenderer&, SheetDocument, const SheetRenderer::Progress& progress) {
        progress("Half way", 0.5);
        progress("Back", 0.2);
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 1;
      },
      [&](int) { ++completions; });
  // While a render runs, the commands that produce output are refused, but arranging the sheet
  // stays available.
  EXPECT_TRUE(controller->isRendering());
  for (const char* command : {"printSheet:", "print:", "saveSheet:", "addToQueue:"})
    EXPECT_FALSE(controller->validate(command)) << command;
  EXPECT_TRUE(controller->validate("autoArrange:"));
  EXPECT_FALSE(controller->printButton->isEnabled());
  auto* bar = controller->findChild<QProgressBar*>("renderProgressBar");
  auto* cancel = controller->findChild<QPushButton*>("cancelRenderButton");
  ASSERT_TRUE(bar && cancel);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(cancel->isVisible());
  // The work reports 0.5 and then 0.2. Once the second text is showing, the lower fraction has
  // been handled as well, so a bar still at 500, with 0.5 shown as 500 of 1000, proves that it was
  // held and not merely late.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->statusLabel->text() == "Back"; }));
  EXPECT_EQ(bar->value(), 500);  // the bar does not move back
  screenshot(window, "layout-rendering.png");

  // A second render is refused and leaves the first alone.
  bool secondRan = false;
  // The refusal comes from the call itself: the alert is counted straight after it, with no wait.
  // The flag is checked again once the first render has ended, which would also expose work that
  // had been queued instead of refused.
  controller->startRender<int>("Rendering sheet…", [&](SheetRenderer&, SheetDocument, const SheetRenderer::Progress&) {
    secondRan = true;
    return 2;
  }, [&](int) { ++completions; });
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "Still rendering");
  EXPECT_EQ(presenter.alertsShown()[1].informativeText,
            "The previous render is still in progress — try again when it finishes.");
  EXPECT_TRUE(controller->isRendering());
  EXPECT_TRUE(cancel->isEnabled());

  // The click goes to the button's centre in window coordinates, so the button must really be
  // there to be hit. Cancelling is only a request: the work is still spinning, so the status says
  // "Cancelling…" and the button is disabled against a second press.
  TestHarness::clickAt(window, cancel->mapTo(window, cancel->rect().center()));
  EXPECT_EQ(controller->statusLabel->text(), "Cancelling…");
  EXPECT_FALSE(cancel->isEnabled());
  // The work ignores the cancel and returns 1 once released. Its result must still be dropped, so
  // the completion count stays at 0.
  release = true;
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }));
  EXPECT_EQ(controller->statusLabel->text(), "Render cancelled");
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(secondRan);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(cancel->isVisible());
  EXPECT_TRUE(controller->printButton->isEnabled());
  EXPECT_TRUE(controller->validate("saveSheet:"));

  // The next render reuses the controls and runs its completion.
  controller->startRender<int>("Rendering sheet…", [](SheetRenderer&, SheetDocument, const SheetRenderer::Progress&) {
    return 3;
  }, [&](int value) { completions += value; });
  // The completion adds the value it receives, so 3 shows both that it ran once and that it got
  // this render's result: 0 + 3.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }));
  EXPECT_EQ(completions, 3);
  // The controls are found by object name. One of each means that a later render shows the
  // existing bar and button again instead of adding more.
  EXPECT_EQ(controller->findChildren<QProgressBar*>("renderProgressBar").size(), 1);
  EXPECT_EQ(controller->findChildren<QPushButton*>("cancelRenderButton").size(), 1);
}

TEST_F(LayoutWindowTest, SavesTheSheetAsA720ppiTiffOrSaysItFailed) {
  auto& menu = platform::MainMenu::shared();
  menu.reset();
  menu.addMenu("File");
  // The save item goes into the File menu before the window opens, so that the window's menu bar
  // has it. The lookup is repeated on each use, so no action pointer is held while the menu bar
  // changes.
  SheetLayoutWindowLauncher::installSaveSheetItem();
  auto* controller = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(controller);
  auto* window = platform::SceneWindow::containing(controller);
  const auto saveItem = [&] { return TestHarness::menuAction(window->menuBar(), {"File", "Save Sheet…"}); };
  ASSERT_TRUE(saveItem());
  EXPECT_EQ(saveItem()->shortcut(), QKeySequence("Ctrl+S"));
  ASSERT_TRUE(controller->saveSheetButton);
  EXPECT_EQ(controller->saveSheetButton->text(), "Save Sheet…");
  // Beside Export Tile….
  TestHarness::pump();
  // The pump above lets the layout place the buttons before they are measured. Same centre height
  // and a gap of less than 20 pixels mean that they sit side by side in one row.
  const QRect exportTile = controller->exportTileButton->geometry(), saveSheet = controller->saveSheetButton->geometry();
  EXPECT_EQ(saveSheet.center().y(), exportTile.center().y());
  EXPECT_GT(saveSheet.left(), exportTile.right());
  EXPECT_LT(saveSheet.left(), exportTile.right() + 20);
  const fs::path image = testsupport::temporaryHome() / "gray.png";
  platform::Bitmap b;
  b.width = b.height = 40;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  // Fills 40 × 40 = 1600 pixels with a ramp that restarts on each row: column 0 is 0 and column 39
  // is 234, which still fits in a byte.
  for (int i = 0; i < 1600; ++i) b.data.push_back(static_cast<std::uint8_t>(i % 40 * 6));
  platform::writeImageFile(b, image, {});
  // The image may not be in the document when addImages returns, and a save before it arrives
  // would end in the "Nothing to save" alert, so the test waits for it.
  controller->sheetView()->model().addImages({image}, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->sheetView()->model().document().images.empty(); }));

  const fs::path path = testsupport::temporaryHome() / "VLN sheet.tif";
  // The answer has to be queued before the click, because the panel is opened and answered within
  // the click itself. The panel count is checked straight afterwards.
  presenter.answerPanel({path});
  controller->saveSheetButton->click();
  ASSERT_EQ(presenter.panelsShown().size(), 1u);
  EXPECT_EQ(presenter.panelsShown()[0].suggestedName, "VLN sheet");
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, (std::vector<std::string>{"tiff", "tif"}));
  EXPECT_TRUE(controller->isRendering());
  // While it renders neither the button nor the menu item saves again.
  EXPECT_FALSE(controller->saveSheetButton->isEnabled());
  EXPECT_FALSE(saveItem()->isEnabled());
  // The long limit leaves room for a full sheet at 720 ppi on a slow machine. The wait ends as
  // soon as the render does.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }, std::chrono::seconds(120)));
  EXPECT_TRUE(controller->saveSheetButton->isEnabled());
  EXPECT_TRUE(saveItem()->isEnabled());
  ASSERT_TRUE(fs::exists(path));
  const auto header = platform::readImageHeader(path);
  EXPECT_EQ(header.dpiX.value_or(0), 720);
  // The expected depth is read from the layout, so this check holds whichever depth a new document
  // starts with.
  EXPECT_EQ(platform::readImageRaster(path).bitsPerSample,
            controller->sheetView()->model().document().layout.use16BitOutput ? 16 : 8);
  EXPECT_NE(controller->statusLabel->text(), "Render cancelled");
  EXPECT_TRUE(presenter.alertsShown().empty());

  // The parent folder does not exist, so the write fails and an alert follows. Both answers are
  // queued, one for the panel and one for the alert. This save goes through the menu item, which
  // covers the second way in.
  presenter.answerPanel({testsupport::temporaryHome() / "missing" / "VLN sheet.tif"});
  presenter.answerAlert("OK");
  saveItem()->trigger();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }, std::chrono::seconds(120)));
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Save failed");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "Could not write the sheet to that location.");

  // A dismissed panel starts nothing.
  presenter.cancelPanel();
  // The third panel, after one successful and one failed save. It must be counted as shown
  // although no render follows.
  controller->saveSheetButton->click();
  EXPECT_FALSE(controller->isRendering());
  EXPECT_EQ(presenter.panelsShown().size(), 3u);
  for (const auto& line : presenter.unexpected()) ADD_FAILURE() << line;
  menu.reset();
}

// Saving a complete sheet logs it as intact: the step wedge's own white rows
// and the paper between two frames are no sign of a failed render.
TEST_F(LayoutWindowTest, SavingACompleteSheetLogsItsImageAreaIntact) {
  // Log records can arrive from the thread that renders, so the list is written and read under
  // this mutex.
  std::mutex mutex;
  std::vector<std::string> lines;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) {
    std::lock_guard lock(mutex);
    if (record.category == "export") lines.push_back(record.message);
  });
  auto* controller = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(controller);
  auto& model = controller->sheetView()->model();
  const fs::path wedge = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Step Wedge 21.tif";
  // A ramp 2 in × 1 in at 100 ppi.
  const fs::path ramp = testsupport::temporaryHome() / "ramp.png";
  platform::Bitmap b;
  b.width = 200;
  b.height = 100;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  // Each row runs from 0 to 199. At 200 × 100 pixels, a frame of 144 × 72 points (2 × 1 inches)
  // shows the file at exactly 100 ppi.
  for (int i = 0; i < 200 * 100; ++i) b.data.push_back(static_cast<std::uint8_t>(i % 200));
  platform::writeImageFile(b, ramp, {});
  struct Case {
    const char* what;
    std::vector<fs::path> files;
    std::vector<Rect> frames;
  };
  // Frames are x, y, width and height in points. The wedge's frame starts at -34, so part of it
  // lies off the page. The two ramps cover 144 to 216 and 576 to 648, which leaves 360 points of
  // bare paper between them.
  const std::vector<Case> cases{
      {"the shipped step wedge at its size", {wedge}, {{18, -34, 561, 808}}},
      {"two frames with paper between", {ramp, ramp}, {{72, 576, 144, 72}, {72, 144, 144, 72}}},
  };
  int saved = 0;
  for (const auto& c : cases) {
    // Each case starts from an empty sheet, so the image count can be compared with the number of
    // files. The second case lists one file twice and has to end up with two images.
    model.mutateDocument([](SheetDocument& d) { d.images.clear(); });
    model.addImages(c.files, false);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return model.document().images.size() == c.files.size(); })) << c.what;
    for (const auto& file : c.files)
      ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->cache()->cachedEntry(file).has_value(); })) << c.what;
    ASSERT_TRUE(sheettest::readsHandedOver(*controller->cache())) << c.what;
    // Frames are matched to images by position. This is done only after the count has been
    // confirmed, so the index stays within the case's list of frames.
    model.mutateDocument([&](SheetDocument& d) {
      for (std::size_t i = 0; i < d.images.size(); ++i) d.images[i].frame = c.frames[i];
    });
    {
      // Drops the lines of the previous case, whose result would otherwise pass for this one's.
      // The lock ends with this block, before the save: records logged during the render need the
      // same mutex.
      std::lock_guard lock(mutex);
      lines.clear();
    }
    presenter.answerPanel({testsupport::temporaryHome() / ("sheet" + std::to_string(++saved) + ".tif")});
    controller->saveSheetButton->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering(); }, std::chrono::seconds(120))) << c.what;
    std::lock_guard lock(mutex);
    // Keeps the last matching line. If no such line was logged, the string stays empty and the
    // check below fails, so a missing report does not count as an intact sheet.
    std::string check;
    for (const auto& line : lines)
      if (line.find("renderFinalSheet: render \u2014 ") != std::string::npos) check = line;
    EXPECT_NE(check.find("image area intact"), std::string::npos) << c.what << ": " << check;
  }
  platform::SystemLog::captureForTesting({});
  EXPECT_TRUE(presenter.alertsShown().empty());
}
