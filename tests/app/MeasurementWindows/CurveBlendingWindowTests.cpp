/*
 * Runs the blending window end to end: .quad files are written to a temporary home, loaded through
 * the real button, weighted by typing or dragging, and saved again. Rig owns the window and the
 * scripted services that answer its panels and alerts, so an answer must be queued before the
 * action that asks for it. Results are checked at several points along the path: the control's
 * points, the session's blend model, the plotted series and the files read back from disk. Plotted
 * heights are percentages, so 655.35 .quad units make one unit on the graph.
 */
#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/CurveEditors/ui/MultiCurveControlView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/RecordingDesktop.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

using namespace app;
using platform::TestHarness;
using Window = v2QuadCurveBlendingViewController;
namespace fs = std::filesystem;

namespace {

// Writes the curves as a .quad file and returns its path, ready to hand to Rig::load. Up to eight
// channels take that many leading names from the eight-ink list; a larger count takes the whole
// ten-ink list, so nine channels would not match their names.
fs::path quadFile(const std::string& name, const QuadCurves& curves) {
  QuadDataFile document;
  const auto& markers = InkList().inkListfor8Ink;
  const std::size_t channels = curves.size();
  std::vector<std::string> inks = channels <= 8 ? std::vector<std::string>(markers.begin(), markers.begin() + long(channels))
                                                : InkList().inkListfor10Ink;
  document.inkList = inks;
  document.printerInfo = InkList().quadHeader(inks);
  document.quadNotes.reset();
  const auto text = document.makeQuadText(curves);
  const fs::path file = testsupport::temporaryHome() / (name + ".quad");
  // std::get throws if makeQuadText returned something other than text, so a bad fixture stops the
  // test here instead of producing an unusable file.
  platform::writeFileAtomically(file, std::get<QuadText>(text).text);
  return file;
}

// A .quad of `channels` channels, each flat at `value` after step 0.
fs::path flatQuad(const std::string& name, std::size_t channels, double value) {
  return quadFile(name, QuadCurves(channels, std::vector<double>(256, value)));
}

// The presenter and desktop are declared before the window because members are destroyed in
// reverse order: the window holds pointers to both and has to go first.
struct Rig {
  platform::ScriptedPresenter presenter;
  curveeditors_test::RecordingDesktop desktop;
  std::unique_ptr<Window> window = std::make_unique<Window>();
  Rig() {
    CurveFilesServices services;
    services.alerts = &presenter;
    services.panels = &presenter;
    services.desktop = &desktop;
    window->setServices(services);
    window->resize(980, 640);
    window->show();
    TestHarness::pump();
  }
  // Queues the replies before clicking, since the click runs the load handler at once. The file
  // panel comes first, then the slot question if one is expected, then any alert the load itself
  // raises. Leave `slot` null for a first load, which asks nothing.
  void load(const fs::path& file, const char* slot = nullptr, const char* thenAnswer = nullptr) {
    presenter.answerPanel({file});
    if (slot) presenter.answerAlert(slot);
    if (thenAnswer) presenter.answerAlert(thenAnswer);
    window->findChild<QPushButton*>("loadQuadButton")->click();
  }
  bool itemEnabled(int item) const {
    auto* model = qobject_cast<QStandardItemModel*>(window->componentSelectionPopupButton()->model());
    return model->item(item)->isEnabled();
  }
  // setText does not emit editingFinished, so the signal is sent by hand to make the window take
  // the value as if the user had left the field.
  void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->editingFinished();
  }
};

}  // namespace

// Curve One rests at 100 %, along the top of the graph: its points show
// whole, inside the view, above and below the line.
TEST(CurveBlendingWindow, TheFullCurveShowsItsPointsWhole) {
  Rig rig;
  Window& w = *rig.window;
  rig.load(flatQuad("Warm", 8, 60000));
  MultiCurveControlView* view = w.blendControlView();
  ASSERT_EQ(view->activeCurveSet, CurveSet::c1);
  TestHarness::pump();
  const QImage image = view->grab().toImage();
  const auto& points = view->controlPoints(CurveSet::c1);
  ASSERT_GE(points.size(), 3u);
  // The two end points are skipped; only the inner ones are sampled.
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    ASSERT_EQ(points[i].y, view->boundsHeight);
    const QPointF centre = view->widgetPoint(points[i]);
    // The point's top and bottom rows, a pixel inside its rim.
    for (const double dy : {-(MultiCurveControl::pointRadius - 1), MultiCurveControl::pointRadius - 1}) {
      const QPoint at(int(std::lround(centre.x())), int(std::lround(centre.y() + dy)));
      ASSERT_TRUE(image.rect().contains(at)) << i << " " << dy;
      // A dark pixel means the point's own colour was drawn there. If the view clipped the point
      // at its top edge, the upper sample would miss the image or hit something lighter.
      EXPECT_LT(image.pixelColor(at).lightness(), 110) << i << " " << dy;
    }
  }
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "curve-blending-full-curve"));
}

