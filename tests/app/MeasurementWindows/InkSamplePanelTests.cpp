#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/MeasurementWindows/InkSampleRamps.hpp"
#include "VelinorApp/MeasurementWindows/ui/InkSampleViewPanelController.hpp"

#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace app;
using shared::CIELab;

namespace {

std::vector<CIELab> ramp(double from, double to, int steps = 21) {
  std::vector<CIELab> lab;
  for (int i = 0; i < steps; ++i) lab.push_back(CIELab::fromL(from + (to - from) * i / (steps - 1)));
  return lab;
}

std::vector<CIELab> reversed(std::vector<CIELab> lab) {
  std::reverse(lab.begin(), lab.end());
  return lab;
}

}  // namespace

TEST(InkSampleRamps, Placeholder) {
  const auto& mocl = moclLab();
  ASSERT_EQ(mocl.size(), 21u);
  EXPECT_EQ(mocl[0], CIELab::fromL(99.9));
  EXPECT_EQ(mocl[1], CIELab::fromL(95.9));
  EXPECT_EQ(mocl[2], CIELab::fromL(90));
  EXPECT_EQ(mocl[20], CIELab::fromL(0.1));
}

TEST(InkSampleRamps, RowsForEachList) {
  const auto darkToLight = ramp(5, 95);
  struct Case {
    const char* what;
    std::vector<std::vector<CIELab>> ramps;
    std::vector<CIELab> measured;
    std::vector<CIELab> target;
  };
  const Case cases[] = {
      {"no lists", {}, moclLab(), moclLab()},
      {"empty measured", {{}, ramp(95, 5)}, moclLab(), ramp(95, 5)},
      {"both empty", {{}, {}}, moclLab(), moclLab()},
      {"measured only", {ramp(95, 5)}, ramp(95, 5), moclLab()},
      {"rising target reversed, measured kept", {darkToLight, darkToLight}, darkToLight, reversed(darkToLight)},
      {"a third list ignored", {ramp(90, 10), ramp(95, 5), ramp(50, 50)}, ramp(90, 10), ramp(95, 5)},
  };
  for (const auto& c : cases) {
    const auto rows = inkSampleRows(c.ramps);
    EXPECT_EQ(rows.measured, c.measured) << c.what;
    EXPECT_EQ(rows.target, c.target) << c.what;
  }
}

TEST(InkSamplePanel, FollowsTheNotificationAndStopsWhenGone) {
  platform::NotificationCenter center;
  auto panel = std::make_unique<InkSampleViewPanelController>(&center);
  EXPECT_EQ(panel->orginalSampleView()->colorSamples, moclLab());
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, moclLab());

  const std::vector<std::vector<CIELab>> ramps{{}, ramp(5, 95)};
  center.post(NotificationNames::updatedColorInkArrays, ramps);
  EXPECT_EQ(panel->orginalSampleView()->colorSamples, moclLab());
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, ramp(95, 5));

  center.post(NotificationNames::updatedColorInkArrays, std::vector<double>{1, 2, 3});  // wrong type
  center.post(NotificationNames::updatedColorInkArrays);
  EXPECT_EQ(panel->correctedSampleView()->colorSamples, ramp(95, 5));

  panel->showRamps({ramp(90, 20), ramp(95, 5)});
  panel->show();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return panel->isVisible(); }));
  EXPECT_TRUE(curveeditors_test::screenshot(panel.get(), "ink-sample-panel"));

  panel.reset();
  center.post(NotificationNames::updatedColorInkArrays, ramps);  // no panel left to reach
}
