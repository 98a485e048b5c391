/*
 * Tests the cubic spline from the linear system for its tangents up to the evaluated curve. The
 * boundary condition chooses a matrix and right-hand side, the solution gives one tangent per
 * control point, and each pair of neighbours then forms a cubic in a local u from 0 to 1. The
 * condition also decides what happens outside the control points: the smooth kind continues the
 * end cubics, the fixed kind follows the given end slopes and the circular kind wraps around.
 * Broken preconditions throw from the constructor.
 */
#include "VelinorApp/CurveMath/Spline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace app;

TEST(Spline, HandCheckedNaturalSpline) {
  const Spline<double> s(std::nullopt, {0, 1, 0}, Spline<double>::BoundaryCondition::smooth());
  // The rows are 2a + b = 3, a + 4b + c = 0 and b + 2c = -3, solved by 1.5, 0 and -1.5. The first
  // cubic is then 1.5u - 0.5u^3, which is 0.6875 at u = 0.5.
  const auto tangents = Spline<double>::solveCoefficients({0, 1, 0}, Spline<double>::BoundaryCondition::smooth());
  EXPECT_NEAR(tangents[0], 1.5, 1e-15);
  EXPECT_NEAR(tangents[1], 0, 1e-15);
  EXPECT_NEAR(tangents[2], -1.5, 1e-15);
  EXPECT_NEAR(s.value(0.5), 0.6875, 1e-15);
  EXPECT_EQ(s.value(1), 1);
  EXPECT_EQ(s.controlPoints, (std::vector<double>{0, 1, 2}));
  // Before the start the first cubic runs backwards (u = -0.5).
  EXPECT_NEAR(s.value(-0.5), s.coefficients[0].value(-0.5), 1e-15);
  // A straight line along the start tangent would give -0.75; the cubic gives -0.6875, so this
  // tells the two kinds of extrapolation apart.
  EXPECT_NE(s.value(-0.5), -0.75);
  EXPECT_NEAR(s.value(2.5), s.coefficients[1].value(1.5), 1e-15);
}

TEST(Spline, FixedTangentials) {
  using S = Spline<double>;
  const auto condition = S::BoundaryCondition::fixedTangentials(0, 0);
  // With both end slopes 0, each inner row becomes 4t + t = 3 * (2 - 0) = 6, so both inner
  // tangents are 1.2.
  const auto tangents = S::solveCoefficients({0, 1, 2, 3}, condition);
  EXPECT_EQ(tangents[0], 0);
  EXPECT_NEAR(tangents[1], 1.2, 1e-15);
  EXPECT_NEAR(tangents[2], 1.2, 1e-15);
  EXPECT_EQ(tangents[3], 0);
  const S s(std::nullopt, {0, 1, 2, 3}, S::BoundaryCondition::fixedTangentials(0, 2));
  EXPECT_EQ(s.value(4), 3 + 2);  // past the end along dAtEnd
  EXPECT_EQ(s.value(-1), 0);     // before the start along dAtStart (0)
  // Slope 4 at both ends matches the rise from 1 to 5, so the cubic is a straight line with 3 in
  // the middle.
  const S two(std::nullopt, {1, 5}, S::BoundaryCondition::fixedTangentials(4, 4));
  EXPECT_DOUBLE_EQ(two.value(0.5), 3);
}

