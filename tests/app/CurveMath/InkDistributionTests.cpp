/*
 * Checks the path from measured inks to printer channels: choosing a name for an ink, finding its
 * ink limit, scaling its curve and placing it at the channel index of the printer model. The
 * distributor works on lightness ramps and returns one percentage per channel in the order given.
 * The final partition takes curves, settings and a model, and can be updated again with other
 * inputs, so some of its fields may outlive an update that cannot compute them.
 */
#include "VelinorApp/CurveMath/AutoInkLimitDistributor.hpp"
#include "VelinorApp/CurveMath/FinalPartition.hpp"
#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/ScaledCurves.hpp"
#include "VelinorApp/CurveMath/v2InkChannelSettings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace app;

namespace {

// Turns plain lightness values into neutral measurements. An empty list stands for an ink that was
// not measured.
std::shared_ptr<v2InkChannelSettings> channel(std::vector<double> lightness, double densityRange,
                                              std::optional<std::string> name = std::nullopt) {
  auto c = std::make_shared<v2InkChannelSettings>();
  for (double l : lightness) c->measurements.emplace_back(l, 0, 0);
  c->densityRange = densityRange;
  c->inkName = std::move(name);
  return c;
}

// Gives count evenly spaced values with both ends included, so count must be at least 2 or the
// division is by zero. With 101 values an index is also a percentage.
std::vector<double> falling(double from, double to, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(from + (to - from) * i / (count - 1));
  return v;
}

std::shared_ptr<v2InkChannelSettings> named(std::string name, double limit, double crossOver) {
  auto c = std::make_shared<v2InkChannelSettings>();
  c->inkName = std::move(name);
  c->limit = limit;
  c->crossOverValue = crossOver;
  return c;
}

}  // namespace

