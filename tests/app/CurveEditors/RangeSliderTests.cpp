#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>


#include <cmath>
#include <filesystem>

namespace {

using platform::TestHarness;

struct Slider {
  app::RangeSlider slider;
  int changes = 0;
  std::vector<std::string> notices;
  app::RangeSlider::ObserverToken token;
  Slider() {
    slider.resize(200, 20);
    slider.onControlChanged = [this](app::RangeSlider&) { ++changes; };
    token = slider.observe([this](const std::string& key, bool will) { notices.push_back((will ? "will " : "did ") + key); });
  }
  // Widget points (y down) at a fraction of the width, mid-height.
  QPoint at(double fraction) const { return {int(std::lround(fraction * 200)), 10}; }
};

TEST(RangeSlider, DraggingOneKnobPushesTheOther) {
  Slider s;
  s.slider.setEnd(0.5);
  TestHarness::dragMouse(&s.slider, QPoint(1, 10), s.at(0.7));  // the start knob past the end knob
  EXPECT_EQ(s.slider.selection(), (app::RangeSlider::SelectionRange{0.7, 0.7}));
  s.slider.setStart(0.3);
  s.slider.setEnd(0.6);
  TestHarness::dragMouse(&s.slider, s.at(0.6), QPoint(-30, 10));  // the end knob below 0
  EXPECT_EQ(s.slider.selection(), (app::RangeSlider::SelectionRange{0, 0}));
}

TEST(RangeSlider, SnapsToWholeValues) {
  Slider s;
  s.slider.snapsToIntegers = true;
  s.slider.setMaxValue(255);
  s.slider.setStart(20);
  s.slider.setEnd(230);
  const QPointF end = s.slider.endKnobRect().center();
  TestHarness::dragMouse(&s.slider, QPoint(int(end.x()), 10), QPoint(0, 10), 2);
  // x 81 of 200 (40.5 %) rounds to the value 103, as 40.3 % does.
  TestHarness::dragMouse(&s.slider, QPoint(1, 10), QPoint(81, 10));
  EXPECT_DOUBLE_EQ(s.slider.selection().start, 103.0 / 255);
  EXPECT_DOUBLE_EQ(s.slider.start(), 103);
}

TEST(RangeSlider, BarClicksMoveTheNearerKnobOrNothing) {
  Slider s;
  s.slider.setStart(0.2);
  s.slider.setEnd(0.6);
  const double mid = (s.slider.startKnobRect().center().x() + s.slider.endKnobRect().center().x()) / 2;
  TestHarness::clickAt(&s.slider, QPoint(int(mid), 10));
  EXPECT_DOUBLE_EQ(s.slider.selection().start, 0.2);
  EXPECT_DOUBLE_EQ(s.slider.selection().end, mid / 200);
  EXPECT_EQ(s.slider.currentSliderDragging(), app::RangeSlider::DraggedSlider::end);

  s.slider.allowClicksOnBarToMoveSliders = false;
  const auto before = s.slider.selection();
  TestHarness::dragMouse(&s.slider, s.at(0.9), s.at(0.95));
  EXPECT_EQ(s.slider.selection(), before);
  EXPECT_FALSE(s.slider.currentSliderDragging());

  s.slider.allowClicksOnBarToMoveSliders = true;
  s.slider.enabled = false;
  TestHarness::dragMouse(&s.slider, s.at(0.9), s.at(0.95));
  EXPECT_EQ(s.slider.selection(), before);
}

TEST(RangeSlider, EveryChangeIsAnnouncedOnceInOrder) {
  Slider s;
  s.slider.setMaxValue(255);
  s.slider.setStart(51);
  EXPECT_EQ(s.notices, (std::vector<std::string>{"will start", "will length", "did start", "did length"}));
  EXPECT_EQ(s.changes, 1);
  s.slider.setStart(51);
  s.slider.setEnd(std::nan(""));
  s.slider.setStart(INFINITY);
  EXPECT_EQ(s.changes, 1);
  EXPECT_EQ(s.notices.size(), 4u);
  // Outside the range: stored as it is, the knob drawn at the bar's end.
  s.slider.setEnd(300);
  EXPECT_DOUBLE_EQ(s.slider.selection().end, 300.0 / 255);
  EXPECT_EQ(s.slider.endKnobRect().x(), std::floor(200 - 3.5) + 0.5);
  EXPECT_EQ(s.changes, 2);
  s.token.reset();
  s.slider.setEnd(100);
  EXPECT_EQ(s.notices.size(), 8u);
}

TEST(RangeSlider, Screenshots) {
  Slider s;
  s.slider.resize(300, 22);
  s.slider.setStart(0.2);
  s.slider.setEnd(0.8);
  EXPECT_TRUE(curveeditors_test::screenshot(&s.slider, "range-gray"));
  s.slider.colorStyle = app::RangeSlider::RangeSliderColorStyle::aqua;
  s.slider.setKnobStyle(app::RangeSlider::RangeSliderKnobStyle::circular);
  EXPECT_TRUE(curveeditors_test::screenshot(&s.slider, "range-aqua"));
}

}  // namespace
