// The linearization engine's work on the main thread and per settings change:
// the correction build of a 256-step wedge for three targets, and a multi-ink
// partition run of ten channels over five roles.
#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationState.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"
#include "platform/core/Folders.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

using namespace app;

namespace {

// The build logs through the application's logger: keep it out of the
// user's folders.
void privateDataHome() {
  // A static initialised by a lambda runs its body once, however many benchmarks call this. It has
  // to be called before the first code that logs, as a logger that has already chosen its folder
  // would not see the change.
  static const bool done = [] {
    const auto folder = platform::makePrivateTemporaryDirectory("velinor-linearization-bench-");
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    // The value has no meaning; it only gives the static something to hold.
    return true;
  }();
  (void)done;
}

// A 256-step wedge with a dot-gain bend and a slight warm tint.
SingleChannelLinearizationState wedge256() {
  // Lightness goes from 96 to 4 and drops early: at half the scale it is 96 - 92 * 0.5^0.7, about
  // 39.4, where a straight wedge would have 50. The correction therefore has a clear bend to undo.
  SingleChannelLinearizationState s;
  std::vector<double> l, a, b;
  for (int i = 0; i < 256; ++i) {
    const double t = i / 255.0;
    l.push_back(96 - 92 * std::pow(t, 0.7));
    a.push_back(0.3 * t);
    b.push_back(2 - 3 * t);
  }
  s.originalSeparatedLABArrays = SingleChannelLinearizationState::Channels{l, a, b};
  // One x position for each of the 256 steps; keep its length equal to that of the three channels.
  s.cachedXScale = linearRamp(256, 0, 100);
  return s;
}

// The pointer to member picks the flag that selects the target; null leaves the state's defaults,
// which is the linear case.
void runBuild(benchmark::State& state, bool SingleChannelLinearizationState::*selector) {
  privateDataHome();
  const auto start = wedge256();
  for (auto _ : state) {
    // A fresh copy for each round, so nothing the build stores in its argument can shorten the
    // next one. The copy itself is part of the timing.
    auto s = start;
    if (selector) s.*selector = true;
    benchmark::DoNotOptimize(setupCorrectionCurve(s));
  }
}

void BM_SetupCorrectionCurveLinear(benchmark::State& state) { runBuild(state, nullptr); }
void BM_SetupCorrectionCurvePerceptual(benchmark::State& state) {
  runBuild(state, &SingleChannelLinearizationState::usePerceptualRendering);
}
void BM_SetupCorrectionCurveSCTV(benchmark::State& state) { runBuild(state, &SingleChannelLinearizationState::useSCTV); }

// All ramps start at the same paper, lightness 95 without tint, and end at the ink's own solid.
// The tint grows in a straight line while lightness follows t^0.8: for darkest 8 the middle step
// is about 45.
std::vector<shared::CIELab> inkRamp(double darkest, double a, double b) {
  std::vector<shared::CIELab> lab;
  for (int i = 0; i < 101; ++i) {
    const double t = i / 100.0;
    lab.emplace_back(95 - (95 - darkest) * std::pow(t, 0.8), a * t, b * t);
  }
  return lab;
}

void BM_MakeInitialPartitionsTenChannelsFiveRoles(benchmark::State& state) {
  privateDataHome();
  v2CustomCurveCreationManager manager;
  struct Ink {
    const char* name;
    double darkest, a, b;
    CurveType role;
  };
  // The order of this table is the channel order: the same index later joins a name and role to
  // the channel made from that ramp.
  const Ink inks[] = {{"Black", 8, 0, 2, CurveType::GrayCurve1},         {"Light Black", 40, 0, 2, CurveType::GrayCurve1},
                      {"Light Light Black", 65, 0, 2, CurveType::SharedGrayInk}, {"Matte Black", 12, 0, -2, CurveType::GrayCurve2},
                      {"Light Cyan", 45, -2, -4, CurveType::GrayCurve2},  {"Cyan", 50, -40, -30, CurveType::TonerCurve1},
                      {"Light Magenta", 70, 25, -5, CurveType::TonerCurve1}, {"Magenta", 45, 60, -5, CurveType::TonerCurve2},
                      {"Yellow", 88, -5, 80, CurveType::TonerCurve3},     {"Violet", 40, 20, -40, CurveType::TonerCurve3}};
  std::vector<std::vector<shared::CIELab>> ramps;
  for (const auto& ink : inks) ramps.push_back(inkRamp(ink.darkest, ink.a, ink.b));
  manager.withManager([&](auto& m) {
    // The printer model is set before the channels are made from the ramps.
    m.printerModel = PrinterModelType::P900;
    m.makeInkChannels(ramps);
    // Emptied before the channels are assigned, so these lists hold just what the table gives
    // them; Black and Light Black, for instance, go to the first gray curve.
    m.grayCurve1InkChannelSettings.clear();
    m.grayCurve2InkChannelSettings.clear();
    m.tonerCurve1InkChannelSettings.clear();
    m.tonerCurve2InkChannelSettings.clear();
    m.tonerCurve3InkChannelSettings.clear();
    for (std::size_t i = 0; i < m.originalInkChannels.size(); ++i) {
      // The name is set before the channel joins its role. The table is indexed without a check,
      // so there must be no more than ten channels.
      m.originalInkChannels[i]->inkName = inks[i].name;
      m.addChannel(m.originalInkChannels[i], inks[i].role);
    }
  });
  for (auto _ : state) {
    manager.makeInitialPartitions();
    // Entering the builder's serial queue waits for the run, so the loop measures the partitions
    // to their end and not just their start.
    benchmark::DoNotOptimize(manager.withManager([](auto& m) { return m.finalOutputQuad.has_value(); }));
  }
}

}  // namespace

BENCHMARK(BM_SetupCorrectionCurveLinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupCorrectionCurvePerceptual)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupCorrectionCurveSCTV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeInitialPartitionsTenChannelsFiveRoles)->Unit(benchmark::kMillisecond);
