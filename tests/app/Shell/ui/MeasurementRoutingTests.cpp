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
#include "tests/support/DamagedWedge.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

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

// A CGATS wedge of 21 steps read `passes` times, each pass 0.2 L* darker
// than the one before, with a GRAY column or without. The row `cutId` keeps
// only its first `kept` fields, and the file may end right there.
std::string cgatsWedge(int passes, bool gray, int cutId = 0, std::size_t kept = 0, bool endsAtCut = false,
                       int sets = 0) {
  std::string text = "CGATS.17\nNUMBER_OF_FIELDS\t5\nBEGIN_DATA_FORMAT\n";
  text += gray ? "SAMPLE_ID\tGRAY\tLAB_L\tLAB_A\tLAB_B\n" : "SAMPLE_ID\tLAB_L\tLAB_A\tLAB_B\n";
  text += "END_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(sets ? sets : passes * 21) + "\nBEGIN_DATA\n";
  for (int pass = 0; pass < passes; ++pass)
    for (int step = 0; step < 21; ++step) {
      const int id = pass * 21 + step + 1;
      std::vector<std::string> fields{std::to_string(id)};
      if (gray) fields.push_back(std::to_string(step * 5));
      for (const auto& value : {platform::formatC("%.2f", 95 - step * 4.5 - pass * 0.2), std::string("0.10"),
                                std::string("-0.10")})
        fields.push_back(value);
      if (id == cutId) fields.resize(kept);
      for (std::size_t f = 0; f < fields.size(); ++f) text += (f ? "\t" : "") + fields[f];
      if (id == cutId && endsAtCut) return text;
      text += "\n";
    }
  return text + "END_DATA\n";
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

  // A six-ink wedge goes on to custom curve creation and fills its rows;
  // grays named by density past those the printer has channels for are told
  // where they went.
  presenter.answerPanel({inkWedge(folder, 6)});
  presenter.answerAlert("Open in Custom Curve Creation");
  presenter.answerAlert("OK");
  linearization->findChild<QPushButton*>("openMeasurementsButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return curves->session().channelCount() == 6; }));
  EXPECT_EQ(lastWarningButtons(), (std::vector<std::string>{"Open in Custom Curve Creation", "Cancel", "Load Anyway"}));
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    return !presenter.alertsShown().empty() &&
           presenter.alertsShown().back().messageText == "Inks Placed in Free Channels";
  }));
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

