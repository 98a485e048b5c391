#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveEditors/StarterCurveTable.hpp"
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/YUpCanvas.hpp"
#include "tests/app/CurveEditors/RecordingDesktop.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QApplication>
#include <QTest>

namespace {

namespace fs = std::filesystem;
using platform::TestHarness;
using Curves = std::vector<std::vector<double>>;
using Window = app::QuadEditorViewController;

const std::vector<std::string> kPro10{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK", "V", "MK"};

// A P700-P900 curve: every channel a ramp, matte black ending above K.
std::string tenChannelQuad() {
  std::string text = app::QuadDataFile::headerLine(kPro10) + "\r\n# ten channels\r\n";
  for (std::size_t c = 0; c < kPro10.size(); ++c) {
    const double top = c == 9 ? 60000 : 50000 - 3000.0 * double(c);
    text += "# " + kPro10[c] + " Curve\r\n";
    for (int s = 0; s < 256; ++s) text += std::to_string(int(top * s / 255)) + "\r\n";
  }
  return text;
}

std::string vlnc(const std::string& quadJSON, const std::string& notes = "\"made by a test\"") {
  return "{\"inkList\": [\"# K Curve\", \"# C Curve\"], \"quad\": " + quadJSON + ", \"lab\": [[95, 0, 0], [20, 0, 0]], \"notes\": " +
         notes + "}";
}

std::string channelJSON(int count, double top) {
  std::string text = "[";
  for (int s = 0; s < count; ++s) text += (s ? "," : "") + platform::formatC("%.1f", top * s / 255);
  return text + "]";
}

fs::path write(const std::string& name, const std::string& text) {
  const fs::path file = testsupport::temporaryHome() / "in" / name;
  platform::createDirectories(file.parent_path());
  platform::writeFileAtomically(file, text);
  return file;
}

fs::path shippedResources() { return fs::path(VELINOR_BINARY_DIR) / "share" / "velinor"; }

struct Rig {
  platform::ScriptedPresenter presenter;
  curveeditors_test::RecordingDesktop desktop;
  platform::NotificationCenter center;
  std::vector<std::string> installed;
  platform::NotificationCenter::ObserverToken token;
  std::unique_ptr<Window> window;

  explicit Rig(const std::string& segue, std::optional<fs::path> resources = std::nullopt) {
    Window::registerScene();
    window = Window::instantiateForSegue(segue);
    window->services.alerts = &presenter;
    window->services.panels = &presenter;
    window->services.desktop = &desktop;
    window->services.notifications = &center;
    window->resourceFolder = resources.value_or(shippedResources());
    token = center.addObserver("com.Ferrowind.didInstallQuadCurve", [this](const platform::Notification& n) {
      installed.push_back(std::any_cast<std::string>(n.object));
    });
    window->show();
    TestHarness::pump();
  }
  ~Rig() {
    window.reset();
    platform::SceneRegistry::shared().removeAll();
  }
  Window& w() { return *window; }
  template <class T>
  T* child(const char* name) {
    auto* found = window->findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
  }
  void type(const char* field, const std::string& text) {
    auto* f = child<QLineEdit>(field);
    f->setText(QString::fromStdString(text));
    emit f->editingFinished();
  }
  void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    emit popup->activated(index);
  }
  bool drop(const std::vector<fs::path>& files) {
    return TestHarness::dropFiles(window->dropView(), window->dropView()->rect().center(), files);
  }
  // Opens the pop-up's list, walks to the row with the arrow keys from where
  // the list opened and takes it with Return, as a user at the keyboard does.
  void pick(QComboBox* popup, int row) {
    popup->showPopup();
    TestHarness::pump();
    QAbstractItemView* list = popup->view();
    // Row -1 takes whatever the list opened on, as Return does.
    for (int step = 0; row >= 0 && step < 20 && list->currentIndex().row() != row; ++step)
      QTest::keyClick(list, list->currentIndex().isValid() && list->currentIndex().row() > row ? Qt::Key_Up : Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    TestHarness::pump();
    if (popup->view()->isVisible()) popup->hidePopup();
  }
};

TEST(QuadEditorWindow, SeguesSetTheModeBeforeTheViewIsSetUp) {
  platform::SceneRegistry::shared().removeAll();
  EXPECT_EQ(Window::instantiateForSegue("DNCurveEditor"), nullptr);
  Window::registerScene();
  EXPECT_EQ(Window::instantiateForSegue("showOpenBiteTest"), nullptr);
  for (const auto& [segue, starter] : std::vector<std::pair<std::string, bool>>{
           {"DNStarterCurve", true}, {"SCDNStarterCurve", true}, {"DNCurveEditor", false}}) {
    auto w = Window::instantiateForSegue(segue);
    ASSERT_TRUE(w) << segue;
    EXPECT_EQ(w->isSCDN, starter);
    EXPECT_TRUE(w->isViewLoaded());
    EXPECT_EQ(w->printerModelPopupMenu()->count(), starter ? 6 : 0) << segue;
    EXPECT_EQ(w->windowTitle(), starter ? "Starter Curve Setup" : "Curve Editor");
  }
  platform::SceneRegistry::shared().removeAll();
}

// A 10-channel curve dropped, adjusted as a whole and in channel K, saved
// into QuadToneRIP's folder for the printer and installed.
TEST(QuadEditorWindow, DropAdjustEditAChannelSaveAndInstall) {
  testsupport::QuadToneRIPFixtureTree qtr;
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  const fs::path file = write("ten.quad", tenChannelQuad());
  ASSERT_TRUE(rig.drop({file}));
  ASSERT_TRUE(w.model());
  EXPECT_TRUE(w.model()->isP700);
  EXPECT_EQ(w.quadFileNameLabel()->text(), "ten.quad");
  EXPECT_EQ(w.quadGraph()->series().size(), 10u);
  EXPECT_EQ(w.inkChannelSelectionMenu()->count(), 10);
  EXPECT_EQ(w.inkChannelSelectionMenu()->itemText(9), "# MK Curve");
  // Loading reads the first channel; the next recompute reads the higher MK.
  EXPECT_EQ(w.blackInkLimitLabel()->text(), "0.92");
  EXPECT_TRUE(rig.child<QWidget>("saveOptionsVStackView")->isVisibleTo(&w));

  rig.child<QSlider>("gammaSlider")->setValue(120);
  EXPECT_DOUBLE_EQ(w.model()->gamma, 0.8);
  EXPECT_EQ(rig.child<QLineEdit>("gammaTextField")->text(), "1.2");
  rig.type("lowLimitTextField", "230");
  EXPECT_EQ(w.model()->lowLimit, 24);
  EXPECT_DOUBLE_EQ(w.levelsSlider()->start(), 1 - 230.0 / 255);
  rig.child<QCheckBox>("displayAsPigment")->setChecked(true);
  EXPECT_EQ(rig.child<QLineEdit>("lowLimitTextField")->text(), "9.8");
  rig.type("highLimitTextField", "60");
  EXPECT_EQ(w.model()->highLimit, 153);
  // The slider's end knob dragged left; the field follows.
  const QPoint knob = platform::YUpCanvas::toWidget(w.levelsSlider()->endKnobRect().center(), w.levelsSlider()->height()).toPoint();
  TestHarness::dragMouse(w.levelsSlider(), knob, knob - QPoint(40, 0));
  EXPECT_LT(w.model()->highLimit, 153);
  EXPECT_NE(rig.child<QLineEdit>("highLimitTextField")->text(), "60");
  rig.type("highLimitTextField", "50");
  EXPECT_EQ(w.model()->highLimit, 127);
  const Curves adjusted = *w.model()->outputQuadCurve;
  EXPECT_EQ(w.quadGraph()->quadCurve, adjusted);

  // Channel K in the hand editor: its top point dragged down to half.
  rig.choose(w.inkChannelSelectionMenu(), 0);
  ASSERT_TRUE(w.isEditingInkChannel);
  app::QuadCurveEditorView* editor = w.quadCurveEditor();
  EXPECT_TRUE(editor->isVisibleTo(&w));
  EXPECT_FALSE(w.quadGraph()->isVisibleTo(&w));
  EXPECT_FALSE(w.saveQuadButton()->isEnabled());
  EXPECT_FALSE(rig.child<QSlider>("gammaSlider")->isEnabled());
  const QPointF top = editor->inputCurveValues.back();
  const QPointF middle = editor->inputCurveValues[editor->inputCurveValues.size() / 2];
  const QPoint from = platform::YUpCanvas::toWidget(middle, editor->height()).toPoint();
  TestHarness::dragMouse(editor, from, from + QPoint(0, 60));
  EXPECT_LT(editor->inputCurveValues[editor->inputCurveValues.size() / 2].y(), middle.y() - 40);
  EXPECT_EQ(editor->inputCurveValues.back(), top);
  // Gamma is ignored during the edit.
  rig.child<QSlider>("gammaSlider")->setValue(150);
  EXPECT_DOUBLE_EQ(w.model()->gamma, 0.8);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor-channel-edit"));
  rig.child<QPushButton>("acceptInkChannelButton")->click();
  EXPECT_FALSE(w.isEditingInkChannel);
  EXPECT_TRUE(w.quadGraph()->isVisibleTo(&w));
  const Curves edited = *w.model()->outputQuadCurve;
  EXPECT_LT(edited[0][128], adjusted[0][128] - 1000);
  for (std::size_t c = 1; c < 10; ++c) EXPECT_EQ(edited[c], adjusted[c]) << c;
  EXPECT_EQ((*w.model()->quadData->outputQuadCurveArray)[0], edited[0]);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor"));

  // Saved into the printer's folder with auto-install: the stand-in lists it.
  rig.child<QCheckBox>("autoInstallQuadCurve")->setChecked(true);
  qtr.answer("quadinstall", "Installing curves for P700\n    Curve ten-Edit\n");
  const fs::path target = qtr.curveFolder("QuadP700") / "ten-Edit.quad";
  platform::createDirectories(target.parent_path());
  rig.presenter.answerPanel({target});
  rig.presenter.answerAlert("OK");
  TestHarness::clickAt(&w, w.saveQuadButton()->mapTo(&w, w.saveQuadButton()->rect().center()));
  ASSERT_EQ(rig.presenter.panelsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, "ten-Edit");
  EXPECT_EQ(rig.presenter.panelsShown()[0].startFolder, qtr.root() / "quadtone");
  EXPECT_EQ(qtr.calls("quadinstall"), std::vector<std::vector<std::string>>{{"P700"}});
  EXPECT_EQ(rig.installed, std::vector<std::string>{"ten-Edit"});
  const auto saved = app::QuadDataFile::read(target);
  ASSERT_TRUE(saved && saved->inputQuadCurveArray);
  EXPECT_EQ(saved->inkList.size(), 10u);
  EXPECT_NEAR((*saved->inputQuadCurveArray)[0][128], edited[0][128], 1);
  EXPECT_EQ(rig.desktop.revealed, std::vector<fs::path>{target});
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

// Before a curve is loaded the Ink Limits have no band to show; after, the
// whole band in its unit. The save panel proposes the file's name as one
// its own name check accepts, and a curve saved under it is written.
TEST(QuadEditorWindow, InkLimitsWaitForACurveAndTheProposedNameIsAValidOne) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  auto* low = rig.child<QLineEdit>("lowLimitTextField");
  auto* high = rig.child<QLineEdit>("highLimitTextField");
  EXPECT_TRUE(low->text().isEmpty());
  EXPECT_TRUE(high->text().isEmpty());
  EXPECT_FALSE(low->isEnabled());
  EXPECT_FALSE(high->isEnabled());
  EXPECT_FALSE(w.levelsSlider()->isEnabled());
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor-empty"));

  const struct {
    const char* file;
    const char* proposed;
  } cases[] = {
      {"edit-me.quad", "edit-me-Edit"},
      {"Warm tone v1.2.quad", "Warm-tone-v1-2-Edit"},
      {"P800 Pt.Pd  (final).QUAD", "P800-Pt-Pd-final-Edit"},
      {"2024-matte.quad", "q2024-matte-Edit"},
      {"Café_noir.quad", "Cafe_noir-Edit"},
      {"a-very-long-curve-name-for-the-matte-paper.quad", "a-very-long-curve-name-for-the-mat-Edit"},
  };
  const fs::path folder = testsupport::temporaryHome() / "saved";
  platform::createDirectories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(rig.drop({write(c.file, tenChannelQuad())}));
    EXPECT_EQ(low->text(), "255");
    EXPECT_EQ(high->text(), "0");
    EXPECT_TRUE(low->isEnabled());
    EXPECT_EQ(rig.child<QLabel>("lowLimitUnitLabel")->text(), "level");
    const auto shown = rig.presenter.panelsShown().size();
    const fs::path target = folder / (std::string(c.proposed) + ".quad");
    rig.presenter.answerPanel({target});
    w.saveQuadButton()->click();
    ASSERT_EQ(rig.presenter.panelsShown().size(), shown + 1);
    const std::string proposed = rig.presenter.panelsShown().back().suggestedName;
    EXPECT_EQ(proposed, c.proposed);
    EXPECT_TRUE(app::QuadDataFile::isValidCurveName(proposed)) << proposed;
    EXPECT_TRUE(fs::is_regular_file(target));
  }
  EXPECT_TRUE(rig.presenter.alertsShown().empty());
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(QuadEditorWindow, StarterCurveSavedWithItsReadoutAndNotes) {
  testsupport::QuadToneRIPFixtureTree qtr;
  Rig rig("SCDNStarterCurve");
  Window& w = rig.w();
  EXPECT_EQ(w.quadGraph()->emptyStateMessage, "Select a printer model or process setting to show ink graphs.");
  EXPECT_FALSE(w.model());
  EXPECT_FALSE(rig.child<QWidget>("openQuadFileStackView")->isVisibleTo(&w));
  EXPECT_TRUE(rig.child<QWidget>("SCDNStarterCurveStackView")->isVisibleTo(&w));
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "starter-curve-empty"));
  // Without a curve the boost slider only moves its field.
  rig.child<QSlider>("blackInkBoostSlider")->setValue(40);
  EXPECT_EQ(rig.child<QLineEdit>("blackInkBoostTextField")->text(), "-10");
  EXPECT_FALSE(w.model());

