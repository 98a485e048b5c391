#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementAlerts.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "shared/measurement/MeasurementDataAlert.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <fstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TestHarness;

// A CGATS wedge of `inks` ink ramps of 21 steps, each ink 9 L* darker than
// the one before at every step.
fs::path inkWedge(const fs::path& folder, int inks) {
  std::string text = "CGATS.17\nNUMBER_OF_FIELDS\t5\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tGRAY\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n";
  text += "NUMBER_OF_SETS\t" + std::to_string(inks * 21) + "\nBEGIN_DATA\n";
  int id = 0;
  for (int ink = 0; ink < inks; ++ink)
    for (int step = 0; step < 21; ++step)
      text += std::to_string(++id) + "\t" + std::to_string(step * 5) + "\t" +
              platform::formatC("%.2f", 95 - step * 2.5 - ink * 9) + "\t0.00\t0.00\n";
  text += "END_DATA\n";
  const auto file = folder / (std::to_string(inks) + "-ink-wedge.txt");
  std::ofstream(file) << text;
  return file;
}

class MeasurementRoutingTest : public ::testing::Test {
 protected:
  platform::ScriptedPresenter presenter;
  void SetUp() override {
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    platform::setDefaultPresenters(&presenter, &presenter);
    // main.cpp's scenes, then its launch.
    v2CustomCurveCreationViewController::registerScene();
    v3LinearizationViewController::registerScene();
    AppDelegate::applicationDidFinishLaunching();
  }
  void TearDown() override {
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
    MeasurementWindowRouter::setApplication(nullptr);
    platform::SceneRegistry::shared().removeAll();
    platform::setDefaultPresenters(nullptr, nullptr);
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
  }
  // The screen-warning alert's buttons as last shown.
  std::vector<std::string> lastWarningButtons() const {
    const auto shown = presenter.alertsShown();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if (it->messageText == "Measurement File May Be for a Different Screen") return it->buttons;
    return {};
  }
};

