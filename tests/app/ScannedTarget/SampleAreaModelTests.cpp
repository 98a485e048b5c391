#include <gtest/gtest.h>

#include "VelinorApp/ScannedTarget/SampleAreaModel.hpp"

using app::SampleAreaModel;
using platform::Point;
using platform::Rect;
using shared::SampleMode;

namespace {
SampleAreaModel fitted() {
  SampleAreaModel m;
  m.sampleImageSize = {400, 200};
  m.displayAreaSize = {200, 200};
  m.actualImageFrame = SampleAreaModel::aspectFitImageFrame(m.sampleImageSize, m.displayAreaSize);
  m.updateScalar();
  m.updateDisplayGeometry();
  return m;
}
}  // namespace

TEST(SampleAreaModel, FitsTheImageAndConvertsPoints) {
  EXPECT_EQ(SampleAreaModel::aspectFitImageFrame({400, 200}, {200, 200}), (Rect{0, 50, 200, 100}));
  EXPECT_EQ(SampleAreaModel::aspectFitImageFrame({100, 200}, {200, 200}), (Rect{50, 0, 100, 200}));
  EXPECT_EQ(SampleAreaModel::aspectFitImageFrame({0, 200}, {200, 200}), Rect{});
  const auto m = fitted();
  EXPECT_DOUBLE_EQ(m.scalar, 0.5);
  EXPECT_EQ(m.imagePoint({100, 100}), (Point{200, 100}));
  EXPECT_EQ(m.viewPoint({200, 100}), (Point{100, 100}));

  SampleAreaModel centred;  // no frame given: centred by the scalar
  centred.sampleImageSize = {400, 200};
  centred.displayAreaSize = {200, 200};
  centred.updateScalar();
  centred.updateDisplayGeometry();
  EXPECT_DOUBLE_EQ(centred.displayVericalStart, 50);

  SampleAreaModel empty;  // without an image the scalar stays usable
  empty.displayAreaSize = {200, 200};
  empty.updateScalar();
  EXPECT_DOUBLE_EQ(empty.scalar, 1);
}

TEST(SampleAreaModel, EyedropperBoxStaysOnTheImage) {
  const auto m = fitted();
  EXPECT_EQ(m.eyedropperBox({100, 100}), (Rect{198.5, 98.5, 3, 3}));
  EXPECT_FALSE(m.eyedropperBox({0.2, 100}));   // left edge
  EXPECT_FALSE(m.eyedropperBox({199.8, 100}));  // right edge
  EXPECT_FALSE(m.eyedropperBox({100, 20}));   // below the drawn image
}

TEST(SampleAreaModel, RectangleGestureAndEscape) {
  auto m = fitted();
  m.sampleMode = SampleMode::manual;
  m.press({50, 60}, false);
  m.drag({70, 90}, false);
  EXPECT_EQ(m.release({100, 100}), SampleAreaModel::ReleaseAction::sampleRectangle);
  EXPECT_EQ(m.sampleRectangle(), (Rect{100, 20, 100, 80}));

  // A click without a drag covers no pixel: nothing to post.
  m.press({80, 80}, false);
  EXPECT_EQ(m.release({80, 80}), SampleAreaModel::ReleaseAction::sampleRectangle);
  EXPECT_FALSE(m.sampleRectangle());
  // Nor does a rectangle off the image.
  m.press({10, 10}, false);
  EXPECT_EQ(m.release({30, 30}), SampleAreaModel::ReleaseAction::sampleRectangle);
  EXPECT_FALSE(m.sampleRectangle());

  // Escape ends the gesture: the drag and release that follow do nothing.
  m.press({50, 60}, false);
  m.drag({70, 90}, false);
  EXPECT_TRUE(m.escape());
  m.drag({90, 120}, false);
  EXPECT_EQ(m.displaySampleSize, app::DisplaySize{});
  EXPECT_EQ(m.release({90, 120}), SampleAreaModel::ReleaseAction::none);
  EXPECT_FALSE(m.escape());  // not drawing: the key goes on to the window

  // Space moves the rectangle instead of sizing it.
  m.press({50, 60}, false);
  m.drag({70, 80}, false);
  m.drag({80, 80}, true);
  m.drag({90, 85}, true);
  EXPECT_EQ(m.displaySampleStart, (Point{60, 65}));
  EXPECT_EQ(m.displaySampleSize, (app::DisplaySize{20, 20}));

  m.sampleMode = SampleMode::automatic;
  m.press({50, 60}, false);
  EXPECT_EQ(m.release({150, 140}), SampleAreaModel::ReleaseAction::runGrid);
  m.sampleMode = SampleMode::eyedropper;
  m.press({50, 60}, false);
  EXPECT_EQ(m.release({150, 140}), SampleAreaModel::ReleaseAction::none);
}

TEST(SampleAreaModel, ZoomAndPanStayInRangeAndMoveNoMapping) {
  auto m = fitted();
  for (int i = 0; i < 5; ++i) m.zoomIn();
  EXPECT_NEAR(m.zoomLevel, 2.48832, 1e-9);
  for (int i = 0; i < 40; ++i) m.zoomIn();
  EXPECT_DOUBLE_EQ(m.zoomLevel, 10);
  for (int i = 0; i < 80; ++i) m.zoomOut();
  EXPECT_DOUBLE_EQ(m.zoomLevel, 0.1);

  // Ctrl-scroll zooms about the pointer; a plain scroll pans.
  m.resetZoom();
  m.scroll(0, 50, true, {100, 40});
  EXPECT_DOUBLE_EQ(m.zoomLevel, 1.5);
  EXPECT_DOUBLE_EQ(m.panOffset.x, 100 - 1.5 * 100);
  EXPECT_DOUBLE_EQ(m.panOffset.y, 40 - 1.5 * 40);
  m.scroll(3, -4, false, {0, 0});
  EXPECT_DOUBLE_EQ(m.panOffset.x, -47);
  EXPECT_DOUBLE_EQ(m.panOffset.y, -24);
  // An Alt drag pans too.
  m.press({10, 10}, true);
  m.drag({15, 12}, false);
  EXPECT_EQ(m.release({15, 12}), SampleAreaModel::ReleaseAction::none);
  EXPECT_DOUBLE_EQ(m.panOffset.x, -42);
  EXPECT_DOUBLE_EQ(m.panOffset.y, -22);
  EXPECT_EQ(m.imagePoint({100, 100}), (Point{200, 100}));

  // Actual size: one view point per pixel of the 400-pixel image at scalar 0.5.
  m.zoomToActualSize();
  EXPECT_DOUBLE_EQ(m.zoomLevel, 1);
  EXPECT_EQ(m.panOffset, Point{});
  m.displayAreaSize = {2000, 2000};
  m.zoomToActualSize();
  EXPECT_DOUBLE_EQ(m.zoomLevel, 10);
}
