/*
 * Drives a three-handle levels slider with mouse and modifier events and checks its values, the
 * handle a press takes and the threshold preview. The wrapper records the slider's state inside
 * its change callback, so the list sizes count the calls. Black and white keep a gap of 0.02, and
 * gamma follows from where its handle lies between them. Values set from code are corrected or
 * refused without a callback.
 */
#include "VelinorApp/CurveEditors/ui/LevelsSlider.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>


#include <cmath>
#include <filesystem>

namespace {

using platform::TestHarness;
using Preview = app::LevelsThresholdPreview;
using Step = platform::TestHarness::MouseStep;

// 218 wide: knob radius 9, the track from x 9 over 200 points.
struct Slider {
  app::LevelsSlider slider;
  std::vector<std::optional<Preview>> previews;
  std::vector<std::optional<app::LevelsSlider::Handle>> handles;
  Slider() {
    slider.resize(218, 22);
    // The state is read during the call because it does not last: the preview is empty again once
    // the button is released.
    slider.onChange = [this](app::LevelsSlider& s) {
      previews.push_back(s.thresholdPreview);
      handles.push_back(s.dragging());
    };
  }
  // Whole pixels, as the mouse would give: a fraction of 0.25 is x 59 and 0.9 is x 189.
  static int x(double fraction) { return int(std::lround(9 + 200 * fraction)); }
  void mouse(TestHarness::MouseStep step, int at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    TestHarness::mouse(&slider, step, QPointF(at, 11), modifiers);
  }
};

TEST(LevelsSlider, HandlesKeepTheirGapAndGammaFollowsThePosition) {
  Slider s;
  EXPECT_EQ(s.slider.position(s.slider.black()), 9);
  EXPECT_EQ(s.slider.position(s.slider.white()), 209);
  EXPECT_EQ(s.slider.gammaPosition(), 109);

  // Dragged far past white, black stops 0.02 short of it.
  TestHarness::dragMouse(&s.slider, QPoint(9, 11), QPoint(300, 11));
  EXPECT_DOUBLE_EQ(s.slider.black(), 0.98);
  // Put back so that white has room to move; with black at 0.98 the gap would hold white at 1.
  s.slider.setBlack(0);
  TestHarness::dragMouse(&s.slider, QPoint(209, 11), QPoint(-20, 11));
  EXPECT_DOUBLE_EQ(s.slider.white(), 0.02);
  s.slider.setWhite(1);

  struct Case {
    double at;
    double gamma;
  };
  // Gamma is -log2 of the handle's fraction between black and white, so 0.25 gives 2. At 0 the
  // result is log2(1000), as if the fraction were held at 0.001, and at 1 the gamma of 0 is raised
  // to 0.1.
  for (const Case& c : {Case{0.25, 2}, Case{0.75, -std::log2(0.75)}, Case{0, 9.965784284662087}, Case{1, 0.1}}) {
    SCOPED_TRACE(c.at);
    // Brings the handle back to x 109, where the next drag presses.
    s.slider.setGamma(1);
    TestHarness::dragMouse(&s.slider, QPoint(109, 11), QPoint(Slider::x(c.at), 11));
    EXPECT_NEAR(s.slider.gamma(), c.gamma, 1e-12);
  }
}

TEST(LevelsSlider, PressesFarFromEveryHandleAndTiesResolveInOrder) {
  Slider s;
  s.slider.setValues(0, 1, 0.1);  // the gamma handle near white, out of the way
  // 18 from black at x 9 is twice the knob radius and already too far; 17 still takes the handle.
  s.mouse(Step::press, 9 + 18);
  s.mouse(Step::release, 9 + 18);
  EXPECT_TRUE(s.previews.empty());
  s.mouse(Step::press, 9 + 17);
  s.mouse(Step::release, 9 + 17);
  EXPECT_EQ(s.handles.front(), app::LevelsSlider::Handle::black);

  // A track of 256 points: black at 137, gamma at 153, white at 169.
  s.slider.resize(274, 22);
  // Each press is 8 from two handles. At 145 black wins over gamma, and at 161 gamma wins over
  // white.
  for (auto [press, handle] : {std::pair{145, app::LevelsSlider::Handle::black}, {161, app::LevelsSlider::Handle::gamma}}) {
    // Set again for each row, since a press may have moved the handle it took.
    s.slider.setValues(0.5, 0.625, 1);
    s.handles.clear();
    s.mouse(Step::press, press);
    s.mouse(Step::release, press);
    EXPECT_EQ(s.handles.front(), handle);
  }

  s.handles.clear();
  s.slider.enabled = false;
  TestHarness::dragMouse(&s.slider, QPoint(145, 11), QPoint(200, 11));
  EXPECT_TRUE(s.handles.empty());
}

TEST(LevelsSlider, OptionDragPreviewsTheThreshold) {
  Slider s;
  s.slider.show();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return s.slider.isVisible(); }));
  const Preview white90{Preview::Kind::whitePoint, 0.9};
  s.mouse(Step::press, 209, Qt::AltModifier);
  s.mouse(Step::move, Slider::x(0.9), Qt::AltModifier);
  EXPECT_EQ(s.previews.back(), white90);
  // Letting go of the key in mid-drag ends the preview without any mouse movement.
  TestHarness::holdModifier(&s.slider, Qt::Key_Alt, false);
  EXPECT_EQ(s.previews.back(), std::nullopt);
  const auto calls = s.previews.size();
  // The pointer has not moved, yet a move event during a drag makes one call.
  s.mouse(Step::move, Slider::x(0.9));
  EXPECT_EQ(s.previews.size(), calls + 1);
  TestHarness::holdModifier(&s.slider, Qt::Key_Alt, true);
  EXPECT_EQ(s.previews.back(), white90);
  TestHarness::holdModifier(&s.slider, Qt::Key_Alt, true);  // the same preview again: no call
  EXPECT_EQ(s.previews.size(), calls + 2);
  // The key is still down here, so it is the release that clears the preview, with one last call.
  s.mouse(Step::release, Slider::x(0.9), Qt::AltModifier);
  EXPECT_EQ(s.previews.size(), calls + 3);
  EXPECT_EQ(s.previews.back(), std::nullopt);
  EXPECT_FALSE(s.slider.thresholdPreview);
  // Nothing dragged: modifier changes change nothing.
  TestHarness::holdModifier(&s.slider, Qt::Key_Alt, false);
  TestHarness::holdModifier(&s.slider, Qt::Key_Alt, true);
  EXPECT_EQ(s.previews.size(), calls + 3);
}

