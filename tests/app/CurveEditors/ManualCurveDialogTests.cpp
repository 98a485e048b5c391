/*
 * Tests the manual curve dialog and the point conversions beneath it, from the opening curve
 * through typed, dragged and loaded points to OK and Reset. The rig gives each dialog a private
 * notification centre and a scripted presenter, so broadcasts are recorded and panels are answered
 * without a user. Control points live on a 300 by 300 editor with y pointing up, hence the factor
 * of 3 from percent to points. The editor broadcasts later than the change that causes it, so
 * tests wait before they count.
 */
#include "VelinorApp/CurveEditors/ManualCurvePoints.hpp"
#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/PointerHover.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

using app::CGPoint;
using curveeditors_test::hover;
using platform::TestHarness;

// A Photoshop curves file: the composite curve, then identity red, green, blue.
std::filesystem::path acvFile(const std::string& name, const app::ACVPoints& composite) {
  std::vector<std::uint16_t> words{4, 5, std::uint16_t(composite.size())};
  // The pair holds the output first and the input second, and the words are written in that order.
  for (const auto& [output, input] : composite) {
    words.push_back(output);
    words.push_back(input);
  }
  // Each channel is a point count of 2 followed by the points 0, 0 and 255, 255.
  for (int c = 0; c < 3; ++c) words.insert(words.end(), {2, 0, 0, 255, 255});
  const auto file = testsupport::temporaryHome() / name;
  const auto bytes = app::acvPacker::pack(words);
  platform::writeFileAtomically(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

std::vector<double> bowedCurve() {
  std::vector<double> curve(256);
  // A square root bends well off the diagonal: about 50 at index 64, where the straight line has
  // 25.
  for (std::size_t i = 0; i < 256; ++i) curve[i] = 100 * std::pow(i / 255.0, 0.5);
  return curve;
}

// The dialog with its own centre and presenter; the broadcasts are recorded.
struct Rig {
  // Centre and presenter come before the dialog, which is given pointers to both: members are
  // destroyed in reverse order, so the two outlive it.
  platform::NotificationCenter center;
  platform::ScriptedPresenter presenter;
  std::unique_ptr<app::v2ManualCurveViewController> dialog;
  std::vector<std::vector<double>> posted;
  // Declared last and so destroyed first, while the list that the observer writes to still exists.
  platform::NotificationCenter::ObserverToken token;

  Rig(std::vector<double> outputCurve = {}, std::vector<QPointF> cached = {}) {
    app::CurveFilesServices services;
    services.alerts = &presenter;
    services.panels = &presenter;
    dialog = std::make_unique<app::v2ManualCurveViewController>(nullptr, &center, services);
    dialog->outputCurve = std::move(outputCurve);
    dialog->cachedControlPoints = std::move(cached);
    token = center.addObserver(app::v2CurveEditorView::notificationName, [this](const platform::Notification& n) {
      // The cast throws if the payload is anything but a vector of doubles, so the type that is
      // posted is part of the contract.
      posted.push_back(std::any_cast<std::vector<double>>(n.object));
    });
  }
  app::v2CurveEditorView& editor() { return *dialog->curveEditor(); }
  void show() {
    dialog->show();
    // Waits for the broadcast of the first show, so that counts taken afterwards start from a
    // settled dialog.
    TestHarness::waitUntil([&] { return !posted.empty(); });
  }
  void settle() {
    const auto before = posted.size();
    // Returns at the next broadcast, or after 300 ms without one, and does not fail by itself. A
    // broadcast that came before the call does not end the wait.
    TestHarness::waitUntil([&] { return posted.size() > before; }, std::chrono::milliseconds(300));
  }
};

void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  // setText does not emit this signal, so it is sent by hand to stand for the user leaving the
  // field.
  emit field->editingFinished();
}

TEST(ManualCurvePoints, StraightLinesFivePointsAndPhotoshopPoints) {
  std::vector<double> line(256);
  // Every entry is 0.009 off the diagonal and still passes as straight; one entry at 0.019 is
  // enough to fail.
  for (std::size_t i = 0; i < 256; ++i) line[i] = 100.0 * i / 255 + 0.009;
  EXPECT_TRUE(app::isStraightManualCurve(line));
  EXPECT_TRUE(app::isStraightManualCurve({}));
  line[40] += 0.01;
  EXPECT_FALSE(app::isStraightManualCurve(line));
  EXPECT_FALSE(app::isStraightManualCurve({std::nan("")}));

  const auto curve = bowedCurve();
  // The points stand at quarters of the width and take their heights from the curve: index 64 for
  // x 75 and 191 for x 225. A height of 200 makes each percent 2 points.
  const auto five = app::fivePointsFromCurve(curve, 300, 200);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[1], (CGPoint{75, curve[64] * 2}));
  EXPECT_EQ(five[3], (CGPoint{225, curve[191] * 2}));
  EXPECT_EQ(five[4], (CGPoint{300, 200}));

  // Both axes are turned over, so 255, 255 becomes the origin and comes first. Output 128 with
  // input 64 lands at about x 224.7, y 99.6.
  const auto acv = app::viewPointsFromACV({{0, 0}, {128, 64}, {255, 255}}, 300, 200);
  ASSERT_EQ(acv.size(), 3u);
  EXPECT_EQ(acv[0], (CGPoint{0, 0}));
  EXPECT_EQ(acv[1], (CGPoint{(1 - 64 / 255.0) * 300, (1 - 128 / 255.0) * 200}));
  EXPECT_EQ(acv[2], (CGPoint{300, 200}));

  // (index of 5, input %, output %) -> point on a 300 by 200 editor
  const struct {
    // Percentages are clamped to 0 through 100, so 150 gives x 300 and 1e308 gives y 200. The
    // first and last points ignore the typed input and keep their x, taking just the new height.
    int index;
    double input, output;
    CGPoint expected;
  } typed[] = {{2, 150, 50, {300, 100}}, {2, -1, 1e308, {0, 200}}, {0, 60, 20, {0, 40}}, {4, 10, 30, {300, 60}}};
  for (const auto& t : typed)
    EXPECT_EQ(app::typedControlPoint({t.index == 4 ? 300.0 : 0.0, 7}, t.index, 5, t.input, t.output, 300, 200),
              t.expected);
  // Index 5 of 5 is past the end and gives no point.
  EXPECT_FALSE(app::typedControlPoint({}, 5, 5, 1, 1, 300, 200));
}

