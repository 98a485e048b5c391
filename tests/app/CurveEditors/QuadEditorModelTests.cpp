/*
 * Checks how the quad editor model turns a document's input curves into output curves. The tests
 * build small in-memory documents, set the model's fields, run it with recompute(), setLimits() or
 * setInkLimit(), and compare the result with values worked out from the input or by the smoothing
 * and limiter classes directly. Recomputes report to the delegate before the call returns, while
 * an ink limit reports later through the main queue, so those tests pump that queue before they
 * read the result.
 */
#include "VelinorApp/CurveEditors/QuadEditorModel.hpp"
#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "VelinorApp/CurveMath/GuassianWeightedMovingAverager.hpp"
#include "VelinorApp/CurveMath/SingleChannelCurveLimiter.hpp"
#include "platform/core/DispatchQueue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

using Curves = app::QuadEditorModel::Curves;

struct RecordingDelegate : app::QuadEditorDelegate {
  // Mutable so that the const scaleCount() can lock it.
  mutable std::mutex mutex;
  int loads = 0;
  std::vector<std::string> inkList;
  std::vector<Curves> updates;
  std::vector<std::pair<Curves, double>> scales;
  void quadEditorDidLoad(const Curves&, const std::vector<std::string>& inks) override {
    std::lock_guard lock(mutex);
    ++loads;
    inkList = inks;
  }
  void quadEditorDidUpdate(const Curves& curves) override {
    std::lock_guard lock(mutex);
    updates.push_back(curves);
  }
  void quadEditorDidScale(const Curves& curves, double factor) override {
    std::lock_guard lock(mutex);
    scales.emplace_back(curves, factor);
  }
  // Takes the mutex itself, so a test must not call it, or wait on a condition that calls it,
  // while holding the lock: std::mutex is not recursive.
  std::size_t scaleCount() const {
    std::lock_guard lock(mutex);
    return scales.size();
  }
};

// Channel c ramps from 0 to end[c] over the given number of steps.
std::shared_ptr<app::QuadDataFile> document(const std::vector<double>& ends, std::size_t steps = 256,
                                            std::vector<std::string> labels = {}) {
  auto doc = std::make_shared<app::QuadDataFile>();
  Curves curves;
  for (double end : ends) {
    std::vector<double> channel(steps);
    // Step 0 is 100 whatever the end value, so a zeroed first step shows up in a comparison. With
    // an end of 65535 and 256 steps each step adds 65435 / 255, about 256.6. At least two steps
    // are needed, as the divisor is steps - 1.
    for (std::size_t i = 0; i < steps; ++i) channel[i] = 100 + (end - 100) * double(i) / double(steps - 1);
    curves.push_back(channel);
  }
  doc->inputQuadCurveArray = curves;
  if (labels.empty())
    for (std::size_t c = 0; c < ends.size(); ++c) labels.push_back("# C" + std::to_string(c) + " Curve");
  doc->inkList = labels;
  return doc;
}

TEST(QuadEditorModel, InitialSettingsOnlyZeroTheFirstStep) {
  auto doc = document({65535, 30000, 20000});
  auto delegate = std::make_shared<RecordingDelegate>();
  app::QuadEditorModel model(doc, delegate);
  // The load callback comes from the constructor, before any recompute.
  EXPECT_EQ(delegate->loads, 1);
  EXPECT_EQ(delegate->inkList, doc->inkList);
  model.recompute();
  Curves expected = *doc->inputQuadCurveArray;
  for (auto& channel : expected) channel[0] = 0;
  ASSERT_TRUE(model.outputQuadCurve);
  EXPECT_EQ(*model.outputQuadCurve, expected);
  EXPECT_EQ(doc->outputQuadCurveArray, expected);
  ASSERT_EQ(delegate->updates.size(), 1u);
  EXPECT_EQ(delegate->updates[0], expected);
}