// Measurements with values that do not read, opened by File ▸ Open… into
// the Linearization window: a value that is not a number refuses the file,
// naming its rows, and the window keeps what it showed; rows the reader may
// skip (cut short) are loaded without and told.
TEST_F(MeasurementRoutingTest, RowsThatDoNotReadAreRefusedOrTold) {
  const auto previous = shared::setMeasurementDataAlertHandler(measurementDataAlertHandler());
  const fs::path folder = testsupport::temporaryHome();
  std::ifstream in(testsupport::fixturesDir() / "measurement" / "wedge21x2.ti3");
  const std::string wedge((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto replaced = [&](std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  std::string unreadable = wedge;
  for (const char* row : {"\n1 100 100 100 99.2423", "\n22 100 100 100 99.403"})
    unreadable = replaced(unreadable, row, std::string(row).substr(0, std::string(row).rfind(' ')) + " -");
  std::string nothing = "CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 3\nBEGIN_DATA\n";
  for (const char* row : {"1 0 zz x y", "2 50 ? ? ?", "3 100 n/a n/a n/a"}) nothing += std::string(row) + "\n";
  nothing += "END_DATA\n";
  // The first pass alone, its row 10 cut to its device values.
  std::string oneReadingCut = replaced(wedge, "NUMBER_OF_SETS 42", "NUMBER_OF_SETS 21");
  oneReadingCut.erase(oneReadingCut.find("\n22 100"), oneReadingCut.find("\nEND_DATA") - oneReadingCut.find("\n22 100"));
  oneReadingCut = replaced(oneReadingCut, "10 55 55 55 58.8972 0.600769 0.169455", "10 55 55 55");
  const struct {
    const char* name;
    std::string text;
    bool loaded;
    std::string title;
    std::vector<std::string> told;
  } cases[] = {
      {"zz.ti3",
       "CTI3\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R LAB_L LAB_A LAB_B\nNUMBER_OF_SETS 3\nBEGIN_DATA\n1 0 95 0 0\n"
       "2 50 zz 0 0\n3 100 5 0 0\nEND_DATA\n",
       false, "Failed to Load Measurement Data", {"line 7 (patch 2): L* \"zz\" is not a finite number"}},
      {"n-a.ti3", replaced(wedge, "53.5052", "n/a"), false, "Failed to Load Measurement Data",
       {"\u201Cn-a.ti3\u201D was not loaded: some of its rows hold a value that is not a number",
        "\nline 27 (patch 11): L* \"n/a\" is not a finite number\n"}},
      {"two.ti3", unreadable, false, "Failed to Load Measurement Data",
       {"\nline 17 (patch 1): L* \"-\" is not a finite number\nline 38 (patch 22): L* \"-\" is not a finite number\n"}},
      {"nothing.ti3", nothing, false, "Failed to Load Measurement Data",
       {"line 6 (patch 1): L* \"zz\"", "line 7 (patch 2): L* \"?\"", "line 8 (patch 3): L* \"n/a\""}},
      {"five.ti3", replaced(wedge, "53.5052 -0.104651 -0.327643", "53.5052"), true,
       "Some Measurement Rows Were Not Read",
       {"\u201Cfive.ti3\u201D was loaded without these rows:\n\nline 27 (patch 11): 5 columns, but its reading needs 7\n"}},
      // A row cut short that was its step's only reading: reading on
      // without it would draw every later step at another's place.
      {"cut-row.ti3", oneReadingCut, false, "Failed to Load Measurement Data",
       {"it lacks the only readings of some steps", "\n\nline 26 (patch 10): 4 columns, but its reading needs 7\n"}},
      {"gray-cut.txt", cgatsWedge(1, true, 11, 3), false, "Failed to Load Measurement Data",
       {"\n\nline 18 (patch 11): 3 columns, but its reading needs 5\n"}},
      // Replicates without device values: the step keeps its other pass.
      {"passes.txt", cgatsWedge(2, false, 32, 2), true, "Some Measurement Rows Were Not Read",
       {"line 39 (patch 32): 2 columns, but its reading needs 4",
        "Each of their steps is read from its other readings in the file, and no step moved"}},
      {"cut.txt", cgatsWedge(1, true, 15, 3, true), false, "Failed to Load Measurement Data",
       {"line 22 (patch 15): 3 columns, but its reading needs 5\n\nThe file is cut short: NUMBER_OF_SETS gives 21 "
        "readings, but it ends 15 lines after BEGIN_DATA, with no END_DATA, 14 of them readings; patches 16 to 21 "
        "are missing."}},
      // Without device values, which rows the count leaves out cannot be told.
      {"forty.txt", cgatsWedge(2, false, 0, 0, false, 40), false, "Failed to Load Measurement Data",
       {"\u201Cforty.txt\u201D gives NUMBER_OF_SETS 40, but its data block holds 42 rows before END_DATA: the "
        "header's count is smaller than the rows"}},
      // The reader's reason, where it refuses the whole file.
      {"short.ti3", wedge.substr(0, wedge.find("\n14 35 35") + 9), false, "Failed to Load Measurement Data",
       {"\u201Cshort.ti3\u201D is cut short: NUMBER_OF_SETS gives 42 readings, but it ends 14 lines after "
        "BEGIN_DATA, with no END_DATA, 13 of them readings.\n\n"}},
      {"ab.ti3", replaced(wedge, "53.5052 -0.104651", "53.5052 nan"), false, "Failed to Load Measurement Data",
       {"\nline 27 (patch 11): a* \"nan\" is not a finite number\n"}},
  };

  auto main = std::make_unique<platform::SceneWindow>(std::make_unique<QWidget>());
  main->show();
  QAction* open = TestHarness::menuAction(main->menuBar(), {"File", "Open…"});
  ASSERT_NE(open, nullptr);
  // The window first shows the whole wedge; each file after it either
  // replaces it or leaves it.
  std::vector<std::pair<std::string, std::string>> files{{"whole.ti3", wedge}};
  for (const auto& c : cases) files.emplace_back(c.name, c.text);
  v3LinearizationViewController* window = nullptr;
  std::string shown;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [name, text] = files[i];
    SCOPED_TRACE(name);
    std::ofstream(folder / name) << text;
    const auto before = presenter.alertsShown().size();
    presenter.answerPanel({folder / name});
    if (i > 0) presenter.answerAlert("OK");
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    open->trigger();
    EXPECT_TRUE(TestHarness::waitUntil([&] {
      window = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
      if (window && window->model()) window->model()->waitUntilIdle();
      return window && (i == 0 ? window->model() != nullptr : presenter.alertsShown().size() > before);
    }));
    TestHarness::pump();
    ASSERT_TRUE(window && window->model());
    const auto field = window->findChild<QLineEdit*>("measurementFileNameTextField")->text().toStdString();
    const auto steps = window->model()->withLock(
        [](auto& m) { return m.originalMeasurements ? m.originalMeasurements->size() : std::size_t{0}; });
    if (i == 0) {
      EXPECT_EQ(field, "whole.ti3");
      EXPECT_EQ(steps, 21u);
      shown = field;
      continue;
    }
    const auto& c = cases[i - 1];
    const auto alerts = presenter.alertsShown();
    EXPECT_EQ(alerts.size(), before + 1);
    const auto last = alerts.size() > before ? alerts.back() : platform::AlertRequest{};
    EXPECT_EQ(last.messageText, c.title);
    for (const auto& told : c.told)
      EXPECT_NE(last.informativeText.find(told), std::string::npos) << last.informativeText;
    EXPECT_EQ(field, c.loaded ? c.name : shown);
    EXPECT_EQ(steps, 21u);
    if (c.loaded) shown = field;
    const auto L10 = window->model()->withLock([](auto& m) { return (*m.originalMeasurements)[10].L; });
    // Step 50 is the replicate that was read, not a made-up value nor a
    // neighbour moved onto its place.
    if (std::string(c.name) == "five.ti3") {
      EXPECT_NEAR(L10, 53.2564, 1e-4);
    }
    if (std::string(c.name) == "passes.txt") {
      EXPECT_NEAR(L10, 50.0, 1e-9);
    }
  }
  shared::setMeasurementDataAlertHandler(previous);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// A 21-step wedge damaged as files get damaged, opened by File \u25B8 Open\u2026,
// by Window \u25B8 Linearization\u2026 and its Open Measurements button, and as
// a launch argument: each either loads with every reading at its own step
// (the table's step and L* as the file gives them, Dmax 1.648), or is refused
// with the reader's reason in the alert and the window keeps what it showed.
TEST_F(MeasurementRoutingTest, DamagedWedgesLoadAtTheirStepsOrAreRefusedSayingWhy) {
  const auto previous = shared::setMeasurementDataAlertHandler(measurementDataAlertHandler());
  using Wedge = testsupport::DamagedWedge;
  using F = Wedge::Format;
  using D = Wedge::Device;
  const std::string failed = "Failed to Load Measurement Data";
  struct Case {
    std::string name;
    Wedge wedge;
    bool loaded;
    std::string title;  // the alert shown, empty for none
    std::string told;  // {name}: the file's name as the alert quotes it
  };
  const std::vector<Case> cases{
      {"gray-45-left-out.txt", {F::cgats, D::value, {9}}, false, failed,
       "{name} has no reading at GRAY 45, though its other readings step by 5 from GRAY 0 "
       "to 100; its steps are spaced evenly, so the steps after a missing one would stand at other GRAY values "
       "than their own."},
      {"rgb-45-left-out.ti3", {F::ti3, D::value, {9}}, false, failed,
       "has no reading at RGB_R 45, though its other readings step by 5 from RGB_R 0 to 100"},
      {"k-45-left-out.ti3", {F::ti3, D::blackInk, {9}}, false, failed,
       "has no reading at GRAY_K 55, though its other readings step by 5 from GRAY_K 100 to 0"},
      {"gray-left-out-count-kept.txt", {F::cgats, D::value, {9}, -1, 21}, false, failed,
       "is short: NUMBER_OF_SETS gives 21 readings, but its data block holds only 20 lines before END_DATA"},
      {"blank.txt", {F::cgats, D::value, {}, 8}, true, "", ""},
      {"blank-plain.txt", {F::cgats, D::none, {}, 8}, true, "", ""},
      {"blank.ti3", {F::ti3, D::value, {}, 8}, true, "", ""},
      {"smaller.txt", {F::cgats, D::value, {}, -1, 18}, true, "", ""},
      {"smaller-k.ti3", {F::ti3, D::blackInk, {}, -1, 18}, true, "", ""},
      {"smaller-plain.txt", {F::cgats, D::none, {}, -1, 18}, false, failed,
       "{name} gives NUMBER_OF_SETS 18, but its data block holds 21 rows before END_DATA: the "
       "header's count is smaller than the rows, so which of them are the sheet's readings cannot be told."},
      {"larger-k.ti3", {F::ti3, D::blackInk, {}, -1, 25}, true, "Some Measurement Rows Were Not Read",
       "NUMBER_OF_SETS gives 25 readings, but the data block holds only 21 rows before END_DATA; each reading was "
       "taken at its own GRAY_K value."},
      {"larger-plain.txt", {F::cgats, D::none, {}, -1, 25}, false, failed,
       "{name} is short: NUMBER_OF_SETS gives 25 readings, but its data block holds only 21 "
       "lines before END_DATA, 21 of them readings."},
      {"spaces.txt", {F::cgats, D::value, {}, -1, 0, true}, false, failed,
       "{name} has its data rows separated by spaces, not tabs, under a tab-separated field list; only a "
       "tab-separated data block is read."},
      {"xyz.ti3", {F::ti3, D::value, {}, -1, 0, false, true}, false, failed,
       "{name} holds XYZ readings, not L*a*b*: its fields are SAMPLE_ID RGB_R XYZ_X XYZ_Y XYZ_Z, with no "
       "LAB_L."},
  };

  const fs::path folder = testsupport::temporaryHome();
  auto main = std::make_unique<platform::SceneWindow>(std::make_unique<QWidget>());
  main->show();
  QAction* open = TestHarness::menuAction(main->menuBar(), {"File", "Open\u2026"});
  QAction* linearization = TestHarness::menuAction(main->menuBar(), {"Window", "Linearization\u2026"});
  ASSERT_TRUE(open && linearization);
  const auto window = [] { return platform::WindowLauncher::openWindowOf<v3LinearizationViewController>(); };
  const auto shownName = [&] {
    auto* w = window();
    return w ? w->findChild<QLineEdit*>("measurementFileNameTextField")->text().toStdString() : std::string();
  };
  const std::map<std::string, std::function<void(const fs::path&)>> roads{
      {"File \u25B8 Open\u2026",
       [&](const fs::path& file) {
         presenter.answerPanel({file});
         main->activateWindow();
         QApplication::setActiveWindow(main.get());
         open->trigger();
       }},
      {"Open Measurements\u2026",
       [&](const fs::path& file) {
         linearization->trigger();
         ASSERT_TRUE(TestHarness::waitUntil([&] { return window() != nullptr; }));
         presenter.answerPanel({file});
         window()->findChild<QPushButton*>("openMeasurementsButton")->click();
       }},
      {"launch argument",
       [&](const fs::path& file) {
         QApplication::setActiveWindow(nullptr);
         AppDelegate::openURLs(launchFiles(QStringList{"velinor", QString::fromStdString(file.string())}));
       }},
  };
  for (const auto& [road, openFile] : roads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(road + ": " + c.name);
      const auto file = folder / (std::to_string(&c - cases.data()) + "-" + road.substr(0, 4) + "-" + c.name);
      std::ofstream(file) << c.wedge.text();
      const auto before = presenter.alertsShown().size();
      const auto shownBefore = shownName();
      if (!c.title.empty()) presenter.answerAlert("OK");
      openFile(file);
      EXPECT_TRUE(TestHarness::waitUntil([&] {
        if (auto* w = window(); w && w->model()) w->model()->waitUntilIdle();
        return presenter.alertsShown().size() > before || shownName() == file.filename().string();
      }));
      TestHarness::pump();
      if (auto* w = window(); w && w->model()) w->model()->waitUntilIdle();
      TestHarness::pump();
      const auto alerts = presenter.alertsShown();
      EXPECT_EQ(alerts.size(), before + (c.title.empty() ? 0 : 1));
      // An alert shown where none was scripted, or none where one was: the
      // next case starts from the alerts as they stand.
      if (alerts.size() != before + (c.title.empty() ? 0 : 1)) continue;
      if (!c.title.empty()) {
        auto told = c.told;
        if (const auto at = told.find("{name}"); at != std::string::npos)
          told.replace(at, 6, "\u201C" + file.filename().string() + "\u201D");
        EXPECT_EQ(alerts.back().messageText, c.title);
        EXPECT_NE(alerts.back().informativeText.find(told), std::string::npos) << alerts.back().informativeText;
      }
      auto* w = window();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(shownName(), c.loaded ? file.filename().string() : shownBefore);
      if (!c.loaded) continue;
      auto* table = w->findChild<QTableWidget*>("ogMeasurementTableView");
      EXPECT_EQ(table->rowCount(), 21);
      for (int step = 0; step < std::min(table->rowCount(), 21); ++step) {
        EXPECT_EQ(table->item(step, 0)->text().toStdString(), std::to_string(5 * step));
        EXPECT_NEAR(platform::parseDouble(table->item(step, 1)->text().toStdString()).value(),
                    Wedge::lightnessAt(step), 0.006)
            << "step " << 5 * step;
      }
      EXPECT_EQ(w->findChild<QLabel*>("dMaxLabel")->text().toStdString(), "1.648");
    }
  }
  shared::setMeasurementDataAlertHandler(previous);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

}  // namespace
}  // namespace app
