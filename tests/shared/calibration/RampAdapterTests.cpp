/*
 * Tests the adapter that turns a table of patch readings into tone ramps: the centre grid with its
 * 86 steps, the border ring with 51, and the top ramp with 16. Readings are grouped by tone, the
 * two endpoint tones may be pooled with readings from outside the centre, and a quality report
 * compares the other areas with the centre ramp. Most cases build a full synthetic table whose L
 * comes from `idealL`, override a few patches through a callback, and check which readings were
 * used. Ramps run from paper white to maximum density.
 */
#include "CalibrationFixtures.hpp"

#include "shared/calibration/VLNCalibrationRampAdapter.hpp"
#include "shared/calibration/VLNCalibrationStatistics.hpp"

#include <gtest/gtest.h>

#include <cmath>

using calibrationtest::builtInTable;
using calibrationtest::idealL;
using shared::CIELab;
using shared::VLNCalibrationPatch;
using shared::VLNCalibrationPatchRole;
using shared::VLNCalibrationPatchTable;
using shared::VLNCalibrationRampAdapter;
using shared::VLNCalibrationTargetReference;
using Adapter = VLNCalibrationRampAdapter;
using Entry = VLNCalibrationPatchTable::Entry;
using Role = VLNCalibrationPatchRole;

namespace {

// Runs `body` and checks the error's kind, its two counts and the sentence made from them. An
// exception of another type is not caught here and fails the calling test.
void expectMissing(const std::function<void()>& body, std::int64_t expected, std::int64_t found) {
  try {
    body();
    ADD_FAILURE() << "no error";
  } catch (const Adapter::AdapterError& e) {
    EXPECT_EQ(e.kind(), Adapter::AdapterError::Kind::missingSteps);
    EXPECT_EQ(e.expected, expected);
    EXPECT_EQ(e.found, found);
    EXPECT_EQ(std::string(e.what()), "The measurement covers only " + std::to_string(found) + " of the " +
                                         std::to_string(expected) + " steps this target defines. Some patches were "
                                         "not read.");
  }
}

// Takes the table by value, so the caller's table keeps all its entries. Only the measurements go;
// the reference still lists the patches, which is what makes steps missing.
VLNCalibrationPatchTable withoutIds(VLNCalibrationPatchTable t, std::set<std::int64_t> ids) {
  std::erase_if(t.entries, [&](const Entry& e) { return ids.count(e.id) > 0; });
  return t;
}

}  // namespace

TEST(VLNCalibrationRampAdapter, CentreRampOfACompleteBuiltInTable) {
  const auto ramp = Adapter::centreRamp(builtInTable());
  ASSERT_EQ(ramp.stepCount(), 86);
  for (std::size_t j = 0; j < 86; ++j) {
    // Step j stands for dv8 255 - 3j, so j = 85 reaches 0 and 85 equal intervals cover 0 to 100
    // percent.
    EXPECT_DOUBLE_EQ(ramp.percents[j], static_cast<double>(j) * 100.0 / 85.0);
    EXPECT_NEAR(ramp.lab[j].L, idealL(255 - 3 * static_cast<std::int64_t>(j)), 1e-9);
  }
  EXPECT_TRUE(ramp.isEvenlySpaced());
  // Paper white: one centre reading pooled with the two white corners and the first ramp patch.
  EXPECT_EQ(ramp.replicateCounts.front(), 4);
  // Maximum density: three centre readings, the border patch (1, 17) and the last ramp patch.
  EXPECT_EQ(ramp.replicateCounts.back(), 5);
  // Inner steps use centre readings only: dv8 252 occurs three times there and nothing is pooled
  // into it.
  EXPECT_EQ(ramp.replicateCounts[1], 3);
  EXPECT_EQ(ramp.quality.paperWhiteL, 95);
  EXPECT_EQ(ramp.quality.maximumDensityL, 10);
  // -1 means that no tone was singled out as the worst.
  EXPECT_EQ(ramp.quality.worstReplicateDeviceValue, -1);
  // Not exactly zero, because device values are whole numbers: the border patch at 34 percent has
  // dv8 168, while 66 percent of 255 is 168.3.
  EXPECT_NEAR(ramp.quality.borderResidualRMS, 0, 0.2);
  EXPECT_NEAR(ramp.quality.topRampResidualRMS, 0, 0.2);
  EXPECT_TRUE(ramp.quality.warnings.empty());
  EXPECT_EQ(ramp.suggestedFileName("Print"), "Print-CalTarget-86");
  const auto text = ramp.measurementFileText();
  ASSERT_TRUE(text.has_value());
  // `rfind` with position 0 looks only at the start of the text, so this checks that the header
  // line comes first.
  EXPECT_EQ(text->rfind("GRAY\tLab_L\tA\tB\n", 0), 0u);
}

