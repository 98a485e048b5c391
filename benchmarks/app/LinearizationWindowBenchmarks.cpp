#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "platform/ui/TestHarness.hpp"

#include "BenchmarkApplication.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>

namespace {

const std::filesystem::path fixtures = VELINOR_FIXTURES_DIR;

struct OpenWindow {
  platform::ScriptedPresenter presenter;
  platform::NotificationCenter center;
  app::v3LinearizationViewController window;

  explicit OpenWindow(bool shown) {
    window.setPresenters(&presenter, &presenter);
    window.setNotificationCenter(&center);
    window.resize(1180, 760);
    if (shown) window.show();
    window.openFile(fixtures / "linearization" / "seven-ink.quad");
    window.openFile(fixtures / "measurement" / "wedge21x2.ti3");
    settle();
  }
  void settle() {
    for (int round = 0; round < 6; ++round) {
      if (auto model = window.model()) model->waitUntilIdle();
      platform::TestHarness::pump();
    }
  }
};

// From posting a 256-value manual curve to the window's refresh done: the
// plot fed and both notifications posted. Argument 1: the window on screen,
// so the paints of the plot and the graph fall into the loop too.
void LinearizationManualCurveToRefresh(benchmark::State& state) {
  bench::benchmarkApplication();
  OpenWindow open(state.range(0) != 0);
  std::size_t refreshed = 0;
  auto token = open.center.addObserver(app::NotificationNames::updatedColorInkArrays,
                                       [&](const platform::Notification&) { ++refreshed; });
  std::vector<double> curve(256);
  double bend = 0;
  for (auto _ : state) {
    bend = bend > 20 ? 0 : bend + 1;
    for (int i = 0; i < 256; ++i) curve[std::size_t(i)] = 100.0 * i / 255.0 + bend * std::sin(i / 255.0 * 3.14159);
    const std::size_t before = refreshed;
    open.center.post(app::NotificationNames::updatedV2ManualCurveControl, curve);
    while (refreshed == before) platform::TestHarness::pump();
  }
  open.settle();
}
BENCHMARK(LinearizationManualCurveToRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The redrawn .quad graph of a seven-ink linearized curve, painted.
void LinearizationQuadGraphRedraw(benchmark::State& state) {
  bench::benchmarkApplication();
  OpenWindow open(true);
  auto* graph = open.window.quadCurveGraph();
  for (auto _ : state) {
    graph->drawCurves();
    benchmark::DoNotOptimize(graph->grab());
  }
}
BENCHMARK(LinearizationQuadGraphRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
