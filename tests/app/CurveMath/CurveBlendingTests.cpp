/*
 * Checks how up to three ink components are weighted sample by sample into one set of channel
 * curves and 21 Lab steps, and how the result is turned into a quad file. A test puts components
 * and percentage arrays into a model, calls update and reads the blended fields and notes; one
 * also calls the Lab blend directly. The presenter handed to the model records its alerts, so the
 * tests can read them back. The last test covers a component type that is built from JSON.
 */
#include "VelinorApp/CurveFiles/EmptyInkComponent.hpp"
#include "VelinorApp/MeasurementWindows/v2CurveBlendingModel.hpp"
#include "platform/core/Error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace app;

namespace {

// Flat channels let a blended sample be worked out by hand, while L falls by one per Lab step,
// which shows what step was read. With the default lightness of 50, step 20 is (30, 20, -20).
std::shared_ptr<VLN_InkComponent> component(std::string name, std::size_t channels, double value,
                                            double lightness = 50) {
  auto c = std::make_shared<VLN_InkComponent>(std::move(name));
  c->curveArray = std::vector<std::vector<double>>(channels, std::vector<double>(256, value));
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 21; ++i) lab.emplace_back(lightness - i, i, -i);
  c->labArray = lab;
  return c;
}

}  // namespace

TEST(CurveBlending, DefaultsAtCreation) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  EXPECT_EQ(model.c1Percent, std::vector<double>(256, 1.0));
  EXPECT_EQ(model.c2Percent, std::vector<double>(256, 0.0));
  EXPECT_FALSE(model.component1);
  EXPECT_FALSE(model.blendedQuad);
  EXPECT_TRUE(model.inkList.empty());
  EXPECT_EQ(model.paperWhite, shared::CIELab(100, 0, 0));
  ASSERT_EQ(model.mockLab.size(), 21u);
  // The steps are 5 apart (100 - 5 * 1 = 95), but the two ends are pulled in to 99 and 1 instead
  // of 100 and 0.
  EXPECT_EQ(model.mockLab[0].L, 99);
  EXPECT_EQ(model.mockLab[1].L, 95);
  EXPECT_EQ(model.mockLab[19].L, 5);
  EXPECT_EQ(model.mockLab[20].L, 1);

  model.blendNotes = "kept";
  model.update();
  // An optional equals a plain vector only when it holds a value, so update without components
  // must leave an empty list here, not the unset state checked after creation.
  EXPECT_EQ(model.blendedQuad, std::vector<std::vector<double>>{});
  EXPECT_EQ(model.blendedLab, std::vector<shared::CIELab>{});
  EXPECT_EQ(model.blendNotes, "kept");

  model.component1 = component("A", 2, 5);
  model.c2Percent[3] = 0.5;
  // Unlike update, which kept the notes above, a reset has to clear them along with the component
  // and the changed percentage.
  model.resetToDefaults();
  EXPECT_FALSE(model.component1);
  EXPECT_EQ(model.c2Percent, std::vector<double>(256, 0.0));
  EXPECT_TRUE(model.blendNotes.empty());
}

TEST(CurveBlending, OneComponentPassesThroughClipped) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  // 70000 lies above the 16-bit maximum of 65535. Together with the -4 and the 1234.5 set below it
  // shows that values are clipped at both ends but not rounded.
  auto c = component("Warm Tone", 2, 70000);
  (*c->curveArray)[1][10] = -4;
  (*c->curveArray)[1][11] = 1234.5;
  model.component1 = c;
  model.update();
  ASSERT_TRUE(model.blendedQuad);
  EXPECT_EQ((*model.blendedQuad)[0][0], 65535);
  EXPECT_EQ((*model.blendedQuad)[1][10], 0);
  EXPECT_EQ((*model.blendedQuad)[1][11], 1234.5);
  EXPECT_EQ(*model.blendedLab, std::vector<shared::CIELab>(c->labArray->begin(), c->labArray->begin() + 21));
  // The notes quote three weights at five tones, with 0.0 for the components that are not set.
  EXPECT_EQ(model.blendNotes,
            "# Blend of Warm Tone\n"
            "# Blend percentages (C1:C2:C3) at 0%: 1.0:0.0:0.0, 25%: 1.0:0.0:0.0, 50%: 1.0:0.0:0.0, "
            "75%: 1.0:0.0:0.0, 100%: 1.0:0.0:0.0\n"
            "# Blend Mode: Balanced");
  EXPECT_TRUE(alerts.alertsShown().empty());
}

TEST(CurveBlending, WeightedSumsAndSampleSteps) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  model.component1 = component("A", 1, 1000, 80);
  model.component2 = component("B", 1, 3000, 40);
  // The weight of component 2 equals its own sample index, so a result reveals what sample was
  // read. Weights are not expected to add up to one.
  for (std::size_t s = 0; s < 256; ++s) {
    model.c1Percent[s] = 0.25;
    model.c2Percent[s] = static_cast<double>(s);
  }
  model.additiveMode = true;
  model.update();
  // Sample 2 gives 1000 * 0.25 + 3000 * 2 = 6250.
  EXPECT_EQ((*model.blendedQuad)[0][2], 250 + 6000);
  // Here the sum is 250 + 3000 * 255 = 765250, far over the maximum, so the clipping happens after
  // the weighted sum.
  EXPECT_EQ((*model.blendedQuad)[0][255], 65535);
  EXPECT_NE(model.blendNotes.find("# Blend of A, B\n"), std::string::npos);
  // 25 percent of 255 is 63.75, and the notes read sample 64. The weight 0.25 appears as 0.2
  // because one decimal is printed.
  EXPECT_NE(model.blendNotes.find("25%: 0.2:64.0:0.0"), std::string::npos);
  EXPECT_NE(model.blendNotes.find("\n# Blend Mode: Additive"), std::string::npos);

  // Balanced Lab blend: the weight of component 2 at step i is its sample index.
  model.additiveMode = false;
  model.c1Percent.assign(256, 0.0);
  model.blendLabValues();
  // Each entry is the whole part of i * 255 / 20. Step 5 gives 63.75 and so 63, whereas the notes
  // above round the same tone to 64.
  const std::size_t expected[] = {0, 12, 25, 38, 51, 63, 76, 89, 102, 114, 127, 140, 153, 165, 178, 191, 204, 216, 229, 242, 255};
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ((*model.blendedLab)[i].L, expected[i] * (40.0 - i)) << i;
}

