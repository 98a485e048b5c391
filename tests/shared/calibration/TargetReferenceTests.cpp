/*
 * Fixes the behaviour of the target reference and the contents of the built-in one. Small
 * references made by hand, with repeated ids, shared cells or absent corners, test the lookups.
 * The built-in table is then compared both with literal entries and with the rules in
 * VLNCalTargetV1, so a change to only one side is noticed. Its ids run over the ring first (0 to
 * 51), then the centre (52 to 307), then the ramp in the top row (308 to 323).
 */
#include "shared/calibration/VLNCalTargetV1.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

using shared::VLNCalibrationPatch;
using shared::VLNCalibrationPatchRole;
using shared::VLNCalibrationTargetReference;
using shared::VLNCalTargetV1;
using Role = VLNCalibrationPatchRole;

namespace {

// The percent is 0 whatever dv8 is given, so the two may disagree; tests that care about percent
// set it themselves.
VLNCalibrationPatch cell(std::int64_t id, std::int64_t row, std::int64_t col, std::int64_t dv8 = 255,
                         Role role = Role::center) {
  return VLNCalibrationPatch(id, role, row, col, 0, dv8, {0, 0, 0.1, 0.1});
}

// The pitch is 1 / (cols - 1) because the centres of the first and last column sit at 0 and 1. A
// count of 0 still gives a finite -1, which the zero-size case relies on, but 1 would divide by
// zero.
VLNCalibrationTargetReference referenceOf(std::vector<VLNCalibrationPatch> patches, std::int64_t rows = 2,
                                          std::int64_t cols = 2) {
  return VLNCalibrationTargetReference("t", VLNCalibrationTargetReference::expectedFormat, 2, std::nullopt, rows, cols,
                                       0.7, 1.0 / static_cast<double>(cols - 1), {}, std::move(patches));
}

}  // namespace

TEST(VLNCalibrationPatchRole, TextFormIsExactAndRoundTrips) {
  for (auto role : shared::allPatchRoles()) EXPECT_EQ(shared::patchRoleFromText(shared::textForm(role)), role);
  EXPECT_EQ(shared::textForm(Role::ramp), "ramp");
  // Parsing accepts no other case, no trailing space and no empty text; such input gives an empty
  // optional.
  for (const char* bad : {"Ramp", "fiducial", "", "ramp ", "CENTER"})
    EXPECT_FALSE(shared::patchRoleFromText(bad).has_value()) << bad;
  EXPECT_EQ(shared::allPatchRoles()[0], Role::corner);
  EXPECT_EQ(shared::allPatchRoles()[3], Role::center);
}

TEST(VLNCalibrationPatch, DerivedValuesAndEquality) {
  auto p = cell(1, 0, 0, 0);
  // Percent is set to 37 to show that deviceInputPercent ignores it and works from dv8: 0 gives
  // 100, and 128 gives 100 * 127 / 255 = 49.80.
  p.percent = 37;
  EXPECT_EQ(p.deviceInputPercent(), 100.0);
  EXPECT_EQ(cell(1, 0, 0, 255).deviceInputPercent(), 0.0);
  EXPECT_NEAR(cell(1, 0, 0, 128).deviceInputPercent(), 49.80392156862745, 1e-12);
  const VLNCalibrationPatch r(3, Role::ramp, 1, 2, 10, 200, {0.1, 0.2, 0.4, 0.6});
  // The centre is the origin plus half the size: 0.1 + 0.4 / 2 = 0.3 and 0.2 + 0.6 / 2 = 0.5.
  EXPECT_DOUBLE_EQ(r.normalizedCentre().x, 0.3);
  EXPECT_DOUBLE_EQ(r.normalizedCentre().y, 0.5);

  auto noted = r;
  noted.note = "x";
  EXPECT_NE(r, noted);
  EXPECT_EQ(r, VLNCalibrationPatch(r));
  auto nan = r;
  nan.percent = std::nan("");
  // NaN compares unequal to itself, so a patch holding one is not even equal to itself.
  EXPECT_NE(nan, nan);
}

TEST(VLNCalibrationTargetReference, LookupsTakeTheFirstMatchInReferenceOrder) {
  // Ids 5 and 6 share cell (0, 0), and id 6 occurs twice. Lookup by cell must give 5, and lookup
  // by id the entry in column 0.
  const auto ref = referenceOf({cell(5, 0, 0, 255), cell(6, 0, 0, 0), cell(6, 0, 1, 128), cell(7, 1, 1, 0)});
  EXPECT_EQ(ref.patchCount(), 4);
  EXPECT_EQ(ref.patch(0, 0)->id, 5);
  EXPECT_EQ(ref.patch(6)->col, 0);
  EXPECT_FALSE(ref.patch(9, 9).has_value());
  EXPECT_FALSE(ref.patch(99).has_value());
  // Device values come back sorted and without repeats, while replicates keep the order of the
  // reference.
  EXPECT_EQ(ref.uniqueDeviceValues(), (std::vector<std::int64_t>{0, 128, 255}));
  const auto blacks = ref.replicates(0);
  ASSERT_EQ(blacks.size(), 2u);
  EXPECT_EQ(blacks[0].id, 6);
  EXPECT_EQ(blacks[1].id, 7);
  EXPECT_TRUE(ref.patchesRole(Role::ramp).empty());
  EXPECT_EQ(ref.patchesRole(Role::center).size(), 4u);
}