TEST(LevelsSlider, SettersKeepTheInvariant) {
  Slider s;
  s.slider.setBlack(0.99);
  EXPECT_DOUBLE_EQ(s.slider.black(), 0.98);
  // White is kept and black gives way, to 0.4 - 0.02 = 0.38; gamma is held at its upper limit of
  // 10.
  s.slider.setValues(0.5, 0.4, 20);
  EXPECT_DOUBLE_EQ(s.slider.black(), 0.38);
  EXPECT_DOUBLE_EQ(s.slider.white(), 0.4);
  EXPECT_DOUBLE_EQ(s.slider.gamma(), 10);
  s.slider.setBlack(std::nan(""));
  s.slider.setWhite(INFINITY);
  s.slider.setGamma(std::nan(""));
  // One NaN refuses the whole set: the valid white and gamma of 1 are not taken either.
  s.slider.setValues(std::nan(""), 1, 1);
  EXPECT_DOUBLE_EQ(s.slider.black(), 0.38);
  EXPECT_DOUBLE_EQ(s.slider.white(), 0.4);
  EXPECT_DOUBLE_EQ(s.slider.gamma(), 10);
  // Setters do not call onChange, so an owner can set values from its own handler without looping.
  EXPECT_TRUE(s.previews.empty());
}

TEST(LevelsSlider, Screenshots) {
  Slider s;
  s.slider.resize(300, 22);
  s.slider.setValues(0.1, 0.9, 1);
  EXPECT_TRUE(curveeditors_test::screenshot(&s.slider, "levels"));
  s.slider.enabled = false;
  EXPECT_TRUE(curveeditors_test::screenshot(&s.slider, "levels-disabled"));
}

}  // namespace