TEST(QuadEditorModel, FourthChannelFollowsTheEndOfChannelZero) {
  struct Case {
    double end;
    int e;
  };
  // The pairs fit a division by 257 (65535 / 255) cut to a whole step: 32767 gives 127.498 and so
  // 127, 65280 gives 254.007 and so 254. Dividing by 256 would turn 65280 into 255, which is why
  // that case is here.
  for (const Case& c : {Case{65535, 255}, Case{32767, 127}, Case{65280, 254}, Case{100, 0}}) {
    SCOPED_TRACE(c.end);
    EXPECT_EQ(app::QuadEditorModel::followEnd(c.end), c.e);
    auto doc = document({c.end, 40000, 30000, 50000, 10000});
    app::QuadEditorModel model(doc, {});
    model.recompute();
    std::vector<double> expected = (*doc->inputQuadCurveArray)[3];
    expected[0] = 0;
    // Above 0 the fourth channel is the limiter's output for the raw input, which still starts at
    // 100, and not for a channel zeroed beforehand. At 0 there is no cut and just the first step
    // is zeroed.
    if (c.e > 0) expected = *app::SingleChannelCurveLimiter((*doc->inputQuadCurveArray)[3], c.e).outputCurve;
    EXPECT_EQ((*model.outputQuadCurve)[3], expected);
    EXPECT_EQ((*model.outputQuadCurve)[4][0], 0);
  }
}

TEST(QuadEditorModel, SmoothingStartsAtTwelveWithAQuarterWindow) {
  auto doc = document({65535, 20000});
  // A kink the smoothing must round off.
  for (auto& channel : *doc->inputQuadCurveArray) channel[128] += 9000;
  const Curves input = *doc->inputQuadCurveArray;
  for (int setting : {3, 11, 12, 20}) {
    SCOPED_TRACE(setting);
    app::QuadEditorModel model(doc, {});
    // Zeroing is off so that smoothing is the one thing that can change the curve.
    model.zeroFirstQuad = false;
    model.mainSmoothing = setting;
    model.recompute();
    Curves expected = input;
    // Settings 3 and 11 must leave the kink untouched. From 12 on the window is the setting
    // divided by 4 as integers: 12 gives 3 and 20 gives 5.
    if (setting >= 12)
      for (auto& channel : expected) channel = app::GuassianWeightedMovingAverager::average(channel, setting / 4);
    EXPECT_EQ(*model.outputQuadCurve, expected);
  }
}

TEST(QuadEditorModel, FullLimitsStillReachTheLimiterForChannelsThatAreNot256Long) {
  auto doc = document({65535, 20000}, 300);
  app::QuadEditorModel model(doc, {});
  model.zeroFirstQuad = false;
  model.recompute();
  // Limits 0 and 255 leave a 256-step channel as it is, but a 300-step one must still come out as
  // the limiter returns it.
  const app::CurveLimiter limiter(*doc->inputQuadCurveArray, 0, 255);
  ASSERT_TRUE(limiter.outputCurve);
  EXPECT_EQ(*model.outputQuadCurve, *limiter.outputCurve);
}

TEST(QuadEditorModel, SetLimitsRecomputesOnlyOnChange) {
  auto doc = document({65535, 20000});
  auto delegate = std::make_shared<RecordingDelegate>();
  app::QuadEditorModel model(doc, delegate);
  // Limits are cut to whole steps before they are compared: 0.9 and 255.7 become 0 and 255, the
  // values already set, so nothing is recomputed.
  model.setLimits(0.9, 255.7);
  EXPECT_TRUE(delegate->updates.empty());
  model.setLimits(20.6, 230.2);
  EXPECT_EQ(model.lowLimit, 20);
  EXPECT_EQ(model.highLimit, 230);
  EXPECT_EQ(delegate->updates.size(), 1u);
  model.setLimits(20, 200);
  EXPECT_EQ(delegate->updates.size(), 2u);
  // A limit that is not finite or does not fit an int drops the whole call: both limits stay and
  // no update is sent.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) model.setLimits(bad, 200);
  model.setLimits(20, std::nan(""));
  EXPECT_EQ(model.lowLimit, 20);
  EXPECT_EQ(model.highLimit, 200);
  EXPECT_EQ(delegate->updates.size(), 2u);
}

