/*
 * Drives the main window through its menus to check that a window has one Window menu entry
 * whether open or not, and that curve windows opened in a row are shifted from each other. The
 * fixture registers the scenes, runs the launch step and shows a new main window for each test,
 * then deletes the scene windows left and empties the shared registry. The tests find windows by
 * filtering Qt's top-level widgets by controller type, so one left from an earlier test would
 * spoil their counts.
 */
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace app {
namespace {

using platform::TestHarness;

class WindowMenuTest : public ::testing::Test {
 protected:
  // Declared before the sandbox, which is built from it in both roles, and so destroyed after it.
  platform::ScriptedPresenter presenter;
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  std::unique_ptr<MainWindow> main;

  void SetUp() override {
    // The scenes are registered before the main window exists, and TearDown removes them again, so
    // each test has to register its own.
    v3LinearizationViewController::registerScene();
    DNCurveContainerViewController::registerScene();
    QuadEditorViewController::registerScene();
    AppDelegate::applicationDidFinishLaunching();
    main = std::make_unique<MainWindow>();
    main->show();
  }
  void TearDown() override {
    // Guarded pointers, because deleting one window may delete another in the list; a pointer
    // whose widget is gone reads as null, and deleting null does nothing.
    std::vector<QPointer<QWidget>> windows;
    // The main window is left out because the unique_ptr owns it; deleting it here as well would
    // free it twice.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top) && top != main.get()) windows.emplace_back(top);
    for (const auto& window : windows) delete window.data();
    main.reset();
    platform::SceneRegistry::shared().removeAll();
  }
  // The Window menu's entries as the user sees them when it opens.
  std::vector<QAction*> shownWindowMenu() const {
    // A missing Window menu gives an empty list, so a test then fails on its counts and not on a
    // null pointer.
    QAction* window = TestHarness::menuAction(main->menuBar(), {"Window"});
    std::vector<QAction*> shown;
    if (window == nullptr || window->menu() == nullptr) return shown;
    for (QAction* action : window->menu()->actions())
      if (action->isVisible() && !action->isSeparator()) shown.push_back(action);
    return shown;
  }
  // Counts exact matches of the text, so "Linearization" and "Linearization…" are two different
  // titles and a duplicate entry shows up as 2.
  int listed(const QString& title) const {
    int count = 0;
    for (QAction* action : shownWindowMenu()) count += action->text() == title;
    return count;
  }
  // Hidden windows are passed over, so a window that was closed but not yet deleted no longer
  // counts. The result is a copy, which lets callers delete the windows while they walk it.
  template <class Controller>
  std::vector<platform::SceneWindow*> windowsOf() const {
    std::vector<platform::SceneWindow*> found;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* w = qobject_cast<platform::SceneWindow*>(top); w && w->isVisible() && w->controllerAs<Controller>())
        found.push_back(w);
    return found;
  }
};

// The opener of a window and the window once open are one entry: the
// menu names the linearization window once, open or not, and choosing the
// entry brings the open window forward.
TEST_F(WindowMenuTest, AnOpenWindowIsListedOnce) {
  EXPECT_EQ(listed("Linearization…"), 1);
  TestHarness::menuAction(main->menuBar(), {"Window", "Linearization…"})->trigger();
  ASSERT_EQ(windowsOf<v3LinearizationViewController>().size(), 1u);
  // Kept to compare with the active window later: the entry must raise this very window, not a
  // second one of its kind.
  platform::SceneWindow* linearization = windowsOf<v3LinearizationViewController>().front();
  EXPECT_EQ(listed("Linearization"), 1);
  EXPECT_EQ(listed("Linearization…"), 0);
  QAction* entry = nullptr;
  for (QAction* action : shownWindowMenu())
    if (action->text() == "Linearization") entry = action;
  ASSERT_NE(entry, nullptr);
  // The main window is made active first; otherwise the linearization window might be active
  // already and the wait below would prove nothing.
  QApplication::setActiveWindow(main.get());
  entry->trigger();
  EXPECT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == linearization; }));
  EXPECT_EQ(windowsOf<v3LinearizationViewController>().size(), 1u);
  QAction* window = TestHarness::menuAction(main->menuBar(), {"Window"});
  // The menu was never popped up, so it is given its size by hand before the picture is taken.
  window->menu()->adjustSize();
  curveeditors_test::screenshot(window->menu(), "window-menu-linearization-open");

  linearization->close();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return windowsOf<v3LinearizationViewController>().empty(); }));
  EXPECT_EQ(listed("Linearization…"), 1);
}

// Editor and starter windows opened one after another from the curve
// container do not lie on each other: each opens offset from the last of
// its kind, within the screen's available area.
TEST_F(WindowMenuTest, CurveWindowsOpenedAgainAreOffset) {
  TestHarness::menuAction(main->menuBar(), {"Window", "Digital Negative Curves…"})->trigger();
  // The menu entry has already opened the container; this call is used to get hold of its window,
  // whose buttons are then clicked by object name.
  auto* container = platform::WindowLauncher::openWindowOf<DNCurveContainerViewController>();
  ASSERT_NE(container, nullptr);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* segue : {"DNCurveEditor", "DNStarterCurve"}) {
    SCOPED_TRACE(segue);
    std::vector<QRect> frames;
    for (int i = 0; i < 3; ++i) {
      // The new window is found by comparing the lists before and after the click. Exactly one
      // more is required, so a click that reused an open window fails here.
      const auto before = windowsOf<QuadEditorViewController>();
      container->findChild<QPushButton*>(segue)->click();
      TestHarness::pump();
      const auto after = windowsOf<QuadEditorViewController>();
      ASSERT_EQ(after.size(), before.size() + 1);
      platform::SceneWindow* added = nullptr;
      for (auto* w : after)
        if (std::find(before.begin(), before.end(), w) == before.end()) added = w;
      ASSERT_NE(added, nullptr);
      frames.push_back(added->frameGeometry());
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const QRect& f = frames[i];
      SCOPED_TRACE(std::to_string(f.x()) + "," + std::to_string(f.y()) + " " + std::to_string(f.width()) + "x" +
                   std::to_string(f.height()));
      // A window wider than the offscreen platform's 800 points stands from its left edge.
      EXPECT_GE(f.left(), available.left()) << i;
      EXPECT_GE(f.top(), available.top()) << i;
      EXPECT_LE(f.bottom(), available.bottom()) << i;
      // The right edge can hold only for a window that fits. QRect's right and bottom are the last
      // points inside, so equal values still lie on the screen.
      if (f.width() <= available.width()) {
        EXPECT_LE(f.right(), available.right()) << i;
      }
      if (i == 0) continue;
      // Each window is compared with the one just before it, from the second on; a shift along one
      // axis is enough, and its size is not fixed here.
      const QPoint step = f.topLeft() - frames[i - 1].topLeft();
      EXPECT_NE(step, QPoint(0, 0)) << i;
    }
    // Clears the editors before the next button's turn, so both buttons start with none open and
    // their frames are not mixed.
    for (auto* w : windowsOf<QuadEditorViewController>()) delete w;
  }
}

}  // namespace
}  // namespace app
