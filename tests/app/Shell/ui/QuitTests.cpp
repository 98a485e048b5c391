// File ▸ Quit (Ctrl+Q) with the application's windows open and the event
// loop running, as in the running application.
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace app {
namespace {

using platform::TestHarness;

// Every window is held through a QPointer, which turns null when the widget is deleted, so a test
// can tell a closed window from one that stayed. The raw linearization and layout pointers have no
// such guard: they may be used only while their windows live, as after a cancelled quit.
class QuitTest : public ::testing::Test {
 protected:
  platform::ScriptedPresenter presenter;
  // Built from references to presenter, so it has to be declared after it; members are destroyed
  // in reverse order.
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  QPointer<QWidget> main;
  QPointer<QWidget> linearizationWindow, layoutWindow;
  v3LinearizationViewController* linearization = nullptr;
  SheetLayoutViewController* layout = nullptr;

  // The main window, a Linearization window that read a wedge and a Print
  // Layout with an image on its sheet, each opened from the Window menu.
  void SetUp() override {
    // Registration is repeated for each test because TearDown empties the registry.
    v3LinearizationViewController::registerScene();
    SheetLayoutViewController::registerScene();
    AppDelegate::applicationDidFinishLaunching();
    auto* mainWindow = new MainWindow();
    main = mainWindow;
    mainWindow->show();
    TestHarness::menuAction(mainWindow->menuBar(), {"Window", "Linearization\u2026"})->trigger();
    linearization = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
    // A failed ASSERT leaves SetUp and skips the test body, but TearDown still runs, so TearDown
    // uses none of the pointers set here.
    ASSERT_NE(linearization, nullptr);
    linearizationWindow = platform::SceneWindow::containing(linearization);
    // The answer is queued before the click, which is what asks for the file.
    presenter.answerPanel({measurementwindows_test::sharedFixture("wedge21x2.ti3")});
    linearization->findChild<QPushButton*>("openMeasurementsButton")->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return measurementCount() == 21; }));

    TestHarness::menuAction(mainWindow->menuBar(), {"Window", "Print Layout\u2026"})->trigger();
    layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
    ASSERT_NE(layout, nullptr);
    layoutWindow = platform::SceneWindow::containing(layout);
    // The placed image is what the cancelled test later counts; it may arrive after addImages
    // returns, hence the wait for an anchor image.
    layout->sheetView()->model().addImages({sheettest::grayImage("placed.tif", 60, 40, 300)}, false);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().anchorImage() != nullptr; }));
    // Qt matches a window's shortcuts only while that window is active, so Ctrl+Q would go unheard
    // without this.
    QApplication::setActiveWindow(layoutWindow);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == layoutWindow; }));
  }
  void TearDown() override {
    for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
    // The windows are gathered before the first is deleted. Should one deletion take another
    // window with it, that QPointer is null and deleting it does nothing.
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(top);
    for (const auto& window : windows) delete window.data();
    platform::SceneRegistry::shared().removeAll();
  }
  // Gives 0 while there is no model or nothing has been read. Otherwise it lets the model's work
  // finish, runs the events that this posted, and counts under the model's lock.
  std::size_t measurementCount() {
    auto model = linearization->model();
    if (!model) return 0;
    model->waitUntilIdle();
    TestHarness::pump();
    return model->withLock([](auto& m) { return m.originalMeasurements ? m.originalMeasurements->size() : 0; });
  }
  // Ctrl+Q in the layout window from a running event loop; the loop's
  // status when Quit ended it, -1 when it went on. Quit decides within the
  // key press: it has ended the loop, or a window refused and stays shown.
  int pressCtrlQ() {
    QObject scope;
    // The zero timer fires only once exec() is running, so the key press arrives inside the loop.
    // With "Cancel" the layout is still visible afterwards and exit(-1) ends a loop that would
    // otherwise run on; with "Close" the loop returns 0.
    QTimer::singleShot(0, &scope, [&] {
      QTest::keyClick(layoutWindow, Qt::Key_Q, Qt::ControlModifier);
      if (layoutWindow && layoutWindow->isVisible()) QCoreApplication::exit(-1);
    });
    return QApplication::exec();
  }
  // Matches on the message text, so other alerts don't alter the count.
  int questionsAsked() const {
    const auto shown = presenter.alertsShown();
    return static_cast<int>(std::count_if(shown.begin(), shown.end(),
                                          [](const auto& a) { return a.messageText == "Close this layout?"; }));
  }
};

TEST_F(QuitTest, CancelledAtTheLayoutsQuestionEveryWindowStaysWithItsContent) {
  presenter.answerAlert("Cancel");
  EXPECT_EQ(pressCtrlQ(), -1);
  EXPECT_EQ(questionsAsked(), 1);
  // Runs events still pending, so a window closing late would be noticed below.
  TestHarness::pump();
  for (QWidget* window : std::initializer_list<QWidget*>{main, linearizationWindow, layoutWindow}) {
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible()) << window->windowTitle().toStdString();
  }
  EXPECT_EQ(measurementCount(), 21u);
  EXPECT_EQ(layout->sheetView()->model().document().images.size(), 1u);
}

TEST_F(QuitTest, AnsweredCloseEveryWindowClosesAfterOneQuestion) {
  presenter.answerAlert("Close");
  EXPECT_EQ(pressCtrlQ(), 0);
  EXPECT_EQ(questionsAsked(), 1);
  TestHarness::pump();
  // Ordinary event processing can leave deleteLater() requests waiting outside a running loop, so
  // they are delivered explicitly. A window then passes whether it was deleted or merely hidden.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QWidget* window : std::initializer_list<QWidget*>{main, linearizationWindow, layoutWindow})
    EXPECT_TRUE(window == nullptr || !window->isVisible());
}

}  // namespace
}  // namespace app