// The wrong-screen alert's "Open in …" opens the file in the screens this
// application has, and is not offered for those it has not.
TEST_F(MeasurementRoutingTest, OpenInOtherScreenReachesTheWindowsThatExist) {
  const fs::path folder = testsupport::temporaryHome();
  platform::SceneWindow* main = new platform::SceneWindow(std::make_unique<QWidget>());
  main->show();

  // Custom curve creation, from the Window menu, given a single-ink wedge.
  QAction* custom = TestHarness::menuAction(main->menuBar(), {"Window", "Custom Curve Creation…"});
  ASSERT_NE(custom, nullptr);
  custom->trigger();
  auto* curves = platform::WindowLauncher::openWindowOf<v2CustomCurveCreationViewController>();
  ASSERT_NE(curves, nullptr);
  presenter.answerPanel({inkWedge(folder, 1)});
  presenter.answerAlert("Open in Single-Channel Linearization");
  curves->findChild<QPushButton*>("openMeasurementData")->click();
  EXPECT_EQ(lastWarningButtons(),
            (std::vector<std::string>{"Open in Single-Channel Linearization", "Cancel", "Load Anyway"}));
  EXPECT_EQ(curves->session().channelCount(), 0u);
  // The linearization window opens with the wedge read.
  v3LinearizationViewController* linearization = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    linearization = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
    if (linearization && linearization->model()) linearization->model()->waitUntilIdle();
    return linearization && linearization->model();
  }));
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    return linearization->model()->withLock([](auto& m) { return m.originalMeasurements && m.originalMeasurements->size() == 21; });
  }));

  // A four-ink wedge belongs to multi-channel linearization, which has no
  // window here: only Cancel and Load Anyway.
  presenter.answerPanel({inkWedge(folder, 4)});
  presenter.answerAlert("Cancel");
  linearization->findChild<QPushButton*>("openMeasurementsButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return lastWarningButtons().size() == 2; }));
  EXPECT_EQ(lastWarningButtons(), (std::vector<std::string>{"Cancel", "Load Anyway"}));

  // A six-ink wedge goes on to custom curve creation and fills its rows.
  presenter.answerPanel({inkWedge(folder, 6)});
  presenter.answerAlert("Open in Custom Curve Creation");
  linearization->findChild<QPushButton*>("openMeasurementsButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return curves->session().channelCount() == 6; }));
  EXPECT_EQ(lastWarningButtons(), (std::vector<std::string>{"Open in Custom Curve Creation", "Cancel", "Load Anyway"}));
  EXPECT_TRUE(platform::SceneWindow::containing(curves)->isVisible());
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// A file a window read through its own open button is listed under File ▸
// Open Recent; choosing it opens it through the router as File ▸ Open… does,
// and a file that has gone since gets its destination's alert and leaves the
// list.
TEST_F(MeasurementRoutingTest, OpenRecentListsWhatWindowsReadAndOpensItAgain) {
  const fs::path folder = testsupport::temporaryHome();
  platform::RecentDocuments::shared().clear();
  auto main = std::make_unique<platform::SceneWindow>(std::make_unique<QWidget>());
  main->show();
  QAction* item = TestHarness::menuAction(main->menuBar(), {"Window", "Linearization…"});
  ASSERT_NE(item, nullptr);
  item->trigger();
  auto* first = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
  ASSERT_NE(first, nullptr);
  const fs::path wedge = inkWedge(folder, 1);
  const fs::path later = folder / "later.txt";
  fs::copy_file(wedge, later);
  for (const auto& file : {later, wedge}) {
    presenter.answerPanel({file});
    first->findChild<QPushButton*>("openMeasurementsButton")->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return first->model() != nullptr; }));
    first->model()->waitUntilIdle();
  }
  EXPECT_EQ(platform::RecentDocuments::shared().documents(), (std::vector<fs::path>{wedge, later}));
  delete platform::SceneWindow::containing(first);
  TestHarness::pump();

  QAction* recent = TestHarness::menuAction(main->menuBar(), {"File", "Open Recent", "1-ink-wedge.txt"});
  ASSERT_NE(recent, nullptr);
  recent->trigger();
  v3LinearizationViewController* reopened = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    reopened = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
    if (reopened && reopened->model()) reopened->model()->waitUntilIdle();
    return reopened && reopened->model();
  }));
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    return reopened->model()->withLock(
        [](auto& m) { return m.originalMeasurements && m.originalMeasurements->size() == 21; });
  }));

  QAction* gone = TestHarness::menuAction(main->menuBar(), {"File", "Open Recent", "later.txt"});
  ASSERT_NE(gone, nullptr);
  fs::remove(later);
  const auto alertsBefore = presenter.alertsShown().size();
  presenter.answerAlert("OK");
  gone->trigger();
  TestHarness::pump();
  ASSERT_EQ(presenter.alertsShown().size(), alertsBefore + 1);
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Failed to Load Measurement Data");
  EXPECT_EQ(platform::RecentDocuments::shared().documents(), std::vector<fs::path>{wedge});
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// Broken .ti3 files opened from the desktop: the readers and the loading
// steps each find the fault, and the user gets one alert per file.
TEST_F(MeasurementRoutingTest, ABrokenMeasurementFileGetsOneFailureAlert) {
  // The readers' complaints reach the user as main.cpp's launch sets up.
  const auto previous = shared::setMeasurementDataAlertHandler(measurementDataAlertHandler());
  std::ifstream in(testsupport::fixturesDir() / "measurementwindows/wedge21-start400-lab.ti3");
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no data lines", good.substr(0, good.find("BEGIN_DATA\n") + 11) + "END_DATA\n"},
      {"no LAB_L field", replaced("LAB_L", "LAB_Q")},
      {"too many sets", replaced("NUMBER_OF_SETS 21", "NUMBER_OF_SETS 2100")},
      {"no set count", replaced("NUMBER_OF_SETS 21", "")},
      {"header alone", good.substr(0, good.find("NUMBER_OF_FIELDS"))},
  };
  int index = 0;
  for (const auto& c : cases) {
    const fs::path file = testsupport::temporaryHome() / ("broken-" + std::to_string(++index) + ".ti3");
    std::ofstream(file) << c.text;
    const auto before = presenter.alertsShown().size();
    presenter.answerAlert("OK");
    AppDelegate::openURLs({file});
    TestHarness::pump();
    if (auto* window = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
        window && window->model())
      window->model()->waitUntilIdle();
    TestHarness::pump();
    const auto shown = presenter.alertsShown();
    int failures = 0;
    std::string titles;
    for (auto k = before; k < shown.size(); ++k) {
      failures += shown[k].messageText == "Failed to Load Measurement Data";
      titles += shown[k].messageText + "; ";
    }
    EXPECT_EQ(failures, 1) << c.what << ": " << titles;
  }
  shared::setMeasurementDataAlertHandler(previous);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

}  // namespace
}  // namespace app
