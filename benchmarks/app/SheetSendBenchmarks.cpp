// The longest stall of the main thread's event loop while a 16-bit A4
// photographic sheet (5950 × 8420 gray samples at 720 ppi, grain over a
// gradient) is written as its PDF and handed to a private cupsd's queue.
// range(0) 1: the print panel's completion hands the send to the send queue
// and the loop keeps turning. range(0) 0, the baseline: the send runs inside
// the completion on the main thread, as it once did.
#include <benchmark/benchmark.h>

#ifdef VELINOR_BENCHMARK_CUPS_RIG
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "BenchmarkApplication.hpp"
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Folders.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/PrintOperation.hpp"
#include "tests/support/CupsRig.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

// Nothing is painted: the sender sends the raster.
struct NoView : platform::PrintView {
  platform::PrintRect bounds() const override { return {0, 0, 595, 842}; }
  void draw(QPainter&, const platform::PrintRect&) override {}
};

fs::path photograph(const fs::path& folder) {
  platform::Bitmap b;
  b.width = 2975;
  b.height = 4210;
  b.format = platform::PixelFormat::gray16;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data.resize(static_cast<std::size_t>(b.width) * b.height * 2);
  std::uint32_t seed = 12345;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>(seed >> 22) - 512;  // ±512
      const int level = std::clamp(8000 + 50000 * (x + y) / (b.width + b.height) + grain, 0, 65535);
      const std::size_t at = (static_cast<std::size_t>(y) * b.width + x) * 2;
      b.data[at] = static_cast<std::uint8_t>(level & 0xff);
      b.data[at + 1] = static_cast<std::uint8_t>(level >> 8);
    }
  const fs::path file = folder / "photograph.tif";
  platform::writeImageFile(b, file, {});
  return file;
}

void BM_SixteenBitA4SheetSendLongestStall(benchmark::State& state) {
  bench::benchmarkApplication();
  testsupport::CupsRig rig;
  const fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd");
  const fs::path folder = platform::makePrivateTemporaryDirectory("velinor-sheetsend-bench-");
  {
    SheetDocument document;
    document.layout.paperSize = {595, 842};
    document.layout.imageableBounds = {18, 18, 559, 806};
    document.layout.mirrorDefault = false;
    document.layout.outputMode = SheetOutputMode::positivePrint;
    document.images.emplace_back(UUID::random(), photograph(folder), Rect{18, 18, 559, 806});
    const auto cache = std::make_shared<SourceImageCache>(1600);
    cache->entry(document.images.front().sourceURL);
    const auto raster = SheetRenderer(cache).renderFinalSheet(document, 16, std::nullopt, {}, 720);
    if (!raster) {
      state.SkipWithError("render failed");
    } else {
      platform::PrintInfo info;
      info.printerName = "keep";
      info.paperName = "A4";
      info.paperSize = {595, 842};
      info.imageablePageBounds = {18, 18, 559, 806};
      platform::ScriptedPrintPanelPresenter panels;
      NoView view;
      const bool background = state.range(0) != 0;
      double longest = 0;
      for (auto _ : state) {
        std::error_code ignored;
        fs::remove(output, ignored);
        auto operation = std::make_shared<platform::PrintOperation>(view, info, "Photograph");
        operation->sender = [&](const platform::PrintInfo& chosen) {
          return SheetPDFJob::send(*raster, PixelColorMode::grayGamma22, chosen, {595, 842}, "Photograph").failure;
        };
        bool done = false, sent = false;
        const auto finished = [&](bool success) {
          sent = success;
          done = true;
        };
        if (background) {
          panels.answer();
          platform::PrintOperation::runModal(operation, nullptr, panels, finished);
        } else {
          platform::mainQueue().async([&] { finished(operation->runWithoutPanels()); });
        }
        // One turn: Qt's events, then the main queue. The longest turn is
        // how long the window did not answer.
        QElapsedTimer turn;
        while (!done) {
          turn.start();
          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
          platform::drainMainQueue();
          longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        if (!sent) state.SkipWithError(("not sent: " + operation->error()).c_str());
      }
      state.counters["longestStallMs"] = longest;
      state.counters["pdfMiB"] =
          rig.waitForFile(output, 120) ? static_cast<double>(fs::file_size(output)) / 1048576.0 : 0.0;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(BM_SixteenBitA4SheetSendLongestStall)
    ->ArgName("background")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

}  // namespace
#endif