  rig.choose(w.printerModelPopupMenu(), 1);
  EXPECT_EQ(w.printerModel, "P700/P900");
  auto* processes = qobject_cast<QListView*>(w.processCurvePopupMenu()->view());
  ASSERT_TRUE(processes);
  EXPECT_TRUE(processes->isRowHidden(5));
  EXPECT_EQ(w.processCurvePopupMenu()->count(), 7);
  rig.choose(w.processCurvePopupMenu(), 2);
  EXPECT_EQ(w.process, "Gelatin Silver Chloride/Azo/Lupex");
  EXPECT_EQ(w.quadFileNameLabel()->text(), "P700-standard.quad");
  EXPECT_EQ(w.blockingCurveFileName, "P700-P900-Lodima-Blocking-Test.quad");
  EXPECT_EQ(w.blockingDensityLabel()->text(), "White Point Blocking Density");
  EXPECT_FALSE(w.isGravure);
  ASSERT_TRUE(w.model());
  EXPECT_EQ(w.quadGraph()->series().size(), 10u);
  // Channel edits belong to curve editor mode.
  EXPECT_FALSE(rig.child<QWidget>("inkChannelSelectionStackView")->isVisibleTo(&w));
  rig.child<QSlider>("blackInkBoostSlider")->setValue(60);
  EXPECT_EQ(rig.child<QLineEdit>("blackInkBoostTextField")->text(), "10");
  EXPECT_DOUBLE_EQ(w.model()->mainBoost, 10);
  rig.child<QSlider>("totalInkBoostSlider")->setValue(25);
  EXPECT_DOUBLE_EQ(w.model()->mainScale, 1.25);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "starter-curve"));

  const double readout = w.currentBlackReadout();
  ASSERT_GT(readout, 0.3);
  const std::string name = "AgCl-K" + std::to_string(std::lround(readout * 100));
  rig.child<QCheckBox>("autoInstallQuadCurve")->setChecked(true);
  qtr.answer("quadinstall", "    Curve " + name + "\n");
  const fs::path target = qtr.curveFolder("QuadP900") / (name + ".quad");
  platform::createDirectories(target.parent_path());
  rig.presenter.answerPanel({target});
  rig.presenter.answerAlert("OK");
  rig.child<QPushButton>("saveQuadButton")->click();
  ASSERT_EQ(rig.presenter.panelsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, name);
  EXPECT_EQ(rig.installed, std::vector<std::string>{name});
  EXPECT_EQ(qtr.calls("quadinstall"), std::vector<std::vector<std::string>>{{"P900"}});
  const std::string text = platform::readFileText(target);
  const std::string notes = "# Process: Gelatin Silver Chloride/Azo/Lupex\n# Blocking Density: " +
                            platform::formatC("%.2f", readout * 100) +
                            "\n# Total Ink Load: 25.00\n# Boost all ink channels: 10.00\n";
  EXPECT_NE(text.find(notes), std::string::npos) << text.substr(0, 400);
}

