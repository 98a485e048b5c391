// Many images opened into the layout window as the application's router
// hands them to it, one file a call, until every one is read, placed and
// listed in the image table: the time per file for 10, 100 and 300 files,
// which stays flat while opening costs the same per file however many come.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "benchmarks/app/BenchmarkApplication.hpp"
#include "benchmarks/app/BenchmarkFolder.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/TestHarness.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

struct Photos {
  bench::BenchmarkFolder folder{"velinor-open-many-bench-"};
  std::vector<fs::path> files;
  Photos() {
    for (int i = 0; i < 300; ++i) {
      platform::Bitmap b;
      b.width = 300;
      b.height = 200;
      b.format = platform::PixelFormat::gray8;
      b.colorSpace = platform::BitmapColorSpace::grayGamma22;
      b.data.resize(static_cast<std::size_t>(b.width * b.height));
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
          b.data[static_cast<std::size_t>(y * b.width + x)] = static_cast<std::uint8_t>((x + y + i) % 256);
      files.push_back(folder.path / ("photo-" + std::to_string(i) + ".tif"));
      platform::ImageWriteOptions options;
      options.dpi = 2400;  // small tiles: every one fits on the sheet
      platform::writeImageFile(b, files.back(), options);
    }
  }
};

Photos& photos() {
  static Photos p;
  return p;
}

void SheetLayoutOpenManyImages(benchmark::State& state) {
  bench::benchmarkApplication();
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<fs::path> files(photos().files.begin(), photos().files.begin() + static_cast<std::ptrdiff_t>(count));
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<SheetLayoutViewController>();
    window->resize(1000, 760);
    window->show();
    platform::TestHarness::pump();
    state.ResumeTiming();
    for (const auto& file : files) window->openFile(file);
    const auto& model = window->sheetView()->model();
    while (!(model.document().images.size() == count && model.anchorID() &&
             window->cache()->cachedEntry(files.back()) &&
             window->imageQueueTableView->count() == static_cast<int>(count)))
      platform::TestHarness::pump();
    state.PauseTiming();
    window.reset();
    for (int round = 0; round < 5; ++round) platform::TestHarness::pump();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["per_file"] = benchmark::Counter(static_cast<double>(count),
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SheetLayoutOpenManyImages)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