TEST(VLNCalibrationTargetReference, FiducialPatchesClockwiseNeedAllFourCorners) {
  auto complete = referenceOf({cell(0, 0, 0), cell(1, 0, 1), cell(2, 1, 0), cell(3, 1, 1)});
  const auto corners = complete.fiducialPatchesClockwise();
  ASSERT_TRUE(corners.has_value());
  std::vector<std::int64_t> ids;
  for (const auto& p : *corners) ids.push_back(p.id);
  // Clockwise from the top left means top-left, top-right, bottom-right, bottom-left, so ids 3 and
  // 2 swap against the stored order.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{0, 1, 3, 2}));

  // Cell (1, 0) is absent, and the answer is then nothing at all rather than three corners.
  auto lacking = referenceOf({cell(0, 0, 0), cell(1, 0, 1), cell(3, 1, 1)});
  EXPECT_FALSE(lacking.fiducialPatchesClockwise().has_value());
  EXPECT_FALSE(referenceOf({cell(0, 0, 0)}, 0, 0).fiducialPatchesClockwise().has_value());
}

TEST(VLNCalibrationTargetReference, DerivedRectIsTheCentredSamplingSquare) {
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  // The sampled square is 0.7 of a pitch of 1/17. Cell (0, 0) is centred on the origin, so its
  // rectangle starts at -s / 2; cell (17, 17) is centred on 1 and starts at 1 - s / 2.
  const double s = 0.041176470588235294;
  const auto r00 = ref.derivedNormalizedRect(0, 0);
  EXPECT_NEAR(r00.x, -s / 2, 1e-15);
  EXPECT_NEAR(r00.y, -0.020588235294117647, 1e-15);
  EXPECT_NEAR(r00.width, s, 1e-15);
  const auto r17 = ref.derivedNormalizedRect(17, 17);
  EXPECT_NEAR(r17.x, 0.9794117647058823, 1e-15);
  EXPECT_NEAR(r17.y, 0.9794117647058823, 1e-15);
}

TEST(VLNCalTargetV1, BuiltInReferenceHasTheDesignedPatches) {
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  EXPECT_EQ(ref.name, "VLN-CalTarget-v1");
  EXPECT_EQ(ref.format, "vln-calibration-target-reference");
  EXPECT_EQ(ref.version, 2);
  EXPECT_EQ(ref.seed, 20260704);
  EXPECT_EQ(ref.gridRows, 18);
  EXPECT_EQ(ref.gridCols, 18);
  ASSERT_EQ(ref.patchCount(), 324);
  // Each id equals its position in the list, which the indexing by id further down depends on.
  for (std::int64_t i = 0; i < 324; ++i) EXPECT_EQ(ref.patches[static_cast<std::size_t>(i)].id, i);

  struct Expected {
    std::int64_t id, row, col;
    Role role;
    double percent;
    std::int64_t dv8;
  };
  // The ring goes down the left side, along the bottom and up the right, adding 2 percent per id.
  // Id 17 has 34 percent, and 255 * 0.66 = 168.3 rounds to 168. Id 51 would reach 102 percent and
  // is a second white instead.
  const Expected table[] = {
      {0, 0, 0, Role::corner, 0, 255},       {1, 1, 0, Role::border, 2, 250},
      {17, 17, 0, Role::corner, 34, 168},    {34, 17, 17, Role::corner, 68, 82},
      {50, 1, 17, Role::border, 100, 0},     {51, 0, 17, Role::corner, 0, 255},
      {52, 1, 1, Role::center, 25.8824, 189}, {308, 0, 1, Role::ramp, 0, 255},
      {323, 0, 16, Role::ramp, 100, 0},
  };
  for (const auto& e : table) {
    const auto& p = ref.patches[static_cast<std::size_t>(e.id)];
    EXPECT_EQ(p.row, e.row) << e.id;
    EXPECT_EQ(p.col, e.col) << e.id;
    EXPECT_EQ(p.role, e.role) << e.id;
    EXPECT_EQ(p.percent, e.percent) << e.id;
    EXPECT_EQ(p.dv8, e.dv8) << e.id;
  }
  for (const auto& p : ref.patches) {
    EXPECT_EQ(p.note, p.id == 51 ? "duplicate white (top-right)" : "") << p.id;
    EXPECT_EQ(p.role, VLNCalTargetV1::role(p.row, p.col)) << p.id;
    EXPECT_EQ(p.dv8, VLNCalTargetV1::deviceValuesRowMajor()[static_cast<std::size_t>(p.row * 18 + p.col)]);
    EXPECT_EQ(p.normalizedRect, ref.derivedNormalizedRect(p.row, p.col)) << p.id;
    // Ring patches take their percent from the id, the others from dv8.
    const auto expectedPercent =
        p.id < 52 ? VLNCalTargetV1::nominalPercent(p.id, p.dv8) : VLNCalTargetV1::nominalPercent(std::nullopt, p.dv8);
    EXPECT_EQ(p.percent, expectedPercent) << p.id;
  }
  // The table's ring and ramp cells follow their construction rule.
  for (const auto& p : ref.patches) {
    if (p.id < 52) {
      EXPECT_EQ(p.dv8, p.id == 51 ? 255 : std::lround(255 * (1 - p.percent / 100))) << p.id;
    }
    if (p.role == Role::ramp) {
      // Steps of 17 run from 255 in column 1 through 238 in column 2 to 0 in column 16.
      EXPECT_EQ(p.dv8, 255 - 17 * (p.col - 1)) << p.id;
    }
  }
  EXPECT_EQ(ref.patchesRole(Role::corner).size(), 4u);
  EXPECT_EQ(ref.patchesRole(Role::ramp).size(), 16u);
  EXPECT_EQ(ref.patchesRole(Role::border).size(), 48u);
  EXPECT_EQ(ref.patchesRole(Role::center).size(), 256u);
}

