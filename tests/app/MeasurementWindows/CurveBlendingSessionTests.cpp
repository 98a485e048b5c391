/*
 * Drives CurveBlendingSession directly, with a scripted presenter answering its alerts, so
 * blending, slot rules and saves are checked without a window. Ink components built in memory are
 * stored in slots numbered from 1, and weight curves go in through multiCurveControlDidChange. The
 * session's graph fields and its blendModel are then compared with values worked out by hand. A
 * session starts empty, so a save yields nothing until a store has produced a blend.
 */
#include "VelinorApp/MeasurementWindows/CurveBlendingSession.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace app;

namespace {

// Builds a component of linear ramps whose peak shrinks with the channel index, so a swapped
// channel would show in the numbers. With top 60000, channel 0 ends at 60000, channel 1 at 30000
// and channel 7 at 7500. The ink names stop at eight, while the curves follow `channels` without a
// cap.
VLN_InkComponent component(std::string name, std::size_t channels, double top) {
  VLN_InkComponent c(std::move(name));
  const std::vector<std::string> marks{"# K Curve", "# C Curve", "# M Curve", "# Y Curve",
                                       "# LC Curve", "# LM Curve", "# LK Curve", "# LLK Curve"};
  c.inkList = std::vector<std::string>(marks.begin(), marks.begin() + long(std::min<std::size_t>(channels, 8)));
  std::vector<std::vector<double>> curves;
  for (std::size_t ch = 0; ch < channels; ++ch) {
    std::vector<double> curve(256);
    for (std::size_t s = 0; s < 256; ++s) curve[s] = top * double(s) / 255 / double(ch + 1);
    curves.push_back(curve);
  }
  c.curveArray = curves;
  std::vector<shared::CIELab> lab;
  // L falls from 95 to 15 in steps of 4, giving the 21 samples the tests later count.
  for (int i = 0; i < 21; ++i) lab.emplace_back(95 - 4 * i, 0, 0);
  c.labArray = lab;
  return c;
}

std::vector<double> flat(double v) { return std::vector<double>(256, v); }

}  // namespace

TEST(CurveBlendingSession, LoadingFillsSlotsAndUnlocksTheirCurves) {
  platform::ScriptedPresenter alerts;
  CurveBlendingSession session(alerts);
  EXPECT_FALSE(session.needsSlotQuestion());
  EXPECT_FALSE(session.saveButtonsEnabled);
  EXPECT_EQ(session.curveSelectable, (std::array<bool, 3>{true, false, false}));

  session.store(1, component("Warm", 8, 60000));
  EXPECT_TRUE(session.needsSlotQuestion());
  EXPECT_TRUE(session.saveButtonsEnabled);
  EXPECT_EQ(session.graphInkList.size(), 8u);
  EXPECT_EQ(session.graphQuadCurve[0].back(), 60000);
  EXPECT_EQ(session.blendModel.inkList.size(), 8u);

  session.store(2, component("Cold", 8, 30000));
  EXPECT_EQ(session.curveSelectable, (std::array<bool, 3>{true, true, false}));
  // The graph shows the blend, which still weighs the second component 0.
  EXPECT_EQ(session.graphQuadCurve, *session.blendModel.blendedQuad);
  EXPECT_EQ(session.graphQuadCurve[0].back(), 60000);
  EXPECT_EQ(session.graphInkList.size(), 8u);

  // Equal weights average the two peaks: 0.5 * 60000 + 0.5 * 30000 = 45000.
  session.multiCurveControlDidChange(flat(0.5), flat(0.5), flat(0));
  EXPECT_NEAR(session.graphQuadCurve[0].back(), 45000, 1);
  EXPECT_EQ(session.colorSamples.size(), 21u);

  // Slots outside 1 to 3 are ignored silently: nothing lands in the third slot and no alert
  // appears.
  session.store(0, component("Nowhere", 8, 1));
  session.store(4, component("Nowhere", 8, 1));
  EXPECT_EQ(session.blendModel.component3, nullptr);
  EXPECT_TRUE(alerts.alertsShown().empty());
}