TEST(ManualCurveDialog, StartsFromTheCachedPointsOrTheHandedCurve) {
  {
    Rig rig(std::vector<double>(256, 0.0) /* off the line */);
    std::vector<double> identity(256);
    for (std::size_t i = 0; i < 256; ++i) identity[i] = 100.0 * i / 255;
    // The curve is read in viewDidLoad, so this assignment replaces the one given to the
    // constructor. A straight curve needs no control points.
    rig.dialog->outputCurve = identity;
    rig.dialog->viewDidLoad();
    EXPECT_TRUE(rig.editor().curveControlPoints.empty());
  }
  {
    Rig rig(bowedCurve());
    rig.dialog->viewDidLoad();
    const auto& points = rig.editor().curveControlPoints;
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[2], QPointF(150, bowedCurve()[128] * 3));
    rig.show();
    ASSERT_EQ(rig.posted.size(), 1u);  // the first show, once
    // The editor redraws the curve through five points, which only comes near the original, hence
    // the wide tolerance.
    EXPECT_NEAR(rig.posted[0][128], bowedCurve()[128], 3);
  }
  {
    Rig rig(bowedCurve(), {QPointF(0, 0), QPointF(100, 250), QPointF(300, 300)});
    rig.dialog->viewDidLoad();
    // Cached points win over the handed curve, which would have given five.
    EXPECT_EQ(rig.editor().curveControlPoints.size(), 3u);
  }
}

