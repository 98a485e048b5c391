// The chart sorvane-lr prints and the solve it runs, in-process; its cold
// start is in commands/ColdStartBenchmarks.cpp.
#include <benchmark/benchmark.h>

#include <cmath>

#include "main/CurveReduction.hpp"
#include "main/charts/ChartImage.hpp"
#include "main/charts/ChartReferenceWriter.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/charts/TIFFWriter.hpp"
#include "main/curves/MeasuredChart.hpp"
#include "main/curves/ResponseSolver.hpp"

namespace {

// Times three stages of the calibration chart's work with Google Benchmark: layout alone,
// rendering with the TIFF and JSON sidecar built in memory, and one pass from readings to a
// reduced curve. The functions share no state. The last two build their inputs before the timed
// loop, so only the work inside it counts. Each result goes to DoNotOptimize, which keeps the
// compiler from dropping work whose outcome nobody reads.
void BM_CalibrationChartLayout(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tool::StepWedgeChart::calibration("Calibration"));
}
BENCHMARK(BM_CalibrationChartLayout)->Unit(benchmark::kMicrosecond);

void BM_CalibrationChartImageAndFiles(benchmark::State& state) {
  const auto chart = tool::StepWedgeChart::calibration("Calibration");
  for (auto _ : state) {
    tool::ChartImage image(chart, {"ABCD2345 CURVE V3 2026-12-18 COTTON RAG PLATINUM"});
    auto tiff = tool::TIFFWriter::rgb(image.rgb(), image.width, image.height, image.dpi, std::nullopt);
    auto sidecar = tool::ChartReferenceWriter::json(chart, image, "chart.tif");
    benchmark::DoNotOptimize(tiff.data());
    benchmark::DoNotOptimize(sidecar.data());
  }
}
BENCHMARK(BM_CalibrationChartImageAndFiles)->Unit(benchmark::kMillisecond);

void BM_SolveAndReduceCalibrationMeasurement(benchmark::State& state) {
  const auto chart = tool::StepWedgeChart::calibration("Calibration");
  std::vector<double> perPatch;
  // Synthetic readings, one per patch in chart order: 95 at 0 percent falling to 15 at 100, plus a
  // small offset from the id modulo 3 so the curve isn't perfectly smooth. A remainder of 1 adds
  // nothing, 2 adds 0.3.
  for (const auto& patch : chart.patches)
    perPatch.push_back(95 - 80 * std::pow(patch.percent / 100, 2.2) + (patch.id % 3 - 1) * 0.3);
  const auto current = tool::CorrectionCurve::identity();
  for (auto _ : state) {
    auto measured = tool::MeasuredChart::joinPerPatch(perPatch, chart);
    auto solved = tool::ResponseSolver::solve(measured);
    // Refines the same identity curve each time, so iterations don't build on one another.
    auto next = current.refined(solved.refinement);
    auto reduced = tool::CurveReduction::reduce(next, tool::CurveReduction::Options(16, 1.0));
    benchmark::DoNotOptimize(reduced.largestErrorInEightBitSteps);
  }
}
BENCHMARK(BM_SolveAndReduceCalibrationMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace
