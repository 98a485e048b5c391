/*
 * Tests the plane geometry that relates a chart's corners to image positions: projective maps
 * between quads, the ordering and insetting of corner points, and simple polygon queries. Corner
 * lists run top-left, top-right, bottom-right, bottom-left throughout, and the same unit square
 * and skewed quad serve several groups. Input that defines no answer has to give an empty optional
 * or NaN coordinates instead of an exception.
 */
#include "shared/calibration/VLNFiducialQuad.hpp"
#include "shared/calibration/VLNPerspectiveMap.hpp"
#include "shared/calibration/VLNQuadGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using shared::VLNFiducialQuad;
using shared::VLNPerspectiveMap;
using shared::VLNPoint;
using shared::VLNQuadGeometry;
using shared::VLNRect;

namespace {

// Clockwise when y grows downwards, which is the corner order that the map and quad constructors
// expect.
const std::vector<VLNPoint> unitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Neither pair of opposite sides is parallel, so the map to this quad needs the projective terms g
// and h; an affine map could not reach all four corners.
const std::vector<VLNPoint> skewed{{12, 30}, {410, 18}, {395, 380}, {25, 350}};

// A NaN coordinate fails `EXPECT_NEAR`, so a point lost to a vanishing denominator cannot pass
// here.
void expectNear(VLNPoint p, VLNPoint q, double eps = 1e-9) {
  EXPECT_NEAR(p.x, q.x, eps);
  EXPECT_NEAR(p.y, q.y, eps);
}

}  // namespace

TEST(VLNPerspectiveMap, RectangleGivesTheAffineMap) {
  const auto map = VLNPerspectiveMap::fromUnitSquareTo(std::vector<VLNPoint>{{10, 20}, {110, 20}, {110, 70}, {10, 70}});
  ASSERT_TRUE(map.has_value());
  // The coefficients read x = 100u + 10 and y = 50v + 20, with g and h zero. The centre (0.5, 0.5)
  // therefore goes to (60, 45), and the equality is exact.
  EXPECT_EQ(*map, VLNPerspectiveMap(100, 0, 10, 0, 50, 20, 0, 0));
  EXPECT_EQ(map->map({0.5, 0.5}), (VLNPoint{60, 45}));
}

TEST(VLNPerspectiveMap, GeneralQuadFromBothConstructionsAgree) {
  const auto unit = VLNPerspectiveMap::fromUnitSquareTo(skewed);
  const auto four = VLNPerspectiveMap::fromSourceQuad(unitSquare, skewed);
  ASSERT_TRUE(unit && four);
  for (std::size_t i = 0; i < 4; ++i) expectNear(unit->map(unitSquare[i]), skewed[i]);
  const double u[] = {unit->a, unit->b, unit->c, unit->d, unit->e, unit->f, unit->g, unit->h};
  const double v[] = {four->a, four->b, four->c, four->d, four->e, four->f, four->g, four->h};
  // The tolerance is relative for coefficients above 1 and absolute below that, since the offsets
  // are in the tens or hundreds while g and h are small.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(u[i], v[i], 1e-9 * std::max(1.0, std::abs(u[i])));
  EXPECT_NEAR(four->residual(unitSquare, skewed), 0, 1e-9);
  // Lists of unequal length have no meaningful error, so the residual is infinite and fails any
  // limit a caller compares it with.
  EXPECT_EQ(four->residual(unitSquare, {{0, 0}, {1, 0}, {1, 1}}), std::numeric_limits<double>::infinity());

  const VLNFiducialQuad quad(skewed[0], skewed[1], skewed[2], skewed[3]);
  EXPECT_EQ(VLNPerspectiveMap::fromUnitSquareTo(quad), unit);
}

TEST(VLNPerspectiveMap, DegenerateInputGivesNoMap) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // In order: too few points, too many, a NaN, an infinity, and three corners on one line, which
  // leaves no proper quad.
  const std::vector<std::vector<VLNPoint>> bad{
      {{0, 0}, {1, 0}, {1, 1}},
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 2}},
      {{0, 0}, {1, 0}, {1, nan}, {0, 1}},
      {{0, 0}, {1, 0}, {inf, 1}, {0, 1}},
      {{5, 3}, {1, 1}, {2, 2}, {3, 3}},  // last three on one line
  };
  for (const auto& points : bad) {
    EXPECT_FALSE(VLNPerspectiveMap::fromUnitSquareTo(points).has_value());
    // The bad points are the source and `skewed` is a valid destination, so the refusal must come
    // from the source side.
    EXPECT_FALSE(VLNPerspectiveMap::fromSourceQuad(points, skewed).has_value());
  }
  const std::vector<VLNPoint> collinear{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_FALSE(VLNPerspectiveMap::fromSourceQuad(collinear, skewed).has_value());
}

TEST(VLNPerspectiveMap, VanishingDenominatorGivesNaNInPlace) {
  const VLNPerspectiveMap map(1, 0, 0, 0, 1, 0, 1, 0);  // D = x + 1
  // At x = -1 the denominator is -1 + 1 = 0, so the point has no finite image.
  const auto p = map.map({-1, 5});
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
  // The rectangle spans x from -1 to 1. Corners 0 and 3 lie on the vanishing line, while corner 1
  // has denominator 2; the list keeps four places, so indices still tell which corner was lost.
  const auto corners = map.mapCorners(VLNRect{-1, 0, 2, 1});
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_TRUE(std::isnan(corners[0].x));
  EXPECT_FALSE(std::isnan(corners[1].x));
  EXPECT_TRUE(std::isnan(corners[3].x));
  // Negative sizes count with their edges exchanged.
  const VLNPerspectiveMap identity;
  const auto flipped = identity.mapCorners(VLNRect{2, 3, -2, -3});
  EXPECT_EQ(flipped[0], (VLNPoint{0, 0}));
  EXPECT_EQ(flipped[2], (VLNPoint{2, 3}));
}

TEST(VLNPerspectiveMap, InverseUndoesTheMap) {
  const auto map = VLNPerspectiveMap::fromUnitSquareTo(skewed);
  const auto inverse = map->inverse();
  ASSERT_TRUE(inverse.has_value());
  // The third point lies outside the unit square, since the inverse must hold beyond the corners
  // that defined the map.
  for (VLNPoint p : {VLNPoint{0.3, 0.7}, VLNPoint{1, 0}, VLNPoint{-0.2, 1.4}}) expectNear(inverse->map(map->map(p)), p);
  // The linear part has rows (1, 2) and (2, 4), so its determinant is 1 * 4 - 2 * 2 = 0 and no
  // inverse exists.
  EXPECT_FALSE(VLNPerspectiveMap(1, 2, 0, 2, 4, 0, 0, 0).inverse().has_value());
}

TEST(VLNFiducialQuad, OrderingUnlabelledPointsFollowsTheYAxis) {
  const std::vector<VLNPoint> points{{1, 1}, {0, 0}, {1, 0}, {0, 1}};
  // True means that y grows downwards, so the top-left corner is the one with small y, (0, 0).
  // With false the top has the large y and the same points start at (0, 1).
  const auto down = VLNFiducialQuad::orderingUnlabelledPoints(points, true);
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(*down, VLNFiducialQuad({0, 0}, {1, 0}, {1, 1}, {0, 1}));
  const auto up = VLNFiducialQuad::orderingUnlabelledPoints(points, false);
  EXPECT_EQ(*up, VLNFiducialQuad({0, 1}, {1, 1}, {1, 0}, {0, 0}));
  EXPECT_FALSE(VLNFiducialQuad::orderingUnlabelledPoints({{0, 0}}, true).has_value());
}