// 85 levels printed three times plus a single white make 256, exactly the 16 by 16 centre.
TEST(VLNCalTargetV1, CentrePrintsEightySixLevelsThreeTimesButWhiteOnce) {
  std::map<std::int64_t, int> counts;
  for (const auto& p : VLNCalibrationTargetReference::builtInV1().patchesRole(Role::center)) ++counts[p.dv8];
  ASSERT_EQ(counts.size(), 86u);
  for (const auto& [dv, n] : counts) {
    EXPECT_EQ(dv % 3, 0);
    EXPECT_EQ(n, dv == 255 ? 1 : 3) << dv;
  }
}

TEST(VLNCalTargetV1, RoleRingAndNominalPercent) {
  EXPECT_EQ(VLNCalTargetV1::role(0, 0), Role::corner);
  EXPECT_EQ(VLNCalTargetV1::role(0, 9), Role::ramp);
  EXPECT_EQ(VLNCalTargetV1::role(17, 9), Role::border);
  EXPECT_EQ(VLNCalTargetV1::role(9, 17), Role::border);
  // Positions off the grid also yield center, so role cannot be used to check a range.
  EXPECT_EQ(VLNCalTargetV1::role(20, 5), Role::center);
  EXPECT_EQ(VLNCalTargetV1::role(5, 20), Role::center);

  // Id 51 gives 0 even with dv8 0. Other ids simply count 2 percent each without a cap, so 60
  // gives 120; pass an id only for ring cells.
  EXPECT_EQ(VLNCalTargetV1::nominalPercent(51, 0), 0);
  EXPECT_EQ(VLNCalTargetV1::nominalPercent(60, 0), 120);
  // Results are rounded to four decimals, so 100 * 17 / 255 becomes 6.6667 and can be compared
  // exactly.
  const std::pair<std::int64_t, double> byValue[] = {{255, 0},      {238, 6.6667}, {189, 25.8824},
                                                     {128, 49.8039}, {3, 98.8235},  {0, 100}};
  for (auto [dv, pct] : byValue) EXPECT_EQ(VLNCalTargetV1::nominalPercent(std::nullopt, dv), pct) << dv;

  const auto ring = VLNCalTargetV1::ringSequence();
  // 18 cells down the left, 17 more along the bottom and 17 up the right make 52. The set below
  // shows that no cell is visited twice.
  ASSERT_EQ(ring.size(), 52u);
  EXPECT_EQ(ring.front(), (VLNCalibrationTargetReference::GridPosition{0, 0}));
  EXPECT_EQ(ring.back(), (VLNCalibrationTargetReference::GridPosition{0, 17}));
  std::set<std::pair<std::int64_t, std::int64_t>> unique;
  for (const auto& c : ring) {
    unique.insert({c.row, c.col});
    const auto role = VLNCalTargetV1::role(c.row, c.col);
    EXPECT_TRUE(role == Role::corner || role == Role::border);
  }
  EXPECT_EQ(unique.size(), 52u);
}

TEST(VLNCalTargetV1, BuiltInIsMadeOnceEvenWhenFirstReachedFromManyThreads) {
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed. Joining comes before the comparison, and equal addresses mean
  // one shared object.
  std::vector<const VLNCalibrationTargetReference*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &VLNCalibrationTargetReference::builtInV1(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen.front());
}