TEST(ManualCurveDialog, AltHoverTurnsOKIntoResetWhichPostsTheCurve) {
  Rig rig(bowedCurve());
  rig.show();
  QPushButton* ok = rig.dialog->okButton();
  hover(ok, true);
  EXPECT_EQ(ok->text(), "OK");  // no Alt
  hover(ok, false);
  // Alt has to be down before the pointer enters, as the label is chosen on entering.
  TestHarness::holdModifier(ok, Qt::Key_Alt, true);
  hover(ok, true);
  EXPECT_EQ(ok->text(), "Reset");
  TestHarness::holdModifier(ok, Qt::Key_Alt, false);
  EXPECT_EQ(ok->text(), "Reset");  // until the pointer leaves
  EXPECT_TRUE(curveeditors_test::screenshot(rig.dialog.get(), "manual-curve-dialog-reset"));

  // Filled in just so that the reset has something to clear.
  rig.dialog->inputValueLabel()->setText("12");
  const auto before = rig.posted.size();
  // A copy, because the reset empties the editor but posts the curve it held until then.
  const auto lastCurve = rig.editor().outputCurveArray;
  // The button's geometry is in its parent's coordinates, so the click goes to the dialog and not
  // to the button.
  TestHarness::clickAt(rig.dialog.get(), ok->geometry().center());
  ASSERT_EQ(rig.posted.size(), before + 1);
  EXPECT_EQ(rig.posted.back(), lastCurve);
  EXPECT_TRUE(rig.dialog->inputValueLabel()->text().isEmpty());
  EXPECT_TRUE(rig.dialog->outputValueLabel()->text().isEmpty());
  EXPECT_EQ(rig.dialog->currentInputValue, 0);
  EXPECT_TRUE(rig.dialog->isVisible());
  // The emptied editor starts again from its diagonal at the next redraw.
  rig.settle();
  EXPECT_NEAR(rig.posted.back()[128], 50, 0.5);

  hover(ok, false);
  EXPECT_EQ(ok->text(), "OK");
  // With the label back to OK, the same click closes the dialog.
  TestHarness::clickAt(rig.dialog.get(), ok->geometry().center());
  EXPECT_FALSE(rig.dialog->isVisible());
}

TEST(ManualCurveDialog, ResetIsOfferedAlsoWhenOpenedWithoutACurve) {
  Rig rig;
  rig.show();
  TestHarness::holdModifier(rig.dialog->okButton(), Qt::Key_Alt, true);
  hover(rig.dialog->okButton(), true);
  EXPECT_EQ(rig.dialog->okButton()->text(), "Reset");
  TestHarness::holdModifier(rig.dialog->okButton(), Qt::Key_Alt, false);
}

