// The curve math on the paths that run per user action: resampling, the .quad
// editor's chain per slider move, and one multi-ink build.

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/AutoCrossOverCalculation.hpp"
#include "VelinorApp/CurveMath/CurveLimiter.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/FinalPartition.hpp"
#include "VelinorApp/CurveMath/InkLimits.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"
#include "VelinorApp/CurveMath/MainBoost.hpp"
#include "VelinorApp/CurveMath/QuadGammaAdjustD.hpp"
#include "VelinorApp/CurveMath/QuadSmoothing.hpp"
#include "VelinorApp/CurveMath/v1FinalPartition.hpp"
#include "VelinorApp/CurveMath/v2BinaryLinearization.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace app;

namespace {

// Exponents from 1.0 to 1.9 give each channel its own bend, and the i % 7 term adds a ripple of 0
// to 180 so that the smoothing has something to work on. The ripple also lifts the last sample
// over 16 bits: 255 % 7 is 3, so it is 65535 + 90 = 65625.
std::vector<std::vector<double>> tenChannels() {
  std::vector<std::vector<double>> channels;
  for (int c = 0; c < 10; ++c) {
    std::vector<double> curve;
    for (int i = 0; i < 256; ++i) curve.push_back(65535 * std::pow(i / 255.0, 1 + 0.1 * c) + (i % 7) * 30);
    channels.push_back(curve);
  }
  return channels;
}

// One Lab value per percent of ink, from paper at i = 0 to solid at i = 100. With paper 96 and
// solid 15, the middle step is 15 + 81 * 0.5^1.4, about 45.7, so the lightness drops faster at the
// light end.
std::vector<shared::CIELab> inkRamp(double paper, double solid) {
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 101; ++i) lab.emplace_back(solid + (paper - solid) * std::pow(1 - i / 100.0, 1.4), 0.5, 1);
  return lab;
}

}  // namespace

static void BM_Spline21To256(benchmark::State& state) {
  std::vector<double> ys;
  // Falls from 95 to 25.8 in uneven steps of 3.1, 3.1 and 4.3, so the spline has real curvature to
  // follow while the data keeps falling throughout.
  for (int i = 0; i < 21; ++i) ys.push_back(95 - 3.5 * i + (i % 3) * 0.4);
  // The x scale is made once, outside the loop, with one position for each of the 21 values; only
  // the resampling is timed.
  const std::vector<double> xs = normalizedToUnitRange(ramp(21, 0, 1));
  for (auto _ : state) benchmark::DoNotOptimize(FWInterpolateD::resample(xs, ys, 1.0 / 256, "Spline"));
}
BENCHMARK(BM_Spline21To256);

// CurveLimiter, QuadSmoothing 16, MainBoost and QuadGammaAdjustD on ten channels.
static void BM_QuadEditorChain(benchmark::State& state) {
  const auto channels = tenChannels();
  for (auto _ : state) {
    // The stages are built anew in each iteration because each takes the previous stage's result:
    // limited curves, smoothed curves, boosted curves, then gamma.
    const CurveLimiter limiter(channels, 8, 250);
    const auto smoothed = QuadSmoothing(*limiter.outputCurve, 16).smooth();
    MainBoost boost(smoothed);
    // The boost amount is set and gammaAdjustedL called before boostInkSum is read for the gamma
    // stage; keep this order.
    boost.boost = 30;
    boost.gammaAdjustedL();
    QuadGammaAdjustD gamma(boost.boostInkSum(), 1.2);
    // The ramp, one entry per sample, must be in place before apply runs.
    gamma.ramp = linearRamp(256, 0, 1);
    gamma.apply();
    benchmark::DoNotOptimize(gamma.output);
  }
}
BENCHMARK(BM_QuadEditorChain)->Unit(benchmark::kMicrosecond);

// Five curve groups of three inks each: cross-overs, partitions, resampling,
// final partitions, then the binary linearization of the combined channels.
static void BM_MultiInkBuild(benchmark::State& state) {
  const char* names[5][3] = {{"Matte Black", "Light Black", "Light Light Black"},
                             {"Photo Black", "Light Black", "Light Light Black"},
                             {"Cyan", "Light Cyan", "Yellow"},
                             {"Magenta", "Light Magenta", "Yellow"},
                             {"Violet", "Light Cyan", "Light Magenta"}};
  // Built once, so its construction stays out of the timing.
  const InkList inkList;
  for (auto _ : state) {
    // Starts from zero in each iteration; otherwise the sums below would grow from one round to
    // the next and the linearization would see different input.
    std::vector<std::vector<double>> combined(10, std::vector<double>(256, 0.0));
    for (const auto& group : names) {
      auto limits = std::make_shared<InkLimits>(std::vector<shared::CIELab>{});
      FinalPartition::Settings settings;
      for (int i = 0; i < 3; ++i) {
        auto setting = std::make_shared<v2InkChannelSettings>();
        // The solid lightness depends on the position in the group and not on the ink's name: 15,
        // 40 and 65 for the first, second and third ink.
        setting->measurements = inkRamp(96, 15 + 25 * i);
        setting->inkName = group[i];
        setting->limitedMeasurements = std::make_shared<ColorInkLimiter>(setting->measurements, 100);
        // The limiter object is shared: the cross-over calculation reaches it through the limits
        // and the final partition through the settings.
        limits->limitedInks.push_back(setting->limitedMeasurements);
        settings.push_back(setting);
      }
      const AutoCrossOverCalculation crossOvers(limits);
      // Indexed without a check, so the calculation must supply at least one cross-over point per
      // ink, here three.
      for (std::size_t i = 0; i < settings.size(); ++i) settings[i]->crossOverValue = crossOvers.crossOverPoints[i];
      v1FinalPartition partition;
      partition.grayValueArray = crossOvers.crossOverPoints;
      // One entry per ink in group order; the first ink has no overlap.
      partition.overlaps = {0, 0.15, 0.15};
      partition.endingOverlaps = {0, 0.15, 0.15};
      partition.update();
      std::vector<std::vector<double>> resampled;
      // The x scale is derived from each curve's own length, so the partition curves may have any
      // sample count before they are brought to the common step of 1/256.
      for (const auto& curve : partition.balancedPartitionedQuadCurves)
        resampled.push_back(FWInterpolateD::resample(normalizedToUnitRange(ramp(static_cast<long>(curve.size()), 0, 1)),
                                                     curve, 1.0 / 256, "Spline"));
      const FinalPartition final(resampled, settings, PrinterModelType::P900, inkList);
      // Added and not assigned, because inks recur across groups: Yellow is in the third and the
      // fourth, and both contributions have to count. The fixed bounds need ten channels of 256
      // samples from the final partition.
      for (std::size_t c = 0; c < 10; ++c)
        for (std::size_t s = 0; s < 256; ++s) combined[c][s] += (*final.positionedQuadArray)[c][s];
    }
    v2BinaryLinearization linearization;
    // Targets and lookup positions are the same 0 to 100 scale in steps of 100/255, and both are
    // set before linearize uses them.
    linearization.targetValues = ramp(256, 0, 100.0 / 255);
    linearization.lookupTableIndices = ramp(256, 0, 100.0 / 255);
    benchmark::DoNotOptimize(linearization.linearize(combined));
  }
}
BENCHMARK(BM_MultiInkBuild)->Unit(benchmark::kMicrosecond);
