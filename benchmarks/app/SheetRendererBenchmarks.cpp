// The sheet renderer over a whole sheet: one 16-bit gray ramp filling the
// paper at scale 1, negativeFilm without mirroring, inverted and mapped
// through a 65536-entry gamma 1/2.2 curve, saved as a 16-bit gray TIFF at
// 720 ppi. benchmarks/compare-with-libvips.sh runs the Letter case beside the
// bare libvips program, one process each. The ramp file is written and the
// cache's entry (its preview) made before timing; both count in the
// process's peak. The ramp's samples are read from the file during the render.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

#include "VelinorApp/SheetOutput/SheetRenderRun.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/image/RenderCancellation.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct RampSheet {
  fs::path folder;
  SheetDocument document;

  RampSheet(double widthPoints, double heightPoints) {
    folder = fs::temp_directory_path() / ("velinor-renderer-benchmark-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const double w = widthPoints * 10, h = heightPoints * 10;
    const auto ramp = platform::Image::linearGradient({0, 0}, {0, 0, 0, 1}, {w, 0}, {1, 1, 1, 1}).cropped({0, 0, w, h});
    platform::writeImageFile(platform::ImageContext(platform::WorkingSpace::sRGB), ramp, platform::PixelFormat::gray16,
                             folder / "ramp.tif", {});
    document.layout.paperSize = {widthPoints, heightPoints};
    document.layout.imageableBounds = {0, 0, widthPoints, heightPoints};
    document.layout.mirrorDefault = false;
    TileProfile profile;
    profile.name = "gamma";
    profile.curve.resize(65536);
    for (std::size_t i = 0; i < profile.curve.size(); ++i) profile.curve[i] = 100 * std::pow(i / 65535.0, 1 / 2.2);
    document.defaultProfile = profile;
    document.images.emplace_back(UUID(), folder / "ramp.tif", Rect{0, 0, widthPoints, heightPoints});
  }
  ~RampSheet() { fs::remove_all(folder); }
};

void renderToTIFF(benchmark::State& state, double widthPoints, double heightPoints) {
  const RampSheet sheet(widthPoints, heightPoints);
  const auto cache = std::make_shared<SourceImageCache>(1600);
  // The layout window has its images' entries (and previews) before it
  // renders; making them is the cache's work, not the renderer's.
  cache->entry(sheet.document.images.front().sourceURL);
  fs::path out;
  int round = 0;
  for (auto _ : state) {
    SheetRenderer renderer(cache);
    const auto raster = renderer.renderFinalSheet(sheet.document, 16, std::nullopt, {}, 720);
    if (!raster) {
      state.SkipWithError("render failed");
      return;
    }
    // Each round saves a new file, as the reference program writes one:
    // freeing the last round's 92 MiB on the disk is no part of a render.
    const fs::path previous = std::exchange(out, sheet.folder / ("sheet-" + std::to_string(round++) + ".tif"));
    raster->saveAs(out);
    state.PauseTiming();
    if (!previous.empty()) fs::remove(previous);
    state.ResumeTiming();
  }
  state.counters["fileMiB"] = static_cast<double>(fs::file_size(out)) / 1048576.0;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
}

void BM_SheetRendererLetter720ppiToTIFF(benchmark::State& state) { renderToTIFF(state, 612, 792); }
void BM_SheetRenderer17x22At720ppiToTIFF(benchmark::State& state) { renderToTIFF(state, 1224, 1584); }

// The layout window's Save on the same Letter sheet: the render body with
// its published token, the progress steps and the checked rename.
void BM_SheetSaveLetter720ppiThroughTheRunner(benchmark::State& state) {
  const RampSheet sheet(612, 792);
  const auto cache = std::make_shared<SourceImageCache>(1600);
  cache->entry(sheet.document.images.front().sourceURL);
  const fs::path out = sheet.folder / "VLN sheet.tif";
  for (auto _ : state) {
    SheetRenderer renderer(cache);
    const auto token = std::make_shared<platform::RenderCancellation>();
    const auto outcome = withPublishedToken(token, [&] {
      return saveSheetFile(renderer, sheet.document, NegativeFileFormat::tiff16, out, std::nullopt,
                           [](const std::string&, double) {});
    });
    if (outcome != SheetSaveOutcome::written) {
      state.SkipWithError("save failed");
      return;
    }
  }
  state.counters["fileMiB"] = static_cast<double>(fs::file_size(out)) / 1048576.0;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
}

// From cancel() to the render's return, cancelled a while into a Letter sheet.
void BM_SheetRendererCancellationLatency(benchmark::State& state) {
  const RampSheet sheet(612, 792);
  const auto cache = std::make_shared<SourceImageCache>(1600);
  double worst = 0;
  for (auto _ : state) {
    auto token = std::make_shared<platform::RenderCancellation>();
    std::chrono::steady_clock::time_point returned;
    bool started = false;
    std::mutex mutex;
    std::condition_variable running;
    std::thread render([&] {
      const auto previous = platform::RenderCancellation::publish(token);
      SheetRenderer renderer(cache);
      renderer.renderFinalSheet(sheet.document, 16, std::nullopt, [&](const std::string& text, double) {
        if (text != "Rendering sheet…") return;
        std::lock_guard lock(mutex);
        started = true;
        running.notify_one();
      }, 720);
      returned = std::chrono::steady_clock::now();
      platform::RenderCancellation::restore(previous);
    });
    {
      std::unique_lock lock(mutex);
      running.wait(lock, [&] { return started; });
    }
    const auto cancelled = std::chrono::steady_clock::now();
    token->cancel();
    render.join();
    const double seconds = std::chrono::duration<double>(returned - cancelled).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
}

}  // namespace

BENCHMARK(BM_SheetRendererLetter720ppiToTIFF)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SheetSaveLetter720ppiThroughTheRunner)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SheetRenderer17x22At720ppiToTIFF)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SheetRendererCancellationLatency)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