TEST(QuadEditorWindow, StarterTableDrivesTheProcessSetUp) {
  Rig rig("DNStarterCurve");
  Window& w = rig.w();
  rig.choose(w.printerModelPopupMenu(), 0);  // P600/P800
  rig.choose(w.processCurvePopupMenu(), 5);
  EXPECT_EQ(w.quadFileNameLabel()->text(), "gravure-8chan-MK-PK-WtDg.quad");
  EXPECT_TRUE(w.isGravure);
  EXPECT_TRUE(w.useOpenBite);
  EXPECT_EQ(w.saveInkLimitTestCheckbox()->text(), "Save DTP Open Bite Curve");
  EXPECT_EQ(w.blockingDensityLabel()->text(), "Maximum Black Percentage");
  EXPECT_TRUE(rig.child<QWidget>("dtpOpenBiteUtility")->isVisibleTo(&w));
  EXPECT_EQ(w.suggestedCurveName(), "DTP");
  // Outside photogravure boost-all off turns the yellow boost on; here not.
  rig.child<QCheckBox>("boostAllCheckbox")->setChecked(false);
  EXPECT_FALSE(w.model()->boostYellow);
  rig.choose(w.printerModelPopupMenu(), 3);  // x900
  rig.choose(w.processCurvePopupMenu(), 2);
  EXPECT_EQ(w.quadFileNameLabel()->text(), "P9000-AgCl.quad");
  EXPECT_EQ(w.blockingCurveFileName, "x900-Standard-Blocking-Test-v2.quad");
  EXPECT_FALSE(w.isGravure);
  EXPECT_FALSE(rig.child<QWidget>("dtpOpenBiteUtility")->isVisibleTo(&w));
  rig.child<QCheckBox>("boostAllCheckbox")->setChecked(true);
  rig.child<QCheckBox>("boostAllCheckbox")->setChecked(false);
  EXPECT_TRUE(w.model()->boostYellow);
  auto* processes = qobject_cast<QListView*>(w.processCurvePopupMenu()->view());
  EXPECT_FALSE(processes->isRowHidden(5));

  // The open-bite test scales the curve to its black end, through the
  // model's background hop.
  rig.choose(w.processCurvePopupMenu(), 4);
  app::VLNOpenBiteTestViewController* openBite = w.showOpenBiteTest();
  ASSERT_TRUE(openBite);
  EXPECT_EQ(openBite->quadFile->fileName, "gravure-10chan-OpenBite-MK-C.quad");
  openBite->levelsSlider()->setEnd(0.5);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return rig.child<QLineEdit>("totalInkBoostTextField")->text() != "0"; }));
  ASSERT_TRUE(w.openBiteTargetDensity);
  EXPECT_NEAR(w.currentBlackReadout(), *w.openBiteTargetDensity, 1e-9);
}

// The open-bite test from the starter window's button: it opens on the
// whole band in its unit; looked at and closed it leaves the starter curve
// alone; a band typed into its fields stays as typed, cuts the test curve
// and rescales the starter curve to the cut curve's black end.
TEST(QuadEditorWindow, OpenBiteBandTypedIntoItsFields) {
  Rig rig("DNStarterCurve");
  Window& w = rig.w();
  rig.choose(w.printerModelPopupMenu(), 0);  // P600/P800
  rig.choose(w.processCurvePopupMenu(), w.processCurvePopupMenu()->findText("DTP Photogravure"));
  ASSERT_TRUE(w.model() && w.model()->outputQuadCurve);
  const Curves starter = *w.model()->outputQuadCurve;
  auto* button = rig.child<QPushButton>("dtpOpenBiteUtility");
  ASSERT_TRUE(button->isVisibleTo(&w));
  const auto openBiteWindow = [] {
    app::VLNOpenBiteTestViewController* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<app::VLNOpenBiteTestViewController*>(top); t && t->isVisible()) found = t;
    return found;
  };
  const auto enter = [](QLineEdit* field, const QString& text) {
    field->setText(text);
    TestHarness::pressKey(field, Qt::Key_Return);
  };
  const auto settle = [] { TestHarness::waitUntil([] { return false; }, std::chrono::milliseconds(300)); };

  button->click();
  app::VLNOpenBiteTestViewController* openBite = openBiteWindow();
  ASSERT_TRUE(openBite);
  EXPECT_EQ(openBite->lowLimitTextField()->text(), "255");
  EXPECT_EQ(openBite->highLimitTextField()->text(), "0");
  EXPECT_EQ(openBite->lowLimitUnitLabel()->text(), "level");
  // Confirming the shown band, switching the unit there and back, closing.
  TestHarness::pressKey(openBite->lowLimitTextField(), Qt::Key_Return);
  TestHarness::pressKey(openBite->highLimitTextField(), Qt::Key_Return);
  openBite->displayAsPigment()->click();
  EXPECT_EQ(openBite->highLimitTextField()->text(), "100");
  TestHarness::pressKey(openBite->highLimitTextField(), Qt::Key_Return);
  openBite->displayAsPigment()->click();
  openBite->close();
  settle();
  EXPECT_FALSE(w.openBiteTargetDensity);
  EXPECT_EQ(*w.model()->outputQuadCurve, starter);

  button->click();
  openBite = openBiteWindow();
  ASSERT_TRUE(openBite);
  openBite->displayAsPigment()->click();
  EXPECT_EQ(openBite->lowLimitUnitLabel()->text(), "%");
  enter(openBite->lowLimitTextField(), "10");
  enter(openBite->highLimitTextField(), "90");
  EXPECT_EQ(openBite->lowLimitTextField()->text(), "10");
  EXPECT_EQ(openBite->highLimitTextField()->text(), "90");
  EXPECT_DOUBLE_EQ(openBite->levelsSlider()->start(), 0.1);
  EXPECT_DOUBLE_EQ(openBite->levelsSlider()->end(), 0.9);
  // The graph shows the test curve's input steps 25 up to 229 over the whole width.
  const auto& test = (*openBite->quadFile->inputQuadCurveArray)[0];
  const auto& series = openBite->quadGraph()->series();
  ASSERT_FALSE(series.empty());
  ASSERT_EQ(series[0].points.size(), 256u);
  EXPECT_NEAR(series[0].points.front().y(), test[25] / 655.35, 1e-6);
  const double top = series[0].points.back().y();
  EXPECT_GT(top, test[227] / 655.35);
  EXPECT_LE(top, test[228] / 655.35);
  EXPECT_GT(test[255], test[228] + 1000);
  // The starter curve ends at the cut curve's black end, as the window shows it.
  const double blackEnd = std::round(top) / 100;
  EXPECT_EQ(openBite->limitedBlackLabel()->text().toDouble(), blackEnd);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return *w.model()->outputQuadCurve != starter; }));
  ASSERT_TRUE(w.openBiteTargetDensity);
  EXPECT_EQ(*w.openBiteTargetDensity, blackEnd);
  EXPECT_NEAR(w.model()->outputQuadCurve->at(0).back() / 65535, blackEnd, 1e-4);
  EXPECT_TRUE(curveeditors_test::screenshot(openBite, "open-bite-typed-band"));
}

