/*
 * Checks how measured and target ink ramps reach the sample panel, from the pure row selection up
 * to the real window. inkSampleRows turns a list of ramps into two rows, filling gaps with the
 * placeholder ramp from moclLab. The panel shows such rows when a notification arrives or
 * showRamps is called. The last test opens the panel from a linearization window, so it depends on
 * the shared main menu and on measurements that become ready some time after the file is opened.
 */
#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/MeasurementWindows/InkSampleRamps.hpp"
#include "VelinorApp/MeasurementWindows/ui/InkSampleViewPanelController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"

#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace app;
using shared::CIELab;

namespace {

// Evenly spaced L* values with both ends included: ramp(5, 95) climbs by 90 / 20 = 4.5 per step.
// It needs at least two steps, because a single one would divide zero by zero.
std::vector<CIELab> ramp(double from, double to, int steps = 21) {
  std::vector<CIELab> lab;
  for (int i = 0; i < steps; ++i) lab.push_back(CIELab::fromL(from + (to - from) * i / (steps - 1)));
  return lab;
}

std::vector<CIELab> reversed(std::vector<CIELab> lab) {
  std::reverse(lab.begin(), lab.end());
  return lab;
}

}  // namespace

TEST(InkSampleRamps, Placeholder) {
  const auto& mocl = moclLab();
  ASSERT_EQ(mocl.size(), 21u);
  EXPECT_EQ(mocl[0], CIELab::fromL(99.9));
  EXPECT_EQ(mocl[1], CIELab::fromL(95.9));
  EXPECT_EQ(mocl[2], CIELab::fromL(90));
  EXPECT_EQ(mocl[20], CIELab::fromL(0.1));
}

TEST(InkSampleRamps, RowsForEachList) {
  const auto darkToLight = ramp(5, 95);
  struct Case {
    const char* what;
    std::vector<std::vector<CIELab>> ramps;
    std::vector<CIELab> measured;
    std::vector<CIELab> target;
  };
  // In each case the first list is the measured row and the second the target; a missing or empty
  // one falls back to the placeholder on its own, without affecting the other. Only the target is
  // turned to run from light to dark.
  const Case cases[] = {
      {"no lists", {}, moclLab(), moclLab()},
      {"empty measured", {{}, ramp(95, 5)}, moclLab(), ramp(95, 5)},
      {"both empty", {{}, {}}, moclLab(), moclLab()},
      {"measured only", {ramp(95, 5)}, ramp(95, 5), moclLab()},
      {"rising target reversed, measured kept", {darkToLight, darkToLight}, darkToLight, reversed(darkToLight)},
      {"a third list ignored", {ramp(90, 10), ramp(95, 5), ramp(50, 50)}, ramp(90, 10), ramp(95, 5)},
  };
  for (const auto& c : cases) {
    const auto rows = inkSampleRows(c.ramps);
    EXPECT_EQ(rows.measured, c.measured) << c.what;
    EXPECT_EQ(rows.target, c.target) << c.what;
  }
}

TEST(InkSamplePanel, FollowsTheNotificationAndStopsWhenGone) {
  platform::NotificationCenter center;
  auto panel = std::make_unique<InkSampleViewPanelController>(&center);
  EXPECT_EQ(panel->orginalSampleView()->colorSamples, moclLab());
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, moclLab());

  // The empty measured list must leave the placeholder in place, while the rising target arrives
  // reversed. The 4.5 step is exact in binary, so the reversed values equal ramp(95, 5) exactly.
  const std::vector<std::vector<CIELab>> ramps{{}, ramp(5, 95)};
  center.post(NotificationNames::updatedColorInkArrays, ramps);
  EXPECT_EQ(panel->orginalSampleView()->colorSamples, moclLab());
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, ramp(95, 5));

  center.post(NotificationNames::updatedColorInkArrays, std::vector<double>{1, 2, 3});  // wrong type
  center.post(NotificationNames::updatedColorInkArrays);
  // A payload of another type, or none, leaves the last good ramps on show instead of resetting
  // them to the placeholder.
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, ramp(95, 5));

  panel->showRamps({ramp(90, 20), ramp(95, 5)});
  panel->show();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_TRUE(curveeditors_test::screenshot(panel.get(), "ink-sample-panel"));

  // The center outlives the panel here, so a subscription left behind by the destructor would make
  // the next post call into a destroyed object.
  panel.reset();
  center.post(NotificationNames::updatedColorInkArrays, ramps);  // no panel left to reach
}

// Opened from its Linearization window's button, the panel stays over that
// window, and Ctrl+W closes the panel, not the window under it.
TEST(InkSamplePanel, FloatsOverItsLinearizationWindowAndClosesWithCtrlW) {
  // The main menu is shared by the whole process, so the test starts from a fresh standard set and
  // puts one back at the end.
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  platform::ScriptedPresenter presenter;
  auto controller = std::make_unique<v3LinearizationViewController>();
  controller->setPresenters(&presenter, &presenter);
  // Taken before the move below empties the unique_ptr; it stays usable as long as the window
  // keeps its controller.
  auto* linearization = controller.get();
  // The QPointer turns null if the window is destroyed, which lets the check after Ctrl+W tell a
  // deleted window from a living one.
  QPointer<platform::SceneWindow> window = new platform::SceneWindow(std::move(controller));
  window->show();
  ASSERT_TRUE(linearization->openFile(measurementwindows_test::sharedFixture("wedge21x2.ti3")));
  // Read once its measurements are smoothed against their target.
  const auto smoothed = [&] {
    const auto model = linearization->model();
    if (!model) return false;
    bool ready = false;
    // All three conditions are read under one lock, so they describe the same state of the model.
    model->withLock([&](auto& m) { ready = m.smoothedMeasurements && !m.smoothedMeasurements->empty() && !m.targetCIELab.empty(); });
    return ready;
  };
  ASSERT_TRUE(platform::TestHarness::waitUntil(smoothed, std::chrono::seconds(30)));
  linearization->findChild<QPushButton*>("showSampleViewPanelButton")->click();
  InkSampleViewPanelController* panel = nullptr;
  // The click returns nothing to hold on to, so the panel is looked up among the visible top-level
  // widgets.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<InkSampleViewPanelController*>(top); found && found->isVisible()) panel = found;
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return panel->isVisible(); }));
  // The file's own samples, not the stand-in ramp.
  EXPECT_NE(panel->orginalSampleView()->colorSamples, moclLab());
  EXPECT_NE(panel->correctedSampleView()->colorSamples, moclLab());
  // A widget has no window handle until its native window exists, so this is checked before the
  // transient parent is read through it.
  ASSERT_TRUE(panel->windowHandle());
  EXPECT_EQ(panel->windowHandle()->transientParent(), window->windowHandle());

  // The panel has to be the active window before the key is sent, as shortcuts are resolved
  // against the active window.
  QApplication::setActiveWindow(panel);
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return QApplication::activeWindow() == panel; }));
  QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return !panel->isVisible(); }));
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  // Deleted while the presenter is still alive, since the controller was given pointers to it;
  // anything unexpected presented during teardown is also reported below.
  delete window.data();
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}
