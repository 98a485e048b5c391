#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/app/Shell/ui/FileReceiver.hpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TestHarness;

using shell_test::Receiver;

class DesktopConventionsTest : public ::testing::Test {
 protected:
  platform::ScriptedPresenter presenter;
  // No shared store: the launch here must not touch the user's.
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  std::unique_ptr<MainWindow> main;
  void launch() {
    AppDelegate::applicationDidFinishLaunching();
    main = std::make_unique<MainWindow>();
    main->show();
  }
  void TearDown() override {
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top); window && window != main.get())
        windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
    main.reset();
    platform::SceneRegistry::shared().removeAll();
    ApplicationBundle::setResourcesFolder(std::nullopt);
  }
  static QAction* menuItem(QWidget* window, const std::vector<QString>& titles) {
    auto* bar = qobject_cast<platform::SceneWindow*>(window)->menuBar();
    QAction* action = TestHarness::menuAction(bar, titles);
    EXPECT_NE(action, nullptr) << titles.back().toStdString();
    return action;
  }
  static bool activate(QWidget* window) {
    QApplication::setActiveWindow(window);
    return TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; });
  }
  static fs::path chartFolder() {
    const fs::path resources = testsupport::temporaryHome() / "share/velinor";
    fs::create_directories(resources / "TestCharts");
    for (const auto& shipped : fs::directory_iterator(fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts"))
      fs::copy_file(shipped.path(), resources / "TestCharts" / shipped.path().filename(),
                    fs::copy_options::overwrite_existing);
    return resources;
  }
};

// File ▸ Open… (Ctrl+O) goes down the responder chain: the layout window in
// front adds images; with another window in front the application asks for
// a file of the router's types and routes it.
TEST_F(DesktopConventionsTest, FileOpenGoesToTheFrontWindowOrTheRouter) {
  SheetLayoutViewController::registerScene();
  platform::SceneRegistry::shared().registerScene("v3LinearizationScene", "Linearization", [] {
    return std::make_unique<Receiver>(std::set<std::string>{"txt", "csv", "ti3", "quad"});
  });
  launch();
  const fs::path folder = testsupport::temporaryHome();
  std::ofstream(folder / "wedge.ti3") << "CTI3\n";

  ASSERT_TRUE(activate(main.get()));
  QAction* open = menuItem(main.get(), {"File", "Open…"});
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_TRUE(open->isEnabled());
  presenter.answerPanel({folder / "wedge.ti3"});
  open->trigger();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return platform::WindowLauncher::openWindowOf<Receiver>() != nullptr; }));
  const auto asked = presenter.panelsShown().back();
  EXPECT_TRUE(asked.allowsMultipleSelection);
  for (const char* type : {"ti3", "quad", "tif", "sdn", "csv"})
    EXPECT_NE(std::find(asked.allowedTypes.begin(), asked.allowedTypes.end(), type), asked.allowedTypes.end()) << type;
  Receiver* linearization = platform::WindowLauncher::openWindowOf<Receiver>();
  ASSERT_NE(linearization, nullptr);
  EXPECT_EQ(linearization->opened, std::vector<fs::path>{folder / "wedge.ti3"});

  // The layout window in front: its own panel, and the image goes on its sheet.
  QAction* layoutItem = menuItem(main.get(), {"Window", "Print Layout…"});
  ASSERT_NE(layoutItem, nullptr);
  layoutItem->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto* layoutWindow = platform::SceneWindow::containing(layout);
  ASSERT_TRUE(activate(layoutWindow));
  presenter.answerPanel({chartFolder() / "TestCharts/Step Wedge 21.tif"});
  menuItem(layoutWindow, {"File", "Open…"})->trigger();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().document().images.size() == 1; }));
  EXPECT_EQ(presenter.panelsShown().back().title, "Add images to the sheet");
  EXPECT_EQ(linearization->opened.size(), 1u);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// The Window menu ends with the open windows by title, the front one