TEST(QuadEditorWindow, TestCurvesAreShownAndSavedWithInstallOn) {
  testsupport::QuadToneRIPFixtureTree qtr;
  Rig rig("DNStarterCurve");
  Window& w = rig.w();
  rig.choose(w.processCurvePopupMenu(), 0);
  rig.choose(w.printerModelPopupMenu(), 0);
  EXPECT_EQ(w.blockingCurveFileName, "x800-Standard-Blocking-Test-v2.quad");
  const Curves curve = w.quadGraph()->quadCurve;
  w.saveInkLimitTestCheckbox()->click();
  EXPECT_NE(w.quadGraph()->quadCurve, curve);
  EXPECT_FALSE(rig.child<QSlider>("gammaSlider")->isEnabled());
  // A recompute leaves the test curve on the graph.
  rig.child<QCheckBox>("zeroWhitePointCheckbox")->setChecked(false);
  EXPECT_NE(w.quadGraph()->quadCurve, *w.model()->outputQuadCurve);

  EXPECT_FALSE(w.autoInstallQuadCurve()->isChecked());
  rig.presenter.answerPanel({testsupport::temporaryHome() / "PtPd_BlockingDensityTest.quad"});
  rig.child<QPushButton>("saveQuadButton")->click();
  ASSERT_EQ(rig.presenter.panelsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, "PtPd_BlockingDensityTest");
  // Install on: the panel opens in QuadToneRIP's curve folder.
  EXPECT_EQ(rig.presenter.panelsShown()[0].startFolder, qtr.root() / "quadtone");
  EXPECT_TRUE(fs::exists(testsupport::temporaryHome() / "PtPd_BlockingDensityTest.quad"));

  w.saveInkLimitTestCheckbox()->click();
  EXPECT_EQ(w.quadGraph()->quadCurve, *w.model()->quadData->outputQuadCurveArray);
  EXPECT_TRUE(rig.child<QSlider>("gammaSlider")->isEnabled());
}

TEST(QuadEditorWindow, MissingShippedCurvesAreReported) {
  const fs::path partial = testsupport::temporaryHome() / "resources";
  platform::createDirectories(partial);
  fs::copy_file(shippedResources() / "x800-x880-standard.quad", partial / "x800-x880-standard.quad");
  Rig rig("DNStarterCurve", partial);
  Window& w = rig.w();
  rig.choose(w.printerModelPopupMenu(), 1);
  EXPECT_FALSE(w.model());
  EXPECT_EQ(w.quadGraph()->emptyStateMessage,
            "Starter curve \"P700-standard.quad\" is missing from this app. Please report this.");
  EXPECT_FALSE(w.quadGraph()->hasPoints());
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "starter-curve-missing"));

  // The starter curve is there, its test curve is not.
  rig.choose(w.printerModelPopupMenu(), 0);
  ASSERT_TRUE(w.model());
  rig.presenter.answerAlert("OK");
  w.saveInkLimitTestCheckbox()->click();
  rig.presenter.answerAlert("OK");
  rig.child<QPushButton>("saveQuadButton")->click();
  const auto alerts = rig.presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 2u);
  for (const auto& alert : alerts) {
    EXPECT_EQ(alert.messageText,
              "Test curve \"x800-Standard-Blocking-Test-v2.quad\" is missing from this app. Please report this.");
    EXPECT_EQ(alert.style, platform::AlertStyle::warning);
  }
  EXPECT_TRUE(rig.presenter.panelsShown().empty());
}

TEST(QuadEditorWindow, BadFilesAreRefusedAndTheCurveStays) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  rig.drop({write("ten.quad", tenChannelQuad())});
  ASSERT_TRUE(w.model());
  const app::QuadEditorModel* model = w.model();

  struct Case {
    std::string name, text, title, message;
  };
  const std::string incomplete = "\u201D does not contain a complete set of quad curves.";
  const Case cases[] = {
      {"empty.quad", "", "Can't open Quad File",
       "Could not read \u201Cempty.quad\u201D. Make sure the file is still there, then try again."},
      {"plain.quad", "just some text\n1\n2\n", "plain.quad is not a QuadToneRIP curve", ""},
      {"bad.vlnc", "{not json", "Can't open VLN Component File", "Could not read quad curves from \u201Cbad.vlnc\u201D."},
      {"nan.vlnc", vlnc("[[NaN]]"), "Can't open VLN Component File",
       "Could not read quad curves from \u201Cnan.vlnc\u201D."},
      {"huge.vlnc", vlnc("[" + channelJSON(255, 1) + ",[1e999]]"), "Can't open VLN Component File",
       "Could not read quad curves from \u201Chuge.vlnc\u201D."},
      {"none.vlnc", vlnc("[]"), "Can't open VLN Component File", "\u201Cnone.vlnc" + incomplete},
      {"short.vlnc", vlnc("[" + channelJSON(255, 60000) + "]"), "Can't open VLN Component File",
       "\u201Cshort.vlnc" + incomplete},
  };
  for (const auto& c : cases) {
    rig.presenter.answerAlert("OK");
    rig.drop({write(c.name, c.text)});
    const auto alert = rig.presenter.alertsShown().back();
    EXPECT_EQ(alert.messageText, c.title) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(alert.informativeText, c.message) << c.name;
    }
    EXPECT_EQ(w.model(), model) << c.name;
    EXPECT_EQ(w.quadFileNameLabel()->text(), "ten.quad") << c.name;
    EXPECT_FALSE(w.loadedComponent) << c.name;
  }
  EXPECT_EQ(rig.presenter.alertsShown().size(), std::size(cases));
  rig.presenter.answerAlert("OK");
  EXPECT_FALSE(w.openFile(testsupport::temporaryHome() / "in" / "missing.vlnc"));
  EXPECT_FALSE(w.openFile(write("other.quad", tenChannelQuad())));
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(QuadEditorWindow, ComponentFilesOpenEditAndSaveAsComponents) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  const fs::path file = write("Warm.VLNC", vlnc("[" + channelJSON(256, 70000) + "," + channelJSON(256, 20000) + "]"));
  EXPECT_EQ(w.handledExtensions(), std::set<std::string>{"vlnc"});
  ASSERT_TRUE(w.openFile(file));
  EXPECT_EQ(w.saveQuadButton()->text(), "Save Component");
  EXPECT_FALSE(w.autoInstallQuadCurve()->isEnabled());
  EXPECT_EQ(w.loadedComponent->name, "Warm");

  // A boost that drives K past full ink and a value below zero: the saved
  // component holds them at 0 ... 65535 and keeps the notes.
  rig.child<QSlider>("blackInkBoostSlider")->setValue(100);
  auto& output = *w.model()->quadData->outputQuadCurveArray;
  output[1][3] = -3.2;
  const fs::path saved = testsupport::temporaryHome() / "out" / "Warm-edit.vlnc";
  platform::createDirectories(saved.parent_path());
  rig.presenter.answerPanel({saved});
  rig.child<QPushButton>("saveQuadButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return fs::exists(saved); }));
  EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, "Warm-edit");
  EXPECT_EQ(rig.presenter.panelsShown()[0].allowedTypes, std::vector<std::string>{"vlnc"});
  const auto jq = [&](const std::string& filter) {
    const auto result = curvefiles_test::runTool("jq", {"-c", filter, saved.string()});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    return result.standardOutput;
  };
  EXPECT_EQ(jq("[(.quad[0] | max), .quad[1][3], (.quad | length), (.lab | length)]"), "[65535,0,2,2]\n");
  EXPECT_EQ(jq(".notes"), "\"made by a test\\nEdited in Curve Editor \u2014 Lab measurements predate these curve edits\"\n");
  EXPECT_EQ(rig.desktop.revealed, std::vector<fs::path>{saved});

  // A .quad leaves component mode.
  rig.drop({write("ten.quad", tenChannelQuad())});
  EXPECT_FALSE(w.loadedComponent);
  EXPECT_EQ(w.saveQuadButton()->text(), "Save Quad");
  EXPECT_TRUE(w.autoInstallQuadCurve()->isEnabled());
}