TEST(QuadEditorModel, MatteBlackIsFoundByTheTenthLabel) {
  std::vector<std::string> labels = {"# K Curve",  "# C Curve",  "# M Curve",  "# Y Curve",  "# LC Curve",
                                     "# LM Curve", "# LK Curve", "# LLK Curve", "# V Curve", "# MK Curve"};
  struct Case {
    double k, mk;
    int kIndex;
  };
  // The tenth channel becomes the black one only when it ends strictly higher than the first; at
  // 60000 each, index 0 is kept.
  for (const Case& c : {Case{60000, 65000, 9}, Case{65000, 60000, 0}, Case{60000, 60000, 0}}) {
    std::vector<double> ends(10, 30000);
    ends[0] = c.k;
    ends[9] = c.mk;
    app::QuadEditorModel model(document(ends, 256, labels), {});
    EXPECT_TRUE(model.isP700);
    EXPECT_EQ(model.kIndex, c.kIndex);
  }
  labels[9] = "# V2 Curve";
  app::QuadEditorModel plain(document(std::vector<double>(10, 30000), 256, labels), {});
  EXPECT_FALSE(plain.isP700);
}

TEST(QuadEditorModel, InkLimitScalesTheEditedCurveAndReportsTheFactor) {
  auto doc = document({65535, 20000, 10000});
  auto delegate = std::make_shared<RecordingDelegate>();
  app::QuadEditorModel model(doc, delegate);
  model.setInkLimit(0.8);
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return delegate->scaleCount() == 1; }));
  // Locked only after the wait, whose condition takes the same mutex through scaleCount().
  std::lock_guard lock(delegate->mutex);
  // The first channel ends at full ink, 65535, so the factor equals the requested limit. No
  // recompute has run, so step 0 is scaled as well, from 100 to 80, instead of being zeroed.
  EXPECT_DOUBLE_EQ(delegate->scales[0].second, 0.8);
  const Curves& input = *doc->inputQuadCurveArray;
  const Curves& output = *model.outputQuadCurve;
  for (std::size_t c = 0; c < input.size(); ++c)
    for (std::size_t i = 0; i < input[c].size(); ++i) EXPECT_DOUBLE_EQ(output[c][i], input[c][i] * 0.8);
  EXPECT_EQ(doc->outputQuadCurveArray, output);
  EXPECT_EQ(delegate->scales[0].first, output);
}

TEST(QuadEditorModel, InkLimitWithNothingToScaleFromGivesNothing) {
  const Curves unset = *document({0, 20000})->inputQuadCurveArray;
  const Curves full = *document({65535, 20000})->inputQuadCurveArray;
  EXPECT_FALSE(app::QuadEditorModel::inkLimited(unset, false, 0.8));    // a black end of 0
  EXPECT_FALSE(app::QuadEditorModel::inkLimited(full, true, 0.8));      // matte black on two channels
  EXPECT_FALSE(app::QuadEditorModel::inkLimited(full, false, std::nan("")));
  EXPECT_FALSE(app::QuadEditorModel::inkLimited({}, false, 0.8));
  auto mk = *document({30000, 1, 1, 1, 1, 1, 1, 1, 1, 60000})->inputQuadCurveArray;
  const auto limited = app::QuadEditorModel::inkLimited(mk, true, 0.5);
  ASSERT_TRUE(limited);
  // The factor is the limit divided by the black end as a fraction of 65535. With matte black that
  // end is the tenth channel's 60000 and not the first one's 30000, so 0.5 / 0.9155 gives about
  // 0.546.
  EXPECT_DOUBLE_EQ(limited->second, 0.5 / (60000.0 / 65535));
}