// checked; choosing one brings it forward. Windows take their controller's
// title and open within the screen's available area. Assumes a screen
// narrower than the linearization window's 1180 points (the offscreen
// platform's is 800 × 800); the sizes are read from it.
TEST_F(DesktopConventionsTest, WindowsAreListedTitledAndOnScreen) {
  v3LinearizationViewController::registerScene();
  DigitalNegativeViewController::registerScene();
  QuadSwappingViewController::registerScene();
  launch();
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LT(available.width(), 1180) << "the test needs a screen narrower than the linearization window";

  // Ink Channel Remapping (980 × 760) fits whole.
  menuItem(main.get(), {"Tools", "Ink Channel Remapping…"})->trigger();
  auto* remapping = platform::WindowLauncher::openWindowOf<QuadSwappingViewController>();
  ASSERT_NE(remapping, nullptr);
  auto* remappingWindow = platform::SceneWindow::containing(remapping);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return available.contains(remappingWindow->frameGeometry()); }))
      << remappingWindow->frameGeometry().x() << "," << remappingWindow->frameGeometry().y() << " "
      << remappingWindow->frameGeometry().width() << "x" << remappingWindow->frameGeometry().height();

  // The linearization window cannot be narrower than its controls; it stands
  // on the screen from its left edge, top to bottom.
  menuItem(main.get(), {"Window", "Linearization"})->trigger();
  auto* linearization = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
  ASSERT_NE(linearization, nullptr);
  auto* linearizationWindow = platform::SceneWindow::containing(linearization);
  EXPECT_EQ(linearizationWindow->windowTitle(), "Linearization");
  TestHarness::pump();
  const QRect frame = linearizationWindow->frameGeometry();
  EXPECT_GE(frame.top(), available.top());
  EXPECT_LE(frame.bottom(), available.bottom()) << frame.y() << " + " << frame.height();
  EXPECT_GE(frame.left(), available.left());
  if (linearizationWindow->minimumSizeHint().width() < available.width()) {
    EXPECT_LE(frame.right(), available.right());
  }

  // The digital negative from its button: titled, and the size its scene asks for.
  linearization->findChild<QPushButton*>("showDigitalNegativeButton")->click();
  auto* negative = platform::WindowLauncher::openWindowOf<DigitalNegativeViewController>();
  ASSERT_NE(negative, nullptr);
  auto* negativeWindow = platform::SceneWindow::containing(negative);
  EXPECT_EQ(negativeWindow->windowTitle(), "Digital Negative");
  EXPECT_TRUE(TestHarness::waitUntil([&] { return available.contains(negativeWindow->frameGeometry()); }));
  EXPECT_GE(negative->width(), std::min(900, available.width() - 40)) << negative->width();
  EXPECT_GE(negative->height(), std::min(600, available.height() - 80)) << negative->height();
  curveeditors_test::screenshot(negativeWindow, "digital-negative-window");

  // The Window menu lists the open windows by title, the front one checked.
  ASSERT_TRUE(activate(negativeWindow));
  auto* bar = negativeWindow->menuBar();
  QMenu* window = TestHarness::menuAction(bar, {"Window"})->menu();
  std::vector<std::string> listed;
  bool checkedNegative = false;
  for (QAction* action : window->actions())
    if (action->objectName() == "openWindowItem" && !action->isSeparator()) {
      listed.push_back(action->text().toStdString());
      if (action->text() == "Digital Negative") checkedNegative = action->isChecked();
    }
  EXPECT_EQ(listed, (std::vector<std::string>{"Digital Negative", "Ink Channel Remapping", "Linearization", "Velinor"}));
  EXPECT_TRUE(checkedNegative);
  // Choosing one brings it forward.
  QAction* listedLinearization = nullptr;
  for (QAction* action : window->actions())
    if (action->objectName() == "openWindowItem" && action->text() == "Linearization") listedLinearization = action;
  ASSERT_NE(listedLinearization, nullptr);
  listedLinearization->trigger();
  EXPECT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == linearizationWindow; }));
  // A closed window leaves the list.
  delete negativeWindow;
  int stillListed = 0;
  for (QAction* action : TestHarness::menuAction(linearizationWindow->menuBar(), {"Window"})->menu()->actions())
    stillListed += action->objectName() == "openWindowItem" && action->text() == "Digital Negative";
  EXPECT_EQ(stillListed, 0);
}

// File ▸ Load Test Chart ▸ Step Wedge 21: the chart is taller than the Letter
// page's printable area at its size, and the status line says so. The menu
// shows its section header as written.
TEST_F(DesktopConventionsTest, ALargeTestChartGetsItsNoteAndTheMenuItsAmpersand) {
  SheetLayoutViewController::registerScene();
  ApplicationBundle::setResourcesFolder(chartFolder());
  launch();
  QAction* chart = menuItem(main.get(), {"File", "Load Test Chart", "Step Wedge 21"});
  ASSERT_NE(chart, nullptr);
  // The header as the menu draws it, mnemonic markers taken out.
  auto* charts = qobject_cast<QMenu*>(chart->parent());
  ASSERT_NE(charts, nullptr);
  bool headerShown = false;
  for (QAction* action : charts->actions()) headerShown = headerShown || action->iconText() == "Step Wedges & Targets";
  EXPECT_TRUE(headerShown);
  chart->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto* status = layout->findChild<QLabel*>("statusLabel");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().selectedIDs().size() == 1; },
                                      std::chrono::seconds(20)));
  EXPECT_TRUE(status->text().contains("1 image is larger than the printable area at its size")) << status->text().toStdString();
  curveeditors_test::screenshot(platform::SceneWindow::containing(layout), "layout-step-wedge-21");
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

}  // namespace
}  // namespace app
