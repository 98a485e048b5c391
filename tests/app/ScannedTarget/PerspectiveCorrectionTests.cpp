/*
 * Checks the numeric and the interactive half of straightening a skewed image. The numeric tests
 * climb from the linear solver to the homography computed from four corners, then to the image
 * call that uses it. The selection test drives one state object through record, confirm, redo,
 * apply and cancel, so each step there depends on the state left by the one before. Corners run
 * top-left, top-right, bottom-right, bottom-left, with y growing upwards.
 */
#include <gtest/gtest.h>

#include "VelinorApp/ScannedTarget/DeSkewSelection.hpp"
#include "VelinorApp/ScannedTarget/Homography.hpp"
#include "VelinorApp/ScannedTarget/PerspectiveCorrection.hpp"
#include "platform/image/ImageContext.hpp"

using app::DeSkewSelection;
using app::DeSkewState;
using platform::Point;

TEST(PerspectiveCorrection, SolverPivotsAndRefusesSingularSystems) {
  // A zero first pivot needs the row swap.
  const auto x = app::solveLinearSystem({{0, 2}, {3, 1}}, {4, 5});
  ASSERT_TRUE(x);
  // The first row gives 2y = 4, so y = 2; the second gives 3x + 2 = 5, so x = 1.
  EXPECT_NEAR((*x)[0], 1.0, 1e-12);
  EXPECT_NEAR((*x)[1], 2.0, 1e-12);
  // The second equation is twice the first, so solutions exist but no unique one, and the solver
  // refuses.
  EXPECT_FALSE(app::solveLinearSystem({{1, 2}, {2, 4}}, {1, 2}));
  // Invertible on paper, yet pivots this small count as zero.
  EXPECT_FALSE(app::solveLinearSystem({{1e-11, 0}, {0, 1e-11}}, {1, 1}));
  EXPECT_FALSE(app::solveLinearSystem({{1, 2}}, {1}));
}

TEST(PerspectiveCorrection, SkewedCornersGiveThePinnedHomography) {
  const std::vector<Point> corners{{10, 100}, {110, 110}, {100, 10}, {0, 0}};
  const auto targets = app::perspectiveTargets({corners[0], corners[1], corners[2], corners[3]});
  // The top edge is sqrt(100² + 10²) ≈ 100.50 long. The target is a square of that side centred on
  // (55, 55), so its left edge is 55 - 50.25 = 4.75.
  EXPECT_NEAR(targets[0].x, 4.75, 0.005);
  EXPECT_NEAR(targets[0].y, 105.25, 0.005);
  EXPECT_NEAR(targets[2].x, 105.25, 0.005);
  EXPECT_NEAR(targets[2].y, 4.75, 0.005);
  const auto h = app::perspectiveHomography(corners);
  ASSERT_TRUE(h);
  // Row-major, with the translation at indexes 2 and 5. The corners form a parallelogram, so the
  // map is affine and the last row stays 0, 0, 1.
  const std::array<double, 9> expected{1.015139, -0.101514, 4.750622, -0.101514, 1.015139, 4.750622, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(h->h[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 5e-7) << i;
  for (int k = 0; k < 4; ++k) {
    const Point p = h->map(corners[static_cast<std::size_t>(k)]);
    EXPECT_NEAR(p.x, targets[static_cast<std::size_t>(k)].x, 1e-9);
    EXPECT_NEAR(p.y, targets[static_cast<std::size_t>(k)].y, 1e-9);
  }
  const auto back = h->inverted();
  ASSERT_TRUE(back);
  const Point round = back->map(h->map({33, 44}));
  EXPECT_NEAR(round.x, 33, 1e-9);
  EXPECT_NEAR(round.y, 44, 1e-9);
}

TEST(PerspectiveCorrection, UprightAndDegenerateCorners) {
  // An upright 80 by 50 rectangle is its own target.
  const auto identity = app::perspectiveHomography({{0, 50}, {80, 50}, {80, 0}, {0, 0}});
  ASSERT_TRUE(identity);
  const std::array<double, 9> one{1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(identity->h[i], one[i], 1e-12);
  // Two corners on one point, too few or too many corners.
  EXPECT_FALSE(app::perspectiveHomography({{0, 50}, {0, 50}, {80, 0}, {0, 0}}));
  EXPECT_FALSE(app::perspectiveHomography({{0, 50}, {80, 50}, {80, 0}}));
  EXPECT_FALSE(app::perspectiveHomography({{0, 50}, {80, 50}, {80, 0}, {0, 0}, {1, 1}}));

  platform::Bitmap b{4, 4, platform::PixelFormat::rgba8, platform::BitmapColorSpace::sRGB, false,
                     std::vector<std::uint8_t>(64, 200)};
  const auto image = platform::Image::fromBitmap(b);
  // With unsolvable corners the result shares the input's node, so no filter step was added.
  EXPECT_EQ(app::perspectiveCorrected(image, {{0, 4}, {0, 4}, {4, 0}, {0, 0}}).node(), image.node());
}

TEST(DeSkewSelection, DialogueFollowsTheCornersAndIgnoresClicksWhileAsking) {
  DeSkewSelection s;
  EXPECT_FALSE(s.recordCorner({1, 1}));  // not started
  s.start();
  EXPECT_EQ(s.deSkewState(), DeSkewState::selectingTopLeft);
  EXPECT_TRUE(s.recordCorner({10, 100}));
  EXPECT_FALSE(s.recordCorner({11, 101}));  // the dialog is pending
  auto alert = s.confirmation();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->messageText, "Top-Left Corner Selected ✓");
  EXPECT_EQ(alert->informativeText, "Corner 1 of 4 selected.\n\nNext: Click the Top-Right corner");
  s.redoCorner();
  EXPECT_EQ(s.deSkewState(), DeSkewState::selectingTopLeft);
  EXPECT_TRUE(s.perspectiveCorners().empty());
  EXPECT_FALSE(s.confirmation());

  for (Point p : {Point{10, 100}, Point{110, 110}, Point{100, 10}, Point{0, 0}}) {
    ASSERT_TRUE(s.recordCorner(p));
    // The fourth corner is left unconfirmed, so the state stays on bottom-left with the final
    // dialog pending.
    if (s.perspectiveCorners().size() < 4) s.continueSelection();
  }
  EXPECT_EQ(s.deSkewState(), DeSkewState::selectingBottomLeft);
  alert = s.confirmation();
  EXPECT_EQ(alert->messageText, "All Corners Selected ✓");
  EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Apply Correction", "Redo Bottom-Left Corner", "Cancel"}));
  s.redoCorner();
  // Redo drops just the latest corner; the first three survive.
  EXPECT_EQ(s.perspectiveCorners().size(), 3u);
  EXPECT_TRUE(s.recordCorner({0, 0}));
  EXPECT_FALSE(s.recordCorner({5, 5}));
  EXPECT_EQ(s.confirmation()->messageText, "All Corners Selected ✓");

  // An unsolvable selection keeps its corners for a redo.
  s.keepAfterFailedApply();
  EXPECT_EQ(s.perspectiveCorners().size(), 4u);
  EXPECT_TRUE(s.isSelecting());
  s.markApplied();
  EXPECT_EQ(s.deSkewState(), DeSkewState::correctionApplied);
  EXPECT_FALSE(s.isSelecting());
  EXPECT_FALSE(s.recordCorner({1, 1}));
  s.start();
  s.cancel();
  // Cancelling a restarted selection ends in notStarted, not in the earlier correctionApplied.
  EXPECT_EQ(s.deSkewState(), DeSkewState::notStarted);
}