TEST(QuadEditorModel, LaterInkLimitSupersedesAndAGoneModelIsNotTouched) {
  auto doc = document({65535, 20000});
  auto delegate = std::make_shared<RecordingDelegate>();
  {
    app::QuadEditorModel model(doc, delegate);
    model.setInkLimit(0.5);
    model.setInkLimit(0.7);
    ASSERT_TRUE(platform::runMainQueueUntil([&] { return delegate->scaleCount() >= 1; }));
    // The condition is never true, so this pumps for the full 50 ms and gives a report for the
    // replaced 0.5 limit time to arrive.
    platform::runMainQueueUntil([] { return false; }, std::chrono::milliseconds(50));
    std::lock_guard lock(delegate->mutex);
    ASSERT_EQ(delegate->scales.size(), 1u);
    EXPECT_DOUBLE_EQ(delegate->scales[0].second, 0.7);
    // Scaled from the input and not from a curve already cut to 0.5: 65535 * 0.7 is 45874.5.
    EXPECT_DOUBLE_EQ((*model.outputQuadCurve)[0].back(), 65535 * 0.7);
  }
  // Cleared so that a write by the model destroyed below would be noticed.
  doc->outputQuadCurveArray.reset();
  {
    auto model = std::make_unique<app::QuadEditorModel>(doc, delegate);
    model->setInkLimit(0.3);
    // Destroyed with its ink limit still pending. The count checked afterwards stays at the one
    // report from the first model.
    model.reset();
  }
  platform::runMainQueueUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(delegate->scaleCount(), 1u);
  EXPECT_FALSE(doc->outputQuadCurveArray);
}

TEST(QuadEditorModel, BadCurvesLeaveTheModelAsItWas) {
  auto empty = std::make_shared<app::QuadDataFile>();
  auto delegate = std::make_shared<RecordingDelegate>();
  app::QuadEditorModel none(empty, delegate);
  none.recompute();
  EXPECT_FALSE(none.outputQuadCurve);
  EXPECT_TRUE(delegate->updates.empty());

  // Short and empty channels go through every step without reading past them.
  auto shortDoc = std::make_shared<app::QuadDataFile>();
  shortDoc->inputQuadCurveArray = Curves{{1000, 2000, 3000}, {}, {5}, {7, 8}, {}};
  app::QuadEditorModel model(shortDoc, delegate);
  model.mainSmoothing = 20;
  model.mainBoost = 30;
  model.gamma = 1.2;
  // Assigning the fields above recomputes nothing; this call runs all of those settings at once
  // over channels of 3, 0, 1, 2 and 0 values.
  model.setLimits(20, 230);
  ASSERT_TRUE(model.outputQuadCurve);
  EXPECT_EQ(model.outputQuadCurve->size(), 5u);
  // Indexes 7 and -1 are outside the five channels and must be ignored. Index 1 is valid but its
  // channel is empty, and it stays empty after the restore.
  model.replaceInputChannel(7, {1});
  model.restoreInputChannel(-1);
  model.restoreInputChannel(1);
  EXPECT_TRUE((*model.inputQuadCurve)[1].empty());
}

TEST(QuadEditorModel, ChannelEditsAndRestoreReachTheDocument) {
  auto doc = document({65535, 20000});
  app::QuadEditorModel model(doc, {});
  // A copy, because replaceInputChannel() overwrites the document's own array.
  const auto original = (*doc->inputQuadCurveArray)[1];
  model.replaceInputChannel(1, std::vector<double>(256, 7));
  EXPECT_EQ((*doc->inputQuadCurveArray)[1], std::vector<double>(256, 7));
  EXPECT_EQ((*model.inputQuadCurve)[1], std::vector<double>(256, 7));
  model.restoreInputChannel(1);
  EXPECT_EQ((*doc->inputQuadCurveArray)[1], original);
  EXPECT_EQ((*model.inputQuadCurve)[1], original);
}

}  // namespace
