/*
 * Checks the plain functions behind the editor window's controls, with values passed in directly
 * and no window. They convert typed limits to fractions and back, accept or refuse a limit band,
 * read the black end, write the starter notes and prepare a component for saving. Levels run
 * opposite to pigment percentages: level 255 is paper white and fraction 0.
 */
#include "VelinorApp/CurveEditors/QuadEditorWindowRules.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using app::LimitBand;

TEST(QuadEditorWindowRules, LimitFieldsInBothForms) {
  // Level form 230 and pigment form 50 reach the model's limits as 24 and 127.
  const double low = *app::limitFractionFromField(230, false);
  // 1 - 230 / 255 is 25 / 255 on paper, but in doubles the product lands just under 25 and the
  // cast cuts it to 24.
  EXPECT_EQ(int(low * 255), 24);
  EXPECT_EQ(int(*app::limitFractionFromField(50, true) * 255), 127);
  EXPECT_DOUBLE_EQ(app::limitFieldValue(0.25, true), 25);
  // Level form counts down from white: (1 - 0.25) * 255.
  EXPECT_DOUBLE_EQ(app::limitFieldValue(0.25, false), 191.25);
  EXPECT_FALSE(app::limitFractionFromField(std::numeric_limits<double>::quiet_NaN(), true));
  EXPECT_FALSE(app::limitFractionFromField(INFINITY, false));
}

// A typed limit keeps the other end; one that would cross it or leave fewer
// than two input steps between them is refused, naming the other limit.
TEST(QuadEditorWindowRules, ATypedLimitKeepsTheOtherEndOrIsRefused) {
  // low tells which end was typed, pigment selects only the wording of the refusal, and other is
  // the untouched limit as its field shows it.
  struct Case {
    bool low;
    double fraction;
    bool pigment;
    const char* other;
    LimitBand expected;
    const char* refusal;
  };
  // These fractions are steps 51 and 153, or 204 and 102 as levels.
  const LimitBand band{0.2, 0.6};
  // The gap is counted in whole steps: 0.597 is step 152, one below 153, and is refused, while
  // 0.595 is step 151 and is taken. Fractions outside 0 to 1 are clamped first, so 7 becomes 1.
  // NaN keeps the band and gives no reason.
  const Case cases[] = {
      {true, 0.4, true, "60", {0.4, 0.6}, nullptr},
      {true, 0.9, true, "60", band, "The low limit must be below the high limit, 60 %."},
      {false, 0.1, false, "204", band,
       "As a level the high limit must be below the low limit, 204 (255 is paper white)."},
      // Low 102.8 against High 102 as levels: the right way round, one step apart.
      {true, 0.597, false, "102", band,
       "As a level the low limit must be at least two levels above the high limit, 102 (255 is paper white)."},
      {false, 0.203, true, "20", band, "The high limit must be at least two input steps above the low limit, 20 %."},
      {true, 0.595, false, "102", {0.595, 0.6}, nullptr},
      {false, 7, true, "20", {0.2, 1}, nullptr},
      {true, -3, true, "60", {0, 0.6}, nullptr},
      {false, 0.2, true, "20", band, "The high limit must be above the low limit, 20 %."},
      {true, NAN, true, "60", band, nullptr},
  };
  for (const auto& c : cases) {
    const auto typed = app::bandAfterTypedLimit(band, c.low, c.fraction, c.pigment, c.other);
    EXPECT_EQ(typed.band, c.expected) << c.fraction;
    EXPECT_EQ(typed.refusal.value_or(""), c.refusal ? c.refusal : "") << c.fraction;
  }
}

TEST(QuadEditorWindowRules, BlackReadout) {
  std::vector<std::vector<double>> curves(10, std::vector<double>(256, 0));
  curves[0].back() = 50000;
  curves[9].back() = 60000;
  EXPECT_NEAR(app::blackReadout(curves, false), 50000 / 65535.0, 1e-12);
  EXPECT_NEAR(app::blackReadout(curves, true), 60000 / 65535.0, 1e-12);
  // No channels, or a first channel without values, reads as 0.
  EXPECT_EQ(app::blackReadout({}, true), 0);
  EXPECT_EQ(app::blackReadout({{}}, false), 0);
  // Matte black needs a tenth channel.
  EXPECT_NEAR(app::blackReadout({curves[0]}, true), 50000 / 65535.0, 1e-12);
}

TEST(QuadEditorWindowRules, StarterNotes) {
  // The density is a fraction shown as a percentage, 0.85 as 85.00, while ink load and boost are
  // printed as given. The flag picks the wording of the boost line.
  EXPECT_EQ(app::starterCurveNotes("Platinum-Palladium", 0.85, 12.5, false, -3),
            "Process: Platinum-Palladium\nBlocking Density: 85.00\nTotal Ink Load: 12.50\n"
            "Boost black and yellow ink channels: -3.00");
  EXPECT_EQ(app::starterCurveNotes("X", 0, 0, true, 0),
            "Process: X\nBlocking Density: 0.00\nTotal Ink Load: 0.00\nBoost all ink channels: 0.00");
}

TEST(QuadEditorWindowRules, CompleteCurveSets) {
  const std::vector<double> full(256, 1);
  EXPECT_TRUE(app::isCompleteCurveSet(app::EditorCurves{full, full}));
  EXPECT_FALSE(app::isCompleteCurveSet(std::nullopt));
  EXPECT_FALSE(app::isCompleteCurveSet(app::EditorCurves{}));
  // One channel of 255 values refuses the whole set, even beside a full one.
  EXPECT_FALSE(app::isCompleteCurveSet(app::EditorCurves{full, std::vector<double>(255, 1)}));
  auto bad = full;
  bad[7] = INFINITY;
  EXPECT_FALSE(app::isCompleteCurveSet(app::EditorCurves{bad}));
}

TEST(QuadEditorWindowRules, EditedComponentIsRoundedHeldAndNoted) {
  app::VLN_InkComponent loaded("Warm");
  loaded.inkList = std::vector<std::string>{"# K Curve"};
  loaded.labArray = std::vector<shared::CIELab>{shared::CIELab::fromL(95)};
  loaded.notes = "";
  std::vector<double> channel(256, 10);
  channel[0] = -3.2;
  channel[1] = 70000;
  channel[2] = 2.5;
  channel[3] = NAN;
  // With no ink names passed, the loaded component's own list is kept.
  const auto edited = app::editedComponent(loaded, {}, {channel});
  EXPECT_EQ(edited.name, "Warm");
  EXPECT_EQ(edited.inkList, loaded.inkList);
  const auto& out = (*edited.curveArray)[0];
  // Values are held to 0 ... 65535 and rounded to whole numbers, halves up: -3.2 gives 0, 70000
  // gives 65535 and 2.5 gives 3. NaN becomes 0.
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 65535);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(out[3], 0);
  // Empty notes are replaced by the edit line; existing ones, as below, stay and get it on a new
  // line.
  EXPECT_EQ(edited.notes, "Edited in Curve Editor \u2014 Lab measurements predate these curve edits");
  loaded.notes = "warm tone";
  const auto again = app::editedComponent(loaded, {"# MK Curve"}, {channel});
  EXPECT_EQ(again.inkList, std::vector<std::string>{"# MK Curve"});
  const auto json = nlohmann::json::parse(*app::componentFileText(again));
  EXPECT_EQ(json["notes"], "warm tone\nEdited in Curve Editor \u2014 Lab measurements predate these curve edits");
  EXPECT_EQ(json["lab"].size(), 1u);
}

}  // namespace