TEST(CurveBlendingSession, ClearingLeavesTheViewsUntilTheNextEdit) {
  platform::ScriptedPresenter alerts;
  CurveBlendingSession session(alerts);
  session.store(1, component("Warm", 8, 60000));
  EXPECT_FALSE(session.clearComponent(0));
  EXPECT_FALSE(session.clearComponent(4));
  EXPECT_TRUE(session.clearComponent(1));
  EXPECT_EQ(session.graphQuadCurve[0].back(), 60000);
  EXPECT_TRUE(session.saveButtonsEnabled);
  // Clearing does not recompute by itself; this weight change does, and with no component left it
  // empties the blend.
  session.multiCurveControlDidChange(flat(1), flat(0), flat(0));
  EXPECT_TRUE(session.graphQuadCurve.empty());  // the graph then keeps its lines
  EXPECT_EQ(session.componentSave(), nullptr);
}

TEST(CurveBlendingSession, MismatchedChannelsAreTheModelsReportAndNoSave) {
  platform::ScriptedPresenter alerts;
  CurveBlendingSession session(alerts);
  session.store(1, component("Eight", 8, 60000));
  // The answer has to be queued before the store, because the alert is raised inside that call.
  alerts.answerAlert("OK");
  session.store(2, component("Six", 6, 60000));
  ASSERT_EQ(alerts.alertsShown().size(), 1u);
  EXPECT_EQ(alerts.alertsShown()[0].messageText, "Blend Error");
  // No blend: the graph keeps the eight channels it showed.
  EXPECT_EQ(session.graphQuadCurve.size(), 8u);
  EXPECT_EQ(session.graphInkList.size(), 8u);
  EXPECT_FALSE(session.quadSave());
  EXPECT_EQ(session.componentSave(), nullptr);

  // A component without curves blends as nothing.
  CurveBlendingSession bare(alerts);
  VLN_InkComponent empty("Empty");
  empty.inkList = std::vector<std::string>{"# K Curve"};
  bare.store(1, empty);
  EXPECT_FALSE(bare.quadSave());
}

TEST(CurveBlendingSession, TypedPositions) {
  // Text is a percentage and the result a fraction, so "50" gives 0.5. Both ends are accepted and
  // surrounding spaces are tolerated. "NaN" needs its own case because it fails every ordered
  // comparison, so a check that only looks for values too low or too high would let it through.
  const std::pair<std::string, std::optional<double>> cases[] = {
      {"50", 0.5},      {"0", 0.0},        {"100", 1.0},      {" 25 ", 0.25}, {"101", std::nullopt},
      {"-1", std::nullopt}, {"abc", std::nullopt}, {"1e308", std::nullopt}, {"NaN", std::nullopt},
      {"inf", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, fraction] : cases) EXPECT_EQ(CurveBlendingSession::typedFraction(text), fraction) << text;
}

TEST(CurveBlendingSession, SavesCarryTheBlend) {
  platform::ScriptedPresenter alerts;
  CurveBlendingSession session(alerts);
  EXPECT_FALSE(session.quadSave());
  session.store(1, component("Warm", 8, 60000));
  const auto save = session.quadSave();
  ASSERT_TRUE(save);
  const auto* text = std::get_if<QuadText>(&save->text);
  ASSERT_TRUE(text);
  // Parsing the text back checks the file format as a reader meets it, not merely the curves held
  // in memory.
  QuadDataFile read;
  read.rawQuadData = QuadDataFile::linesOfText(text->text);
  read.parseQuadData(read.rawQuadData);
  EXPECT_EQ(read.rawQuadData[0], "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  ASSERT_TRUE(read.inputQuadCurveArray && read.inputQuadCurveArray->size() == 8);
  EXPECT_EQ((*read.inputQuadCurveArray)[0].back(), 60000);
  EXPECT_EQ(read.inkList.size(), 8u);

  const auto component = session.componentSave();
  ASSERT_TRUE(component);
  EXPECT_EQ(component->quadData->fileName, "blended-component");
  // The component carries the blend at full precision, so exact equality is expected here.
  EXPECT_EQ(component->quadData->outputQuadCurveArray, session.blendModel.blendedQuad);
  EXPECT_EQ(component->lab.size(), 21u);
}
