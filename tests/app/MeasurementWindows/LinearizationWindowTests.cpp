/*
 * Drives the real linearization window, with its model and its files, from opening a measurement
 * to each kind of export. A test builds a Window, queues the answers for the alerts and panels to
 * come, and calls the controller as the menus and buttons would. The model works on a queue of its
 * own, so the tests call settle() before they read results, and they read the model under its
 * lock. Saved files are read back, and where jq, xmllint or Argyll's tools are installed, these
 * check them too. Some state belongs to the process, such as the main menu, the driver roots and
 * the measured patches panel, so tests that change it must allow for one another.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationSegues.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationWindowRules.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/CurveEditors/ui/FWLabView.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/Negatives/ui/ImagePreviewViewController.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/SceneWindow.hpp"

#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/ui/DropOverlay.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/Menu.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfile.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"
#include "tests/support/SorvaneDriverTree.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>

#include <sys/stat.h>

using namespace app;
using shared::CIELab;
namespace fs = std::filesystem;
using measurementwindows_test::sharedFixture;

namespace {

// A curve file for seven inks. Opened alone it gives the window a placeholder measurement;
// together with a measurement it supplies the channels to be linearized.
fs::path quadFixture() { return testsupport::fixturesDir() / "linearization" / "seven-ink.quad"; }

// One linearization window with its scripted answers and a record of what it announces. The
// presenter and the center are declared before the controller because it holds pointers to both
// and must be destroyed first. The observers capture this, so a Window has to stay where it was
// built.
struct Window {
  platform::ScriptedPresenter presenter;
  // A center of its own, so announcements of other windows in the same test do not end up in the
  // lists below.
  platform::NotificationCenter center;
  std::unique_ptr<v3LinearizationViewController> controller;
  // One entry for each announced correction; the tests compare its size to see whether a rebuild
  // was announced.
  std::vector<std::vector<double>> corrections;
  std::vector<std::vector<std::vector<CIELab>>> inkArrays;
  platform::NotificationCenter::ObserverToken correctionToken, inkToken;

  Window() {
    controller = std::make_unique<v3LinearizationViewController>();
    controller->setPresenters(&presenter, &presenter);
    controller->setNotificationCenter(&center);
    controller->resize(1180, 760);
    correctionToken = center.addObserver(NotificationNames::didUpdateCorrectionCurve, [this](const platform::Notification& n) {
      // The pointer form of any_cast gives null for a payload of another type, so such a
      // notification is passed over instead of throwing.
      if (auto* curve = std::any_cast<std::vector<double>>(&n.object)) corrections.push_back(*curve);
    });
    inkToken = center.addObserver(NotificationNames::updatedColorInkArrays, [this](const platform::Notification& n) {
      if (auto* lists = std::any_cast<std::vector<std::vector<CIELab>>>(&n.object)) inkArrays.push_back(*lists);
    });
  }
  // Until the model's queue and the main queue have nothing left.
  void settle() {
    // One round may not be enough: the model's results are delivered on the main queue, and
    // handling them can set the model to work again. The model is fetched anew in each round
    // because opening a file can replace it.
    for (int round = 0; round < 6; ++round) {
      if (auto model = controller->model()) model->waitUntilIdle();
      platform::TestHarness::pump();
    }
  }
  template <class T>
  T* find(const char* name) const {
    // Looks the control up by object name and type. It gives null when either does not match, so a
    // renamed control shows up as a crash or a failed assertion in the test.
    return controller->findChild<T*>(name);
  }
  std::vector<std::string> alertTitles() const {
    std::vector<std::string> titles;
    for (const auto& alert : presenter.alertsShown()) titles.push_back(alert.messageText);
    return titles;
  }
  // Picks the item by the tag in its data, not by its position in the menu. Where a test needs
  // what follows from the user's choice, it calls didSelectExportFileType itself.
  void selectExport(int tag) {
    auto* menu = find<QComboBox>("exportTypePopUpMenu");
    menu->setCurrentIndex(menu->findData(tag));
  }
};

// Gives back the full path, so a call can stand directly inside openFile or a drop.
fs::path writeFile(const std::string& name, const std::string& text) {
  const fs::path file = testsupport::temporaryHome() / name;
  platform::writeFileAtomically(file, text);
  return file;
}

// The built-in calibration target's patches as a CGATS reading named by cell.
fs::path calibrationTargetReading() {
  const auto& target = shared::VLNCalibrationTargetReference::builtInV1();
  std::string text =
      "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_NAME\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" +
      std::to_string(target.patches.size()) + "\nBEGIN_DATA\n";
  for (const auto& patch : target.patches) {
    // Maps the 8-bit value linearly to L*: 0 gives 6, 255 gives 95, and 128 about 50.7. The steps
    // of the target therefore stay in order and apart from one another.
    const double L = 6.0 + 89.0 * static_cast<double>(patch.dv8) / 255.0;
    // The cell name is a letter for the row and a number counted from 1 for the column, so row 0,
    // column 0 is A1. The window matches the patches to the printed sheet by these names.
    text += std::string(1, static_cast<char>('A' + patch.row)) + std::to_string(patch.col + 1) + "\t" +
            platform::formatC("%.3f", L) + "\t0.000\t0.000\n";
  }
  return writeFile("target.txt", text + "END_DATA\n");
}

// The Argyll wedge as a tab-separated text file.
fs::path wedgeText() {
  // Each space becomes a tab, those inside quotes included, which makes the columns tab-separated
  // without changing a value.
  std::string text = platform::readFileText(sharedFixture("wedge21x2.ti3"));
  for (auto& c : text)
    if (c == ' ') c = '\t';
  return writeFile("wedge.txt", text);
}

// The named readings with their names handed round, so neither the names
// nor the reading order show the wedge.
fs::path scrambledNamedReading() {
  auto lines = platform::splitLinesLF(platform::readFileText(sharedFixture("wedge21x2-named.ti3")));
  std::vector<std::size_t> data;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line with a quoted word counts as a reading unless it begins with one of the header
    // keywords listed here. Both its index and its name, quotes included, are kept for the
    // exchange below.
    const auto open = lines[i].find('"');
    if (open == std::string::npos || lines[i].rfind("DESCRIPTOR", 0) == 0 || lines[i].rfind("ORIGINATOR", 0) == 0 ||
        lines[i].rfind("CREATED", 0) == 0 || lines[i].rfind("DEVICE_CLASS", 0) == 0 ||
        lines[i].rfind("TARGET_INSTRUMENT", 0) == 0)
      continue;
    data.push_back(i);
    names.push_back(lines[i].substr(open, lines[i].find('"', open + 1) - open + 1));
  }
  // The rows are copied before lines is written to, since each new line is made from the old text
  // of another one.
  std::vector<std::string> rows;
  for (const auto index : data) rows.push_back(lines[index]);
  for (std::size_t k = 0; k < data.size(); ++k) {
    auto line = rows[(k * 17) % rows.size()];
    const auto open = line.find('"');
    line.replace(open, line.find('"', open + 1) - open + 1, names[(k * 5) % names.size()]);
    lines[data[k]] = line;
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return writeFile("scrambled.ti3", text);
}

// Looks in two fixed folders and not along PATH. An empty result lets the caller leave out the
// check that needs the tool.
std::optional<fs::path> tool(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin"})
    if (fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
  return std::nullopt;
}

// Gives the exit status alone; what the program prints is not looked at. The time limit keeps a
// tool that hangs from holding up the whole run.
int run(const fs::path& program, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.executable = program;
  request.arguments = std::move(arguments);
  request.timeout = std::chrono::seconds(30);
  return platform::runProcess(request).exitStatus;
}

}  // namespace

TEST(LinearizationWindow, OpensAMeasurementAndAnnouncesIt) {
  Window w;
  EXPECT_TRUE(curveeditors_test::screenshot(w.controller.get(), "linearization-empty"));
  EXPECT_EQ(w.controller->handledExtensions(), (std::set<std::string>{"txt", "csv", "ti3", "quad", "sch"}));

  // The curve is opened first, on purpose: it brings a placeholder measurement with it, and the
  // real measurement opened next must take the placeholder's place while keeping the curve.
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  // The text after << is evaluated just when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(w.presenter.alertsShown().empty()) << w.alertTitles().front();

  auto model = w.controller->model();
  ASSERT_TRUE(model);
  // The readings are copied under the lock, so the comparisons below can run without holding up
  // the model.
  const auto raw = model->withLock([](SingleChannelLinearizationModel& m) { return *m.rawMeasurements; });
  auto* table = w.find<QTableWidget>("ogMeasurementTableView");
  EXPECT_EQ(table->rowCount(), static_cast<int>(raw.size()));
  // The first column holds the step in percent, written without trailing zeros, and is checked
  // against the same rule that the window uses.
  EXPECT_EQ(table->item(1, 0)->text().toStdString(), platform::formatC("%g", stepPercent(1, raw.size())));
  EXPECT_EQ(w.find<QLineEdit>("measurementFileNameTextField")->text(), "wedge21x2.ti3");
  // Argyll's darkest patch reads L* 0: no finite density.
  EXPECT_EQ(raw.back().L, 0);
  EXPECT_EQ(w.find<QLabel>("dMaxLabel")->text(), QString("\u221E"));
  EXPECT_FALSE(w.controller->labView()->smoothedLab.empty());
  EXPECT_FALSE(w.controller->labView()->targetLab.empty());
  EXPECT_FALSE(w.controller->quadCurveGraph()->quadCurve.empty());
  // The opened curve survived the change from placeholder to measurement.
  EXPECT_FALSE(model->withLock([](SingleChannelLinearizationModel& m) { return m.isStandIn; }));
  EXPECT_TRUE(model->withLock([](SingleChannelLinearizationModel& m) { return m.inputQuadValues.has_value(); }));

  ASSERT_FALSE(w.corrections.empty());
  EXPECT_FALSE(w.corrections.back().empty());
  ASSERT_FALSE(w.inkArrays.empty());
  ASSERT_EQ(w.inkArrays.back().size(), 2u);
  // The lists are announced for previews and so are reduced to 21 entries at most, however many
  // readings there are.
  EXPECT_LE(w.inkArrays.back()[0].size(), 21u);
  EXPECT_LE(w.inkArrays.back()[1].size(), 21u);
  EXPECT_FALSE(w.inkArrays.back()[1].empty());
  EXPECT_TRUE(curveeditors_test::screenshot(w.controller.get(), "linearization-measurement"));

  // Each curve type rebuilds and announces again.
  auto* curveType = w.find<QComboBox>("curveTypeSelectionMenu");
  for (int tag = 1; tag <= 4; ++tag) {
    // The count is taken before the change, because what matters is that a new announcement comes,
    // not what it holds. Setting the index does not stand for the user's choice, so the handler is
    // called as well.
    const auto before = w.corrections.size();
    curveType->setCurrentIndex(curveType->findData(tag));
    w.controller->didSelectCurveType();
    w.settle();
    EXPECT_GT(w.corrections.size(), before) << tag;
    EXPECT_TRUE(curveeditors_test::screenshot(w.controller.get(), "linearization-curve-type-" + std::to_string(tag)));
  }
}

TEST(LinearizationWindow, PlaceholderForACurveAlone) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  w.settle();
  auto model = w.controller->model();
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->withLock([](SingleChannelLinearizationModel& m) { return m.isStandIn; }));
  EXPECT_EQ(w.find<QTableWidget>("ogMeasurementTableView")->rowCount(), 21);
  EXPECT_EQ(w.find<QSlider>("mainSmoothingSlider")->maximum(), 10);
  EXPECT_EQ(w.find<QLineEdit>("quadFileNameTextField")->text(), "seven-ink.quad");
  EXPECT_FALSE(w.controller->quadCurveGraph()->ogQuadCurve.empty());
  EXPECT_FALSE(w.controller->quadCurveGraph()->quadCurve.empty());

  // The box does nothing to the placeholder; the next measurement takes it.
  w.find<QCheckBox>("usePositiveGravureCheckBox")->setChecked(true);
  // The box is set in code, so its handler is called by hand. The choice is stored in the
  // placeholder's model and has to pass to the model of the next measurement.
  w.controller->didChangeCorrectionType();
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return m.correctionCurveType; }),
            CorrectionCurveType::positve);
  ASSERT_TRUE(w.controller->openFile(wedgeText()));
  w.settle();
  EXPECT_FALSE(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.isStandIn; }));
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.correctionCurveType; }),
            CorrectionCurveType::positve);
}

// A failed load must leave the window as it was: the same model object, the same file name in the
// field, and one alert to say what happened.
TEST(LinearizationWindow, AReadingThatFailsKeepsTheEarlierOne) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const auto before = w.controller->model();
  // The answer is true although the contents are of no use: the window took charge of the file and
  // reported the trouble itself. A file that does not exist gives false.
  EXPECT_TRUE(w.controller->openFile(writeFile("junk.txt", "hello\nworld\n")));
  w.settle();
  EXPECT_EQ(w.alertTitles(), (std::vector<std::string>{"Failed to Load Measurement Data"}));
  EXPECT_EQ(w.controller->model(), before);
  EXPECT_EQ(w.find<QLineEdit>("measurementFileNameTextField")->text(), "wedge21x2.ti3");
  EXPECT_FALSE(w.controller->openFile(testsupport::temporaryHome() / "missing.ti3"));
  // A chrome profile that cannot be read says nothing through the router.
  EXPECT_FALSE(w.controller->openFile(writeFile("bad.sch", "{")));
}

TEST(LinearizationWindow, DropsLoadCurvesAndMeasurements) {
  Window w;
  // The window is shown before the drops because they are aimed at a point in it, which needs a
  // real size and a visible widget.
  w.controller->show();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return w.controller->isVisible(); }));
  const QPoint middle(w.controller->width() / 2, w.controller->height() / 2);
  const auto cmxf = measurementwindows_test::fixture("wedge21-m0.cmxf");
  EXPECT_FALSE(platform::TestHarness::dragFiles(w.controller.get(), middle, {cmxf}));
  // A chrome profile is among the extensions that openFile handles, but a drop of one is refused,
  // as is a folder.
  EXPECT_FALSE(platform::TestHarness::dragFiles(w.controller.get(), middle, {writeFile("p.sch", "{}")}));
  EXPECT_FALSE(platform::TestHarness::dragFiles(w.controller.get(), middle, {testsupport::temporaryHome()}));
  // Curve and measurement arrive in one drop, and both must be in place afterwards, without an
  // alert.
  EXPECT_TRUE(platform::TestHarness::dropFiles(w.controller.get(), middle,
                                               {quadFixture(), wedgeText()}));
  w.settle();
  ASSERT_TRUE(w.controller->quadData());
  EXPECT_TRUE(w.alertTitles().empty()) << w.alertTitles().front() << w.presenter.alertsShown().front().informativeText;
  EXPECT_EQ(w.find<QLineEdit>("measurementFileNameTextField")->text(), "wedge.txt");
  EXPECT_FALSE(w.controller->quadCurveGraph()->quadCurve.empty());
  w.controller->close();
}

// Names longer than their fields show from their start, the whole name in
// the tooltip.
TEST(LinearizationWindow, LongFileNamesShowTheirStart) {
  Window w;
  w.controller->show();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return w.controller->isVisible(); }));
  const std::string measurement = "Hahnemuehle-Platinum-Rag-2026-12-step-wedge_scan-SMT-21.txt";
  const std::string curve = "Hahnemuehle-Platinum-Rag-seven-ink-linearized-final.quad";
  // The contents are those of the fixtures, so the long name is the sole difference and the files
  // load as usual.
  const fs::path wedge = writeFile(measurement, platform::readFileText(wedgeText()));
  const fs::path quad = writeFile(curve, platform::readFileText(quadFixture()));
  const QPoint middle(w.controller->width() / 2, w.controller->height() / 2);
  ASSERT_TRUE(platform::TestHarness::dropFiles(w.controller.get(), middle, {quad, wedge}));
  w.settle();
  EXPECT_TRUE(w.alertTitles().empty());
  for (const auto& [field, name] : {std::pair<const char*, std::string>{"measurementFileNameTextField", measurement},
                                    {"quadFileNameTextField", curve}}) {
    SCOPED_TRACE(field);
    auto* shown = w.find<QLineEdit>(field);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text().toStdString(), name);
    // Guards the test itself: if the name fitted into the field, the checks for the cursor and the
    // tooltip would say little about long names.
    EXPECT_GT(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width()) << "the name must not fit";
    // A line edit scrolls to keep its cursor in view, so a cursor at 0 is what makes the start of
    // the name visible.
    EXPECT_EQ(shown->cursorPosition(), 0);
    EXPECT_EQ(shown->toolTip().toStdString(), name);
  }
  EXPECT_TRUE(curveeditors_test::screenshot(w.controller.get(), "linearization-long-names"));
  w.controller->close();
}

// The drag-and-drop trace lines are the system log's, whole and tagged, not
// the window's log categories or standard output.
TEST(LinearizationWindow, DragAndDropTracesGoToTheSystemLog) {
  // Records may come from other threads, hence the lock around the list.
  std::mutex lock;
  std::vector<platform::LogRecord> records;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) {
    std::lock_guard guard(lock);
    records.push_back(record);
  });
  {
    // The window lives in a block of its own, so it is gone before the capture is taken off and
    // its closing messages are recorded as well.
    Window w;
    w.controller->show();
    ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return w.controller->isVisible(); }));
    const QPoint middle(w.controller->width() / 2, w.controller->height() / 2);
    EXPECT_TRUE(platform::TestHarness::dropFiles(w.controller.get(), middle, {wedgeText()}));
    w.settle();
    w.controller->close();
  }
  // From here no more records arrive, which is why the list can be read below without the lock.
  platform::SystemLog::captureForTesting(nullptr);
  std::vector<std::string> dnd;
  for (const auto& record : records)
    if (record.message.starts_with("[DND")) {
      EXPECT_EQ(record.category, "DND") << record.message;
      EXPECT_EQ(record.level, platform::LogLevel::notice) << record.message;
      dnd.push_back(record.message);
    }
  // Compares whole lines, so a message that was cut short or split in two does not pass.
  const auto has = [&](const std::string& line) { return std::find(dnd.begin(), dnd.end(), line) != dnd.end(); };
  EXPECT_TRUE(has("[DND] viewDidLoad - drag and drop setup complete. overlay hidden: false"));
  EXPECT_TRUE(has("[DND Overlay] performDragOperation - processedAny: true"));
}

// Covers two cases of late news. A model that was replaced keeps working for as long as somebody
// holds it, and a window can be closed while its model is still building. In neither case may the
// results be handed to the window.
TEST(LinearizationWindow, ReportsOfAnOldModelOrAGoneWindowAreDropped) {
  auto w = std::make_unique<Window>();
  ASSERT_TRUE(w->controller->openFile(sharedFixture("wedge21x2.ti3")));
  // This reference keeps the first model alive after the window has gone over to the second.
  auto first = w->controller->model();
  ASSERT_TRUE(w->controller->openFile(wedgeText()));
  // The first model's build still runs; nothing it says reaches the window.
  first->scheduleSetupCorrectionCurve();
  w->settle();
  // Taken after everything has settled, so a further announcement could come just from the old
  // model, which is set to work once more.
  const auto count = w->corrections.size();
  first->scheduleSetupCorrectionCurve();
  first->waitUntilIdle();
  // Lets the main queue deliver whatever the old model posted; without it the check could pass
  // because nothing had been delivered yet.
  platform::TestHarness::pump();
  EXPECT_EQ(w->corrections.size(), count);
  // A window closed while its model works is never called again.
  auto second = w->controller->model();
  second->scheduleSetupCorrectionCurve();
  // The controller goes while the build may still be running. There is nothing to compare
  // afterwards: the test passes if the model can finish and the main queue can be emptied without
  // touching the closed window.
  w->controller.reset();
  second->waitUntilIdle();
  platform::TestHarness::pump();
}

TEST(LinearizationWindow, TableEditsAndListOperations) {
  Window w;
  EXPECT_EQ(w.find<QLabel>("dMaxLabel")->text(), QString("\u2014"));  // nothing loaded yet
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  auto model = w.controller->model();
  auto* table = w.find<QTableWidget>("ogMeasurementTableView");
  auto* dmax = w.find<QLabel>("dMaxLabel");
  const auto dmaxBefore = dmax->text();
  // The last row is the darkest patch in this wedge, so it is the one that sets the maximum
  // density.
  const int last = table->rowCount() - 1;
  table->item(3, 1)->setText("40");  // a middle row: Dmax stays
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return (*m.rawMeasurements)[3].L; }), 40);
  EXPECT_EQ(dmax->text(), dmaxBefore);
  // 7.9 gives a density of about 2.06. The tolerance of 0.0005 is half a unit in the third decimal
  // place of the label.
  table->item(last, 1)->setText("7.9");
  EXPECT_NEAR(platform::parseDouble(dmax->text().toStdString()).value(), maximumDensity({CIELab::fromL(7.9)}), 0.0005);
  table->item(2, 0)->setText("55");  // the step column is not an edit
  // The original reading is the measure here: text typed into the step column must not find its
  // way into the L* of that row.
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return (*m.rawMeasurements)[2].L; }),
            model->withLock([](SingleChannelLinearizationModel& m) { return (*m.originalMeasurements)[2].L; }));
  w.settle();

  w.controller->revertMeasurements();
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return *m.rawMeasurements; }),
            model->withLock([](SingleChannelLinearizationModel& m) { return *m.originalMeasurements; }));
  // The table shows L* to two decimal places, so the model's value is rounded the same way before
  // the two are compared.
  EXPECT_EQ(platform::parseDouble(table->item(last, 1)->text().toStdString()).value(),
            std::round(model->withLock([&](SingleChannelLinearizationModel& m) { return (*m.rawMeasurements)[last].L; }) * 100) / 100);
  EXPECT_NEAR(platform::parseDouble(dmax->text().toStdString()).value(), maximumDensity({CIELab::fromL(7.9)}), 0.0005);

  // A point dragged in the Lab plot: the end point moves the target and Dmax.
  auto edited = model->withLock([](SingleChannelLinearizationModel& m) { return *m.rawMeasurements; });
  edited.back().L = 9;
  // Calls the plot's delegate directly in place of a drag with the mouse. The plot holds the
  // delegate weakly, so it has to be locked for the call.
  w.controller->labView()->delegate.lock()->labViewDidEditMeasurements(edited, true);
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return m.rawMeasurements->back().L; }), 9);
  EXPECT_NEAR(platform::parseDouble(dmax->text().toStdString()).value(), maximumDensity({CIELab::fromL(9)}), 0.0005);
  EXPECT_EQ(table->item(last, 1)->text(), "9");

  w.controller->sortMeasurements();
  const auto sorted = model->withLock([](SingleChannelLinearizationModel& m) { return *m.rawMeasurements; });
  // Sorted means from light to dark, the paper first; equal neighbours are allowed.
  for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i - 1].L, sorted[i].L);
  w.controller->pivotMeasurements();
  w.settle();

  // Without a model the list operations do nothing harmful.
  Window empty;
  empty.controller->pivotMeasurements();
  empty.controller->sortMeasurements();
  empty.controller->revertMeasurements();
  // Nothing was opened, so nothing failed to load.
  empty.find<QPushButton>("showMeasuredPatchGridButton")->click();
  EXPECT_EQ(empty.alertTitles(), (std::vector<std::string>{"No Measurement Data Loaded"}));
}

TEST(LinearizationWindow, SmoothingControls) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  auto model = w.controller->model();
  auto* spline = w.find<QLineEdit>("splineSmoothingTextField");
  // 17 is just past the limit. It must raise the warning and leave the factor at 1, while 16 and
  // 1, the ends of the accepted range, are taken without another alert.
  spline->setText("17");
  w.controller->didUpdateSplineSmoothingTextField();
  EXPECT_EQ(w.alertTitles(), (std::vector<std::string>{"Warning: Max value is 16"}));
  EXPECT_EQ(w.controller->rescalingFactor(), 1.0);
  for (const char* accepted : {"16", "1"}) {
    spline->setText(accepted);
    w.controller->didUpdateSplineSmoothingTextField();
    EXPECT_EQ(w.controller->rescalingFactor(), platform::parseDouble(accepted).value());
  }
  EXPECT_EQ(w.presenter.alertsShown().size(), 1u);

  w.controller->didUpdateMainSmoothing(4, true);
  EXPECT_EQ(w.find<QLineEdit>("mainSmoothingTextField")->text(), "4");
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return m.avgWindowSize; }), 4);
  w.settle();

  // The linearized channels are copied as the reference for the rest of the test: smoothing and
  // inverting change the staged copy in quadToSave and are measured against this.
  const auto linearized = model->withLock([](SingleChannelLinearizationModel& m) { return *m.outputQuadValues; });
  // A value of 3 leaves the staged channels equal to the linearized ones, while 100 changes them.
  w.controller->didUpdateQuadSmoothing(3, true);
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return *m.quadToSave; }), linearized);
  w.controller->didUpdateQuadSmoothing(100, true);
  EXPECT_NE(model->withLock([](SingleChannelLinearizationModel& m) { return *m.quadToSave; }), linearized);

  // Ticked: inverted. Unticked: the linearized channels again.
  auto* invert = w.find<QCheckBox>("invertQuadCheckbox");
  invert->setChecked(true);
  w.controller->didUpdateInvertQuadCheckbox();
  auto staged = model->withLock([](SingleChannelLinearizationModel& m) { return *m.quadToSave; });
  // Inverting reverses a channel, so its first value is the last one of the linearized channel.
  // The comparison also shows that inverting starts from the linearized values and not from the
  // smoothing set just before.
  EXPECT_EQ(staged.front().front(), linearized.front().back());
  invert->setChecked(false);
  w.controller->didUpdateInvertQuadCheckbox();
  // Unticking restores the linearized channels exactly instead of reversing the staged ones a
  // second time.
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return *m.quadToSave; }), linearized);

  auto* original = w.find<QPushButton>("showOriginalQuadGraphButton");
  original->click();
  EXPECT_TRUE(w.controller->quadCurveGraph()->showOGCurves);
  // The button names what the next click will do, so its text changes together with the flag.
  EXPECT_EQ(original->text(), "Hide Original Curves");
  original->click();
  EXPECT_FALSE(w.controller->quadCurveGraph()->showOGCurves);
  EXPECT_EQ(original->text(), "Show Original Curves");
}

TEST(LinearizationWindow, ManualCurveAndSegues) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  std::vector<double> manual(256);
  // A straight line from 0 to 100 over the 256 entries, so the curve is valid and easy to tell
  // from a missing one.
  for (int i = 0; i < 256; ++i) manual[i] = 100.0 * i / 255.0;
  w.center.post(NotificationNames::updatedV2ManualCurveControl, manual);
  // The second post carries the wrong type. It must be ignored, leaving the 256 values of the
  // first in the model.
  w.center.post(NotificationNames::updatedV2ManualCurveControl, std::string("not a curve"));
  w.settle();
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.manualCurve.size(); }),
            256u);
  // The control points are kept by the window so that the dialog can be opened again as it was
  // left; the segue below hands them on together with the curve.
  w.center.post(NotificationNames::cacheManualCurvePoints, std::vector<QPointF>{{0, 0}, {1, 1}});
  EXPECT_EQ(w.controller->cachedManualCurveInputs().size(), 2u);

  v2ManualCurveViewController dialog(nullptr, &w.center);
  w.controller->prepareForSegue(&dialog);
  EXPECT_EQ(dialog.cachedControlPoints.size(), 2u);
  EXPECT_EQ(dialog.outputCurve.size(), 256u);

  // Stands in for both kinds of destination at once and records what prepareForSegue gives it, so
  // that one call shows the hand-over for the preview and for the negative window.
  struct Destination : QWidget, ImagePreviewDestination, DigitalNegativeCurveReceiver {
    std::vector<double> correction;
    std::vector<CIELab> original, corrected;
    std::optional<std::vector<double>> negativeCurve;
    std::string name;
    void setOriginalMeasurements(std::vector<CIELab> l) override { original = std::move(l); }
    void setCorrectedMeasurements(std::vector<CIELab> l) override { corrected = std::move(l); }
    // One setter serves both interfaces, as it does in the real windows.
    void setCorrectionCurve(std::optional<std::vector<double>> c) override {
      // The optional is stored beside the plain list because the list cannot tell a missing curve
      // from an empty one.
      negativeCurve = c;
      correction = c.value_or(std::vector<double>{});
    }
    void setCurveName(std::optional<std::string> n) override { name = n.value_or(""); }
    void setColorRamps(const std::vector<std::vector<CIELab>>&) override {}
  } destination;
  w.controller->prepareForSegue(&destination);
  EXPECT_EQ(destination.original.size(), 21u);
  EXPECT_EQ(destination.corrected.size(), 21u);
  EXPECT_FALSE(destination.correction.empty());
  EXPECT_TRUE(destination.negativeCurve);
  EXPECT_EQ(destination.name, "Linearization curve");

  // The real preview and negative windows, from the window's buttons.
  ImagePreviewViewController::registerScene();
  // The scenes have to be known to the registry before the buttons are clicked, since the clicks
  // open the windows by way of it.
  DigitalNegativeViewController::registerScene();
  w.controller->findChild<QPushButton*>("showImagePreviewButton")->click();
  w.controller->findChild<QPushButton*>("showDigitalNegativeButton")->click();
  ImagePreviewViewController* preview = nullptr;
  DigitalNegativeViewController* negative = nullptr;
  // The buttons return nothing, so the new windows are looked for among the application's
  // top-level widgets. controllerAs gives null for a window of another kind.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top)) {
      if (auto* p = window->controllerAs<ImagePreviewViewController>()) preview = p;
      if (auto* n = window->controllerAs<DigitalNegativeViewController>()) negative = n;
    }
  ASSERT_TRUE(preview && negative);
  EXPECT_EQ(preview->model().originalMeasurements.size(), 21u);
  EXPECT_EQ(preview->model().correctedMeasurements.size(), 21u);
  EXPECT_EQ(negative->model().curveName, "Linearization curve");
  EXPECT_TRUE(negative->model().correctionCurve);
  // Deleted at once, because a later test that searches the top-level widgets would otherwise find
  // these windows.
  delete preview->window();
  delete negative->window();
}

// Opened from the linearization window, the digital-negative window has the
// ramps as well as the curve: its proofs tone the photograph at once, before
// any control of the linearization window is touched again.
TEST(LinearizationWindow, TheDigitalNegativeWindowProofsAtOnce) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  // A saturated blue photograph with a warm lower half, as a JPEG.
  platform::Bitmap photo{120, 80, platform::PixelFormat::rgb8, platform::BitmapColorSpace::sRGB, false, {}};
  // Writes the pixels row by row, three bytes each: the upper 40 rows are blue (40, 90, 240), the
  // lower 40 are orange (230, 140, 60).
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x)
      for (int c : y < 40 ? std::array{40, 90, 240} : std::array{230, 140, 60}) photo.data.push_back(static_cast<std::uint8_t>(c));
  const fs::path jpeg = testsupport::temporaryHome() / "Harbour.jpg";
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::jpeg;
  platform::writeImageFile(photo, jpeg, options);

  DigitalNegativeViewController::registerScene();
  w.controller->findChild<QPushButton*>("showDigitalNegativeButton")->click();
  DigitalNegativeViewController* negative = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top))
      if (auto* n = window->controllerAs<DigitalNegativeViewController>()) negative = n;
  ASSERT_TRUE(negative);
  // The new window starts with presenters of its own, so it is given the scripted one before a
  // button opens a panel.
  negative->setPresenters(&w.presenter, &w.presenter);
  w.presenter.answerPanel({jpeg});
  negative->findChild<QPushButton*>("openImageButton")->click();
  // The photograph is loaded in the background; the proofs need it in the model first.
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return negative->model().ciImage.has_value(); }));
  auto* segments = negative->findChild<SegmentedControl*>("previewControl");
  auto* save = negative->findChild<QPushButton*>("saveButton");
  ASSERT_TRUE(segments && save);
  // Samples the middle of the picture a fifth of the way down, row 16 of 80 in the photograph,
  // well inside the blue half and away from the edge where JPEG mixes the two colours.
  auto shownSky = [&] {
    const QImage shown = negative->imageView()->image();
    return shown.pixelColor(shown.width() / 2, shown.height() / 5);
  };
  segments->button(0)->click();
  const QColor original = shownSky();
  // In the source blue exceeds red by 200. A difference above 150 leaves room for JPEG and for the
  // display, and proves that the sample really hits the sky before the proofs are judged.
  ASSERT_GT(original.blue() - original.red(), 150);
  struct Case {
    int segment;
    const char* name;
    bool saves;
  };
  // Both proofs carry the same button text, but just the corrected one can be saved, so the button
  // must be disabled for the measured one.
  for (const Case& c : {Case{3, "Measured Proof", false}, Case{4, "Corrected Proof", true}}) {
    segments->button(c.segment)->click();
    platform::TestHarness::pump();
    const QColor sky = shownSky();
    // The wedge's neutral ink: the blue sky prints as a gray, not as blue.
    EXPECT_LT(std::abs(sky.blue() - sky.red()), 30) << c.name << ": " << sky.name().toStdString();
    EXPECT_EQ(save->text(), "Save Soft Proof") << c.name;
    EXPECT_EQ(save->isEnabled(), c.saves) << c.name;
  }
  EXPECT_TRUE(curveeditors_test::screenshot(negative->window(), "digital-negative-corrected-proof-after-linearization"));
  delete negative->window();
}

// The Measured Patches panel floats over the window that opened it: a tool
// window of that window, not above everything (its alerts included), and
// Ctrl+W puts it away without closing the window under it.
TEST(LinearizationWindow, TheMeasuredPatchesPanelFloatsOverItsWindowAndClosesWithCtrlW) {
  Window w;
  // The controller now belongs to the scene window. w.controller is null from here on, so settle()
  // and find() cannot be used, and the waiting loop is written out below.
  auto* window = new platform::SceneWindow(std::unique_ptr<QWidget>(w.controller.release()));
  window->show();
  QApplication::setActiveWindow(window);
  auto* controller = window->controllerAs<v3LinearizationViewController>();
  ASSERT_TRUE(controller->openFile(sharedFixture("wedge21x2.ti3")));
  for (int round = 0; round < 6; ++round) {
    if (auto model = controller->model()) model->waitUntilIdle();
    platform::TestHarness::pump();
  }
  controller->findChild<QPushButton*>("showMeasuredPatchGridButton")->click();
  // The panel is one object shared by all linearization windows, so the pointer stays good for the
  // second window further down.
  QWidget* panel = MeasuredPatchGridWindowController::shared().window();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_EQ(panel->windowTitle(), "Measured Patches — wedge21x2.ti3");
  EXPECT_FALSE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(panel->windowHandle());
  // The transient parent is what keeps the panel above its own window and no other. Both windows
  // need a native handle for it, which is why it is checked after they have been shown.
  EXPECT_EQ(panel->windowHandle()->transientParent(), window->windowHandle());
  EXPECT_TRUE(w.presenter.alertsShown().empty());
  EXPECT_TRUE(curveeditors_test::screenshot(panel, "measured-patches-over-linearization"));

  QApplication::setActiveWindow(panel);
  // The shortcut goes to the active window, so the key is pressed once the panel has become it.
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return QApplication::activeWindow() == panel; }));
  QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return !panel->isVisible(); }));
  EXPECT_TRUE(window->isVisible());

  // The window going does not take the shared panel with it.
  delete window;
  platform::TestHarness::pump();
  Window other;
  other.controller->show();
  ASSERT_TRUE(other.controller->openFile(sharedFixture("wedge21x2.ti3")));
  other.settle();
  other.find<QPushButton>("showMeasuredPatchGridButton")->click();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return panel->isVisible(); }));
  // The same panel has moved over to the new window; its former parent no longer exists.
  EXPECT_EQ(panel->windowHandle()->transientParent(), other.controller->windowHandle());
  // The panel outlives the test, so it is put away by hand.
  panel->close();
}

TEST(LinearizationWindow, RefiningAnEarlierCorrection) {
  Window w;
  auto& menu = platform::MainMenu::shared();
  // The main menu is shared by the process and an earlier test may have made the File menu
  // already; it is added when missing.
  auto file = menu.menu("File");
  if (!file) file = menu.addMenu("File");
  // Installed twice on purpose: the count of two below shows that a second call adds no
  // duplicates.
  v3LinearizationViewController::installRefineMenuItems();
  v3LinearizationViewController::installRefineMenuItems();
  int refineItems = 0;
  for (const auto& item : file->items())
    refineItems += item->title == "Refine Existing Correction\u2026" || item->title == "Stop Refining";
  EXPECT_EQ(refineItems, 2);
  EXPECT_TRUE(w.controller->respondsTo("loadCorrectionToRefine:"));

  shared::SDNProcessFile process;
  process.correctionCurveArray = std::vector<double>{0, 30, 100};
  // The file was saved as iteration 3, so refining it makes iteration 4. The status text takes the
  // name from the file, without its extension.
  process.iteration = 3;
  const auto sdn = testsupport::temporaryHome() / "Baryta.sdn";
  platform::writeFileAtomically(sdn, process.toJSON().dump());
  w.presenter.answerPanel({sdn});
  // Goes through the action's name, as a menu item does, instead of calling the method.
  w.controller->perform("loadCorrectionToRefine:");
  auto* status = w.find<QLabel>("refinementStatusLabel");
  EXPECT_EQ(status->text().toStdString(), "Will refine \u201cBaryta\u201d when measurements are loaded");
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  EXPECT_EQ(status->text().toStdString(), "Refining \u201cBaryta\u201d \u2014 iteration 4");

  // A second measurement keeps the refinement of the first model.
  ASSERT_TRUE(w.controller->openFile(wedgeText()));
  // The refinement belongs to the window's work and not to one measurement, so the new model goes
  // on at 4 and does not start again at 1.
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.iteration; }), 4);

  // A curve of one value describes no correction. The file can be read, but it is turned down with
  // an alert of its own.
  process.correctionCurveArray = std::vector<double>{5};
  const auto single = testsupport::temporaryHome() / "single.sdn";
  platform::writeFileAtomically(single, process.toJSON().dump());
  w.presenter.answerPanel({single});
  w.controller->loadCorrectionToRefine();
  EXPECT_EQ(w.alertTitles(), (std::vector<std::string>{"No Correction in That File"}));

  w.controller->perform("clearCorrectionToRefine:");
  EXPECT_EQ(status->text(), "");
  // Stopping takes effect on the model that is already loaded, which goes back to iteration 1.
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.iteration; }), 1);
  w.settle();
}

TEST(LinearizationWindow, CalibrationTargetReading) {
  Window w;
  const auto reading = calibrationTargetReading();
  // The answers are used in the order in which the alerts come: first the offer to read the file
  // as a target, then the report.
  w.presenter.answerAlert("Read as Calibration Target");
  w.presenter.answerAlert("Copy Report");
  ASSERT_TRUE(w.controller->openFile(reading));
  w.settle();
  const auto alerts = w.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 2u) << w.presenter.unexpected().size();
  EXPECT_EQ(alerts[0].messageText, "This looks like a VLN calibration target");
  EXPECT_EQ(alerts[0].informativeText.rfind("The file has 324 patches, matched to the printed sheet by their grid names.", 0),
            0u);
  EXPECT_EQ(alerts[1].messageText, "Calibration target read: 86 steps");
  EXPECT_EQ(alerts[1].style, platform::AlertStyle::informational);
  EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"OK", "Copy Report"}));
  // The clipboard must hold the same text that the alert showed, so the user can pass on the whole
  // report.
  EXPECT_EQ(platform::Workspace::clipboardText(), alerts[1].informativeText);
  auto model = w.controller->model();
  ASSERT_TRUE(model);
  // The 324 patches are brought together into the 86 steps of the ramp.
  EXPECT_EQ(model->withLock([](SingleChannelLinearizationModel& m) { return m.rawMeasurements->size(); }), 86u);

  // Read as an ordinary chart instead: 324 steps, no report.
  Window ordinary;
  // The same file, with the offer declined. The second answer is for the check that readings
  // without device values go through.
  ordinary.presenter.answerAlert("Read as an Ordinary Chart");
  ordinary.presenter.answerAlert("Load Anyway");
  ASSERT_TRUE(ordinary.controller->openFile(reading));
  ordinary.settle();
  EXPECT_EQ(ordinary.alertTitles().front(), "This looks like a VLN calibration target");
  EXPECT_EQ(ordinary.alertTitles().size(), 2u);  // the screen check, no target report
  ASSERT_TRUE(ordinary.controller->model());

  // A wedge cannot be read as the target when asked directly.
  Window wedge;
  wedge.presenter.answerPanel({sharedFixture("wedge21x2.ti3")});
  // Asked for directly, the target reader makes no offer: a file that does not fit is refused, and
  // no model is made from it.
  wedge.controller->openCalibrationTargetMeasurements();
  EXPECT_EQ(wedge.alertTitles(), (std::vector<std::string>{"Not a calibration target measurement"}));
  EXPECT_FALSE(wedge.controller->model());
}

TEST(LinearizationWindow, ReferenceRegroupsANamedReading) {
  Window w;
  w.presenter.answerAlert("Load Anyway");  // readings without device values may be of inks
  // The reference is asked for after the first alert, and choosing the button opens the file panel
  // that the next line answers. The three answers must be queued in this order.
  w.presenter.answerAlert("Choose Reference File\u2026");
  w.presenter.answerPanel({sharedFixture("wedge21x2.ti2")});
  ASSERT_TRUE(w.controller->openFile(scrambledNamedReading()));
  w.settle();
  const auto titles = w.alertTitles();
  // When the count is wrong, the message also shows the number of readings: -1 stands for a model
  // without readings, -2 for no model.
  ASSERT_EQ(titles.size(), 3u) << titles.back() << " model " << (w.controller->model() != nullptr) << " "
      << (w.controller->model() ? w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.rawMeasurements ? int(m.rawMeasurements->size()) : -1; }) : -2);
  EXPECT_EQ(titles[1], "This measurement has no device values");
  EXPECT_EQ(titles.back(), "Reference applied");
  EXPECT_NE(w.presenter.alertsShown().back().informativeText.find("Reference: wedge21x2.ti2"), std::string::npos);
  // With neither names nor reading order to go by, the device values of the reference are what
  // brings the readings together into 21 steps.
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.rawMeasurements->size(); }),
            21u);
  EXPECT_EQ(w.find<QTableWidget>("ogMeasurementTableView")->rowCount(), 21);

  Window nothing;
  // A reference can be applied just while a measurement waits for one; otherwise the window says
  // so and opens no panel.
  nothing.controller->chooseChartReferenceFile();
  EXPECT_EQ(nothing.alertTitles(), (std::vector<std::string>{"Nothing is waiting on a reference"}));
}

TEST(LinearizationWindow, SaveChecksTheCorrectionType) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  // The box changes without its handler being called, so the screen says positive while the curve
  // is still a negative correction. That is the mismatch which saving has to notice.
  w.find<QCheckBox>("usePositiveGravureCheckBox")->setChecked(true);
  w.controller->didPressSave();
  ASSERT_EQ(w.alertTitles(), (std::vector<std::string>{"Nothing was saved yet"}));
  // The first attempt stops before the panel: it switches the model to the type on screen, has the
  // curve rebuilt and tells the user.
  EXPECT_TRUE(w.presenter.panelsShown().empty());
  EXPECT_EQ(w.controller->model()->withLock([](SingleChannelLinearizationModel& m) { return m.correctionCurveType; }),
            CorrectionCurveType::positve);
  // The rebuilt curve has to be finished before the second attempt, which then finds both in
  // agreement and goes on to the panel.
  w.settle();
  w.presenter.cancelPanel();
  w.controller->didPressSave();  // tag 12: the panel this time
  EXPECT_EQ(w.presenter.panelsShown().size(), 1u);
  // The count is still the one from the first attempt, so neither the second save nor the
  // cancelled panel raised an alert.
  EXPECT_EQ(w.presenter.alertsShown().size(), 1u);
}

TEST(LinearizationWindow, SavesProcessFileAndChromeProfiles) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const fs::path out = testsupport::temporaryHome() / "out";
  fs::create_directories(out);

  // Panel answers are full paths here, so each save lands in this test's own folder whatever name
  // or folder the panel suggests.
  w.presenter.answerPanel({out / "wedge.sdn"});
  w.controller->didPressSave();  // tag 12 at load
  ASSERT_TRUE(fs::exists(out / "wedge.sdn"));
  const auto process = shared::SDNProcessFile::decode(platform::readFile(out / "wedge.sdn"));
  EXPECT_EQ(process.processName, "wedge21x2.ti3");
  EXPECT_EQ(w.presenter.panelsShown().back().startFolder, shared::SorvaneChromeProfileLibrary::profilesFolder());
  const auto library = shared::SorvaneChromeProfileLibrary::profilesFolder();
  ASSERT_TRUE(library);
  // The document is saved where the user chose and copied into the profile library, and the two
  // must agree byte for byte.
  EXPECT_EQ(platform::readFile(*library / "wedge.sdn"), platform::readFile(out / "wedge.sdn"));
  if (const auto jq = tool("jq")) {
    // With -e, jq also fails when the result is null or false, so status 0 means that the file
    // parses and holds something.
    EXPECT_EQ(run(*jq, {"-e", "-S", ".", (out / "wedge.sdn").string()}), 0);
  }

  // Without a .quad: the correction kind, written by the window.
  w.selectExport(13);
  // No curve was opened, so there are no channels to write and the profile must be of the
  // correction kind.
  w.presenter.answerPanel({out / "wedge.sch"});
  w.controller->didPressSave();
  const auto profile = shared::SorvaneChromeProfileLibrary::load(out / "wedge.sch");
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->kind, shared::SorvaneChromeProfile::Kind::correction);
  EXPECT_EQ(profile->profileName, "wedge21x2.ti3");
  EXPECT_TRUE(fs::exists(*library / "wedge.sch"));

  // A write that fails is told, not only traced.
  w.selectExport(12);
  // The folder named in this path does not exist, so the write has to fail.
  w.presenter.answerPanel({out / "missing" / "x.sdn"});
  w.controller->didPressSave();
  EXPECT_EQ(w.alertTitles().back(), "Could not save file");
}

TEST(LinearizationWindow, SavesLinearizedQuadAndGutenprintCurves) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const fs::path out = testsupport::temporaryHome() / "Baryta";
  fs::create_directories(out);

  w.selectExport(0);
  w.presenter.answerPanel({out / "linearized.quad"});
  w.controller->didPressSave();
  w.settle();
  ASSERT_TRUE(fs::exists(out / "linearized.quad")) << w.alertTitles().size();
  const auto saved = QuadDataFile::read(out / "linearized.quad");
  ASSERT_TRUE(saved);
  // Each ink of the opened curve must come back as a channel of the saved file, whether or not it
  // carries values.
  EXPECT_EQ(saved->inputQuadCurveArray->size(), w.controller->quadData()->inkList.size());
  EXPECT_EQ(w.presenter.panelsShown().back().suggestedName, "seven-ink-linearized");
  // The header stands once, at the top; the notes follow it.
  const auto bytes = platform::readFile(out / "linearized.quad");
  const auto lines = platform::splitLinesLF(std::string(bytes.begin(), bytes.end()));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "## QuadToneRIP K,C,M,Y,LC,LM,LK");
  EXPECT_EQ(lines[1], "# hand-made 7-ink curve for the linearization tests");
  // Looks for the word anywhere in a line, so a header repeated among the notes would be counted
  // as well.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("QuadToneRIP") != std::string::npos; }), 1);
  const auto notes = w.controller->quadData()->quadNotes.value_or("");
  EXPECT_NE(notes.find("\nLinearized from measurement file: wedge21x2.ti3\nand input quad file: seven-ink.quad"),
            std::string::npos);
  EXPECT_FALSE(w.controller->quadData()->autoInstall);

  // Tag 9: the folder is asked for when the item is chosen.
  w.presenter.answerPanel({out});
  // Setting the menu does not ask for the folder; the handler on the next line does, and takes the
  // answer queued just before.
  w.selectExport(9);
  w.controller->didSelectExportFileType();
  EXPECT_EQ(w.controller->userSelectedFolderURL(), out);
  w.controller->didPressSave();
  // The reference curve is named after the chosen folder, Baryta, and the inks are written beside
  // it under their Gutenprint names.
  EXPECT_TRUE(fs::exists(out / "Baryta_ref.quad"));
  EXPECT_TRUE(fs::exists(out / "Black.xml"));
  // The file holds two roots; its <gutenprint> element is what Gutenprint reads.
  if (const auto xmllint = tool("xmllint")) {
    const std::string xml = platform::readFileText(out / "Black.xml");
    // Cut from the start of that element to the end of the file, because xmllint rejects a
    // document with more than one root.
    const auto element = writeFile("element.xml", xml.substr(xml.find("<gutenprint>")));
    EXPECT_EQ(run(*xmllint, {"--noout", element.string()}), 0);
  }

  // A cancelled folder panel leaves tag 9 silent.
  w.presenter.cancelPanel();
  w.controller->didSelectExportFileType();
  // The alerts are counted before the save, so the comparison shows that saving without a folder
  // adds none.
  const auto alerts = w.presenter.alertsShown().size();
  w.controller->didPressSave();
  EXPECT_EQ(w.presenter.alertsShown().size(), alerts);
}

TEST(LinearizationWindow, MeasurementDataFileReadsBack) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const auto file = testsupport::temporaryHome() / "wedge21x2-VLN.txt";
  w.selectExport(8);
  w.presenter.answerPanel({file});
  w.controller->didPressSave();
  // Just the beginning of the suggested name is compared, so the test does not depend on the
  // extension.
  EXPECT_EQ(w.presenter.panelsShown().back().suggestedName.rfind("wedge21x2-VLN", 0), 0u);
  ASSERT_TRUE(fs::exists(file));
  // A second window reads the file as a user would later. It must load without a question or a
  // warning, which shows that the export is a complete measurement file.
  Window back;
  ASSERT_TRUE(back.controller->openFile(file));
  back.settle();
  EXPECT_TRUE(back.alertTitles().empty());
  EXPECT_TRUE(back.controller->model());

  Window placeholder;
  ASSERT_TRUE(placeholder.controller->openFile(quadFixture()));
  placeholder.settle();
  // A profile needs real readings. The window has just the placeholder that came with the curve,
  // so it refuses with an alert and asks for no file.
  placeholder.selectExport(16);
  placeholder.controller->didPressSave();
  EXPECT_EQ(placeholder.alertTitles(), (std::vector<std::string>{"Nothing to build the profile from"}));
}

TEST(LinearizationWindow, InstallsIntoQuadToneRIPOnlyWhenAsked) {
  // A QuadToneRIP root whose quadinstall records its arguments.
  const fs::path root = testsupport::temporaryHome() / "QTR";
  fs::create_directories(root / "bin");
  fs::create_directories(root / "quadtone" / "QuadP800");
  // The script appends its arguments to a file in the root, one to a line. Appending matters: a
  // second call would leave a second line instead of hiding behind the first.
  platform::writeFileAtomically(root / "bin" / "quadinstall",
                                std::string_view("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/../argv\"\n"));
  ::chmod((root / "bin" / "quadinstall").c_str(), 0755);
  // Starts from the current roots and replaces one of them, so the other drivers are still found
  // where they were. The setting holds for the process and is reset at the end.
  auto roots = platform::DriverRoots::current();
  roots.quadToneRIP = root;
  platform::DriverRoots::setCurrent(roots);

  Window w;
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  w.selectExport(1);
  w.presenter.answerPanel({root / "quadtone" / "QuadP800" / "linearized.quad"});
  w.controller->didPressSave();
  // For an installing export the panel opens in the folder that holds the queues, not in the
  // profile library.
  EXPECT_EQ(w.presenter.panelsShown().back().startFolder, root / "quadtone");
  ASSERT_TRUE(fs::exists(root / "argv"));
  // The queue comes from the folder of the saved file, QuadP800 without its first four letters,
  // and the single line shows that the installer ran once.
  EXPECT_EQ(platform::readFileText(root / "argv"), "P800\n");
  EXPECT_TRUE(w.controller->quadData()->autoInstall);

  // Tag 0 afterwards saves without installing.
  fs::remove(root / "argv");
  // The earlier export switched installing on for the curve. Saving with tag 0 must switch it off
  // again, even though the file goes into a queue's folder.
  w.selectExport(0);
  w.presenter.answerPanel({root / "quadtone" / "QuadP800" / "plain.quad"});
  w.controller->didPressSave();
  EXPECT_TRUE(fs::exists(root / "quadtone" / "QuadP800" / "plain.quad"));
  EXPECT_FALSE(fs::exists(root / "argv"));
  EXPECT_FALSE(w.controller->quadData()->autoInstall);
  platform::DriverRoots::reset();
}

TEST(LinearizationWindow, ChromeProfileWithCurvesGoesThroughTheSorvaneRIPSaver) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const fs::path out = testsupport::temporaryHome() / "out";
  fs::create_directories(out);
  // The same tag gives the correction kind when no curve is open; the curve opened above is what
  // makes this a quad profile.
  w.selectExport(13);
  w.presenter.answerPanel({out / "Warm_Baryta.sch"});
  // Queued before the save, because the question comes up while the profile is being written.
  w.presenter.answerAlert("Save Anyway");  // no queue here to check the inks against
  w.controller->didPressSave();
  // The saver suggests the measurement's name made a valid profile name.
  EXPECT_EQ(w.presenter.panelsShown().back().suggestedName, shared::SorvaneChromeProfile::sanitizedName("wedge21x2.ti3"));
  const auto profile = shared::SorvaneChromeProfileLibrary::load(out / "Warm_Baryta.sch");
  ASSERT_TRUE(profile) << (w.alertTitles().empty() ? std::string() : w.alertTitles().back());
  EXPECT_EQ(profile->kind, shared::SorvaneChromeProfile::Kind::quad);
  EXPECT_EQ(profile->generator, "Velinor-Pro");
  ASSERT_TRUE(profile->quadCurves);
  EXPECT_EQ(profile->quadCurves->size(), w.controller->quadData()->inkList.size());
  // The profile must also be able to give its channels back as the text of a .quad.
  EXPECT_TRUE(profile->quadToneRIPText());
}

// Without a test presenter the real save panel carries the options view: the
// printer picked there is the one the profile is written for.
TEST(LinearizationWindow, ChromeProfileNamesThePrinterPickedInTheSavePanel) {
  testsupport::SorvaneDriverTree tree;
  // This file makes one installed printer, which the save panel is expected to list first.
  fs::copy_file(testsupport::fixturesDir() / "print/ppd/sorvanerip-p900.ppd", tree.ppdFolder() / "SorvaneP900.ppd");
  Window w;
  // Alerts are still scripted, but without a second presenter the window puts up its real save
  // panel.
  w.controller->setPresenters(&w.presenter, nullptr);
  ASSERT_TRUE(w.controller->openFile(quadFixture()));
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const fs::path out = testsupport::temporaryHome() / "out";
  fs::create_directories(out);
  w.selectExport(13);

  QStringList offered;
  std::string picked;
  bool answered = false;
  // Set up before the save because the panel blocks until it is answered. A failed assertion in
  // here leaves just this function, so answered is checked again after the save.
  platform::TestHarness::answerNextDialog([&](QDialog* panel) {
    answered = true;
    auto* popup = panel->findChild<QComboBox*>("printerPopup");
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < popup->count(); ++i) offered << popup->itemText(i);
    // Not the first item: a registry printer further down.
    int choice = -1;
    // Starts at 1 to pass over the installed printer, and keeps the last match, so the choice
    // differs from what the panel would have used by itself.
    for (int i = 1; i < popup->count(); ++i)
      if (popup->itemText(i).contains("(escp2-")) choice = i;
    ASSERT_GT(choice, 0) << offered.join(" | ").toStdString();
    popup->setCurrentIndex(choice);
    const QString title = popup->itemText(choice);
    // Points just past the bracket, and the driver's name runs from there to the comma: a title
    // ending in "(escp2-abc, ...)" gives "escp2-abc".
    const auto open = title.indexOf("(escp2-") + 1;
    picked = title.mid(open, title.indexOf(',', open) - open).toStdString();
    if (const char* keep = std::getenv("VELINOR_KEEP_SCREENSHOTS")) {
      panel->resize(900, 640);
      platform::TestHarness::saveScreenshot(panel, fs::path(keep) / "linearization-chrome-save-panel.png");
    }
    // The full path is typed in, so the folder that the panel happens to show plays no part.
    panel->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString((out / "Warm_Baryta.sch").string()));
    panel->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Save)->click();
  });
  w.presenter.answerAlert("Save Anyway");  // the inks need not match the registry printer's
  w.controller->didPressSave();
  ASSERT_TRUE(answered);
  // The installed printer comes first, so saving without touching the list would have used it.
  EXPECT_TRUE(offered.front().startsWith("SorvaneP900")) << offered.join(" | ").toStdString();
  const auto profile = shared::SorvaneChromeProfileLibrary::load(out / "Warm_Baryta.sch");
  ASSERT_TRUE(profile);
  ASSERT_TRUE(profile->device);
  EXPECT_EQ(profile->device->driver, picked);
  // Shows that the profile was written for the printer picked in the list and not for the
  // installed one.
  EXPECT_NE(profile->device->driver, "escp2-p900");
  EXPECT_TRUE(tree.queueCalls().empty());  // a registry printer has no queue to install into
}

// The built-in target printed through a gamma 1.8 dot-gain profile and read
// by Argyll's fakeread, in reading order.
TEST(LinearizationWindow, CalibrationTargetReadByArgyll) {
  const auto fakeread = tool("fakeread");
  if (!fakeread) GTEST_SKIP() << "Argyll's fakeread is not installed";
  const auto& target = shared::VLNCalibrationTargetReference::builtInV1();
  auto patches = target.patches;
  // The patches are put in the order in which the sheet is read, row by row and from left to
  // right. Nothing in the file says where a patch lies, so the window has just this order to go
  // by.
  std::sort(patches.begin(), patches.end(), [](const auto& l, const auto& r) {
    return l.row != r.row ? l.row < r.row : l.col < r.col;
  });
  std::string ti1 =
      "CTI1   \n\nDESCRIPTOR \"Argyll Calibration Target chart information 1\"\nORIGINATOR \"Velinor tests\"\n"
      "COLOR_REP \"iRGB\"\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B \nEND_DATA_FORMAT\n\n"
      "NUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < patches.size(); ++i) {
    // Argyll counts device values from 0 to 100, so 128 of 255 becomes 50.1961. The same value
    // goes into red, green and blue, which keeps each patch neutral.
    const auto v = platform::formatC("%.4f", static_cast<double>(patches[i].dv8) * 100.0 / 255.0);
    ti1 += std::to_string(i + 1) + " " + v + " " + v + " " + v + "\n";
  }
  const auto base = testsupport::temporaryHome() / "argyll-target";
  platform::writeFileAtomically(base.string() + ".ti1", ti1 + "END_DATA\n");
  // The tool takes the base name without an extension: it reads the .ti1 written above and leaves
  // its readings in a .ti3 beside it, which is opened below.
  ASSERT_EQ(run(*fakeread, {"-l", (testsupport::fixturesDir() / "tool" / "dot-gain-gamma18.icc").string(), base.string()}), 0);

  Window w;
  w.presenter.answerAlert("Read as Calibration Target");
  w.presenter.answerAlert("OK");
  ASSERT_TRUE(w.controller->openFile(base.string() + ".ti3"));
  w.settle();
  const auto alerts = w.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 2u);
  // The same target as in the test with named cells, but this time matched by reading order, and
  // it still comes down to 86 steps.
  EXPECT_EQ(alerts[0].informativeText.rfind("The file has 324 patches, matched to the printed sheet by reading order.", 0),
            0u);
  EXPECT_EQ(alerts[1].messageText, "Calibration target read: 86 steps");
  EXPECT_EQ(alerts[1].buttons, (std::vector<std::string>{"OK", "Copy Report"}));
  ASSERT_TRUE(w.controller->model());
  EXPECT_EQ(w.find<QTableWidget>("ogMeasurementTableView")->rowCount(), 86);
}

TEST(LinearizationWindow, ModelExportsByTag) {
  Window w;
  ASSERT_TRUE(w.controller->openFile(sharedFixture("wedge21x2.ti3")));
  w.settle();
  const fs::path out = testsupport::temporaryHome() / "exports";
  fs::create_directories(out);
  struct Case {
    int tag;
    const char* name;
  };
  // One window writes these exports one after another, so an export that disturbed the model would
  // show up in those after it.
  for (const Case& c : {Case{2, "correction.acv"}, Case{3, "correction.cube"}, Case{4, "measured.acv"},
                        Case{5, "measured.cube"}, Case{6, "target.acv"}, Case{7, "target.cube"}, Case{11, "ramp.icc"},
                        Case{14, "measured.icc"}, Case{15, "final.icc"}, Case{16, "process.icc"}}) {
    SCOPED_TRACE(c.tag);
    w.selectExport(c.tag);
    // Queued anew in each round, since each save uses up one answer.
    w.presenter.answerPanel({out / c.name});
    w.controller->didPressSave();
    w.settle();
    // The message gives the title of the last alert, if there was one, because a refused export
    // explains itself there.
    ASSERT_TRUE(fs::exists(out / c.name)) << (w.alertTitles().empty() ? std::string() : w.alertTitles().back());
    EXPECT_GT(fs::file_size(out / c.name), 0u);
  }
  if (const auto iccdump = tool("iccdump")) {
    // The profile built from the ramp and the one built from the whole process are read by Argyll
    // as well, and status 0 means that it could parse them.
    EXPECT_EQ(run(*iccdump, {"-v3", (out / "ramp.icc").string()}), 0);
    EXPECT_EQ(run(*iccdump, {"-v3", (out / "process.icc").string()}), 0);
  }
}
