// Cold start of sorvane-lr, the chart it prints and the solve it runs: the
// three costs a user feels on every plug-in step.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "main/CurveReduction.hpp"
#include "main/charts/ChartImage.hpp"
#include "main/charts/ChartReferenceWriter.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/charts/TIFFWriter.hpp"
#include "main/curves/MeasuredChart.hpp"
#include "main/curves/ResponseSolver.hpp"

extern char** environ;

namespace {

void BM_ProcessStartToExitForHelp(benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char program[] = SORVANE_LR_PATH;
  char help[] = "help";
  char* argv[] = {program, help, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("sorvane-lr could not be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("help did not exit with 0");
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_ProcessStartToExitForHelp)->Unit(benchmark::kMillisecond);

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
  for (const auto& patch : chart.patches)
    perPatch.push_back(95 - 80 * std::pow(patch.percent / 100, 2.2) + (patch.id % 3 - 1) * 0.3);
  const auto current = tool::CorrectionCurve::identity();
  for (auto _ : state) {
    auto measured = tool::MeasuredChart::joinPerPatch(perPatch, chart);
    auto solved = tool::ResponseSolver::solve(measured);
    auto next = current.refined(solved.refinement);
    auto reduced = tool::CurveReduction::reduce(next, tool::CurveReduction::Options(16, 1.0));
    benchmark::DoNotOptimize(reduced.largestErrorInEightBitSteps);
  }
}
BENCHMARK(BM_SolveAndReduceCalibrationMeasurement)->Unit(benchmark::kMillisecond);

}  // namespace