TEST(Spline, SolvesTheListedSystems) {
  const std::vector<double> y{3, -1, 4, 1, 5, 9, 2};
  for (auto system : {SparseMatrix::System::smooth, SparseMatrix::System::circular,
                      SparseMatrix::System::fixedTangentials}) {
    for (std::size_t n : {2u, 3u, 4u, 7u}) {
      const std::vector<double> values(y.begin(), y.begin() + static_cast<long>(n));
      // The solution is checked by multiplying it back through the matrix and comparing with a
      // right-hand side built here. The arguments 0.5 and -2 enter that side only for the fixed
      // system.
      const auto x = detail::solveTangentCoordinate(values, system, 0.5, -2);
      const auto matrix = SparseMatrix::tangentSystem(static_cast<std::int32_t>(n), system);
      const auto product = matrix.multiply(x);
      std::vector<double> b(n);
      for (std::size_t i = 1; i + 1 < n; ++i) b[i] = 3 * (values[i + 1] - values[i - 1]);
      if (system == SparseMatrix::System::smooth) {
        b[0] = 3 * (values[1] - values[0]);
        b[n - 1] = 3 * (values[n - 1] - values[n - 2]);
      } else if (system == SparseMatrix::System::circular) {
        // The neighbours wrap around the ends. For n = 2 both neighbours are the same point, so
        // the right-hand side is 0 and the tangents must vanish.
        b[0] = 3 * (values[1] - values[n - 1]);
        b[n - 1] = 3 * (values[0] - values[n - 2]);
      } else {
        b[0] = 0.5;
        b[n - 1] = -2;
      }
      // The two-point fixed system is singular as listed; its ends are pinned.
      if (system == SparseMatrix::System::fixedTangentials && n == 2) {
        EXPECT_EQ(x, (std::vector<double>{0.5, -2}));
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(product[i], b[i], 1e-12) << static_cast<int>(system) << " n=" << n;
    }
  }
}

TEST(Spline, MatrixDebugText) {
  const auto m = SparseMatrix::tangentSystem(3, SparseMatrix::System::smooth);
  EXPECT_TRUE(m.isSymmetric);
  // Entry i is where column i begins among the stored values, and the last entry is their total:
  // the columns hold 2, 3 and 2 values, 7 together.
  EXPECT_EQ(m.columnStarts, (std::vector<long>{0, 2, 5, 7}));
  EXPECT_EQ(m.debugDescription(), "▁▁▁▁▁▁\n2 1 0\n1 4 1\n0 1 2\n▔▔▔▔▔▔\n");
  // With two points the previous and the next neighbour coincide, so their two ones add up to the
  // 2 beside the diagonal.
  EXPECT_EQ(SparseMatrix::tangentSystem(2, SparseMatrix::System::circular).debugDescription(),
            "▁▁▁▁\n4 2\n2 4\n▔▔▔▔\n");
  EXPECT_FALSE(SparseMatrix::tangentSystem(3, SparseMatrix::System::fixedTangentials).isSymmetric);
}

TEST(Spline, ConstantCoordinatesGetZeroTangents) {
  const std::vector<point> values{{0, 5}, {1, 5}, {3, 5}, {2, 5}};
  for (auto condition : {Spline<point>::BoundaryCondition::smooth(), Spline<point>::BoundaryCondition::circular()}) {
    const auto tangents = Spline<point>::solveCoefficients(values, condition);
    // The zero is compared exactly: a coordinate that does not change must not pick up rounding
    // noise from the solver.
    for (const auto& t : tangents) EXPECT_EQ(t.y, 0);
  }
}

TEST(Spline, CircularWrapsByItsPeriod) {
  using S = Spline<double>;
  const S s(std::nullopt, {0, 2, 1, 3}, S::BoundaryCondition::circular());
  // Four points give four cubics rather than three, as the last one leads from the value 3 back to
  // the first value 0. That makes the period 4.
  ASSERT_EQ(s.coefficients.size(), 4u);
  EXPECT_EQ(s.value(3), 3);
  EXPECT_DOUBLE_EQ(s.value(4), 0);
  // Period 4: continuous across every wrap, and periodic.
  for (double t : {-4.0, 0.0, 4.0, 8.0, 12.0}) {
    // Sampling just before and just after each multiple of the period would show a jump at the
    // seam, also for negative arguments.
    EXPECT_NEAR(s.value(t - 1e-9), s.value(t + 1e-9), 1e-6) << t;
    EXPECT_NEAR(s.value(t + 0.3), s.value(0.3), 1e-12) << t;
    EXPECT_NEAR(s.value(t + 3.6), s.value(3.6), 1e-12) << t;
  }
  EXPECT_NEAR(s.value(-0.25), s.coefficients[3].value(0.75), 1e-12);
}

TEST(Spline, PointTypesAndFloat) {
  const Spline<point> plane(std::nullopt, {{0, 0}, {1, 2}, {2, 0}}, Spline<point>::BoundaryCondition::smooth());
  EXPECT_EQ(plane.value(1), (point{1, 2}));
  // The arguments run from 0 to 10, so 5 is scaled to u = 0.5 on the only segment and gives the
  // midpoint of the two vectors.
  const Spline<CGVector> vectors(std::vector<double>{0, 10}, {{0, 0}, {2, 4}},
                                 Spline<CGVector>::BoundaryCondition::smooth());
  EXPECT_DOUBLE_EQ(vectors.value(5).dx, 1);
  EXPECT_DOUBLE_EQ(vectors.value(5).dy, 2);
  const Spline<float> f(std::nullopt, {0.f, 1.f, 0.f}, Spline<float>::BoundaryCondition::smooth());
  EXPECT_NEAR(f.value(0.5f), 0.6875f, 1e-6f);

  double v = 2.0;
  // A scalar has one component, so set replaces the value even when the index is 5.
  DataPointTraits<double>::set(v, 5, 7.0);
  EXPECT_EQ(v, 7.0);
  EXPECT_EQ(0.25 * 2.0, 0.5);
  EXPECT_EQ(dataPointDifference(point{3, 4}, point{1, 1}), (point{2, 3}));
}

TEST(Spline, BrokenPreconditionsThrowWithTheirTexts) {
  using S = Spline<double>;
  try {
    // The texts are compared character by character, so a change of wording has to be made here as
    // well. FAIL makes sure that a constructor which does not throw cannot pass unnoticed.
    S(std::vector<double>{0, 1}, {1, 2, 3}, S::BoundaryCondition::smooth());
    FAIL();
  } catch (const SplineError& e) {
    EXPECT_STREQ(e.what(), "VelinorApp/Spline: Length of values and arguments arrays don't match, 3 != 2");
  }
  try {
    S(std::nullopt, {1}, S::BoundaryCondition::smooth());
    FAIL();
  } catch (const SplineError& e) {
    EXPECT_STREQ(e.what(), "VelinorApp/Spline: Can't create piece wise spline with less then 2 control points");
  }
  try {
    // Here the derivatives are passed in instead of being solved for, and one derivative for two
    // control points is refused.
    S(std::vector<double>{0, 1}, {1, 2}, {0}, S::BoundaryCondition::smooth());
    FAIL();
  } catch (const SplineError& e) {
    EXPECT_STREQ(e.what(),
                 "VelinorApp/Spline: The number of control points needs to be equal lentgh to the number of "
                 "derivatives");
  }
  EXPECT_THROW(S(std::nullopt, {}, S::BoundaryCondition::circular()), SplineError);
}