TEST(CurveBlendingWindow, LoadTypeAndSaveTheBlend) {
  Rig rig;
  Window& w = *rig.window;
  EXPECT_FALSE(w.saveButton()->isEnabled());
  EXPECT_FALSE(w.saveComponentButton()->isEnabled());
  EXPECT_TRUE(rig.itemEnabled(0));
  EXPECT_FALSE(rig.itemEnabled(1));
  EXPECT_FALSE(rig.itemEnabled(2));

  rig.load(flatQuad("Warm", 8, 60000));
  EXPECT_TRUE(rig.presenter.alertsShown().empty());  // the first load never asks
  EXPECT_TRUE(w.saveButton()->isEnabled());
  ASSERT_EQ(w.quadGraph()->series().size(), 8u);

  rig.load(flatQuad("Cold", 8, 20000), "Curve Two");
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Load as...");
  EXPECT_EQ(rig.presenter.alertsShown().back().buttons,
            (std::vector<std::string>{"Curve One", "Curve Two", "Curve Three", "Cancel"}));
  EXPECT_TRUE(rig.itemEnabled(1));
  EXPECT_FALSE(rig.itemEnabled(2));
  // The graph shows the blend, which still weighs the second component 0.
  EXPECT_NEAR(w.quadGraph()->series()[0].points[100].y(), 60000 / 655.35, 1e-6);

  // Edit C2: its first point to half height, then save.
  w.componentSelectionPopupButton()->setCurrentIndex(1);
  EXPECT_EQ(w.blendControlView()->activeCurveSet, CurveSet::c2);
  rig.type(w.outputValueTextField(), "50");
  EXPECT_EQ(w.outputValueTextField()->text(), "50.0");
  ASSERT_TRUE(w.session().blendModel.blendedQuad);
  // Step 1 is read because the typed value moves the curve's first point, so its effect is strong
  // at this end. The components are flat at 60000 and 20000, so a real mix must lie between them,
  // away from both.
  const double blendedStart = (*w.session().blendModel.blendedQuad)[0][1];
  EXPECT_LT(blendedStart, 59000);  // the typed value reached the blend
  EXPECT_GT(blendedStart, 21000);
  EXPECT_NEAR(w.quadGraph()->series()[0].points[1].y(), blendedStart / 655.35, 1e-6);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "curve-blending"));

  const fs::path saved = testsupport::temporaryHome() / "Mix-blend.quad";
  rig.presenter.answerPanel({saved});
  w.saveButton()->click();
  EXPECT_EQ(rig.presenter.panelsShown().back().suggestedName, "-blend");
  const auto read = QuadDataFile::read(saved);
  ASSERT_TRUE(read && read->inputQuadCurveArray && read->inputQuadCurveArray->size() == 8);
  // The .quad format stores whole numbers, so the blend is floored before comparing. The component
  // file read back below keeps the fraction and is compared as a double.
  EXPECT_EQ((*read->inputQuadCurveArray)[0][1], std::floor(blendedStart));
  EXPECT_EQ((*read->inputQuadCurveArray)[0][255], std::floor((*w.session().blendModel.blendedQuad)[0][255]));
  ASSERT_TRUE(read->quadNotes);
  EXPECT_NE(read->quadNotes->find("Blend of Warm.quad, Cold.quad"), std::string::npos) << *read->quadNotes;

  const fs::path component = testsupport::temporaryHome() / "blended.vlnc";
  rig.presenter.answerPanel({component});
  w.saveComponentButton()->click();
  ASSERT_TRUE(w.activeComponentSave());
  const auto back = readComponentFile(component);
  ASSERT_TRUE(back && back->curveArray);
  EXPECT_DOUBLE_EQ((*back->curveArray)[0][1], blendedStart);
  EXPECT_EQ(back->labArray->size(), 21u);
  // jq parses the file independently of the app's own reader, so a mistake shared by the app's
  // writer and reader would still show.
  const auto jq = curvefiles_test::runTool("jq", {"-c", ".inkList | length", component.string()});
  EXPECT_EQ(jq.standardOutput, "8\n") << jq.standardError;
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(CurveBlendingWindow, TypedValuesOutsideTheRangeAreRefused) {
  Rig rig;
  Window& w = *rig.window;
  rig.load(flatQuad("Warm", 8, 60000));
  // Sets a known valid value first. Each refusal below must put the field back to "40.0" and leave
  // the point where it was, which an untouched default could not show as clearly.
  rig.type(w.outputValueTextField(), "40");
  const auto before = w.blendControlView()->activePointFraction();
  ASSERT_TRUE(before);
  for (const char* text : {"abc", "1e308", "NaN", "101", "-1"}) {
    rig.presenter.answerAlert("OK");
    rig.type(w.outputValueTextField(), text);
    EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Invalid Output Value") << text;
    EXPECT_EQ(rig.presenter.alertsShown().back().informativeText, "Output value must be between 0 and 100.");
    EXPECT_EQ(w.outputValueTextField()->text(), "40.0") << text;
    EXPECT_EQ(w.blendControlView()->activePointFraction(), before) << text;
  }
  rig.presenter.answerAlert("OK");
  rig.type(w.inputValueTextField(), "abc");
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Invalid Input Value");
  EXPECT_EQ(rig.presenter.alertsShown().back().informativeText, "Input value must be between 0 and 100.");
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(CurveBlendingWindow, ResetAsksAboutTheActiveCurveAndMismatchesSaveNothing) {
  Rig rig;
  Window& w = *rig.window;
  rig.load(flatQuad("Warm", 8, 60000));
  rig.load(flatQuad("Cold", 8, 20000), "Curve Two");
  w.componentSelectionPopupButton()->setCurrentIndex(1);
  rig.type(w.outputValueTextField(), "70");
  // The active curve is captured when the button is clicked. The alert may arrive later, which is
  // why the test switches curves in between and then waits for the text to name C2.
  rig.presenter.answerAlert("Reset");
  w.findChild<QPushButton*>("resetCurrentCurve")->click();
  // Picking another curve before the answer arrives does not change what is reset.
  w.componentSelectionPopupButton()->setCurrentIndex(0);
  // Reading back() is fine while waiting, because the slot question from the second load is
  // already in the list.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return rig.presenter.alertsShown().back().messageText == "Reset C2 Blend Curve?"; }));
  EXPECT_EQ(rig.presenter.alertsShown().back().informativeText, "This will reset the blend percentage curve to default.");
  // The default for C2 is five points at zero, so the typed 70 has to be gone. The wait allows for
  // the reset being applied after the answer.
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    const auto& points = w.blendControlView()->controlPoints(CurveSet::c2);
    return points.size() == 5 && std::all_of(points.begin(), points.end(), [](const CGPoint& p) { return p.y == 0; });
  }));

  // Six channels against eight: the model's alert, and the save does nothing.
  rig.load(flatQuad("Six", 6, 30000), "Curve Three", "OK");
  EXPECT_EQ(rig.presenter.alertsShown().back().messageText, "Blend Error");
  // The number of panels is taken before the click, so an unchanged count proves that the save
  // stopped before asking for a file name.
  const auto panels = rig.presenter.panelsShown().size();
  w.saveButton()->click();
  EXPECT_EQ(rig.presenter.panelsShown().size(), panels);
  w.clearButton(3)->click();
  EXPECT_FALSE(w.session().blendModel.component3);

  // The blend mode reaches both the control and the model.
  w.blendModeSegment(1)->click();
  EXPECT_TRUE(w.blendControlView()->additiveMode);
  EXPECT_TRUE(w.session().blendModel.additiveMode);
  w.blendModeSegment(0)->click();
  EXPECT_FALSE(w.session().blendModel.additiveMode);
  w.scaleAllCheckBox()->setChecked(true);
  EXPECT_TRUE(w.blendControlView()->scaleAll);
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

