/*
 * Checks the curve mathematics against small cases that can be worked out by hand: cubic segments,
 * Bezier control points, sampled ink curves, natural splines and the tridiagonal solver with its
 * error texts. Results that must be exact are compared with EXPECT_EQ, while those that go through
 * divisions or a linear solve mostly get a small tolerance. Degenerate input, such as too few
 * points, equal x or lists of unequal length, is expected to give empty or reduced output.
 */
#include "VelinorApp/Common/CubicCurve.hpp"
#include "VelinorApp/CurveMath/BezierQuadInkCurve.hpp"
#include "VelinorApp/CurveMath/CGCubicCurveAlgorithm.hpp"
#include "VelinorApp/CurveMath/CubicCurveAlgorithm.hpp"
#include "VelinorApp/CurveMath/CubicSpline.hpp"
#include "VelinorApp/CurveMath/FWBezierCurveD.hpp"
#include "VelinorApp/CurveMath/LaPackError.hpp"
#include "VelinorApp/CurveMath/TridiagonalSolver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace app;

namespace {

void expectPoint(point actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-12);
  EXPECT_NEAR(actual.y, y, 1e-12);
}

}  // namespace

TEST(CubicCurve, PointEndAndBezierControls) {
  const CubicCurve line{{0, 0}, {1, 1}, {0, 0}, {0, 0}};
  EXPECT_EQ(line.point(0.5), (CubicCurve::Vector{0.5, 0.5}));
  EXPECT_EQ(line.endPoint(), (CubicCurve::Vector{1, 1}));
  EXPECT_EQ(line.bezierControlPoint1(), (CubicCurve::Vector{1.0 / 3, 1.0 / 3}));
  EXPECT_EQ(line.bezierControlPoint2(), (CubicCurve::Vector{2.0 / 3, 2.0 / 3}));
  const CubicCurve cubic{{1, 0}, {0, 2}, {3, 0}, {0, 1}};
  // The segment is a + b*t + c*t^2 + d*t^3 for each coordinate. At t = 2, x is 1 + 3 * 4 = 13 and
  // y is 2 * 2 + 8 = 12.
  EXPECT_EQ(cubic.point(2), (CubicCurve::Vector{13, 12}));  // no clamping
  EXPECT_EQ(cubic.derivative(1), (CubicCurve::Vector{6, 5}));
  // Left to right: the two large terms cancel before the small ones join.
  const CubicCurve cancelling{{1, 0}, {1, 0}, {-1.5e16, 0}, {1e16, 0}};
  const CubicCurve ends{{1, 0}, {0, 0}, {-1e16, 0}, {1e16, 0}};
  // Doubles near 1e16 are 2 apart, so adding 1 to -1e16 first would lose it and give 0. Summing
  // from the cubic term down gives 1e16 - 1e16 + 1 = 1. The derivative below has the same trap
  // with 3e16 - 3e16 + 1.
  EXPECT_EQ(ends.point(1).x, 1);
  EXPECT_EQ(cancelling.derivative(1).x, 1);
}

TEST(CubicCurveAlgorithm, HandCheckedControlPoints) {
  CubicCurveAlgorithm one;
  const auto single = one.controlPoints({{0, 0}, {3, 3}});
  ASSERT_EQ(single.size(), 1u);
  expectPoint(single[0].controlPoint1, 1, 1);
  expectPoint(single[0].controlPoint2, 2, 2);

  CubicCurveAlgorithm two;
  const auto segments = two.controlPoints({{0, 0}, {1, 1}, {2, 0}});
  ASSERT_EQ(segments.size(), 2u);
  // The y values of the first controls solve 2p + q = 2 and 2p + 7q = 8, which gives p = 0.5 and q
  // = 1. The controls on either side of the knot (1, 1) are mirror images, at x = 2/3 and 4/3 with
  // y = 1, so the slope carries on smoothly through it.
  expectPoint(segments[0].controlPoint1, 1.0 / 3, 0.5);
  expectPoint(segments[0].controlPoint2, 2.0 / 3, 1);
  expectPoint(segments[1].controlPoint1, 4.0 / 3, 1);
  expectPoint(segments[1].controlPoint2, 5.0 / 3, 0.5);
  // The object keeps the controls of its last call as two parallel lists, with one entry per
  // segment.
  EXPECT_EQ(two.firstControlPoints.size(), 2u);
  EXPECT_EQ(two.secondControlPoints.size(), 2u);

  // A single point has no segment, so the solver has nothing to work on and the result is empty.
  EXPECT_TRUE(CubicCurveAlgorithm().controlPoints({{1, 1}}).empty());

  CGCubicCurveAlgorithm views;
  const auto cg = views.controlPoints({{0, 0}, {1, 1}, {2, 0}});
  ASSERT_EQ(cg.size(), 2u);
  EXPECT_EQ(cg[1].controlPoint2.x, segments[1].controlPoint2.x);
  EXPECT_EQ(cg[1].controlPoint2.y, segments[1].controlPoint2.y);
}

TEST(FWBezierCurveD, SamplesPerUnitOfX) {
  const FWBezierCurveD two({0, 1}, {0, 1});
  EXPECT_TRUE(two.outputXArray->empty());
  EXPECT_TRUE(two.outputYArray->empty());
  EXPECT_TRUE(two.outputPoints.empty());

  const FWBezierCurveD three({0, 1, 2}, {0, 1, -0.5});
  // A segment gets 20 samples per unit of x, so two segments of width 1 give 40.
  ASSERT_EQ(three.outputPoints.size(), 40u);
  EXPECT_EQ(three.outputXArray->front(), 0);
  EXPECT_NEAR(three.outputXArray->at(19), 0.95, 0.05);
  EXPECT_EQ(three.outputPoints[20].x, 1);  // the second segment starts at its point
  // The last input is -0.5, yet no sample may be negative, because the results are held at zero or
  // above.
  for (double y : *three.outputYArray) EXPECT_GE(y, 0);

  // Equal x gives one sample for that segment; unequal lists give nothing.
  EXPECT_EQ(FWBezierCurveD({0, 1, 1}, {0, 1, 2}).outputPoints.size(), 21u);
  EXPECT_TRUE(FWBezierCurveD({0, 1, 2}, {0, 1}).outputXArray->empty());
  // An infinite width cannot be turned into a sample count, so both segments touching it fall back
  // to one sample each.
  EXPECT_EQ(FWBezierCurveD({0, INFINITY, 2}, {0, 1, 2}).outputPoints.size(), 2u);
}

