// The memory one add of many photographs (2000 × 1500 RGB TIFFs) costs the
// layout window: the peak resident size while 100, 300 and 600 of them are
// read, placed and listed, and what stays once they are. The cache keeps a
// bounded number of decoded previews, so 600 should cost little more than
// 300 (add_peak_per_300, at most 1.3 for 600); "placed" says how many
// reached the sheet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "benchmarks/app/BenchmarkApplication.hpp"
#include "benchmarks/app/BenchmarkFolder.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/PhotoFiles.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

struct Photos {
  bench::BenchmarkFolder folder{"velinor-many-photos-bench-"};
  std::vector<fs::path> files;
  Photos() {
    for (std::size_t i = 0; i < 600; ++i) {
      files.push_back(folder.path / ("photo-" + std::to_string(i) + ".tif"));
      testsupport::writePhoto(files.back(), 2000, 1500, i);
    }
  }
};

Photos& photos() {
  static Photos p;
  return p;
}

// Kibibytes of a /proc/self/status line.
double statusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
  return 0;
}

void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void SheetLayoutManyPhotosMemory(benchmark::State& state) {
  bench::benchmarkApplication();
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<fs::path> files(photos().files.begin(),
                                    photos().files.begin() + static_cast<std::ptrdiff_t>(count));
  double peak = 0, before = 0, after = 0, placed = 0;
  for (auto _ : state) {
    malloc_trim(0);
    resetPeak();
    before = statusKiB("VmRSS");
    auto window = std::make_unique<SheetLayoutViewController>();
    window->resize(1000, 760);
    window->show();
    platform::TestHarness::pump();
    for (const auto& file : files) window->openFile(file);
    const auto& model = window->sheetView()->model();
    // Read when the add has chosen its topmost image and every image left
    // on the sheet is decoded.
    auto done = [&] {
      if (!model.anchorID()) return false;
      for (const auto& image : model.document().images)
        if (!window->cache()->cachedEntry(image.sourceURL)) return false;
      return true;
    };
    while (!done()) platform::TestHarness::pump();
    placed = static_cast<double>(model.document().images.size());
    peak = statusKiB("VmHWM");
    after = statusKiB("VmRSS");
    window.reset();
    for (int round = 0; round < 5; ++round) platform::TestHarness::pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Each count's add peak against 300's, when 300 ran first in this run.
  static std::map<std::size_t, double> addPeaks;
  addPeaks[count] = peak - before;
  if (addPeaks.contains(300)) state.counters["add_peak_per_300"] = (peak - before) / addPeaks[300];
  state.counters["peak_MB"] = peak / 1024;
  state.counters["add_peak_MB"] = (peak - before) / 1024;
  state.counters["kept_MB"] = (after - before) / 1024;
  state.counters["placed"] = placed;
}
BENCHMARK(SheetLayoutManyPhotosMemory)
    ->Arg(100)
    ->Arg(300)
    ->Arg(600)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