TEST(InkChannelIndex, TenChannelLayout) {
  struct Case {
    const char* name;
    PrinterModelType model;
    int index;
  };
  using M = PrinterModelType;
  // The same name can move between models: Matte Black is 9 on the P900 but 0 on the P800, and
  // Photo Black is 0 and 6. Names are matched with their case, so "black" gives -1, as does an
  // empty name.
  const Case cases[] = {
      {"Black", M::P800, 0},        {"Matte Black", M::P900, 9}, {"Matte Black", M::P700, 9},
      {"Matte Black", M::P800, 0},  {"Photo Black", M::P900, 0}, {"Photo Black", M::P800, 6},
      {"Cyan", M::P800, 1},         {"Magenta", M::P800, 2},     {"Yellow", M::P800, 3},
      {"Light Cyan", M::P800, 4},   {"Red", M::R1800, 4},        {"Light Magenta", M::P800, 5},
      {"Blue", M::R1800, 5},        {"Light Black", M::P800, 6}, {"Light Light Black", M::P800, 7},
      {"Gloss", M::R1800, 7},       {"Orange", M::P5000, 8},     {"Violet", M::P900, 8},
      {"Green", M::P5000, 9},       {"black", M::P800, -1},      {"", M::P800, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(inkChannelIndex(c.name, c.model), c.index) << c.name;
  // Without a model the black ink takes the ordinary position 0.
  EXPECT_EQ(inkChannelIndex("Matte Black", std::nullopt), 0);
  EXPECT_EQ(scaledCurves({{1, 2}, {}}, 2), (std::vector<std::vector<double>>{{2, 4}, {}}));
}

TEST(SuggestedInkName, Rules) {
  InkList list;
  list.currentInkNameList = list.inkNamesfor8Ink;
  // The fallback cases read entry 3, so a shorter list would be read out of bounds.
  ASSERT_GT(list.currentInkNameList.size(), 3u);
  struct Case {
    InksetType inkset;
    double a, b, range;
    std::optional<std::string> name;
  };
  // In the KCMY rows a colour cast decides the hue and the density range decides between the full
  // and the light ink. Neutral inks are named by range alone, and 45 falls in a gap between the
  // light blacks, so the list supplies the name. NAN fails every ordered comparison and ends at
  // the same fallback, as do the KCM and KBY rows.
  const Case cases[] = {
      {InksetType::KCMY, 20, 3, 30, "Light Magenta"},
      {InksetType::KCMY, 20, 3, 50, "Magenta"},
      {InksetType::KCMY, -2, -3, 50, "Cyan"},
      {InksetType::KCMY, -2, -3, 20, "Light Cyan"},
      {InksetType::KCMY, 0, 20, 20, "Yellow"},
      {InksetType::KCMY, 0, 0, 70, "Black"},
      {InksetType::KCMY, 0, 0, 50, "Light Black"},
      {InksetType::KCMY, 0, 0, 30, "Light Light Black"},
      {InksetType::KCMY, 0, 0, 45, list.currentInkNameList[3]},
      {InksetType::KCMY, 0, 0, NAN, list.currentInkNameList[3]},
      {InksetType::Dual, 0, 0, 85, "Black"},
      {InksetType::Dual, 1, 6, 75, "Magenta"},
      {InksetType::Dual, 0, 6, 75, "Cyan"},
      {InksetType::Dual, 1, 6, 60, "Light Magenta"},
      {InksetType::Dual, 1, 4, 60, "Light Cyan"},
      {InksetType::Dual, 1, 11, 40, "Yellow"},
      {InksetType::Dual, 1, 9, 40, "Light Black"},
      {InksetType::Dual, 1, 9, NAN, list.currentInkNameList[3]},
      {InksetType::KCM, 20, 3, 30, list.currentInkNameList[3]},
      {InksetType::KBY, 0, 0, 90, list.currentInkNameList[3]},
  };
  for (const Case& c : cases) {
    v2InkChannelSettings settings;
    // The cast under test sits in the middle measurement; the first and last are neutral, so a
    // name chosen by hue has to come from the middle one.
    settings.measurements = {{95, 0, 0}, {60, c.a, c.b}, {20, 0, 0}};
    settings.densityRange = c.range;
    // Position 2 falls back to entry 3 of the list, one past the number passed in.
    EXPECT_EQ(settings.suggestedInkName(c.inkset, list, 2), c.name) << c.a << " " << c.b << " " << c.range;
  }
  v2InkChannelSettings none;
  // Without measurements there is no name, not even the fallback.
  EXPECT_FALSE(none.suggestedInkName(InksetType::KCMY, list, 0));
  v2InkChannelSettings neutral;
  neutral.measurements = {{50, 0, 0}};
  neutral.densityRange = 45;
  // A range of 45 needs the fallback, and a position outside the list must give no name instead of
  // reading past either end.
  EXPECT_FALSE(neutral.suggestedInkName(InksetType::KCMY, list, static_cast<long>(list.currentInkNameList.size())));
  EXPECT_FALSE(neutral.suggestedInkName(InksetType::KCM, list, -5));
}

TEST(AutoInkLimitDistributor, Distribution) {
  // Inks without measurements are left unlimited at 100.
  EXPECT_EQ(AutoInkLimitDistributor::distribute({channel({}, 0), channel({}, 0)}), (std::vector<double>{100, 100}));

  // Falls to 21.5 at index 79, then stays within 20 ... 20.9.
  std::vector<double> saturating = falling(95, 21.5, 80);
  for (int i = 80; i <= 100; ++i) saturating.push_back(20 + 0.9 * (100 - i) / 20);
  // The limit is the first sample within 1 of the final lightness. Index 79 is 1.5 away from 20
  // and index 80 is 0.9 away, which gives 80.
  EXPECT_EQ(AutoInkLimitDistributor::distribute({channel(saturating, 75)}), std::vector<double>{80});

  // The darker ink saturates at index 99 (L* 15.8, within 1 of 15). W = 96,
  // so the lighter ink's target is 96 - (96 - 15.8) / 2 = 55.9: out of reach
  // when it falls to 60, reached at index 87.17 when it falls to 50.
  std::vector<double> dark = falling(95, 15, 101);
  const auto unreachable = AutoInkLimitDistributor::distribute({channel(dark, 80), channel(falling(96, 60, 101), 36)});
  EXPECT_EQ(unreachable[1], 100);
  EXPECT_EQ(unreachable[0], 99);
  // The dark ink now comes second, which shows that results follow the input order and not the
  // order of darkness. The third channel, without data, must not disturb the other two.
  const auto reachable = AutoInkLimitDistributor::distribute({channel(falling(96, 50, 101), 46), channel(dark, 80), channel({}, 0)});
  EXPECT_NEAR(reachable[0], (96 - 55.9) / 0.46, 1e-9);
  EXPECT_EQ(reachable[1], 99);
  EXPECT_EQ(reachable[2], 100);

  // A channel already darker than its target: 1.
  EXPECT_EQ(AutoInkLimitDistributor::distribute({channel({40, 30}, 10), channel(dark, 80)})[0], 1);
}

TEST(AutoInkLimitDistributor, Helpers) {
  EXPECT_EQ(saturationLimit({}), (std::pair<double, double>{100, 0}));
  EXPECT_EQ(saturationLimit({42}), (std::pair<double, double>{100, 42}));
  // The pair is the percentage and the lightness found there. 10 is the first value within 1 of
  // 9.5, at index 2 of 3 steps, hence 200 / 3.
  EXPECT_DOUBLE_EQ(saturationLimit({90, 50, 10, 9.5}).first, 200.0 / 3);
  EXPECT_EQ(saturationLimit({90, 50, 10, 9.5}).second, 10);
  // On a rising ramp the first value is already below the end value, so index 0 would give 0
  // percent; the lower bound of 1 applies.
  EXPECT_EQ(saturationLimit({5, 50, 90}).first, 1);
  EXPECT_EQ(limitPercent(50, {}), 100);
  EXPECT_EQ(limitPercent(95, {90, 50}), 1);
  EXPECT_EQ(limitPercent(40, {90, 50}), 100);
  // 70 lies halfway between 90 and 50, and the position is interpolated to 50 percent.
  EXPECT_EQ(limitPercent(70, {90, 50}), 50);
  EXPECT_EQ(limitPercent(50, {90, 50}), 100);
  // The crossing lies at about 0.01 percent and is raised to the minimum of 1.
  EXPECT_EQ(limitPercent(89.99, {90, 50, 50}), 1);
  // On a flat stretch the first sample that reaches the target counts: index 1 of 3, not index 2.
  EXPECT_DOUBLE_EQ(limitPercent(60, {90, 60, 60, 40}), 100.0 / 3);
}

TEST(FinalPartition, QuadScalingAndPositions) {
  const InkList list;
  std::vector<double> tone(256);
  for (int i = 0; i < 256; ++i) tone[i] = 100.0 * i / 255;
  // Darkest first: limit 80 / cross-over 100, limit 60 / cross-over 40.
  const FinalPartition::Settings settings{named("Matte Black", 80, 100), named("Light Black", 60, 40)};
  FinalPartition partition({tone, tone}, settings, PrinterModelType::P900, list);
  ASSERT_TRUE(partition.quadScaleCurves);
  // Limits, gray values and names stay in the order of the settings, darkest first, while the
  // curves run from lightest to darkest. Curve 1 therefore belongs to setting 0.
  EXPECT_EQ(partition.inkLimits, (std::vector<double>{80, 60}));
  EXPECT_EQ(partition.grayValues, (std::vector<double>{100, 40}));
  EXPECT_EQ(partition.inkNames, (std::vector<std::string>{"Matte Black", "Light Black"}));
  const auto& q = *partition.quadScaleCurves;
  // The factor is limit / cross-over * 655.35, which maps 100 percent to 65535. For the darker ink
  // that is 80 / 100 * 655.35 = 524.28.
  EXPECT_NEAR(q[1][255], 100 * 524.28, 1e-6);        // darker ink: 52428 at tone 100
  EXPECT_NEAR(q[0][50], tone[50] * 983.025, 1e-6);   // lighter ink scaled by 60 / 40 * 655.35
  EXPECT_EQ(q[0][255], 65535);                        // clipped
  ASSERT_TRUE(partition.positionedQuadArray);
  const auto& p = *partition.positionedQuadArray;
  ASSERT_EQ(p.size(), 10u);
  // On this model Matte Black goes to channel 9 and Light Black to channel 6; channels without an
  // ink are filled with zeros, not left empty.
  EXPECT_EQ(p[9], q[1]);
  EXPECT_EQ(p[6], q[0]);
  for (int c : {0, 1, 2, 3, 4, 5, 7, 8}) EXPECT_EQ(p[c], std::vector<double>(256, 0.0)) << c;

  // The inputs are the same apart from the model, so just the positions change: eight channels,
  // with Matte Black at 0.
  partition.update({tone, tone}, settings, PrinterModelType::P800, list);
  EXPECT_EQ(partition.positionedQuadArray->size(), 8u);
  EXPECT_EQ((*partition.positionedQuadArray)[0], q[1]);
}

TEST(FinalPartition, MissingInputsLeaveFieldsAsTheyWere) {
  const InkList list;
  const std::vector<double> tone(256, 50.0);
  FinalPartition noPrinter({tone}, {named("Light Magenta", 100, 100)}, std::nullopt, list);
  // Scaling needs no printer model, but placing the curves does.
  EXPECT_TRUE(noPrinter.quadScaleCurves);
  EXPECT_FALSE(noPrinter.positionedQuadArray);

  FinalPartition six({tone, tone}, {named("Light Magenta", 100, 100), named("Unknown", 50, 50)}, PrinterModelType::P400, list);
  ASSERT_EQ(six.positionedQuadArray->size(), 6u);
  // Light Magenta is setting 0, the darkest, and so takes curve 1. The name "Unknown" has no
  // channel index, and its curve is left out without failing the partition.
  EXPECT_EQ((*six.positionedQuadArray)[5], (*six.quadScaleCurves)[1]);

  // More curves than settings: no scaled curves; the positions keep their value.
  const auto before = six.positionedQuadArray;
  six.update({tone, tone, tone}, {named("Light Magenta", 100, 100)}, PrinterModelType::P400, list);
  EXPECT_FALSE(six.quadScaleCurves);
  // The positions still describe the previous inputs after such an update, so a caller must look
  // at the scaled curves to tell whether it succeeded.
  EXPECT_EQ(six.positionedQuadArray, before);

  // Curves that are not 256 steps long give no gamma step: nothing changes.
  FinalPartition shortCurves({{1, 2, 3}}, {named("Black", 100, 100)}, PrinterModelType::P800, list);
  EXPECT_FALSE(shortCurves.finalCurve);
  EXPECT_EQ(shortCurves.blendPercent, 1.0);
  EXPECT_EQ(shortCurves.gamma, 1.0);
  EXPECT_FALSE(shortCurves.rawPartition);
}
