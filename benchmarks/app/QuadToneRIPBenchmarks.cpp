// The printer setup window re-reads the chosen printer's curves every 5 s
// and the queues at every activation, on the main thread: each stays well
// under 50 ms, and an unchanged folder reloads no table.
#include "VelinorApp/QuadToneRIP/PrinterSetupModel.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// A driver tree with 50 queue PPDs and 200 curves for the first queue.
class SetupTree {
 public:
  // Builds the tree under a private temporary folder and points the process-wide driver roots at
  // it. The model is constructed after this, so its reloads look here and not at the machine's
  // installed printers.
  SetupTree() : root_(platform::makePrivateTemporaryDirectory("velinor-qtr-bench")) {
    // Starts from a copy of the current roots and replaces two of them, so other roots keep their
    // values.
    platform::DriverRoots roots = platform::DriverRoots::current();
    roots.quadToneRIP = root_ / "QTR";
    roots.cupsPPDFolder = root_ / "ppd";
    platform::DriverRoots::setCurrent(roots);
    platform::createDirectories(roots.cupsPPDFolder);
    // Fills out a PPD comment line, so reading each of the 50 files costs at least 6000 bytes and
    // not just a short header.
    const std::string padding(6000, '*');
    for (int i = 0; i < 50; ++i) {
      const std::string name = "QuadP800-" + std::to_string(i);
      platform::writeFileAtomically(roots.cupsPPDFolder / (name + ".ppd"),
                                    "*PPD-Adobe: \"4.3\"\n*Manufacturer: \"QuadToneRIP\"\n*PCFileName: \"QuadP800.ppd\"\n"
                                    "*NickName: \"QuadToneRIP P800 3.1.2\"\n*%Inks K,C,M,Y,LC,LM,LK,LLK\n*%" +
                                        padding + "\n");
    }
    // The folder carries the first queue's name, which is the one both benchmarks pass to
    // reloadQueues.
    const auto folder = roots.quadToneRIP / "quadtone" / "QuadP800-0";
    platform::createDirectories(folder);
    std::string curve = "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK\n";
    // The values climb from 0 by 30 to 2047 × 30 = 61410, which stays within 16 bits.
    for (int line = 0; line < 2048; ++line) curve += std::to_string(line * 30) + "\n";
    for (int i = 0; i < 200; ++i) platform::writeFileAtomically(folder / ("Curve" + std::to_string(i) + ".quad"), curve);
  }
  // Resets the roots before deleting the tree, so they stop naming folders that are about to go.
  // The error code keeps a failed removal from throwing out of a destructor.
  ~SetupTree() {
    platform::DriverRoots::reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

 private:
  std::filesystem::path root_;
};

// The full load happens before timing starts. Each timed pass asks again without forcing and must
// get false, so the figure is the cost of finding that nothing changed.
void BM_TickOverUnchangedCurves(benchmark::State& state) {
  SetupTree tree;
  app::PrinterSetupModel model;
  model.reloadQueues("QuadP800-0");
  model.reloadCurves(true);
  // An error raised ahead of the loop makes it run zero passes, so a wrong tree gives no timing.
  if (model.curves.size() != 200) state.SkipWithError("the tree is not as built");
  for (auto _ : state) {
    const bool reloaded = model.reloadCurves(false);
    if (reloaded) state.SkipWithError("an unchanged folder reloaded the table");
    benchmark::DoNotOptimize(reloaded);
  }
}
BENCHMARK(BM_TickOverUnchangedCurves)->Unit(benchmark::kMillisecond);

// Passes true on each round, so the table is loaded again although the folder is unchanged, unlike
// the tick case above.
void BM_ActivationRefresh(benchmark::State& state) {
  SetupTree tree;
  app::PrinterSetupModel model;
  model.reloadQueues("QuadP800-0");
  for (auto _ : state) {
    model.reloadQueues(std::nullopt);
    benchmark::DoNotOptimize(model.reloadCurves(true));
  }
  // Checked after the loop, so it judges the list left by the last timed reload.
  if (model.queues.size() != 50) state.SkipWithError("the tree is not as built");
}
BENCHMARK(BM_ActivationRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