TEST(CurveBlending, AdditiveLab) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  model.additiveMode = true;
  // A constant Lab ramp and empty curves leave the weights as the sole influence on the result.
  auto flat = [](double L, double a) {
    auto c = std::make_shared<VLN_InkComponent>("X");
    c->curveArray = std::vector<std::vector<double>>(1, std::vector<double>(256, 0.0));
    c->labArray = std::vector<shared::CIELab>(21, shared::CIELab(L, a, 0));
    return c;
  };
  model.component1 = flat(50, 10);
  model.component2 = flat(50, 30);
  model.c1Percent.assign(256, 0.5);
  model.c2Percent.assign(256, 0.5);
  model.update();
  // Two equal lightnesses at half weight give the same lightness back, while a is the weighted
  // mean: 0.5 * 10 + 0.5 * 30 = 20.
  EXPECT_NEAR((*model.blendedLab)[5].L, 50, 1e-9);
  EXPECT_NEAR((*model.blendedLab)[5].a, 20, 1e-9);
  model.c1Percent.assign(256, 1);
  model.c2Percent.assign(256, 1);
  model.update();
  // Full weights darken instead of averaging. The value agrees with multiplying luminances: L 50
  // is about 0.184 of white, its square is 0.034, and that is an L of about 21.6.
  EXPECT_NEAR((*model.blendedLab)[0].L, 22, 0.5);
  model.c1Percent.assign(256, 0);
  model.c2Percent.assign(256, 0);
  model.update();
  // With no ink at all the result is the paper white, and a must be a plain 0 although the weights
  // add up to zero.
  EXPECT_NEAR((*model.blendedLab)[0].L, 100, 1e-9);
  EXPECT_EQ((*model.blendedLab)[0].a, 0);
}

TEST(CurveBlending, ChannelCountMismatchAlerts) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  model.component1 = component("A", 8, 1);
  model.component2 = component("B", 8, 1);
  model.component3 = component("C", 6, 1);
  model.update();
  // A mismatch withholds the curves alone: the Lab blend and the notes are still produced, because
  // they do not depend on the channel count.
  EXPECT_FALSE(model.blendedQuad);
  EXPECT_TRUE(model.blendedLab);
  EXPECT_FALSE(model.blendNotes.empty());
  ASSERT_EQ(alerts.alertsShown().size(), 1u);
  const auto alert = alerts.alertsShown()[0];
  EXPECT_EQ(alert.messageText, "Blend Error");
  EXPECT_EQ(alert.style, platform::AlertStyle::warning);
  EXPECT_EQ(alert.shownButtons(), std::vector<std::string>{"OK"});
  EXPECT_EQ(alert.informativeText,
            "Component channel count mismatch:\nComponent 1 has 8 channels\nComponent 3 has 6 channels\n"
            "All components must have the same number of ink channels.");

  // Component 2 without curves: component 3 is the second source.
  model.component2->curveArray.reset();
  // The presenter keeps the first alert, so the second one is at index 1. Its text numbers the
  // sources that have curves, which is why component 3 is now called Component 2.
  model.update();
  ASSERT_EQ(alerts.alertsShown().size(), 2u);
  EXPECT_NE(alerts.alertsShown()[1].informativeText.find("\nComponent 2 has 6 channels\n"), std::string::npos);
}

TEST(CurveBlending, OutputQuadFile) {
  platform::ScriptedPresenter alerts;
  v2CurveBlendingModel model(alerts);
  model.inkList = {"# K Curve", "# C Curve", "# M Curve", "# Y Curve", "# LC Curve", "# LM Curve"};
  model.blendNotes = "# Blend of A";
  // The header is built from the ink list by taking the name between "# " and " Curve" of each
  // entry and joining the names with commas.
  const auto file = model.makeOutputQuadFile();
  EXPECT_EQ(file->inkList, model.inkList);
  EXPECT_EQ(file->printerInfo, "## QuadToneRIP K,C,M,Y,LC,LM");
  EXPECT_EQ(file->quadHeaders, "## QuadToneRIP K,C,M,Y,LC,LM");
  EXPECT_EQ(file->quadNotes, "# Blend of A");
  // A list that matches no known layout falls back to the eight-ink header.
  model.inkList = {"# Q Curve"};
  EXPECT_EQ(model.makeOutputQuadFile()->quadHeaders, "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
}

TEST(EmptyInkComponent, DecodesTheBaseAndHoldsEightEmptyChannels) {
  const auto json = nlohmann::json::parse(R"({"name": "Empty", "labArray": [], "curveArray": [], "blackInkType": 0})");
  const EmptyInkComponent empty(json);
  EXPECT_EQ(empty.name, "Empty");
  for (const auto* channel : {&empty.k, &empty.lk, &empty.llk, &empty.c, &empty.m, &empty.y, &empty.lc, &empty.lm})
    EXPECT_EQ(*channel, std::vector<double>(256, 0.0));
  // An object without the base keys must be refused, not turned into an empty component.
  EXPECT_THROW(EmptyInkComponent(nlohmann::json::object()), platform::DecodingError);
}
