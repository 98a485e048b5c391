/*
 * Checks how DTPOpenBiteModel picks its black channel from ink markers and curve heights, and how
 * applyLimits stretches a band of input steps over the whole output. Window logs the model's
 * callbacks, and the quads are straight ramps, so expected values follow from the band limits
 * alone. Construction reports a load; accepted limits then send an update and an async report and
 * store the curves in the quad.
 */
#include "VelinorApp/Linearization/DTPOpenBiteModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace app;

namespace {

class Window : public QuadEditorDelegate {
 public:
  std::vector<std::string> reports;
  Curves last;
  void quadEditorDidLoad(const Curves& curves, const std::vector<std::string>& inkList) override {
    reports.push_back("load " + std::to_string(curves.size()) + "/" + std::to_string(inkList.size()));
  }
  void quadEditorDidUpdate(const Curves& curves) override {
    reports.push_back("update");
    last = curves;
  }
  void quadEditorDidUpdateAsync(const Curves&) override { reports.push_back("async"); }
};

// Step i holds top * i / 255, so the last step reaches top itself; a top of 25500 adds 100 per
// step.
std::vector<double> rampTo(double top) {
  std::vector<double> v;
  for (int i = 0; i < 256; ++i) v.push_back(top * i / 255);
  return v;
}

std::shared_ptr<QuadDataFile> document(std::vector<std::string> markers, std::vector<double> tops) {
  auto quad = std::make_shared<QuadDataFile>();
  quad->inkList = std::move(markers);
  QuadCurves curves;
  for (double top : tops) curves.push_back(rampTo(top));
  quad->inputQuadCurveArray = curves;
  return quad;
}

// K sits at index 0 and the given marker at index 9, the two values kIndex can take in the
// detection cases.
std::vector<std::string> tenInks(const std::string& tenth) {
  std::vector<std::string> markers{"# K Curve", "# C Curve", "# M Curve", "# Y Curve", "# LC Curve",
                                   "# LM Curve", "# LK Curve", "# LLK Curve", "# V Curve"};
  markers.push_back(tenth);
  return markers;
}

}  // namespace

TEST(DTPOpenBiteModel, MatteBlackDetection) {
  struct Case {
    std::vector<std::string> markers;
    std::vector<double> tops;
    bool isP700;
    int kIndex;
  };
  std::vector<double> tops(10, 1000.0);
  // Only the K curve differs between the two: 15000 lies below the tenth curve's 20000 and gives
  // kIndex 9, 30000 lies above it and gives 0.
  auto matteAbove = tops, matteBelow = tops;
  matteAbove[0] = 15000;
  matteAbove[9] = 20000;
  matteBelow[0] = 30000;
  matteBelow[9] = 20000;
  // Without K, the MK marker moves to index 8 of nine, and MK alone must not set isP700.
  auto nineInks = tenInks("# MK Curve");
  nineInks.erase(nineInks.begin());
  const std::vector<Case> cases{
      {tenInks("# MK Curve"), matteAbove, true, 9},
      {tenInks("# MK Curve"), matteBelow, true, 0},
      {tenInks("# OR Curve"), matteAbove, false, 0},
      {nineInks, std::vector<double>(9, 1000.0), false, 0},
  };
  for (const auto& c : cases) {
    auto window = std::make_shared<Window>();
    DTPOpenBiteModel model(document(c.markers, c.tops), window);
    EXPECT_EQ(model.isP700, c.isP700);
    EXPECT_EQ(model.kIndex, c.kIndex);
    EXPECT_EQ(window->reports.front().rfind("load ", 0), 0u);
  }
}

TEST(DTPOpenBiteModel, LimitsStretchTheBandAndBadLimitsAreRefused) {
  auto window = std::make_shared<Window>();
  auto quad = document({"# K Curve", "# C Curve"}, {25500, 51000});
  DTPOpenBiteModel model(quad, window);
  // Fractions are cut, not rounded: 64.9 becomes 64.
  model.applyLimits(64.9, 200.2);
  EXPECT_EQ(model.lowLimit, 64);
  EXPECT_EQ(model.highLimit, 200);
  EXPECT_EQ(window->reports, (std::vector<std::string>{"load 2/2", "update", "async"}));
  ASSERT_EQ(window->last.size(), 2u);
  EXPECT_NEAR(window->last[0].front(), 6400, 1e-9);
  // Sampled at 255/256 of the band: the band's end is never reached.
  const auto lastOf = [](double low, double high) { return 100 * (low + (high - 1 - low) * 255 / 256); };
  // The last sample sits at step 64 + 135 * 255 / 256, about 198.47, so the value is about 19847.
  EXPECT_NEAR(window->last[0].back(), lastOf(64, 200), 1e-6);
  EXPECT_EQ(quad->outputQuadCurveArray, window->last);

  // 0 and 255 keep steps 0 to 254: the last input step is dropped.
  model.applyLimits(0, 255);
  EXPECT_NEAR(window->last[0].back(), lastOf(0, 255), 1e-6);
  // Widening again works from the input, never from the last result.
  model.applyLimits(0, 256);
  EXPECT_NEAR(window->last[0].back(), lastOf(0, 256), 1e-6);

  // Reversed, empty, one-step and oversize bands show and store the input
  // unchanged (one step must not give positions 0 / 0 and not-a-number curves).
  for (auto band : {std::pair{200.0, 100.0}, std::pair{50.0, 50.0}, std::pair{10.0, 11.0}, std::pair{10.2, 11.9},
                    std::pair{0.0, 300.0}, std::pair{-5.0, 100.0}}) {
    // The pair 10.2 and 11.9 is cut to 10 and 11, which makes it a one-step band too.
    model.applyLimits(band.first, band.second);
    EXPECT_EQ(window->last, *quad->inputQuadCurveArray) << band.first << " " << band.second;
    EXPECT_EQ(quad->outputQuadCurveArray, quad->inputQuadCurveArray) << band.first << " " << band.second;
  }
  // Two steps are the narrowest band: both values stretched over 256 steps.
  model.applyLimits(10, 12);
  EXPECT_NEAR(window->last[0].front(), 1000, 1e-9);
  // Steps 10 and 11 hold 1000 and 1100, so the last sample is about 1099.6.
  EXPECT_NEAR(window->last[0].back(), 1000 + 100 * 255.0 / 256, 1e-9);

  // A good band goes in first, so the checks below can show that refused values change neither the
  // limits nor the report count.
  model.applyLimits(10, 100);
  const auto reports = window->reports.size();
  // 1e300 is finite but too large for any integer type, so a check for infinity or not-a-number
  // alone would let it through.
  for (double bad : {std::nan(""), HUGE_VAL, 1e300}) model.applyLimits(bad, 100);
  model.applyLimits(10, std::nan(""));
  EXPECT_EQ(window->reports.size(), reports);
  EXPECT_EQ(model.lowLimit, 10);
  EXPECT_EQ(model.highLimit, 100);
}

TEST(DTPOpenBiteModel, GoneWindowIsNotCalled) {
  auto window = std::make_shared<Window>();
  auto quad = document({"# K Curve"}, {1000});
  DTPOpenBiteModel model(quad, window);
  // The test drops its reference before the limits are applied; the curves must still reach the
  // quad with no window to report to.
  window.reset();
  model.applyLimits(0, 128);
  EXPECT_TRUE(quad->outputQuadCurveArray.has_value());
}