TEST(VLNCalibrationRampAdapter, PoolingPicksTheLargestAgreeingClusterOfAnEndpoint) {
  // Centre whites at ids of dv8 255 in the centre; give the corners and ramp a chosen spread.
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  std::vector<std::int64_t> whiteCentre;
  for (const auto& p : ref.patchesRole(Role::center))
    if (p.dv8 == 255) whiteCentre.push_back(p.id);
  // The counts below rest on a single centre white, so the test stops here if the built-in target
  // has another number of them.
  ASSERT_EQ(whiteCentre.size(), 1u);
  // One centre white at 95.0; corners 0 and 51 at 95.3 and 93.0; ramp white 308 at 95.1.
  auto table = builtInTable([&](const VLNCalibrationPatch& p) {
    if (p.id == whiteCentre[0]) return 95.0;
    if (p.id == 0) return 95.3;
    if (p.id == 51) return 93.0;
    if (p.id == 308) return 95.1;
    return idealL(p.dv8);
  });
  auto ramp = Adapter::centreRamp(table);
  EXPECT_EQ(ramp.replicateCounts.front(), 3);
  EXPECT_NEAR(ramp.lab.front().L, (95.0 + 95.3 + 95.1) / 3, 1e-9);
  // The corner difference uses both corners, 95.3 - 93.0 = 2.3, including the one that pooling
  // rejected. Rejecting a reading therefore does not hide uneven light.
  EXPECT_NEAR(ramp.quality.whiteCornerDeltaL, 2.3, 1e-9);

  // Readings that all lie apart leave the centre group alone.
  table = builtInTable([&](const VLNCalibrationPatch& p) {
    if (p.id == whiteCentre[0]) return 95.0;
    if (p.id == 0) return 97.0;
    if (p.id == 51) return 93.0;
    if (p.id == 308) return 91.0;
    return idealL(p.dv8);
  });
  ramp = Adapter::centreRamp(table);
  EXPECT_EQ(ramp.replicateCounts.front(), 1);
  EXPECT_EQ(ramp.lab.front().L, 95.0);

  // With both switches off, the counts fall from 4 and 5 to the centre's own 1 and 3.
  const auto plain = Adapter::centreRamp(builtInTable(), ref, {false, false, 1.0});
  EXPECT_EQ(plain.replicateCounts.front(), 1);
  EXPECT_EQ(plain.replicateCounts.back(), 3);
}

