// Ink names in the custom curve window for strips printed on tinted paper:
// a paper with brighteners reads bluish, and that tint shows through the
// inks in proportion to the light they let through. The rows are named by
// the inks themselves, and their curves go into those inks' channels.

#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include <gtest/gtest.h>

#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace app;

namespace {

struct Paper {
  const char* title;
  double a, b;
};
const Paper papers[] = {{"neutral paper", 0, 0}, {"slightly cool paper", -0.24, -0.59}, {"bright paper", -3, -18.6}};

struct Ink {
  double darkL;
  double b = 0;  // the ink's own b* at full ink: warm above 0, cool below
};

// 21 patches of an ink from no ink to full ink on the paper.
std::string strip(const Ink& ink, const Paper& paper, int& step) {
  std::string text;
  for (int i = 0; i <= 20; ++i) {
    const double coverage = 1 - std::pow(1 - i / 20.0, 2);
    const double L = 95 + (ink.darkL - 95) * coverage;
    const double through = (L + 16) / (95 + 16);
    text += platform::formatC("%d\t%.3f\t%.3f\t%.3f\n", ++step, L, paper.a * through,
                              ink.b * coverage + paper.b * through);
  }
  return text;
}

MeasurementFile measurement(const std::string& name, const std::vector<Ink>& inks, const Paper& paper) {
  std::string text = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B\n";
  int step = 0;
  for (const auto& ink : inks) text += strip(ink, paper, step);
  return measurementwindows_test::fileOf(name, text);
}

}  // namespace

TEST(CustomCurveInkNamesWindow, ALightBlackAddedOnTintedPaperIsNamedAndInkedAsLightBlack) {
  for (const auto& paper : papers) {
    SCOPED_TRACE(paper.title);
    platform::ScriptedPresenter presenter;
    v2CustomCurveCreationViewController window;
    window.setPresenters(&presenter, &presenter);
    window.show();
    window.loadChannels(measurement("black.txt", {{15}}, paper));
    ASSERT_EQ(window.session().channelCount(), 1u);
    presenter.answerAlert("Add To Existing");
    window.loadChannels(measurement("light black.txt", {{40}}, paper));
    ASSERT_EQ(window.session().channelCount(), 2u);
    const auto& row = window.inkRow(1);
    EXPECT_EQ(row.channelMenu->currentText().toStdString(), "Light Black");

    // Made part of the gray curve, its ink goes into the LK channel and
    // none into C.
    row.typeMenu->setCurrentText("Gray Curve 1");
    const auto quad = window.session().model->withManager(
        [](v2CustomCurveCreationManager& m) { return m.finalOutputQuad.value_or(std::vector<std::vector<double>>{}); });
    ASSERT_GE(quad.size(), 8u);
    EXPECT_GT(*std::max_element(quad[6].begin(), quad[6].end()), 10000);
    EXPECT_EQ(*std::max_element(quad[1].begin(), quad[1].end()), 0);
    EXPECT_EQ(*std::max_element(quad[4].begin(), quad[4].end()), 0);
    for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  }
}

TEST(CustomCurveInkNamesWindow, WarmAndCoolBlacksOnBrightPaperAreADualSet) {
  // The window runs the negative's orientation: the strips, printed from
  // paper to full ink, are read dark to light, and warmth is judged on
  // their dark halves.
  for (const auto& paper : {papers[0], papers[2]}) {
    SCOPED_TRACE(paper.title);
    platform::ScriptedPresenter presenter;
    v2CustomCurveCreationViewController window;
    window.setPresenters(&presenter, &presenter);
    window.show();
    window.loadChannels(measurement("warm and cool.txt", {{15, -6}, {50, -5}, {16, 6}, {52, 5}}, paper));
    std::vector<std::string> names, types;
    for (std::size_t row = 0; row < 4; ++row) {
      names.push_back(window.inkRow(row).channelMenu->currentText().toStdString());
      types.push_back(window.inkRow(row).typeMenu->currentText().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Black", "Light Black", "Black", "Light Black"}));
    EXPECT_EQ(types, (std::vector<std::string>{"Gray Curve 1", "Gray Curve 1", "Gray Curve 2", "Gray Curve 2"}));
    const auto quad = window.session().model->withManager(
        [](v2CustomCurveCreationManager& m) { return m.finalOutputQuad.value_or(std::vector<std::vector<double>>{}); });
    ASSERT_GE(quad.size(), 8u);
    for (const auto& channel : quad)
      for (double v : channel) ASSERT_LE(v, 65535);
    EXPECT_GT(*std::max_element(quad[6].begin(), quad[6].end()), 10000);
    for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  }
}