TEST(QuadEditorWindow, DropsOpenOneFileAndNothingDuringAnEdit) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  std::vector<std::string> lines;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& r) {
    if (r.message.starts_with("dropped url: ")) lines.push_back(r.message);
  });
  const fs::path a = write("a.quad", tenChannelQuad()), b = write("b.quad", tenChannelQuad());
  rig.drop({a, b});
  platform::SystemLog::captureForTesting({});
  EXPECT_EQ(lines, (std::vector<std::string>{"dropped url: file://" + a.string(), "dropped url: file://" + b.string()}));
  EXPECT_FALSE(w.model());

  // Notes in Windows-1252 are read by the curve files' fallback decoding.
  std::string western = tenChannelQuad();
  western.insert(western.find("# ten channels") + 6, "\xE9");
  rig.drop({write("western.quad", western)});
  ASSERT_TRUE(w.model());
  EXPECT_NE(w.model()->quadData->quadNotes.value_or("").find("\u00E9channels"), std::string::npos);

  rig.drop({a});
  ASSERT_TRUE(w.model());
  w.inkChannelSelectionMenu()->setCurrentIndex(-1);
  w.didSelectInkChannel();
  EXPECT_FALSE(w.isEditingInkChannel);
  rig.choose(w.inkChannelSelectionMenu(), 2);
  ASSERT_TRUE(w.isEditingInkChannel);
  const app::QuadEditorModel* model = w.model();
  rig.drop({b});
  EXPECT_FALSE(w.openFile(write("c.vlnc", vlnc("[" + channelJSON(256, 1) + "]"))));
  w.didPressOpenQuadFile();
  w.didPressSaveQuad();
  EXPECT_EQ(w.model(), model);
  EXPECT_TRUE(rig.presenter.panelsShown().empty());

  // Cancel after smoothing puts the channel back as it was shown.
  const Curves before = *w.model()->outputQuadCurve;
  rig.child<QPushButton>("smoothInkChannelButton")->click();
  rig.child<QPushButton>("cancelInkChannelButton")->click();
  EXPECT_FALSE(w.isEditingInkChannel);
  EXPECT_EQ(*w.model()->outputQuadCurve, before);
  EXPECT_TRUE(w.saveQuadButton()->isEnabled());

  // The open panel's request; what it read is listed under Open Recent.
  platform::RecentDocuments::shared().clear();
  rig.presenter.answerPanel({b});
  rig.child<QPushButton>("openQuadFileButton")->click();
  const auto panel = rig.presenter.panelsShown().back();
  EXPECT_EQ(panel.title, "Select a .quad or VLN Component (.vlnc) file");
  EXPECT_EQ(panel.allowedTypes, (std::vector<std::string>{"quad", "vlnc"}));
  EXPECT_EQ(w.quadFileNameLabel()->text(), "b.quad");
  EXPECT_EQ(platform::RecentDocuments::shared().documents(), std::vector<fs::path>{b});
}

// Typed limits past the other end push it along; the band may close but
// never turns round, and typed nonsense changes nothing.
TEST(QuadEditorWindow, TypedNumbersStayInsideWhatTheControlsCanGive) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  rig.drop({write("ten.quad", tenChannelQuad())});
  ASSERT_TRUE(w.model());
  rig.child<QCheckBox>("displayAsPigment")->setChecked(true);
  rig.type("highLimitTextField", "40");
  // A limit past the other end is refused (see CrossingLimitsAreRefused); a
  // number past the field's range is held to it first.
  rig.type("lowLimitTextField", "70");
  EXPECT_EQ(w.model()->lowLimit, 0);
  EXPECT_EQ(w.model()->highLimit, 102);
  EXPECT_EQ(rig.child<QLineEdit>("highLimitTextField")->text(), "40");
  ASSERT_TRUE(w.model()->outputQuadCurve);
  rig.type("highLimitTextField", "-1");
  EXPECT_EQ(w.model()->lowLimit, 0);
  EXPECT_EQ(w.model()->highLimit, 102);
  rig.type("highLimitTextField", "1e308");
  EXPECT_EQ(w.model()->highLimit, 255);
  rig.type("lowLimitTextField", "abc");
  EXPECT_EQ(rig.child<QLineEdit>("lowLimitTextField")->text(), "0");

  for (const char* text : {"abc", "1e308", "-1", "nan"}) {
    rig.type("gammaTextField", text);
    rig.type("totalInkBoostTextField", text);
    rig.type("blackInkBoostTextField", text);
    rig.type("curveSmoothingTextField", text);
    EXPECT_TRUE(std::isfinite(w.model()->gamma)) << text;
    EXPECT_GT(w.model()->gamma, 0) << text;
    EXPECT_GE(w.model()->mainScale, 0.5) << text;
    EXPECT_LE(std::fabs(w.model()->mainBoost), 50) << text;
    for (const auto& channel : *w.model()->outputQuadCurve)
      for (double v : channel) ASSERT_TRUE(std::isfinite(v)) << text;
  }
  rig.type("blackInkBoostTextField", "-10");
  EXPECT_EQ(rig.child<QSlider>("blackInkBoostSlider")->value(), 40);
  EXPECT_DOUBLE_EQ(w.model()->mainBoost, -10);
  rig.child<QSlider>("gammaSlider")->setValue(120);
  // A new file takes the controls as they stand.
  rig.drop({write("again.quad", tenChannelQuad())});
  EXPECT_DOUBLE_EQ(w.model()->gamma, 0.8);
  EXPECT_DOUBLE_EQ(w.model()->mainBoost, -10);
}

// The model's report from its background queue waits on the main queue; a
// window closed before it arrives is never called.
// The curve as a window that never edited a channel shows it at a total
// boost of the given percent.
Curves untouchedAt(const fs::path& file, double boostPercent) {
  app::QuadEditorModel model(app::QuadDataFile::read(file), {});
  model.mainScale = 1 + boostPercent / 100;
  model.recompute();
  return *model.outputQuadCurve;
}

// Cancel and accept leave the whole-curve adjustments applied once: a
// cancelled channel is an untouched one; an accepted drawing keeps the boost
// it was drawn under in the curve, the control shows 0, and the next boost
// change scales the drawing and every other channel alike.
TEST(QuadEditorWindow, ChannelEditsTakeTheAdjustmentsOnce) {
  Rig rig("DNCurveEditor");
  Window& w = rig.w();
  const fs::path file = write("ten.quad", tenChannelQuad());
  ASSERT_TRUE(rig.drop({file}));
  auto* boost = rig.child<QSlider>("totalInkBoostSlider");
  boost->setValue(25);
  ASSERT_EQ(*w.model()->outputQuadCurve, untouchedAt(file, 25));

  // K, smoothed in the hand editor and cancelled.
  rig.choose(w.inkChannelSelectionMenu(), 0);
  rig.child<QPushButton>("smoothInkChannelButton")->click();
  rig.child<QPushButton>("cancelInkChannelButton")->click();
  boost->setValue(30);
  const Curves cancelled = *w.model()->outputQuadCurve;
  EXPECT_EQ(cancelled, untouchedAt(file, 30));
  EXPECT_LE(*std::max_element(cancelled[0].begin(), cancelled[0].end()), 65535);

  // M, its middle dragged down and accepted: shown as drawn, the boost
  // control back at 0; the next boost of 10 % scales everything by 1.1.
  rig.choose(w.inkChannelSelectionMenu(), 2);
  app::QuadCurveEditorView* editor = w.quadCurveEditor();
  const QPointF middle = editor->inputCurveValues[editor->inputCurveValues.size() / 2];
  const QPoint from = platform::YUpCanvas::toWidget(middle, editor->height()).toPoint();
  TestHarness::dragMouse(editor, from, from + QPoint(0, 60));
  rig.child<QPushButton>("acceptInkChannelButton")->click();
  const std::vector<double> drawn = (*w.model()->outputQuadCurve)[2];
  EXPECT_LT(drawn[128], cancelled[2][128] - 1000);
  EXPECT_EQ(boost->value(), 0);
  EXPECT_EQ(rig.child<QLineEdit>("totalInkBoostTextField")->text(), "0");
  boost->setValue(10);
  const Curves after = *w.model()->outputQuadCurve;
  for (std::size_t s = 1; s < 256; ++s) EXPECT_NEAR(after[2][s], drawn[s] * 1.1, 1) << s;
  for (std::size_t c : {0, 1, 9})
    for (std::size_t s = 0; s < 256; ++s) EXPECT_NEAR(after[c][s], cancelled[c][s] * 1.1, 1e-6) << c << " " << s;
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor-accepted-then-boosted"));
}