TEST(VLNCalibrationRampAdapter, PoolingPrefersTheClusterWithTheCentreOnATie) {
  // Two made-up endpoint groups on a small reference: the first cluster found
  // lacks the centre; an equal one with it must win.
  using P = VLNCalibrationPatch;
  // A 2x2 reference with two centre patches, dv8 255 and 0, gives a ramp of two steps and keeps
  // the endpoint group small enough to follow by hand.
  const VLNCalibrationTargetReference ref("r", VLNCalibrationTargetReference::expectedFormat, 2, std::nullopt, 2, 2,
                                          0.7, 1,
                                          {},
                                          {P(0, Role::corner, 0, 0, 0, 255, {}), P(1, Role::center, 0, 1, 0, 255, {}),
                                           P(2, Role::corner, 1, 0, 0, 255, {}), P(3, Role::center, 1, 1, 0, 0, {})});
  // Row, column and percent are all zero here; the entries differ in id, role, device value and L.
  auto e = [](std::int64_t id, Role role, std::int64_t dv8, double L) {
    return Entry(id, 0, 0, role, 0, dv8, CIELab(L, 0, 0), {});
  };
  // Anchors in order: the centre (95: two agree), 80 (three agree, no centre),
  // then 95.9 (three agree with the centre): the last replaces the 80 cluster.
  const VLNCalibrationPatchTable t("r", 1, 2, VLNCalibrationPatchTable::Source::merged, {}, 1, {},
                                   {e(1, Role::center, 255, 95), e(0, Role::corner, 255, 80),
                                    e(2, Role::corner, 255, 80.5), e(4, Role::border, 255, 80.9),
                                    e(5, Role::border, 255, 95.9), e(6, Role::ramp, 255, 96.8),
                                    e(3, Role::center, 0, 10)});
  const auto ramp = Adapter::centreRamp(t, ref);
  ASSERT_EQ(ramp.stepCount(), 2);
  EXPECT_EQ(ramp.replicateCounts[0], 3);
  // The winning cluster is 95, 95.9 and 96.8, with mean 95.9. Its outer members are 1.8 apart, so
  // agreement is measured from the anchor and not between each pair. The cluster around 80 would
  // give a mean near 80.5.
  EXPECT_NEAR(ramp.lab[0].L, 95.9, 1e-9);
}

TEST(VLNCalibrationRampAdapter, WorstSpreadNeedsThreeReadings) {
  // dv8 252 sits three times in the centre; 255 once. A wide single white must not count.
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  std::vector<std::int64_t> ids252;
  for (const auto& p : ref.patchesRole(Role::center))
    if (p.dv8 == 252) ids252.push_back(p.id);
  ASSERT_EQ(ids252.size(), 3u);
  const auto table = builtInTable([&](const VLNCalibrationPatch& p) {
    // Raising one of three equal readings by 5.3 makes the spread of this tone exactly 5.3.
    if (p.id == ids252[2]) return idealL(252) + 5.3;
    if (p.role == Role::corner && p.dv8 == 255) return 60.0;  // far from the centre white, not pooled
    return idealL(p.dv8);
  });
  const auto ramp = Adapter::centreRamp(table);
  // The white readings range from 60 to 95, a far wider gap, yet 252 is named because the centre
  // has only one white.
  EXPECT_EQ(ramp.quality.worstReplicateDeviceValue, 252);
  EXPECT_NEAR(ramp.quality.worstReplicateSpreadL, 5.3, 1e-9);
  EXPECT_NEAR(ramp.quality.replicateSpreadL[1], 5.3, 1e-9);
  ASSERT_FALSE(ramp.quality.warnings.empty());
  // The percentage follows from the device value: (255 - 252) / 255 = 1.2 percent.
  EXPECT_EQ(ramp.quality.warnings[0],
            "The three copies of the 1.2% tone disagree by 5.3 L*. Uneven lighting when measuring, or inconsistent "
            "coating, exposure and/or processing.");
}

TEST(VLNCalibrationRampAdapter, MissingStepsOfEveryRamp) {
  const auto& ref = VLNCalibrationTargetReference::builtInV1();
  // Every centre reading of dv8 0 and of 3 gone: 84 of 86.
  std::set<std::int64_t> dark;
  // The centre tones are 3 apart, so `dv8 <= 3` selects exactly the tones 0 and 3.
  for (const auto& p : ref.patchesRole(Role::center))
    if (p.dv8 <= 3) dark.insert(p.id);
  expectMissing([&] { Adapter::centreRamp(withoutIds(builtInTable(), dark)); }, 86, 84);

  using P = VLNCalibrationPatch;
  // The reference itself is too small here while the table is complete, so the lack must be
  // noticed on the reference side as well.
  const VLNCalibrationTargetReference single("s", VLNCalibrationTargetReference::expectedFormat, 2, std::nullopt, 2, 2,
                                             0.7, 1, {}, {P(0, Role::center, 0, 0, 0, 128, {})});
  // The expected counts stay at those of the full layout, 86, 52 and 16, and do not shrink to what
  // this reference lists.
  expectMissing([&] { Adapter::centreRamp(builtInTable(), single); }, 86, 1);
  expectMissing([&] { Adapter::borderRamp(builtInTable(), single); }, 52, 0);
  expectMissing([&] { Adapter::topRamp(builtInTable(), single); }, 16, 0);

  // Here the patches are listed but a reading is absent. The found count stops at the first gap:
  // ids 0, 1 and 2 give 3 of 51. In the top ramp, ids 308 and 309 before the missing 310 give 2 of
  // 16.
  expectMissing([&] { Adapter::borderRamp(withoutIds(builtInTable(), {3})); }, 51, 3);
  expectMissing([&] { Adapter::topRamp(withoutIds(builtInTable(), {310})); }, 16, 2);
  // Id 51 is the second white corner and no step of the border ramp, so losing it costs nothing.
  EXPECT_EQ(Adapter::borderRamp(withoutIds(builtInTable(), {51})).stepCount(), 51);
}