TEST(ManualCurveDialog, LoadingAnACVReplacesThePointsAndACancelKeepsThem) {
  Rig rig(bowedCurve());
  rig.show();
  const auto points = rig.editor().curveControlPoints;
  // The answer is queued before the click, because the panel asks for it while the click is being
  // handled.
  rig.presenter.cancelPanel();
  TestHarness::clickAt(rig.dialog.get(), rig.dialog->loadACVButton()->geometry().center());
  ASSERT_EQ(rig.presenter.panelsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.panelsShown()[0].title, "Choose a acv file to open");
  EXPECT_EQ(rig.editor().curveControlPoints, points);

  rig.presenter.answerPanel({acvFile("bend.acv", {{0, 0}, {128, 64}, {255, 255}})});
  const auto before = rig.posted.size();
  rig.dialog->didPressLoadACV();
  const auto& loaded = rig.editor().curveControlPoints;
  ASSERT_EQ(loaded.size(), 3u);
  // The same flip of both axes as in the conversion test, here with 300 for the height too.
  EXPECT_EQ(loaded[1], QPointF((1 - 64 / 255.0) * 300, (1 - 128 / 255.0) * 300));
  rig.settle();
  EXPECT_EQ(rig.posted.size(), before + 1);  // one broadcast, from the editor

  // The identity composite: two points, which the editor draws but does not post.
  rig.presenter.answerPanel({acvFile("identity.acv", {{0, 0}, {255, 255}})});
  rig.dialog->loadACVCurve();
  EXPECT_EQ(rig.editor().curveControlPoints, (std::vector<QPointF>{QPointF(0, 0), QPointF(300, 300)}));

  // A file the reader refuses is reported by it and gives its identity curve.
  const auto junk = testsupport::temporaryHome() / "junk.acv";
  platform::writeFileAtomically(junk, std::string("\x07junk", 5));
  rig.presenter.answerPanel({junk});
  // The refused file raises an alert, which needs its scripted answer in place before the load.
  rig.presenter.answerAlert("OK");
  rig.dialog->loadACVCurve();
  ASSERT_EQ(rig.presenter.alertsShown().size(), 1u);
  EXPECT_EQ(rig.presenter.alertsShown()[0].messageText, "Can't process curve");
  EXPECT_EQ(rig.editor().curveControlPoints.size(), 2u);
  EXPECT_TRUE(rig.presenter.unexpected().empty());
}

TEST(ManualCurveDialog, TypedValuesAreClampedAndEndsKeepTheirInput) {
  Rig rig(bowedCurve());
  rig.show();
  auto& editor = rig.editor();
  // The fields edit whichever point this index names.
  editor.currentIndex = 2;
  type(rig.dialog->outputValueLabel(), "40");
  // 150 is clamped to 100, which puts the point at x 300, and the field is rewritten to show the
  // value used.
  type(rig.dialog->inputValueLabel(), "150");
  EXPECT_EQ(editor.curveControlPoints[2], QPointF(300, 120));
  EXPECT_EQ(rig.dialog->inputValueLabel()->text(), "100.0");
  // Text that is no number leaves the point alone; read as 0, it would have moved it to x 0.
  type(rig.dialog->inputValueLabel(), "abc");
  EXPECT_EQ(editor.curveControlPoints[2], QPointF(300, 120));
  type(rig.dialog->inputValueLabel(), "-1");
  EXPECT_EQ(editor.curveControlPoints[2], QPointF(0, 120));

  editor.currentIndex = 4;
  // For an inner point 10 would mean x 30, but the last point stays on the right edge.
  type(rig.dialog->inputValueLabel(), "10");
  EXPECT_EQ(editor.curveControlPoints[4].x(), 300);
  // No such point: the input is ignored and nothing is added.
  editor.currentIndex = 9;
  type(rig.dialog->inputValueLabel(), "10");
  EXPECT_EQ(editor.curveControlPoints.size(), 5u);

  // A drag shows the point in both fields; each change is broadcast once.
  const auto before = rig.posted.size();
  // Widget y runs downward, so the point's height is subtracted from 300. x 225 is where the
  // fourth point has stood since opening.
  TestHarness::mouse(&editor, TestHarness::MouseStep::press, QPointF(225, 300 - editor.curveControlPoints[3].y()));
  // 210 of 300 is 70% input, and widget y 150 is 50% output, the texts expected below.
  TestHarness::mouse(&editor, TestHarness::MouseStep::move, QPointF(210, 150));
  rig.settle();
  // The wait ends at the first broadcast, so pending events are run as well to let a second one
  // show up before the count.
  TestHarness::pump();
  EXPECT_EQ(rig.posted.size(), before + 1);
  EXPECT_EQ(rig.dialog->inputValueLabel()->text(), "70.0");
  EXPECT_EQ(rig.dialog->outputValueLabel()->text(), "50.0");
  EXPECT_TRUE(curveeditors_test::screenshot(rig.dialog.get(), "manual-curve-dialog"));
}

}  // namespace
