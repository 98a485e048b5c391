// Digital negatives: the strip export of a full-size negative (wall time, peak
// RSS, how fast a cancel from another thread lands) and the per-step refresh
// of the editor's 1600-pixel preview (edit cube, toned proof).
// Peak RSS is the process's: run the export alone to read it
// (--benchmark_filter=ExportNegative).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "VelinorApp/Negatives/ImageEditCube.hpp"
#include "VelinorApp/Negatives/NegativeExporter.hpp"
#include "platform/core/Folders.hpp"
#include "platform/image/RenderCancellation.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int negativeWidth = 12240;
constexpr int negativeHeight = 15840;

double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<double> gammaCurve() {
  std::vector<double> curve;
  for (int i = 0; i < 256; ++i) curve.push_back(100.0 * std::pow(i / 255.0, 1.4));
  return curve;
}

platform::Image largeNegative() {
  const platform::Image source =
      platform::Image::linearGradient({0, 0}, {0.1, 0.05, 0, 1}, {negativeWidth, negativeHeight}, {1, 0.95, 0.9, 1})
          .cropped({0, 0, negativeWidth, negativeHeight});
  return app::DigitalNegativeRenderer().render(source, true, gammaCurve());
}

struct TemporaryFolder {
  fs::path path = platform::makePrivateTemporaryDirectory("velinor-negative-bench");
  ~TemporaryFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

void ExportNegative(benchmark::State& state) {
  const TemporaryFolder folder;
  const app::NegativeExporter exporter;
  const platform::Image negative = largeNegative();
  for (auto _ : state) {
    if (!exporter.exportImage(negative, folder.path / "negative.tif", app::NegativeFileFormat::tiff16))
      state.SkipWithError("export failed");
  }
  const int rows = app::NegativeExporter::grayRowsPerStrip(negativeWidth, negativeHeight, 16);
  state.counters["rowsPerStrip"] = rows;
  state.counters["strips"] = (negativeHeight + rows - 1) / rows;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
  state.counters["fullFrame_MiB"] = 2.0 * negativeWidth * negativeHeight / (1024 * 1024);
}
BENCHMARK(ExportNegative)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Time from cancel() on this thread to the export's return on its own.
void CancelNegativeExport(benchmark::State& state) {
  const TemporaryFolder folder;
  const app::NegativeExporter exporter;
  const platform::Image negative = largeNegative();
  for (auto _ : state) {
    auto token = std::make_shared<platform::RenderCancellation>();
    std::chrono::steady_clock::time_point returned;
    bool result = true;
    std::thread render([&] {
      const auto previous = platform::RenderCancellation::publish(token);
      result = exporter.exportImage(negative, folder.path / "cancelled.tif", app::NegativeFileFormat::tiff16);
      returned = std::chrono::steady_clock::now();
      platform::RenderCancellation::restore(previous);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
    const auto cancelled = std::chrono::steady_clock::now();
    token->cancel();
    render.join();
    if (result) state.SkipWithError("the export was not cancelled");
    state.SetIterationTime(std::chrono::duration<double>(returned - cancelled).count());
  }
}
BENCHMARK(CancelNegativeExport)->Arg(700)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

platform::Image preview1600() {
  return platform::Image::linearGradient({0, 0}, {0, 0, 0, 1}, {1600, 1067}, {1, 0.9, 0.8, 1})
      .cropped({0, 0, 1600, 1067});
}

// The 1600-pixel preview the sliders work on: with an alpha channel (Arg 0),
// or without one (Arg 1), as photographs and the image cache's previews come.
platform::Image preview(const platform::ImageContext& context, bool opaque) {
  const platform::Bitmap rgba = context.render(preview1600(), platform::PixelFormat::rgba8);
  if (!opaque) return platform::Image::fromBitmap(rgba);
  platform::Bitmap rgb{rgba.width, rgba.height, platform::PixelFormat::rgb8, rgba.colorSpace, false, {}};
  rgb.data.reserve(rgba.data.size() / 4 * 3);
  for (std::size_t i = 0; i < rgba.data.size(); i += 4) rgb.data.insert(rgb.data.end(), &rgba.data[i], &rgba.data[i + 3]);
  return platform::Image::fromBitmap(rgb);
}

// One slider step: a new transfer, a new 33³ cube, an RGBA8 render of the preview.
void EditCubeSliderStep(benchmark::State& state) {
  const platform::ImageContext context(platform::WorkingSpace::sRGB);
  const platform::Image source = preview(context, state.range(0) != 0);
  app::ImageEdits edits;
  int step = 0;
  for (auto _ : state) {
    edits.brightness = 0.001 * (++step % 100);
    edits.shadows = 0.2;
    benchmark::DoNotOptimize(context.render(app::applyImageEdits(edits, source), platform::PixelFormat::rgba8));
  }
}
BENCHMARK(EditCubeSliderStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same render without edits: what the cube adds is the difference.
void PreviewRenderOnly(benchmark::State& state) {
  const platform::ImageContext context(platform::WorkingSpace::sRGB);
  const platform::Image source = preview(context, state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(context.render(source, platform::PixelFormat::rgba8));
}
BENCHMARK(PreviewRenderOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The toned refresh after the same step: edits, then the gradient-map proof.
void TonedSliderStep(benchmark::State& state) {
  const platform::ImageContext context(platform::WorkingSpace::sRGB);
  const platform::Image source = preview(context, state.range(0) != 0);
  std::vector<shared::CIELab> ramp;
  for (int i = 0; i < 21; ++i) ramp.emplace_back(95 - 4.2 * i, 1.5 + 0.05 * i, 5 - 0.1 * i);
  app::FWGradientMapFilter filter;
  filter.inputLabArray = ramp;
  app::ImageEdits edits;
  int step = 0;
  for (auto _ : state) {
    edits.brightness = 0.001 * (++step % 100);
    filter.inputImage = app::applyImageEdits(edits, source);
    filter.update();
    benchmark::DoNotOptimize(context.render(*filter.outputImage, platform::PixelFormat::rgba8));
  }
}
BENCHMARK(TonedSliderStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