TEST(VLNCalibrationRampAdapter, BorderAndTopRamps) {
  const auto border = Adapter::borderRamp(builtInTable());
  ASSERT_EQ(border.stepCount(), 51);
  EXPECT_EQ(border.percents[1], 2);
  EXPECT_EQ(border.percents[50], 100);
  // Step 17 is 34 percent, whose device value is 168.
  EXPECT_EQ(border.lab[17].L, idealL(168));
  EXPECT_EQ(border.replicateCounts, std::vector<std::int64_t>(51, 1));
  // Each step has one reading, so there is no spread to judge.
  EXPECT_EQ(border.quality.worstReplicateDeviceValue, -1);
  EXPECT_TRUE(border.isEvenlySpaced());

  const auto top = Adapter::topRamp(builtInTable());
  ASSERT_EQ(top.stepCount(), 16);
  EXPECT_DOUBLE_EQ(top.percents[1], 100.0 / 15.0);
  EXPECT_EQ(top.lab.front().L, idealL(255));
  EXPECT_EQ(top.lab.back().L, idealL(0));
  EXPECT_TRUE(top.isEvenlySpaced());
}

TEST(VLNCalibrationRampAdapter, EvenSpacing) {
  // One step has no interval, so it does not count as evenly spaced.
  Adapter::Ramp one({CIELab()}, {0}, {1}, {});
  EXPECT_FALSE(one.isEvenlySpaced());
  Adapter::Ramp uneven({CIELab(), CIELab(), CIELab()}, {0, 40, 100}, {1, 1, 1}, {});
  EXPECT_FALSE(uneven.isEvenlySpaced());
  // The even position of the middle step is 50 and the actual one is 40, a deviation of 10. The
  // small excess keeps rounding from deciding the result.
  EXPECT_TRUE(uneven.isEvenlySpaced(10.0001));
}

