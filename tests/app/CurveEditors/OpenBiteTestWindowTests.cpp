/*
 * Drives the open-bite window through its slider and text fields and checks that one ink band
 * reads the same in the knobs, the fields, the model, the black-end label and the delegate's
 * reports. The slider holds the band as fractions from 0 to 1 and the model as whole steps out of
 * 255. The fields show percent or pixel levels, and levels run the other way, with 255 for no ink.
 * Windows are built on testCurve(), or on null for the case without a curve. The number of reports
 * Editor has kept shows whether an action was passed on.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/QuadTestSupport.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using platform::TestHarness;

// Keeps the reports in order, so back() is the newest one and an unchanged size() proves that an
// action caused none.
struct Editor : app::DTPOpenBiteDelegate {
  std::vector<double> limits;
  void openBiteLimitDidChange(double blackEnd) override { limits.push_back(blackEnd); }
};

// Parses an eight-channel file and then swaps channel 0 for a ramp up to 65535, so the uncut black
// end is 1 and a cut at 0.8 can be read straight from the label.
std::shared_ptr<app::QuadDataFile> testCurve() {
  auto document = std::make_shared<app::QuadDataFile>(
      curvefiles_test::parsed(curvefiles_test::quadText({"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"})));
  // Channel 0 ends at full ink.
  (*document->inputQuadCurveArray)[0] = curvefiles_test::rampChannel(65535);
  return document;
}

// setText() alone does not emit editingFinished, so the signal is raised by hand, as Return or a
// loss of focus would do.
void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  emit field->editingFinished();
}

TEST(OpenBiteTestWindow, DraggingTheHighKnobHandsTheBlackEndToTheEditor) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  window.show();
  // The knob's place is read in pixels below, so the layout must have given the slider its width
  // first.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window.levelsSlider()->width() > 100; }));
  EXPECT_EQ(window.limitedBlackLabel()->text(), "1");
  EXPECT_EQ(window.quadGraph()->series().size(), 8u);
  // The band the test curve is shown with, in the fields' unit.
  EXPECT_EQ(window.lowLimitTextField()->text(), "255");
  EXPECT_EQ(window.highLimitTextField()->text(), "0");
  EXPECT_EQ(window.lowLimitUnitLabel()->text(), "level");
  EXPECT_EQ(window.highLimitUnitLabel()->text(), "level");
  // Showing the curve is not a change of the band, so nothing may have been reported yet.
  EXPECT_TRUE(editor->limits.empty());

  app::RangeSlider* slider = window.levelsSlider();
  const QRectF knob = slider->endKnobRect();
  const QPoint from(int(knob.center().x()), slider->height() / 2);
  // The target is a whole pixel, so the end becomes that pixel divided by the width and is seldom
  // exactly 0.8. The next check repeats the same rounding.
  TestHarness::dragMouse(slider, from, QPoint(int(std::lround(0.8 * slider->width())), slider->height() / 2));
  EXPECT_DOUBLE_EQ(slider->end(), std::lround(0.8 * slider->width()) / double(slider->width()));
  ASSERT_TRUE(window.model());
  EXPECT_EQ(window.model()->lowLimit, 0);
  // The model truncates to a whole step instead of rounding.
  EXPECT_EQ(window.model()->highLimit, int(slider->end() * 255));
  ASSERT_FALSE(editor->limits.empty());
  EXPECT_NEAR(editor->limits.back(), 0.8, 0.015);  // the pointer lands within a pixel of 0.8
  EXPECT_EQ(window.limitedBlackLabel()->text().toDouble(), editor->limits.back());
  EXPECT_TRUE(curveeditors_test::screenshot(&window, "open-bite"));

  // Exactly 0.8 from code: 204, shown as the pixel level 51.
  slider->setEnd(0.8);
  EXPECT_EQ(window.model()->highLimit, 204);
  EXPECT_EQ(window.highLimitTextField()->text(), "51");
  EXPECT_EQ(window.lowLimitTextField()->text(), "255");
  // The editor gets the label's value: the cut curve's black end.
  const double end = window.model()->quadData->outputQuadCurveArray->at(0).back() / 65535;
  // The label has two decimals and the report carries that rounded number, so the expected value
  // is rounded in the same way.
  EXPECT_EQ(editor->limits.back(), std::round(end * 100) / 100);
  EXPECT_LT(end, 0.81);

  // Switching to pigment changes the unit and not the band. The end 0.8 reads 80 percent instead
  // of level 255 - 204 = 51, the start 0 reads 0 instead of 255, and the number of reports stays
  // as it was.
  const auto calls = editor->limits.size();
  window.displayAsPigment()->setChecked(true);
  EXPECT_EQ(window.highLimitTextField()->text(), "80");
  EXPECT_EQ(window.lowLimitTextField()->text(), "0");
  EXPECT_EQ(window.highLimitUnitLabel()->text(), "%");
  EXPECT_EQ(editor->limits.size(), calls);
  // The knob set where it stands is no new band: the editor is not told again.
  slider->setEnd(0.8);
  type(window.highLimitTextField(), "80");
  EXPECT_EQ(editor->limits.size(), calls);
}

TEST(OpenBiteTestWindow, TypedLimitsMoveTheKnobsOrAreRefusedWithTheReason) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  window.displayAsPigment()->setChecked(true);
  type(window.lowLimitTextField(), "50");
  EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().start, 0.5);
  // Half of 255 is 127.5 and is cut to 127. The field still reads 50, although 127 / 255 would be
  // about 49.8 percent.
  EXPECT_EQ(window.model()->lowLimit, 127);
  EXPECT_EQ(window.lowLimitTextField()->text(), "50");

  window.displayAsPigment()->setChecked(false);
  type(window.lowLimitTextField(), "128");
  // A level counts from paper white, so it is turned round before it reaches the slider: 128 gives
  // 1 - 128 / 255, about 0.498, which is step 127 in the model.
  EXPECT_NEAR(window.levelsSlider()->selection().start, 1 - 128.0 / 255, 1e-12);
  EXPECT_EQ(window.lowLimitTextField()->text(), "128");
  EXPECT_EQ(window.model()->lowLimit, 127);

  // From the band 25 to 75 percent (pixel levels 191.25 to 63.75), each
  // refused limit leaves both knobs, both fields and the test curve as they
  // were, and says why.
  struct Case {
    // True types the limit as a percentage, false as a pixel level.
    bool pigment;
    bool low;
    QString typed;
    QString reason;
  };
  // The cases cover numbers out of range, text that is no number, an empty field and limits that
  // cross. A high limit of 25 percent equals the low one and is refused too, so the band can't be
  // empty. Level 10 as the low limit is 1 - 10 / 255, about 0.96, which lies above 0.75.
  const std::vector<Case> cases = {
      {true, true, "150", "\u201C150\u201D is not a percentage from 0 to 100."},
      {true, false, "-20", "\u201C-20\u201D is not a percentage from 0 to 100."},
      {false, true, "300", "\u201C300\u201D is not a level from 0 to 255."},
      {false, true, "abc", "\u201Cabc\u201D is not a level from 0 to 255."},
      {false, false, "", "Type a level from 0 to 255."},
      {true, true, "90", "The low limit must be below the high limit, 75 %."},
      {true, false, "25", "The high limit must be above the low limit, 25 %."},
      // As levels the low limit is the lighter one: 10 then 90 turns the band round.
      {false, true, "10", "As a level the low limit must be above the high limit, 63.75 (255 is paper white)."},
      {false, false, "200", "As a level the high limit must be below the low limit, 191.25 (255 is paper white)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The starting band is typed as percentages whatever unit the case uses, so the unit is
    // switched only afterwards.
    window.displayAsPigment()->setChecked(true);
    type(window.lowLimitTextField(), "25");
    type(window.highLimitTextField(), "75");
    window.displayAsPigment()->setChecked(c.pigment);
    // Taken after the switch of unit, because the same band reads 25 and 75 or 191.25 and 63.75.
    // The report count is also taken here, since setting up the band may have added to it.
    const QString low = window.lowLimitTextField()->text(), high = window.highLimitTextField()->text();
    const auto calls = editor->limits.size();
    type(c.low ? window.lowLimitTextField() : window.highLimitTextField(), c.typed);
    EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().start, 0.25);
    EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().end, 0.75);
    EXPECT_EQ(window.lowLimitTextField()->text(), low);
    EXPECT_EQ(window.highLimitTextField()->text(), high);
    // 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, both cut to whole steps.
    EXPECT_EQ(window.model()->lowLimit, 63);
    EXPECT_EQ(window.model()->highLimit, 191);
    EXPECT_EQ(editor->limits.size(), calls);
    EXPECT_EQ(window.limitNoteLabel()->text(), c.reason);
  }
  // The next usable limit takes the reason away.
  type(window.highLimitTextField(), "50");
  EXPECT_EQ(window.highLimitTextField()->text(), "50");
  // The last case left the fields in levels, so the 50 was a level, about 0.80 as a fraction and
  // above the low knob at 0.25. The note goes back to explaining the unit.
  EXPECT_EQ(window.limitNoteLabel()->text(), "Limits as pixel levels, 255 (paper white) to 0 (full ink).");
}

TEST(OpenBiteTestWindow, AClosedEditorAndAMissingCurveAreHarmless) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  editor.reset();
  // The test has let go of its editor by now, and the band must still reach the model: 0.5 * 255
  // is cut to 127.
  window.levelsSlider()->setEnd(0.5);
  EXPECT_EQ(window.model()->highLimit, 127);

  // Without a curve there is no model to update, so moving a knob or typing a limit must leave the
  // graph without series.
  app::VLNOpenBiteTestViewController empty(nullptr, {});
  EXPECT_FALSE(empty.model());
  empty.levelsSlider()->setEnd(0.5);
  type(empty.lowLimitTextField(), "10");
  EXPECT_TRUE(empty.quadGraph()->series().empty());
}

}  // namespace
