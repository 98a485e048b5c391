/*
 * Drives the linearization of one ink ramp from a measurement file to corrected output channels,
 * through the model and through the free functions that work on its state. A file is read, put
 * into step order where its usage asks for it, smoothed to 256 points and solved for a correction
 * against a chosen target; with input channels present, the correction yields the output quad. The
 * model works on a queue, reports to a delegate and shares its state through withLock, so tests
 * wait until it is idle before reading. The solving tests build a state by hand and need neither
 * queue nor delegate.
 */
#include "LinearizationTestSupport.hpp"
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationModel.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/SystemLog.hpp"
#include "shared/measurement/VLNMeasurementFile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace app;
using namespace linearization_test;

namespace {

// Collects log messages for as long as it lives. It has to be created before the code whose
// messages a test looks for, since earlier records are not seen.
class LogLines {
 public:
  LogLines() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  // The capture holds a pointer to this object, so it is replaced by an empty one before the
  // members go away.
  ~LogLines() { platform::SystemLog::captureForTesting({}); }
  bool contains(const std::string& text) {
    // Waits before taking the mutex: the capture needs the same mutex to store a line, so waiting
    // with it held could block the writer and this call on each other.
    VLNLog::shared().waitUntilWritten();
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }

 private:
  // Guards lines_, because records can arrive on another thread while a test searches.
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A model opened from a fixture file together with the delegate that records its reports. The
// constructor returns only when the first processing is done, so a test starts from a finished
// state.
struct Opened {
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<SingleChannelLinearizationModel> model;