TEST(BezierQuadInkCurve, StraightLineAndSampledCurve) {
  const auto line = BezierQuadInkCurve::makeCurve({0, 255}, {0, 65535});
  ASSERT_EQ(line.finalInterpolatedQuadCurve.size(), 256u);
  // Two points give a straight line with slope 65535 / 255 = 257, which is a whole number and so
  // allows an exact comparison.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(line.finalInterpolatedQuadCurve[i], 257.0 * i);
  EXPECT_EQ(BezierQuadInkCurve::makeCurve({}, {}).finalInterpolatedQuadCurve, std::vector<double>(256, 0.0));

  const auto curve = BezierQuadInkCurve::makeCurve({0, 128, 255}, {0, 20000, 65535});
  ASSERT_EQ(curve.finalInterpolatedQuadCurve.size(), 256u);
  EXPECT_EQ(curve.finalInterpolatedQuadCurve[0], 0);
  for (double v : curve.finalInterpolatedQuadCurve) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(curve.outputYs.size(), curve.outputCurve.outputYArray->size());
}

TEST(CubicSpline, NaturalSegmentsAndEvaluation) {
  const CubicSpline line({{0, 0}, {1, 1}});
  ASSERT_EQ(line.cubicCurves.size(), 1u);
  EXPECT_EQ(line.cubicCurves[0].a, (CubicCurve::Vector{0, 0}));
  EXPECT_EQ(line.cubicCurves[0].b, (CubicCurve::Vector{1, 1}));
  EXPECT_EQ(line.cubicCurves[0].c, (CubicCurve::Vector{0, 0}));
  EXPECT_EQ(line.cubicCurves[0].d, (CubicCurve::Vector{0, 0}));

  const CubicSpline bend({{0, 0}, {1, 2}, {3, 1}});
  ASSERT_EQ(bend.cubicCurves.size(), 2u);
  // The parameter runs from 0 to 1 over the whole spline, not per segment. With two segments 0.5
  // is the middle knot, at x = 1 rather than halfway in x; values outside the range are held at
  // the end points.
  EXPECT_EQ(bend.point(0.5), (CubicCurve::Vector{1, 2}));
  expectPoint({bend.point(1.5).x, bend.point(1.5).y}, 3, 1);
  EXPECT_EQ(bend.point(-1), (CubicCurve::Vector{0, 0}));
  const auto knots = bend.knots();
  ASSERT_EQ(knots.size(), 3u);
  expectPoint({knots[1].x, knots[1].y}, 1, 2);
  expectPoint({knots[2].x, knots[2].y}, 3, 1);
  EXPECT_TRUE(CubicSpline({{1, 1}}).cubicCurves.empty());
  EXPECT_EQ(CubicSpline({}).point(0.3), (CubicCurve::Vector{0, 0}));
}

TEST(LaPackError, StatusesAndTexts) {
  std::vector<std::vector<double>> columns{{1, 2, 3}};
  // Elimination leaves 0.5 - 1 * 1 / 2 = 0 as the second pivot, so the matrix is not positive
  // definite and the status is the order of that minor, 2.
  const long status = solvePositiveDefiniteTridiagonal({2, 0.5, 2}, {1, 1}, columns);
  EXPECT_EQ(status, 2);
  const auto minor = LaPackError::fromStatus(status);
  EXPECT_EQ(minor.kind(), LaPackError::Kind::leadingMinorNotPositiveDefinit);
  EXPECT_STREQ(minor.what(),
               "Error: The leading minor of order 2 is not positive definite, and the solution has not been "
               "computed.  The factorization has not been completed unless 2 = N.");
  EXPECT_STREQ(LaPackError::fromStatus(-3).what(), "Error: the 3-th argument had an illegal value.");
  EXPECT_STREQ(LaPackError::impossibleError().what(),
               "This error is impossible. If you are seeing this you do not exist.");
  std::vector<std::vector<double>> wrong{{1, 2}};
  EXPECT_EQ(solvePositiveDefiniteTridiagonal({2, 2, 2}, {1, 1}, wrong), -4);
  // The column is still too short here, but the off-diagonal, which needs one entry fewer than the
  // diagonal, is reported first.
  EXPECT_EQ(solvePositiveDefiniteTridiagonal({2, 2, 2}, {1}, wrong), -3);

  // Two right-hand sides at once.
  std::vector<std::vector<double>> two{{3, 0, -3}, {6, 12, 6}};
  ASSERT_EQ(solvePositiveDefiniteTridiagonal({2, 4, 2}, {1, 1}, two), 0);
  // The solutions replace the right-hand sides in place. The first is (1.5, 0, -1.5), since 2 *
  // 1.5 + 0 = 3 and 1.5 + 0 - 1.5 = 0.
  EXPECT_NEAR(two[0][0], 1.5, 1e-15);
  EXPECT_NEAR(two[0][1], 0, 1e-15);
  EXPECT_NEAR(two[0][2], -1.5, 1e-15);
  EXPECT_NEAR(two[1][1], 2, 1e-15);
}