// An eight-ink curve whose K holds no ink up to step 84 and then rises to
// 46704 (71.3 %); the others are ramps, Y the one that follows K's end.
const std::vector<std::string> kEight{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"};
std::vector<double> lateK() {
  std::vector<double> k(256, 0);
  for (int s = 85; s < 256; ++s) k[std::size_t(s)] = std::round(46704 * std::pow((s - 84) / 171.0, 1.25));
  return k;
}
std::string eightChannelQuad() {
  std::string text = app::QuadDataFile::headerLine(kEight) + "\n# late black\n";
  for (std::size_t c = 0; c < kEight.size(); ++c) {
    text += "# " + kEight[c] + " Curve\n";
    const std::vector<double> k = lateK();
    for (int s = 0; s < 256; ++s)
      text += std::to_string(c == 0 ? int(k[std::size_t(s)]) : int((30000 - 3000.0 * double(c)) * s / 255)) + "\n";
  }
  return text;
}

// The values a file holds, channel by channel.
Curves savedValues(const fs::path& file) {
  const auto saved = app::QuadDataFile::read(file);
  EXPECT_TRUE(saved && saved->inputQuadCurveArray) << file;
  return saved && saved->inputQuadCurveArray ? *saved->inputQuadCurveArray : Curves{};
}

struct AcceptRig : Rig {
  int saves = 0;
  AcceptRig() : Rig("DNCurveEditor") {}
  void open(const fs::path& file) {
    presenter.answerPanel({file});
    child<QPushButton>("openQuadFileButton")->click();
  }
  Curves save() {
    const fs::path file = testsupport::temporaryHome() / "out" / ("saved-" + std::to_string(++saves) + ".quad");
    platform::createDirectories(file.parent_path());
    presenter.answerPanel({file});
    TestHarness::clickAt(window.get(), w().saveQuadButton()->mapTo(window.get(), w().saveQuadButton()->rect().center()));
    return savedValues(file);
  }
  app::QuadCurveEditorView* editK() {
    choose(w().inkChannelSelectionMenu(), 0);
    EXPECT_TRUE(w().isEditingInkChannel);
    return w().quadCurveEditor();
  }
  void accept() { child<QPushButton>("acceptInkChannelButton")->click(); }
};

// Raises the point at step 240 by half the way to the next one with the
// mouse, so the drawing still rises everywhere; gives the step's new value
// where the button went up.
double raisePointAt240(app::QuadCurveEditorView* editor) {
  const QPointF p = editor->inputCurveValues[20], next = editor->inputCurveValues[21];
  const int lift = std::max(2, int((next.y() - p.y()) / 2));
  const QPoint from = platform::YUpCanvas::toWidget(p, editor->height()).toPoint();
  TestHarness::dragMouse(editor, from, from - QPoint(0, lift));
  return (editor->height() - (from.y() - lift)) / double(editor->height()) * 65535;
}

int falls(const std::vector<double>& channel) {
  int n = 0;
  for (std::size_t s = 1; s < channel.size(); ++s) n += channel[s] < channel[s - 1];
  return n;
}

// Accept in the hand editor, under each whole-curve adjustment: without a
// drawing the saved file keeps every value; with one, the saved K is the
// drawing at every step (through every point, no ink where the points hold
// none, no fall, 0 ... 65535), the other channels are saved as shown, and the
// controls show the adjustments folded in at rest.
TEST(QuadEditorWindow, AcceptSavesTheChannelAsDrawnUnderEveryAdjustment) {
  struct Case {
    const char* name;
    std::function<void(AcceptRig&)> adjust;
    bool resizeWhileEditing = false;
  };
  const Case cases[] = {
      {"no adjustment", [](AcceptRig&) {}},
      {"window resized during the edit", [](AcceptRig&) {}, true},
      {"gamma 1.4 and black boost 40",
       [](AcceptRig& rig) {
         rig.child<QSlider>("gammaSlider")->setValue(140);
         rig.child<QSlider>("blackInkBoostSlider")->setValue(40);
       }},
      {"ink limits 0-128",
       [](AcceptRig& rig) {
         rig.child<QCheckBox>("displayAsPigment")->setChecked(true);
         rig.type("highLimitTextField", "50.2");
         EXPECT_EQ(rig.w().model()->highLimit, 128);
       }},
      {"low ink limit 24", [](AcceptRig& rig) { rig.type("lowLimitTextField", "230"); }},
      {"smoothing 20", [](AcceptRig& rig) { rig.child<QSlider>("curveSmoothingSlider")->setValue(20); }},
      {"total boost 30", [](AcceptRig& rig) { rig.child<QSlider>("totalInkBoostSlider")->setValue(30); }},
  };
  const fs::path file = write("late-black.quad", eightChannelQuad());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcceptRig rig;
    Window& w = rig.w();
    rig.open(file);
    ASSERT_TRUE(w.model());
    c.adjust(rig);
    const Curves before = rig.save();
    ASSERT_EQ(before.size(), 8u);
    if (std::string(c.name) == "no adjustment") {
      EXPECT_EQ(before[0], lateK());
    }

    // Accept without drawing: nothing changes, not even the controls.
    const int gamma = rig.child<QSlider>("gammaSlider")->value();
    rig.editK();
    if (c.resizeWhileEditing) {
      w.resize(w.width() + 40, w.height() + 80);
      TestHarness::pump();
    }
    rig.accept();
    EXPECT_EQ(rig.save(), before);
    EXPECT_EQ(rig.child<QSlider>("gammaSlider")->value(), gamma);

    // Drawn and accepted.
    app::QuadCurveEditorView* editor = rig.editK();
    const int height = editor->height();
    if (c.resizeWhileEditing) {
      w.resize(w.width() + 40, w.height() + 80);
      TestHarness::pump();
      ASSERT_NE(editor->height(), height);
    }
    const double released = raisePointAt240(editor);
    const std::vector<double> drawing = editor->drawnValues();
    if (c.resizeWhileEditing) {
      w.resize(w.width() - 40, w.height() - 80);
      TestHarness::pump();
      EXPECT_EQ(editor->height(), height);
    }
    rig.accept();
    const Curves after = rig.save();
    ASSERT_EQ(after.size(), 8u);
    // The file holds the drawing, its fractions cut.
    std::vector<double> stored = drawing;
    for (double& v : stored) v = std::trunc(v);
    EXPECT_EQ(after[0], stored);
    // The points hold the shown values; the file truncates them.
    for (int s = 0; s <= 252; s += 12)
      if (s != 240) {
        EXPECT_NEAR(after[0][std::size_t(s)], before[0][std::size_t(s)], 1) << s;
      }
    EXPECT_NEAR(after[0][255], before[0][255], 1);
    // Only the two stretches beside the raised point are drawn anew.
    for (std::size_t s = 0; s < 256; ++s)
      if (s <= 228 || s >= 252) {
        EXPECT_EQ(after[0][s], before[0][s]) << s;
      }
    EXPECT_NEAR(after[0][240], released, 65535.0 / editor->height() + 1);
    EXPECT_GT(after[0][240], before[0][240]);
    for (int s = 0; s + 12 <= 252; s += 12)
      if (before[0][std::size_t(s)] == 0 && before[0][std::size_t(s + 12)] == 0) {
        for (int t = s; t <= s + 12; ++t) EXPECT_EQ(after[0][std::size_t(t)], 0) << t;
      }
    EXPECT_EQ(falls(after[0]), 0);
    for (const auto& channel : after)
      for (double v : channel) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 65535);
      }
    for (std::size_t ch = 1; ch < 8; ++ch) EXPECT_EQ(after[ch], before[ch]) << ch;

    // Every adjustment is now in the curve, its control at rest.
    EXPECT_EQ(rig.child<QSlider>("gammaSlider")->value(), 100);
    EXPECT_EQ(rig.child<QLineEdit>("gammaTextField")->text(), "1");
    EXPECT_EQ(rig.child<QSlider>("blackInkBoostSlider")->value(), 50);
    EXPECT_EQ(rig.child<QSlider>("totalInkBoostSlider")->value(), 0);
    EXPECT_EQ(rig.child<QSlider>("curveSmoothingSlider")->value(), 0);
    EXPECT_DOUBLE_EQ(w.levelsSlider()->start(), 0);
    EXPECT_DOUBLE_EQ(w.levelsSlider()->end(), 1);
    EXPECT_EQ(w.model()->lowLimit, 0);
    EXPECT_EQ(w.model()->highLimit, 255);
  }
}

// After Accept under gamma and a black boost, moving the boost applies it
// once to the accepted drawing, as to a file that held the curve as shown.
TEST(QuadEditorWindow, ALaterBoostAppliesOnceToTheAcceptedChannel) {
  AcceptRig rig;
  Window& w = rig.w();
  rig.open(write("late-black.quad", eightChannelQuad()));
  rig.child<QSlider>("gammaSlider")->setValue(140);
  rig.child<QSlider>("blackInkBoostSlider")->setValue(40);
  raisePointAt240(rig.editK());
  rig.accept();
  const fs::path accepted = testsupport::temporaryHome() / "out" / "accepted.quad";
  platform::createDirectories(accepted.parent_path());
  rig.presenter.answerPanel({accepted});
  rig.child<QPushButton>("saveQuadButton")->click();
  const Curves drawn = savedValues(accepted);
  ASSERT_EQ(drawn.size(), 8u);

  rig.child<QSlider>("blackInkBoostSlider")->setValue(55);
  const Curves boosted = rig.save();
  EXPECT_GT(boosted[0][200], drawn[0][200] + 100);  // the boost is there to see
  EXPECT_GE(boosted[0][240], drawn[0][240]);
  EXPECT_EQ(falls(boosted[0]), 0);
  EXPECT_LE(*std::max_element(boosted[0].begin(), boosted[0].end()), 65535);
  EXPECT_DOUBLE_EQ(w.model()->gamma, 1);
  // What the window saves for the accepted file opened afresh under the
  // same controls.
  rig.open(accepted);
  ASSERT_DOUBLE_EQ(w.model()->mainBoost, 5);
  const Curves fresh = rig.save();
  for (std::size_t s = 0; s < 256; ++s) EXPECT_NEAR(boosted[0][s], fresh[0][s], 1) << s;
}

// A curve, channel by channel, as its file holds it.
Curves fileValues(const std::string& text) {
  app::QuadDataFile document;
  document.rawQuadData = app::QuadDataFile::linesOfText(text);
  document.parseQuadData(document.rawQuadData);
  return document.inputQuadCurveArray.value_or(Curves{});
}

// Every curve opened gets a model with the full band, no smoothing and a
// zeroed white point, whatever the controls were set to for the curve before:
// the controls show that, the curve is saved as they show it, and the
// controls then act on the new curve.
TEST(QuadEditorWindow, EachOpenedCurveShowsTheSettingsItIsSavedWith) {
  AcceptRig rig;
  Window& w = rig.w();
  auto* low = rig.child<QLineEdit>("lowLimitTextField");
  auto* high = rig.child<QLineEdit>("highLimitTextField");
  auto* smoothing = rig.child<QSlider>("curveSmoothingSlider");
  auto* smoothingField = rig.child<QLineEdit>("curveSmoothingTextField");
  auto* zeroWhite = rig.child<QCheckBox>("zeroWhitePointCheckbox");
  const auto atRest = [&](const char* when) {
    EXPECT_EQ(low->text(), "255") << when;  // level form: paper white
    EXPECT_EQ(high->text(), "0") << when;
    EXPECT_DOUBLE_EQ(w.levelsSlider()->start(), 0) << when;
    EXPECT_DOUBLE_EQ(w.levelsSlider()->end(), 1) << when;
    EXPECT_EQ(smoothing->value(), 0) << when;
    EXPECT_EQ(smoothingField->text(), "0") << when;
    EXPECT_TRUE(zeroWhite->isChecked()) << when;
  };
  // Each curve saved as its file holds it (the fourth channel follows the
  // first by its own rule, so it is left out here).
  const auto savedAsTheFile = [&](const Curves& file, const char* when) {
    const Curves saved = rig.save();
    ASSERT_EQ(saved.size(), file.size()) << when;
    for (std::size_t c = 0; c < file.size(); ++c)
      if (c != 3) {
        EXPECT_EQ(saved[c], file[c]) << when << " channel " << c;
      }
  };

  rig.open(write("late-black.quad", eightChannelQuad()));
  rig.type("lowLimitTextField", "200");
  rig.type("highLimitTextField", "50");
  smoothing->setValue(20);
  zeroWhite->setChecked(false);
  const Curves first = rig.save();
  EXPECT_NE(first[0], lateK());  // the settings were there to see

  const std::string ten = tenChannelQuad();
  rig.open(write("ten.quad", ten));
  atRest("second curve");
  savedAsTheFile(fileValues(ten), "second curve");
  // The band typed now cuts this curve: K ends at the value it had near step 204.
  rig.type("highLimitTextField", "50");
  const Curves limited = rig.save();
  EXPECT_LE(limited[0][255], fileValues(ten)[0][205]);
  EXPECT_GE(limited[0][255], fileValues(ten)[0][203]);
  smoothing->setValue(20);
  EXPECT_EQ(w.model()->mainSmoothing, 20);

  rig.open(write("again.quad", eightChannelQuad()));
  atRest("third curve");
  EXPECT_EQ(w.model()->mainSmoothing, 0);
  savedAsTheFile(fileValues(eightChannelQuad()), "third curve");
}

// A typed limit that would cross the other one, or leave fewer than two input
// steps between them, is refused with its reason under the fields: the other
// limit stays, and the curve is shown and saved with the band as it was.
TEST(QuadEditorWindow, CrossingLimitsAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    bool pigment;
    const char* firstField;
    const char* firstValue;
    const char* secondField;
    const char* secondValue;
    const char* reason;
    const char* secondShows;  // the refused field, back at its value
    const char* afterwards;   // a value the second field takes
  };
  const Case cases[] = {
      {"high level past low", false, "lowLimitTextField", "100", "highLimitTextField", "200",
       "As a level the high limit must be below the low limit, 100 (255 is paper white).", "0", "50"},
      {"low percent past high", true, "highLimitTextField", "40", "lowLimitTextField", "70",
       "The low limit must be below the high limit, 40 %.", "0", "10"},
      {"high level on low", false, "lowLimitTextField", "100", "highLimitTextField", "100",
       "As a level the high limit must be below the low limit, 100 (255 is paper white).", "0", "90"},
      // Below the low limit, but one level from it.
      {"high level one below low", false, "lowLimitTextField", "100", "highLimitTextField", "99",
       "As a level the high limit must be at least two levels below the low limit, 100 (255 is paper white).", "0",
       "98"},
  };
  const fs::path file = write("late-black.quad", eightChannelQuad());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcceptRig rig;
    Window& w = rig.w();
    rig.open(file);
    const Curves unlimited = rig.save();
    rig.child<QCheckBox>("displayAsPigment")->setChecked(c.pigment);
    rig.type(c.firstField, c.firstValue);
    const Curves limited = rig.save();
    ASSERT_NE(limited, unlimited);
    const int lowLimit = w.model()->lowLimit, highLimit = w.model()->highLimit;
    const auto band = w.levelsSlider()->selection();
    EXPECT_FALSE(w.limitNoteLabel()->isVisibleTo(&w));

    rig.type(c.secondField, c.secondValue);
    EXPECT_TRUE(w.limitNoteLabel()->isVisibleTo(&w));
    EXPECT_EQ(w.limitNoteLabel()->text().toStdString(), c.reason);
    EXPECT_EQ(rig.child<QLineEdit>(c.secondField)->text(), c.secondShows);
    EXPECT_EQ(rig.child<QLineEdit>(c.firstField)->text(), c.firstValue);
    EXPECT_EQ(w.levelsSlider()->selection().start, band.start);
    EXPECT_EQ(w.levelsSlider()->selection().end, band.end);
    EXPECT_EQ(w.model()->lowLimit, lowLimit);
    EXPECT_EQ(w.model()->highLimit, highLimit);
    EXPECT_EQ(rig.save(), limited);
    EXPECT_EQ(w.quadGraph()->quadCurve[0].back(), (*w.model()->outputQuadCurve)[0].back());
    EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor-limit-refused"));

    // A value that leaves the band two steps takes, and the reason goes.
    rig.type(c.secondField, c.afterwards);
    EXPECT_FALSE(w.limitNoteLabel()->isVisibleTo(&w));
    EXPECT_EQ(rig.child<QLineEdit>(c.secondField)->text(), c.afterwards);
    EXPECT_NE(rig.save(), limited);
  }
}