// What the graph plots, channel by channel, is what the Save button writes:
// from the first load, after loading a second component, and after each
// change of the weights (typed, then dragged).
TEST(CurveBlendingWindow, TheGraphShowsTheBlendTheSaveWrites) {
  Rig rig;
  Window& w = *rig.window;
  // Two components of different shapes: rising and falling ramps, each
  // channel at its own height so no two lines coincide.
  const auto ramps = [](bool rising, double top) {
    // Rounding to whole numbers keeps the .quad round trip from adding error of its own. With top
    // 60000 the four channels peak at 60000, 30000, 20000 and 15000.
    QuadCurves curves;
    for (std::size_t ch = 0; ch < 4; ++ch) {
      std::vector<double> curve(256);
      for (std::size_t s = 0; s < 256; ++s)
        curve[s] = std::round(top / double(ch + 1) * double(rising ? s : 255 - s) / 255);
      curves.push_back(curve);
    }
    return curves;
  };
  const QuadCurves second = ramps(false, 40000);
  int saves = 0;
  // Saves through the real button under a fresh name each time, so a save that wrote nothing
  // cannot be hidden by an earlier file. An unreadable result comes back as an empty set, which
  // graphGap treats as a mismatch while lines are plotted.
  const auto savedBlend = [&] {
    const fs::path file = testsupport::temporaryHome() / ("saved-" + std::to_string(++saves) + ".quad");
    rig.presenter.answerPanel({file});
    w.saveButton()->click();
    const auto read = QuadDataFile::read(file);
    return read && read->inputQuadCurveArray ? *read->inputQuadCurveArray : QuadCurves{};
  };
  // Largest gap, in .quad units, between what the graph plots and `curves`.
  const auto graphGap = [&](const QuadCurves& curves) {
    const auto& series = w.quadGraph()->series();
    // A different number of channels or steps returns a huge gap, so it fails the upper-bound
    // checks instead of indexing out of range.
    if (series.size() != curves.size()) return 1e9;
    double gap = 0;
    for (std::size_t ch = 0; ch < curves.size(); ++ch) {
      if (series[ch].points.size() != curves[ch].size()) return 1e9;
      for (std::size_t s = 0; s < curves[ch].size(); ++s)
        gap = std::max(gap, std::fabs(series[ch].points[s].y() * 655.35 - curves[ch][s]));
    }
    return gap;
  };
  // The saved file holds whole numbers, truncated.
  const double rounding = 1.0 + 1e-6;

  rig.load(quadFile("Rising", ramps(true, 60000)));
  EXPECT_LE(graphGap(savedBlend()), rounding);

  rig.load(quadFile("Falling", second), "Curve Two");
  const QuadCurves firstBlend = savedBlend();
  EXPECT_LE(graphGap(firstBlend), rounding);
  // At step 0 the falling ramp starts at 40000 while the rising one starts at 0. Curve Two still
  // has no weight, so the graph must be far from the second file.
  EXPECT_GT(graphGap(second), 10000);  // not the component just loaded
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "curve-blending-second-loaded"));

  // Curve Two's first point to half height, typed.
  w.componentSelectionPopupButton()->setCurrentIndex(1);
  rig.type(w.outputValueTextField(), "50");
  const QuadCurves typedBlend = savedBlend();
  ASSERT_EQ(typedBlend.size(), 4u);
  // Step 0 is where the first point acts. The first blend is 0 there, so any weight on the falling
  // ramp's 40000 lifts it clearly.
  EXPECT_GT(std::fabs(typedBlend[0][0] - firstBlend[0][0]), 5000);  // the weight reached the blend
  EXPECT_LE(graphGap(typedBlend), rounding);

  // Curve Two's middle point dragged up with the mouse.
  const auto& points = w.blendControlView()->controlPoints(CurveSet::c2);
  ASSERT_EQ(points.size(), 5u);
  const double h = w.blendControlView()->height();
  // The position is copied out before the drag, since `points` refers to the control's live data.
  // Widget y grows downwards, so subtracting from it moves the point up.
  const QPoint middle = w.blendControlView()->widgetPoint(points[2]).toPoint();
  TestHarness::dragMouse(w.blendControlView(), middle, middle - QPoint(0, int(h * 0.6)));
  // Step 128 lies at the middle of the 256 steps, under the dragged point. Waiting on the model's
  // weight ensures the edit has arrived before the next save.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return w.session().blendModel.c2Percent[128] > 0.3; }));
  TestHarness::pump();
  const QuadCurves draggedBlend = savedBlend();
  // At this step the ramps are 30118 and 19922, about 10196 apart, so a change above 3000 takes a
  // real shift in the weights and cannot come from truncation.
  EXPECT_GT(std::fabs(draggedBlend[0][128] - typedBlend[0][128]), 3000);
  EXPECT_LE(graphGap(draggedBlend), rounding);
  EXPECT_TRUE(curveeditors_test::screenshot(&w, "curve-blending-dragged"));
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}
