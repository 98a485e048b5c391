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

struct Editor : app::DTPOpenBiteDelegate {
  std::vector<double> limits;
  void openBiteLimitDidChange(double blackEnd) override { limits.push_back(blackEnd); }
};

std::shared_ptr<app::QuadDataFile> testCurve() {
  auto document = std::make_shared<app::QuadDataFile>(
      curvefiles_test::parsed(curvefiles_test::quadText({"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"})));
  // Channel 0 ends at full ink.
  (*document->inputQuadCurveArray)[0] = curvefiles_test::rampChannel(65535);
  return document;
}

void type(QLineEdit* field, const QString& text) {
  field->setText(text);
  emit field->editingFinished();
}

TEST(OpenBiteTestWindow, DraggingTheHighKnobHandsTheBlackEndToTheEditor) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  window.show();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window.levelsSlider()->width() > 100; }));
  EXPECT_EQ(window.limitedBlackLabel()->text(), "1");
  EXPECT_EQ(window.quadGraph()->series().size(), 8u);
  EXPECT_TRUE(window.lowLimitTextField()->text().isEmpty());
  EXPECT_TRUE(editor->limits.empty());

  app::RangeSlider* slider = window.levelsSlider();
  const QRectF knob = slider->endKnobRect();
  const QPoint from(int(knob.center().x()), slider->height() / 2);
  TestHarness::dragMouse(slider, from, QPoint(int(std::lround(0.8 * slider->width())), slider->height() / 2));
  EXPECT_DOUBLE_EQ(slider->end(), std::lround(0.8 * slider->width()) / double(slider->width()));
  ASSERT_TRUE(window.model());
  EXPECT_EQ(window.model()->lowLimit, 0);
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
  EXPECT_EQ(editor->limits.back(), std::round(end * 100) / 100);
  EXPECT_LT(end, 0.81);

  const auto calls = editor->limits.size();
  window.displayAsPigment()->setChecked(true);
  EXPECT_EQ(window.highLimitTextField()->text(), "80");
  EXPECT_EQ(window.lowLimitTextField()->text(), "0");
  EXPECT_EQ(editor->limits.size(), calls);
}

TEST(OpenBiteTestWindow, TypedLimitsMoveTheKnobsWithinTheFieldsRange) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  window.displayAsPigment()->setChecked(true);
  type(window.lowLimitTextField(), "50");
  EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().start, 0.5);
  EXPECT_EQ(window.model()->lowLimit, 127);

  window.displayAsPigment()->setChecked(false);
  type(window.lowLimitTextField(), "128");
  EXPECT_NEAR(window.levelsSlider()->selection().start, 1 - 128.0 / 255, 1e-12);

  struct Case {
    bool pigment;
    QString low, high;
    double start, end;
  };
  const std::vector<Case> cases = {
      {true, "150", "", 1, 1},        // clamped to 100, pushing the high knob along
      {true, "", "-20", 0, 0},        // clamped to 0, pushing the low knob back
      {false, "300", "", 0, 0},       // the pixel level held to 255 is the fraction 0
      {false, "abc", "", 0, 0},       // not a number: the field shows the slider again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.low.toStdString() + c.high.toStdString());
    window.displayAsPigment()->setChecked(c.pigment);
    if (!c.low.isEmpty()) type(window.lowLimitTextField(), c.low);
    if (!c.high.isEmpty()) type(window.highLimitTextField(), c.high);
    EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().start, c.start);
    EXPECT_DOUBLE_EQ(window.levelsSlider()->selection().end, c.end);
    EXPECT_LE(window.model()->lowLimit, window.model()->highLimit);
  }
  EXPECT_EQ(window.lowLimitTextField()->text(), "255");
}

TEST(OpenBiteTestWindow, AClosedEditorAndAMissingCurveAreHarmless) {
  auto editor = std::make_shared<Editor>();
  app::VLNOpenBiteTestViewController window(testCurve(), editor);
  editor.reset();
  window.levelsSlider()->setEnd(0.5);
  EXPECT_EQ(window.model()->highLimit, 127);

  app::VLNOpenBiteTestViewController empty(nullptr, {});
  EXPECT_FALSE(empty.model());
  empty.levelsSlider()->setEnd(0.5);
  type(empty.lowLimitTextField(), "10");
  EXPECT_TRUE(empty.quadGraph()->series().empty());
}

}  // namespace
