// Cold start to exit of the two commands the plug-in runs most: preflight
// before it offers anything, and measure on a calibration chart of 169 patches.
// Each iteration starts the real executable, as the plug-in does.
#include "main/charts/StepWedgeChart.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

namespace {

struct Sandbox {
  std::filesystem::path home = platform::makePrivateTemporaryDirectory("sorvane-bench");
  std::filesystem::path ledger = home / "ledger.sqlite";
  std::map<std::string, std::string> environment{{"HOME", home.string()},
                                                 {"XDG_DATA_HOME", (home / "data").string()}};
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  platform::ProcessResult run(std::vector<std::string> arguments) const {
    platform::ProcessRequest request;
    request.executable = SORVANE_LR_PATH;
    request.arguments = std::move(arguments);
    request.environmentAdditions = environment;
    return platform::runProcess(request);
  }
};

void preflightPlugin(benchmark::State& state) {
  Sandbox sandbox;
  sandbox.run({"preflight", "--plugin", "--ledger", sandbox.ledger.string()});
  for (auto _ : state) {
    auto result = sandbox.run({"preflight", "--plugin", "--ledger", sandbox.ledger.string()});
    if (result.exitStatus != 0) state.SkipWithError("preflight failed");
  }
}
BENCHMARK(preflightPlugin)->Unit(benchmark::kMillisecond);

void measure169Patches(benchmark::State& state) {
  Sandbox sandbox;
  auto condition = sandbox.run({"condition", "--name", "Bench", "--ledger", sandbox.ledger.string()});
  auto chart = sandbox.run({"chart", "1GPXKFPG", "--out", (sandbox.home / "chart").string(), "--ledger",
                            sandbox.ledger.string()});
  if (condition.exitStatus != 0 || chart.exitStatus != 0) {
    state.SkipWithError("could not set up the ledger");
    return;
  }
  const auto calibration = tool::StepWedgeChart::calibration("Bench");
  std::string text = "CTI3\n\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
                     "NUMBER_OF_SETS " + std::to_string(calibration.patches.size()) + "\nBEGIN_DATA\n";
  for (const auto& patch : calibration.patches) {
    text += platform::formatC("%d %.4f 0 0\n", static_cast<int>(patch.id + 1), 3 + 95 * std::pow(patch.dv8 / 255.0, 1.5));
  }
  text += "END_DATA\n";
  const auto file = sandbox.home / "sheet.ti3";
  platform::writeFileAtomically(file, text);
  for (auto _ : state) {
    auto result = sandbox.run({"measure", "1", file.string(), "--plugin", "--ledger", sandbox.ledger.string()});
    if (result.exitStatus != 0) state.SkipWithError("measure failed");
  }
}
BENCHMARK(measure169Patches)->Unit(benchmark::kMillisecond);

}  // namespace