TEST(VLNFiducialQuad, ConstructionsAndOffset) {
  EXPECT_FALSE(VLNFiducialQuad::fromClockwiseFromTopLeft({}).has_value());
  EXPECT_FALSE(VLNFiducialQuad::fromClockwiseFromTopLeft({{0, 0}, {1, 0}, {1, 1}}).has_value());
  EXPECT_EQ(VLNFiducialQuad::fromClockwiseFromTopLeft(unitSquare)->bottomLeft, (VLNPoint{0, 1}));
  // With one cell per side the centres of all four corner cells would coincide, which makes no
  // quad.
  EXPECT_FALSE(VLNFiducialQuad::fromGridBlockOuterCorners(unitSquare, 1).has_value());
  const auto block = VLNFiducialQuad::fromGridBlockOuterCorners(unitSquare, 10);
  ASSERT_TRUE(block.has_value());
  // The result joins the centres of the corner cells, not the outer corners. With 10 cells a side
  // each centre lies half a cell in, 0.5 / 10 = 0.05.
  expectNear(block->topLeft, {0.05, 0.05});
  expectNear(block->topRight, {0.95, 0.05});
  expectNear(block->bottomRight, {0.95, 0.95});
  expectNear(block->bottomLeft, {0.05, 0.95});
  const auto moved = block->offsetBy(100, -1);
  expectNear(moved.topLeft, {100.05, -0.95});
  EXPECT_EQ(moved.clockwisePoints().size(), 4u);
}

TEST(VLNQuadGeometry, CentroidAndPointInPolygon) {
  EXPECT_EQ(VLNQuadGeometry::centroid({}), (VLNPoint{0, 0}));
  EXPECT_EQ(VLNQuadGeometry::centroid(unitSquare), (VLNPoint{0.5, 0.5}));
  // Two points enclose nothing, so even a point on the segment between them counts as outside.
  EXPECT_FALSE(VLNQuadGeometry::convexPolygon({{0, 0}, {1, 1}}, {0.5, 0.5}));
  // The same square with the opposite winding; the answers must not depend on direction.
  const std::vector<VLNPoint> counter{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (const auto& polygon : {unitSquare, counter}) {
    EXPECT_TRUE(VLNQuadGeometry::convexPolygon(polygon, {0.5, 0.5}));
    EXPECT_TRUE(VLNQuadGeometry::convexPolygon(polygon, {1, 0.5}));  // on an edge
    EXPECT_TRUE(VLNQuadGeometry::convexPolygon(polygon, {1, 1}));    // a vertex
    EXPECT_FALSE(VLNQuadGeometry::convexPolygon(polygon, {1.5, 0.5}));
  }
}

TEST(VLNQuadGeometry, InscribedRectangle) {
  const auto whole = VLNQuadGeometry::inscribedAxisAlignedRect(unitSquare, {0.5, 0.5});
  EXPECT_EQ(whole, (VLNRect{0, 0, 1, 1}));
  // A square centred in this diamond touches its sides where half width plus half height equals
  // 0.5, so each half is 0.25 and the side is 0.5.
  const std::vector<VLNPoint> diamond{{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}};
  const auto half = VLNQuadGeometry::inscribedAxisAlignedRect(diamond, {0.5, 0.5});
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(half->width, 0.5, 1e-4);
  EXPECT_NEAR(half->height, 0.5, 1e-4);
  // The centre is held far more tightly than the size: the rectangle may be slightly short but
  // stays centred on the given point.
  EXPECT_NEAR(half->x + half->width / 2, 0.5, 1e-12);
  EXPECT_FALSE(VLNQuadGeometry::inscribedAxisAlignedRect(unitSquare, {2, 2}).has_value());
  // All points lie on one line, so the centre is on the polygon but no rectangle with area fits.
  EXPECT_FALSE(VLNQuadGeometry::inscribedAxisAlignedRect({{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {1, 1}).has_value());
  // A tolerance of zero must still end.
  EXPECT_TRUE(VLNQuadGeometry::inscribedAxisAlignedRect(diamond, {0.5, 0.5}, 0).has_value());
}