TEST(VLNCalibrationQualityReport, WarningThresholdsAreStrict) {
  // A two-step ramp 95 -> 15 and entries placed to give exact residuals.
  auto e = [](Role role, std::int64_t row, double percent, double L) {
    return Entry(0, row, 0, role, percent, 255, CIELab(L, 0, 0), {});
  };
  // The centre ramp is 55 at 50 percent and 95 at 0 percent, so the border and top ramp residuals
  // both equal `offset`. The third corner, in row 17 with L 20, must stay out of the white
  // comparison, or the difference would be 75.
  auto tableWith = [&](double offset, double cornerDelta) {
    return VLNCalibrationPatchTable("t", 1, 2, VLNCalibrationPatchTable::Source::merged, {}, 1, {},
                                    {e(Role::border, 17, 50, 55 + offset), e(Role::ramp, 0, 0, 95 + offset),
                                     e(Role::corner, 0, 0, 95), e(Role::corner, 0, 0, 95 - cornerDelta),
                                     e(Role::corner, 17, 0, 20)});
  };
  const std::vector<CIELab> lab{CIELab(95, 0, 0), CIELab(15, 0, 0)};
  const std::vector<double> percents{0, 100};
  // Each figure sits exactly on its limit: 3 for the two residuals, 2 for the corners and 4 for
  // the spread. None may warn yet.
  const auto quiet = Adapter::makeQualityReport(tableWith(3.0, 2.0), lab, percents, {0, 4}, 4.0, 128);
  EXPECT_DOUBLE_EQ(quiet.borderResidualRMS, 3.0);
  EXPECT_DOUBLE_EQ(quiet.topRampResidualRMS, 3.0);
  EXPECT_DOUBLE_EQ(quiet.whiteCornerDeltaL, 2.0);
  EXPECT_TRUE(quiet.warnings.empty());

  // Slightly above each limit, all four warnings appear in a fixed order: tone spread, border, top
  // ramp, corners. Their texts round to one decimal, so 3.01 is printed as 3.0.
  const auto loud = Adapter::makeQualityReport(tableWith(3.01, 2.01), lab, percents, {0, 4.01}, 4.01, 128);
  ASSERT_EQ(loud.warnings.size(), 4u);
  // Device value 128 is (255 - 128) / 255 = 49.8 percent.
  EXPECT_EQ(loud.warnings[0], "The three copies of the 49.8% tone disagree by 4.0 L*. Uneven lighting when measuring, "
                              "or inconsistent coating, exposure and/or processing.");
  EXPECT_EQ(loud.warnings[1], "The border ring reads 3.0 L* away from the centre grid. The edges of the sheet did not "
                              "come out like the middle.");
  EXPECT_EQ(loud.warnings[2], "The top ramp reads 3.0 L* away from the centre grid.");
  EXPECT_EQ(loud.warnings[3], "The two paper-white corners differ by 2.0 L*. Lighting may be falling off across the "
                              "sheet.");
  EXPECT_EQ(loud.worstReplicateDeviceValue, 128);
  EXPECT_EQ(loud.replicateSpreadL, (std::vector<double>{0, 4.01}));
}

TEST(VLNCalibrationQualityReport, DegenerateRampsAndDensityRange) {
  const VLNCalibrationPatchTable noBorder("t", 1, 2, VLNCalibrationPatchTable::Source::merged, {}, 1, {},
                                          {Entry(0, 0, 0, Role::corner, 0, 255, CIELab(95, 0, 0), {}),
                                           Entry(1, 1, 1, Role::border, 50, 128, CIELab(5, 0, 0), {})});
  // Without ramp steps the endpoints stay 0 and there is nothing to compare the border patch with,
  // so its residual is 0. One corner alone gives no difference either. White equal to black still
  // raises the reversal warning.
  const auto empty = Adapter::makeQualityReport(noBorder, {}, {}, {}, 0, -1);
  EXPECT_EQ(empty.paperWhiteL, 0);
  EXPECT_EQ(empty.borderResidualRMS, 0);
  EXPECT_EQ(empty.whiteCornerDeltaL, 0);
  ASSERT_EQ(empty.warnings.size(), 1u);
  EXPECT_EQ(empty.warnings[0], "Paper white did not measure lighter than maximum density. The ramp is reversed \u2014 "
                               "check the target orientation.");
  // A single step is both white and black, so again only the reversal warning appears, and the
  // border reading of 5 against 50 is not compared.
  const auto flat = Adapter::makeQualityReport(noBorder, {CIELab(50, 0, 0)}, {0}, {0}, 0, -1);
  EXPECT_EQ(flat.borderResidualRMS, 0);
  EXPECT_EQ(flat.warnings.size(), 1u);

  shared::VLNCalibrationQualityReport report;
  report.paperWhiteL = 95;
  report.maximumDensityL = 20;
  // L* is converted to luminance before the logarithm: (111 / 116)^3 = 0.8762 and (36 / 116)^3 =
  // 0.0299, and log10 of their ratio is 1.4671.
  EXPECT_NEAR(report.densityRange(), 1.4671, 1e-4);
  report.maximumDensityL = 5;
  // At or below L* 8 the linear part of the formula applies, 5 / 903.3 = 0.00554. The cubic part
  // would give a different range.
  EXPECT_NEAR(report.densityRange(), 2.1995, 1e-4);
}