  explicit Opened(const std::string& name, CorrectionCurveType type = CorrectionCurveType::positve,
                  shared::MeasurementDataUsage usage = shared::MeasurementDataUsage::Correction) {
    model = SingleChannelLinearizationModel::fromMeasurementFile(measurementFile(name), type, delegate, usage,
                                                                 argyllProcessors());
    // The delegate's hook gets a weak pointer, so the hook does not keep the model alive. It lets
    // the delegate tell reports made on the work queue, which the tests expect with "@queue" after
    // their name.
    std::weak_ptr<SingleChannelLinearizationModel> weak = model;
    delegate->onWorkQueue = [weak] {
      auto m = weak.lock();
      return m && m->workQueue().isCurrent();
    };
    model->waitUntilIdle();
  }
  // Runs the body under the model's lock. The plain auto return type makes the result a value and
  // not a reference, so it can be used after the lock is released.
  template <class F>
  auto read(F&& body) {
    return model->withLock(std::forward<F>(body));
  }
  // Scheduling returns before the work is done, hence the wait before a test looks at events or
  // state.
  void rebuild() {
    model->scheduleSetupCorrectionCurve();
    model->waitUntilIdle();
  }
};

// A wedge of 21 steps whose L* runs linearly from 95 to 15.
SingleChannelLinearizationState linearWedgeState() {
  SingleChannelLinearizationState s;
  std::vector<double> l;
  for (int i = 0; i < 21; ++i) l.push_back(95 - 4.0 * i);
  // Zero a and b make the wedge neutral, so only L* carries the ramp.
  s.originalSeparatedLABArrays = SingleChannelLinearizationState::Channels{l, std::vector<double>(21, 0.0),
                                                                           std::vector<double>(21, 0.0)};
  // One position per step, 5 apart. The scale has to be as long as the columns, or the setup
  // refuses the state.
  s.cachedXScale = linearRamp(21, 0, 100);
  return s;
}

}  // namespace

TEST(SingleChannelLinearizationModel, ArgyllWedgeReportsFromItsQueueAndLinearizesAQuad) {
  Opened opened("wedge21-grid7x3.ti3");
  // The 7 × 3 grid read row by row is put back into step order.
  const auto raw = opened.read([](auto& m) { return *m.rawMeasurements; });
  ASSERT_EQ(raw.size(), 21u);
  // Strictly falling L* proves the reordering; in the order read, L* would jump back up after
  // every third patch.
  for (std::size_t i = 1; i < raw.size(); ++i) EXPECT_LT(raw[i].L, raw[i - 1].L) << i;
  EXPECT_EQ(opened.delegate->takeEvents(), std::vector<std::string>{"refreshLabView@queue"});
  EXPECT_EQ(opened.read([](auto& m) { return m.rawLocatedSamples.size(); }), 21u);

  const auto channels = sevenInkChannels();
  ASSERT_EQ(channels.size(), 7u);
  opened.read([&](auto& m) { m.inputQuadValues = channels; });
  std::weak_ptr<SingleChannelLinearizationModel> weak = opened.model;
  // The linearization is scheduled from inside the refresh report, so this also checks that a
  // delegate may call back into the model from its queue. The weak pointer keeps the hook from
  // owning the model.
  opened.delegate->afterRefresh = [weak] {
    if (auto model = weak.lock()) model->scheduleUpdateLinearization();
  };
  opened.rebuild();
  // The refresh adds a job during the rebuild; this second wait covers it in case the first one
  // ended before that job was queued.
  opened.model->waitUntilIdle();
  EXPECT_EQ(opened.delegate->takeEvents(),
            (std::vector<std::string>{"refreshLabView@queue", "showLinearizedQuad@queue"}));
  const auto output = opened.read([](auto& m) { return m.outputQuadValues; });
  ASSERT_TRUE(output);
  EXPECT_EQ(output->size(), 7u);
  // The linearized channels are also what is kept for saving.
  EXPECT_EQ(opened.read([](auto& m) { return m.quadToSave; }), output);
  // The toe of zeros stays zero whatever the correction.
  for (const auto& channel : *output) EXPECT_EQ(channel[0], 0);
}

TEST(SingleChannelLinearizationModel, IdentityCorrectionReturnsTheInputChannels) {
  SingleChannelLinearizationState s;
  s.inputQuadValues = sevenInkChannels();
  // Used as a correction, the lookup positions map each position to itself, so the channels must
  // come back unchanged within rounding.
  const auto identity = linearizationLookupPositions();
  const auto out = createLinearizedQuad(s, identity);
  ASSERT_TRUE(out);
  for (std::size_t c = 0; c < out->size(); ++c)
    for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR((*out)[c][i], (*s.inputQuadValues)[c][i], 1e-6);
  s.correctionCurveType = CorrectionCurveType::negative;
  // For the negative type only the number of channels is checked, not that the values are
  // unchanged.
  EXPECT_EQ(createLinearizedQuad(s, identity)->size(), 7u);
  // Channels not of 256 values, and no channels, give nothing.
  s.inputQuadValues = SingleChannelLinearizationState::Channels{std::vector<double>(100, 1.0)};
  EXPECT_FALSE(createLinearizedQuad(s, identity));
  s.inputQuadValues.reset();
  EXPECT_FALSE(createLinearizedQuad(s, identity));
}

TEST(CorrectionSolving, TargetsOfEachKindOnALinearWedge) {
  auto s = linearWedgeState();
  // A successful setup clears both flags below, so a later setup can reuse the smoothed values and
  // the target until a flag is set again.
  ASSERT_TRUE(setupCorrectionCurve(s));
  EXPECT_FALSE(s.needsSmoothing);
  EXPECT_FALSE(s.linearTargetNeedsUpdate);
  ASSERT_EQ(s.smoothedMeasurements->size(), 256u);
  // Pair averaging moves the ends a little; the target starts where they are.
  EXPECT_EQ(s.linearOutputLabL->front(), s.interpolatedSmoothedLabArrays->front().front());
  EXPECT_NEAR(s.linearOutputLabL->front(), 95, 0.5);
  EXPECT_EQ(s.linearOutputLabL->back(), s.interpolatedSmoothedLabArrays->front().back());
  // No other target is selected, so the final target is the linear one.
  EXPECT_EQ(s.finalOutputLabL, s.linearOutputLabL);
  ASSERT_TRUE(s.correctionCurve && s.correctionCurve->correctionCurveArray);
  // The ends of the correction are pinned to exactly 0 and 100, although smoothing shifts the ends
  // of the measured ramp.
  EXPECT_EQ(s.correctionCurve->correctionCurveArray->front(), 0);
  EXPECT_EQ(s.correctionCurve->correctionCurveArray->back(), 100);
  EXPECT_EQ(s.manualCurve.size(), 256u);

  // The 95 → 15 gamma 2.2 target: step 128 is L* 52.29 (linear there 54.84).
  std::vector<double> linear;
  // At step 128 this gives 95 - 80 · 128/255, about 54.84.
  for (int k = 0; k < 256; ++k) linear.push_back(95 - 80.0 * k / 255);
  const auto gamma = gamma22RelativeCurve(linear);
  EXPECT_NEAR(gamma.front(), 95, 1e-9);
  EXPECT_NEAR(gamma.back(), 15, 1e-9);
  EXPECT_NEAR(gamma[128], 52.29, 0.005);
  EXPECT_NEAR(linear[128], 54.84, 0.005);
  // One value has no range to scale, so the gamma curve is empty, whereas the perceptual curve
  // further down hands a single value back as it is.
  EXPECT_TRUE(gamma22RelativeCurve({50}).empty());

  const auto perceptual = perceptualCurve(linear);
  ASSERT_EQ(perceptual.size(), 256u);
  EXPECT_NEAR(perceptual.front(), 95, 0.5);
  EXPECT_LT(perceptual[128], 60);
  EXPECT_EQ(perceptualCurve({42}), std::vector<double>{42});

  // Goes through pointers to the flags and takes a fresh state each time, so exactly one target is
  // selected per pass. Whatever the target, the correction must have 256 values and run from 0 to
  // 100.
  for (auto select : {&SingleChannelLinearizationState::usePerceptualRendering,
                      &SingleChannelLinearizationState::useManualCurve,
                      &SingleChannelLinearizationState::useGamma22Relative, &SingleChannelLinearizationState::useSCTV}) {
    auto t = linearWedgeState();
    t.*select = true;
    ASSERT_TRUE(setupCorrectionCurve(t));
    const auto& correction = *t.correctionCurve->correctionCurveArray;
    ASSERT_EQ(correction.size(), 256u);
    EXPECT_EQ(correction.front(), 0);
    EXPECT_EQ(correction.back(), 100);
  }
}

TEST(CorrectionSolving, ManualTargetClampAndComposition) {
  // 0 maps to paper white, 100 to the darkest L*; at or below dmax gives dmax.
  EXPECT_EQ(clampedManualTarget(0 * -0.8 + 95, 2.26, 95), 95);
  EXPECT_EQ(clampedManualTarget(100 * -0.8 + 95, 2.26, 95), 15);
  EXPECT_EQ(clampedManualTarget(1.5, 2.26, 95), 2.26);
  EXPECT_EQ(clampedManualTarget(120, 2.26, 95), 95);

  const auto identity = linearRamp(256, 0, 100);
  std::vector<double> r;
  for (int i = 0; i < 256; ++i) r.push_back(100 * std::pow(i / 255.0, 1.3));
  const auto composed = composedCorrection(identity, r);
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(composed[i], r[i], 1e-9);
  // A base of one value cannot be interpolated, so the second curve is returned alone.
  EXPECT_EQ(composedCorrection({5}, r), r);
  // The base {0, 50} is spread over 0 ... 100, so it halves its input: 50 gives 25 and 100 gives
  // 50. Inputs outside that range are held to its ends, so 150 gives 50 and -10 gives 0.
  const auto half = composedCorrection({0, 50}, {0, 50, 100, 150, -10});
  EXPECT_EQ(half, (std::vector<double>{0, 25, 50, 50, 0}));

  auto s = linearWedgeState();
  ASSERT_TRUE(setupCorrectionCurve(s));
  const auto plain = *s.correctionCurve->correctionCurveArray;
  // With a base curve set, the solved part is kept as the residual and composed with the base. An
  // identity base must therefore lead to the same correction as no base at all.
  s.baseCorrectionCurve = identity;
  ASSERT_TRUE(setupCorrectionCurve(s));
  ASSERT_TRUE(s.residualCorrectionCurve);
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_NEAR((*s.correctionCurve->correctionCurveArray)[i], plain[i], 1e-9);
}

TEST(CorrectionSolving, SmoothingSettingsAndStops) {
  auto s = linearWedgeState();
  // Other window and desampling settings change the values but not the length: each column still
  // has to come out with 256 entries, which later steps index by.
  s.avgWindowSize = 2;
  s.desampleFactor = 4.0;
  const auto smoothed = updateSmoothedValues(s);
  ASSERT_TRUE(smoothed);
  for (const auto& column : *smoothed) EXPECT_EQ(column.size(), 256u);

  // Bad input: nothing separated, NaN L*, a short x scale.
  SingleChannelLinearizationState empty;
  EXPECT_FALSE(updateSmoothedValues(empty));
  EXPECT_FALSE(setupCorrectionCurve(empty));
  auto nan = linearWedgeState();
  (*nan.originalSeparatedLABArrays)[0][7] = std::nan("");
  // Only the absence of an exception is required here; whether the setup succeeds with a NaN in
  // the column is left open.
  EXPECT_NO_THROW(setupCorrectionCurve(nan));
  auto shortScale = linearWedgeState();
  shortScale.cachedXScale = linearRamp(5, 0, 100);
  // Five positions cannot be paired with 21 values, so the setup returns false.
  EXPECT_FALSE(setupCorrectionCurve(shortScale));
}

TEST(CorrectionSolving, PredictedOutputOfTheIdentityIsTheSmoothedRamp) {
  auto s = linearWedgeState();
  ASSERT_TRUE(setupCorrectionCurve(s));
  // Replaces the solved correction by the identity, so the prediction has to read the smoothed
  // ramp at its own positions and return the same L*.
  s.correctionCurve->correctionCurveArray = linearRamp(256, 0, 100);
  const auto predicted = predictedOutput(s);
  ASSERT_TRUE(predicted);
  ASSERT_EQ(predicted->size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) EXPECT_NEAR((*predicted)[i].L, (*s.smoothedMeasurements)[i].L, 1e-9) << i;
  s.correctionCurve->correctionCurveArray = std::vector<double>{};
  // An empty correction gives no prediction instead of an empty list.
  EXPECT_FALSE(predictedOutput(s));
}

TEST(SingleChannelLinearizationModel, WorkingListEdits) {
  Opened opened("wedge51-grid17x3.ti3");
  EXPECT_EQ(opened.read([](auto& m) { return m.rawMeasurements->size(); }), 51u);
  // Paper last: the target runs from the first to the last smoothed L*.
  opened.read([](auto& m) {
    EXPECT_LT(m.rawMeasurements->front().L, m.rawMeasurements->back().L);
    return 0;
  });
  // Sorting puts the lightest patch first, as the check below shows, and brings dmax in line with
  // the new last patch, whose density it holds.
  opened.model->sortMeasurements();
  opened.model->waitUntilIdle();
  opened.read([](auto& m) {
    EXPECT_GT(m.rawMeasurements->front().L, m.rawMeasurements->back().L);
    EXPECT_EQ(m.dmax, *shared::CIELab::logD(m.rawMeasurements->back()));
    return 0;
  });
  // Reverting restores the order as first read and also runs a rebuild, which is why
  // needsSmoothing is false again once the queue is idle.
  opened.model->revertMeasurements();
  opened.model->waitUntilIdle();
  opened.read([](auto& m) {
    EXPECT_EQ(m.rawMeasurements, m.originalMeasurements);
    EXPECT_FALSE(m.needsSmoothing);
    return 0;
  });

  // Stable sort: equal L* keep their order.
  std::vector<shared::CIELab> ties{{50, 1, 0}, {60, 0, 0}, {50, 2, 0}, {50, 3, 0}};
  // The comma expression assigns the list and returns 0. The a values 1, 2, 3 mark the original
  // order of the three patches with L* 50, which the sort must not change.
  opened.read([&](auto& m) { return m.rawMeasurements = ties, 0; });
  opened.model->sortMeasurements();
  opened.model->waitUntilIdle();
  const auto sorted = opened.read([](auto& m) { return *m.rawMeasurements; });
  EXPECT_EQ(sorted, (std::vector<shared::CIELab>{{60, 0, 0}, {50, 1, 0}, {50, 2, 0}, {50, 3, 0}}));
  // L* 5 lies on the linear part of the CIE curve: Y is 5/903.3, about 0.00554, and its negative
  // logarithm about 2.257.
  EXPECT_NEAR(*shared::CIELab::logD(shared::CIELab(5, 0, 0)), 2.26, 0.005);
}

// For 21 patches the input is taken as 7 rows of 3 and returned column by column, so output 1 is
// input 3 and output 7 is input 1. A count with no known grid, such as 30, is returned unchanged
// and logged.
TEST(SingleChannelLinearizationModel, PivotRowsPerCount) {
  LogLines log;
  std::vector<shared::CIELab> grid;
  for (int i = 0; i < 21; ++i) grid.emplace_back(i, 0, 0);
  const auto pivoted = SingleChannelLinearizationModel::pivotMeasurements(grid);
  ASSERT_EQ(pivoted.size(), 21u);
  EXPECT_EQ(pivoted[0].L, 0);
  EXPECT_EQ(pivoted[1].L, 3);  // row 1 of column 0
  EXPECT_EQ(pivoted[7].L, 1);  // column 1
  std::vector<shared::CIELab> thirty(30, shared::CIELab(1, 0, 0));
  for (int i = 0; i < 30; ++i) thirty[static_cast<std::size_t>(i)].L = i;
  EXPECT_EQ(SingleChannelLinearizationModel::pivotMeasurements(thirty), thirty);
  EXPECT_TRUE(log.contains("Can't determine pivot value"));
  EXPECT_TRUE(SingleChannelLinearizationModel::pivotMeasurements(std::nullopt).empty());
}

TEST(SingleChannelLinearizationModel, SettingsChangesRebuildAndStopsLog) {
  LogLines log;
  Opened opened("wedge21-grid7x3.ti3");
  EXPECT_TRUE(log.contains("processMeasurementDataFile: begin file=wedge21-grid7x3.ti3"));
  EXPECT_TRUE(log.contains("setupCorrectionCurve: begin (needsSmoothing=true, avgWindowSize=3, desampleFactor=1.0)"));
  // Taking the events also empties the list, so the next check sees only what the rebuild reports.
  opened.delegate->takeEvents();

  // Choosing another target is not enough by itself: linearTargetNeedsUpdate is set with it so
  // that the rebuild does not keep the old target.
  opened.read([](auto& m) {
    m.useGamma22Relative = true;
    m.linearTargetNeedsUpdate = true;
    return 0;
  });
  opened.rebuild();
  EXPECT_EQ(opened.delegate->takeEvents(), std::vector<std::string>{"refreshLabView@queue"});
  opened.model->refreshOutput();
  EXPECT_EQ(opened.read([](auto& m) { return m.targetSIMDLab->size(); }), 256u);

  // The manual curve on the caller's thread.
  opened.model->applyCorrectionCurve(linearRamp(256, 0, 100));
  EXPECT_EQ(opened.delegate->takeEvents(), std::vector<std::string>{"refreshLabView"});

  // A build that cannot smooth reports nothing and keeps the old results.
  const auto before = opened.read([](auto& m) { return m.correctionCurve->correctionCurveArray; });
  // Clearing the separated columns makes smoothing impossible, and needsSmoothing makes the
  // rebuild try it instead of reusing the earlier values.
  opened.read([](auto& m) {
    m.originalSeparatedLABArrays->clear();
    m.needsSmoothing = true;
    return 0;
  });
  opened.rebuild();
  EXPECT_TRUE(opened.delegate->takeEvents().empty());
  EXPECT_TRUE(log.contains("setupCorrectionCurve: updateSmoothedValues returned nil"));
  EXPECT_EQ(opened.read([](auto& m) { return m.correctionCurve->correctionCurveArray; }), before);
  // The flag stays set after the failure, so a later build tries the smoothing again.
  EXPECT_TRUE(opened.read([](auto& m) { return m.needsSmoothing; }));

  // Without a .quad the linearization falls back and reports nothing.
  opened.model->scheduleUpdateLinearization();
  opened.model->waitUntilIdle();
  EXPECT_TRUE(opened.delegate->takeEvents().empty());
  EXPECT_TRUE(log.contains("updateLinearization: createLinearizedQuad returned nil; falling back to input quad"));
}

TEST(SingleChannelLinearizationModel, UnreadableFileSchedulesNothing) {
  LogLines log;
  auto delegate = std::make_shared<RecordingDelegate>();
  MeasurementFile file;
  file.filename = "notes.txt";
  file.measurementData = {"not a measurement"};
  // A model is returned even though the file cannot be read. It has no raw measurements and makes
  // no report, so callers have to test for the measurements and not for a null model.
  auto model = SingleChannelLinearizationModel::fromMeasurementFile(
      file, CorrectionCurveType::positve, delegate, shared::MeasurementDataUsage::Correction, argyllProcessors());
  model->waitUntilIdle();
  EXPECT_TRUE(delegate->takeEvents().empty());
  EXPECT_FALSE(model->withLock([](auto& m) { return m.rawMeasurements.has_value(); }));
  EXPECT_TRUE(log.contains("processMeasurementDataFile: MeasurementDataFileProcessor returned nil"));
}

TEST(SingleChannelLinearizationModel, DNTargetUsageKeepsTheReadOrder) {
  Opened opened("wedge21-grid7x3.ti3", CorrectionCurveType::negative, shared::MeasurementDataUsage::SorvaneDN86x3);
  // A wedge in step order would differ by a few L* from patch to patch; the leaps of more than 20
  // in both directions below show that the read order was kept.
  const auto raw = opened.read([](auto& m) { return *m.rawMeasurements; });
  // Still the grid read row by row: steps 0, 7, 14, then 1.
  EXPECT_LT(raw[1].L, raw[0].L - 20);
  EXPECT_GT(raw[3].L, raw[2].L + 20);
}

TEST(SingleChannelLinearizationModel, StandInLinearizesAgainstMocLab) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // The channels are handed over at creation, so the linearization follows the first refresh
  // without a hook to schedule it. This test sets no onWorkQueue hook, and the events are expected
  // without the queue mark.
  auto model = SingleChannelLinearizationModel::standIn(sevenInkChannels(), CorrectionCurveType::positve, delegate);
  model->waitUntilIdle();
  EXPECT_EQ(delegate->takeEvents(), (std::vector<std::string>{"refreshLabView", "showLinearizedQuad"}));
  EXPECT_EQ(delegate->lastQuad.size(), 7u);
  model->withLock([](auto& m) {
    EXPECT_TRUE(m.isStandIn);
    EXPECT_EQ(m.rawMeasurements->size(), 21u);
    EXPECT_EQ(m.rawMeasurements->front().L, 99.9);
    EXPECT_EQ(m.rawMeasurements->back().L, 0.1);
    return 0;
  });
  // The snapshot is read without withLock, unlike the state above.
  const auto snapshot = model->snapshot();
  EXPECT_EQ(snapshot.iteration, 1);
  EXPECT_EQ(snapshot.smoothedMeasurements->size(), 256u);
}