// Accept after Accept, each followed by a recompute: with "Boost All Ink
// Channels" off outside photogravure the fourth channel is shown at 1.5 times
// its file (the black boost's own rule), and K here holds no ink, so it does
// not follow K. Every channel stays as it was shown when the drawing was
// accepted; none grows from one Accept to the next.
TEST(QuadEditorWindow, RepeatedAcceptsKeepEveryChannelAsShown) {
  std::string text = app::QuadDataFile::headerLine(kEight) + "\n# empty black\n";
  for (std::size_t c = 0; c < kEight.size(); ++c) {
    text += "# " + kEight[c] + " Curve\n";
    const double top = c == 0 ? 0 : c == 3 ? 10200 : 30000 - 3000.0 * double(c);
    for (int s = 0; s < 256; ++s) text += std::to_string(int(top * s / 255)) + "\n";
  }
  AcceptRig rig;
  Window& w = rig.w();
  rig.open(write("empty-black.quad", text));
  rig.child<QCheckBox>("boostAllCheckbox")->setChecked(false);
  const Curves shown = rig.save();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[3][255], 15300);
  auto* zeroWhite = rig.child<QCheckBox>("zeroWhitePointCheckbox");
  Curves expected = shown;
  for (int channel : {1, 3, 2, 3, 5}) {
    SCOPED_TRACE(channel);
    rig.choose(w.inkChannelSelectionMenu(), channel);
    ASSERT_TRUE(w.isEditingInkChannel);
    raisePointAt240(w.quadCurveEditor());
    rig.accept();
    const Curves accepted = rig.save();
    EXPECT_GT(accepted[std::size_t(channel)][240], expected[std::size_t(channel)][240]);
    for (std::size_t c = 0; c < 8; ++c)
      if (int(c) != channel) {
        EXPECT_EQ(accepted[c], expected[c]) << "channel " << c << " at the Accept";
      }
    expected = accepted;
    // Two recomputes with nothing else changed.
    zeroWhite->setChecked(false);
    zeroWhite->setChecked(true);
    EXPECT_EQ(rig.save(), accepted);
  }
}

// Cancel changes nothing, and the next edit, also of the file opened again,
// starts on the channel's first point rather than where the cancelled drag
// ended.
TEST(QuadEditorWindow, CancelLeavesNoPointBehind) {
  AcceptRig rig;
  Window& w = rig.w();
  const fs::path file = write("late-black.quad", eightChannelQuad());
  rig.open(file);
  const Curves before = rig.save();
  app::QuadCurveEditorView* editor = rig.editK();
  const QPoint from = platform::YUpCanvas::toWidget(editor->inputCurveValues[10], editor->height()).toPoint();
  TestHarness::dragMouse(editor, from, from + QPoint(30, -80));
  const QPointF cancelledAt = editor->activePoint;
  rig.child<QPushButton>("cancelInkChannelButton")->click();
  EXPECT_EQ(rig.save(), before);

  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen ? "reopened" : "same file");
    if (reopen) rig.open(file);
    editor = rig.editK();
    EXPECT_NE(editor->activePoint, cancelledAt);
    EXPECT_EQ(editor->activePoint, editor->inputCurveValues.front());
    EXPECT_EQ(editor->editingCurrentPoint, 0);
    EXPECT_EQ(editor->inputCurveValues, editor->originalCurveValues);
    EXPECT_TRUE(curveeditors_test::screenshot(&w, reopen ? "quad-editor-edit-after-reopen" : "quad-editor-edit-after-cancel"));
    rig.child<QPushButton>("cancelInkChannelButton")->click();
  }
  EXPECT_EQ(rig.save(), before);
}

// After every load the Edit Channel pop-up names a channel, and taking the
// item it shows edits that channel: the drawing lands in it and in no other.
TEST(QuadEditorWindow, TheEditChannelPopUpNamesTheChannelItEdits) {
  AcceptRig rig;
  Window& w = rig.w();
  auto* channels = w.inkChannelSelectionMenu();
  const fs::path ten = write("ten.quad", tenChannelQuad());
  ASSERT_TRUE(rig.drop({ten}));
  EXPECT_EQ(channels->currentText(), "# K Curve");
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "quad-editor-loaded-channel-shown"));
  const Curves before = rig.save();
  ASSERT_EQ(before.size(), 10u);

  rig.pick(channels, channels->currentIndex());
  ASSERT_TRUE(w.isEditingInkChannel);
  app::QuadCurveEditorView* editor = w.quadCurveEditor();
  const QPointF middle = editor->inputCurveValues[editor->inputCurveValues.size() / 2];
  const QPoint from = platform::YUpCanvas::toWidget(middle, editor->height()).toPoint();
  TestHarness::dragMouse(editor, from, from + QPoint(0, 60));
  rig.accept();
  EXPECT_EQ(channels->currentText(), "# K Curve");
  const Curves after = rig.save();
  ASSERT_EQ(after.size(), 10u);
  EXPECT_LT(after[0][128], before[0][128] - 1000);
  for (std::size_t c = 1; c < after.size(); ++c) EXPECT_EQ(after[c], before[c]) << c;

  // Another channel chosen and left: the pop-up keeps naming it.
  rig.pick(channels, 3);
  ASSERT_TRUE(w.isEditingInkChannel);
  EXPECT_EQ(channels->currentText(), "# Y Curve");
  rig.child<QPushButton>("cancelInkChannelButton")->click();
  EXPECT_EQ(channels->currentText(), "# Y Curve");

  // Opened through the panel, and a component: each shows its own first channel.
  rig.open(write("eight.quad", eightChannelQuad()));
  EXPECT_EQ(channels->count(), 8);
  EXPECT_EQ(channels->currentText(), "# K Curve");
  const std::string curves = "[" + channelJSON(256, 40000) + "," + channelJSON(256, 20000) + "]";
  ASSERT_TRUE(rig.drop({write("pair.vlnc", vlnc(curves))}));
  EXPECT_EQ(channels->count(), 2);
  EXPECT_EQ(channels->currentText(), "# K Curve");
  rig.pick(channels, channels->currentIndex());
  ASSERT_TRUE(w.isEditingInkChannel);
  EXPECT_EQ(editor->originalCurveValues, editor->load((*w.model()->outputQuadCurve)[0]));
  rig.child<QPushButton>("cancelInkChannelButton")->click();
}

// Until a printer model or process is picked nothing is loaded and neither
// pop-up shows an item as picked. The first pick loads with the other's
// default, which that pop-up then shows, and the saved curve carries it.
TEST(QuadEditorWindow, StarterPopUpsShowWhatTheCurveWasMadeFor) {
  const struct {
    const char* segue;
    bool printerFirst;
    int row;
    const char* printer;
    const char* process;
    const char* starter;
    const char* name;
  } cases[] = {
      {"DNStarterCurve", false, 2, "x800-x890", "Gelatin Silver Chloride/Azo/Lupex", "x800-x880-AgCl.quad", "AgCl"},
      {"SCDNStarterCurve", true, 1, "P700/P900", "Platinum-Palladium", "P700-standard.quad", "PtPd"},
  };
  const fs::path folder = testsupport::temporaryHome() / "starters";
  platform::createDirectories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.starter);
    Rig rig(c.segue);
    Window& w = rig.w();
    QComboBox* printers = w.printerModelPopupMenu();
    QComboBox* processes = w.processCurvePopupMenu();
    EXPECT_FALSE(w.model());
    EXPECT_EQ(w.quadGraph()->emptyStateMessage, "Select a printer model or process setting to show ink graphs.");
    EXPECT_EQ(printers->currentIndex(), -1);
    EXPECT_EQ(printers->placeholderText(), "Select a printer model\u2026");
    EXPECT_EQ(processes->currentIndex(), -1);
    EXPECT_EQ(processes->placeholderText(), "Select a process\u2026");
    EXPECT_TRUE(curveeditors_test::screenshot(&w, std::string("starter-opened-") + c.name));

    rig.pick(c.printerFirst ? printers : processes, c.row);
    ASSERT_TRUE(w.model());
    EXPECT_EQ(printers->currentText(), c.printer);
    EXPECT_EQ(processes->currentText(), c.process);
    EXPECT_EQ(w.quadFileNameLabel()->text(), c.starter);
    EXPECT_TRUE(curveeditors_test::screenshot(&w, std::string("starter-picked-") + c.name));

    const std::string name = std::string(c.name) + "-K" + std::to_string(std::lround(w.currentBlackReadout() * 100));
    const fs::path target = folder / (name + ".quad");
    rig.presenter.answerPanel({target});
    w.saveQuadButton()->click();
    ASSERT_EQ(rig.presenter.panelsShown().size(), 1u);
    EXPECT_EQ(rig.presenter.panelsShown()[0].suggestedName, name);
    const std::string text = platform::readFileText(target);
    EXPECT_NE(text.find(std::string("# Process: ") + c.process + "\n"), std::string::npos) << text.substr(0, 300);
  }
}

TEST(QuadEditorWindow, AClosedWindowIsNotCalledBack) {
  auto rig = std::make_unique<Rig>("DNCurveEditor");
  rig->drop({write("ten.quad", tenChannelQuad())});
  ASSERT_TRUE(rig->w().model());
  rig->w().model()->setInkLimit(0.5);
  rig->window.reset();
  for (int i = 0; i < 20; ++i) TestHarness::pump();
  rig.reset();
  SUCCEED();
}

}  // namespace