TEST(MeasurementDataFile, FormatReadBackAndAtomicWrite) {
  // Values are rounded to three decimals, so 95.2004 prints as 95.200 and -0.0004 as -0.000, with
  // its sign. Fields are separated by tabs, and no newline follows the last row.
  EXPECT_EQ(measurementDataFileText({{95.2, -0.4, 1.25}, {95.2004, -0.0004, 0}}),
            "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B\n1\t95.200\t-0.400\t1.250\n"
            "2\t95.200\t-0.000\t0.000");

  Opened opened("wedge21-grid7x3.ti3");
  const auto smoothed = opened.read([](auto& m) { return *m.smoothedMeasurements; });
  platform::ScriptedPresenter presenter;
  const auto target = testsupport::temporaryHome() / "wedge-VLN.txt";
  // The answer must be queued before the save, which asks for the path while it runs.
  presenter.answerPanel({target});
  opened.model->saveMeasurementsFile("wedge-VLN", presenter, presenter);
  const auto panels = presenter.panelsShown();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(panels[0].allowedTypes, std::vector<std::string>{"txt"});
  EXPECT_EQ(panels[0].suggestedName, "wedge-VLN");
  const std::string text = platform::readFileText(target);
  // 258 lines are the title, the column names and 256 rows.
  EXPECT_EQ(platform::splitLinesLF(text).size(), 258u);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text, measurementDataFileText(smoothed));

  shared::VLNMeasurementFile reader(platform::splitLinesLF(text), shared::MeasurementDataUsage::Correction);
  reader.processMeasurements();
  ASSERT_EQ(reader.measuredLab.size(), 256u);
  for (std::size_t i = 0; i < 256; ++i) {
    // Printing to three decimals loses at most half a unit of the last one, 0.0005; the extra 1e-9
    // covers floating-point rounding.
    EXPECT_NEAR(reader.measuredLab[i].L, smoothed[i].L, 0.0005 + 1e-9);
    EXPECT_NEAR(reader.measuredLab[i].b, smoothed[i].b, 0.0005 + 1e-9);
  }

  // A failed write keeps the old file and shows the alert.
  const auto folder = testsupport::temporaryHome() / "missing-folder" / "out.txt";
  // The parent folder does not exist, so the write fails after a path has been chosen.
  presenter.answerPanel({folder});
  presenter.answerAlert("OK");
  opened.model->saveMeasurementsFile("x", presenter, presenter);
  const auto alerts = presenter.alertsShown();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Could not save measurements file!");
  EXPECT_EQ(platform::readFileText(target), text);

  // No smoothed measurements: no panel.
  opened.read([](auto& m) { return m.smoothedMeasurements.reset(), 0; });
  opened.model->saveMeasurementsFile("x", presenter, presenter);
  // The two panels are those of the saves above; this call adds none.
  EXPECT_EQ(presenter.panelsShown().size(), 2u);
}
