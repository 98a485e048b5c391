// Recording a printed sheet of 10 images (3000 × 2000, 8-bit) as a job: the
// capture the main thread makes, and the write the utility queue runs
// (sheet and image thumbnails, content hashes, one immediate transaction),
// with the files' hashes memoised (a reprint) or fresh (files changed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Folders.hpp"
#include "platform/image/ImageWriter.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

struct Fixture {
  fs::path folder = platform::makePrivateTemporaryDirectory("velinor-sheetoutput-bench-");
  std::vector<fs::path> files;
  std::shared_ptr<SourceImageCache> cache = std::make_shared<SourceImageCache>(1600);
  SorvaneStore store;
  SheetDocument document;
  platform::PrintInfo info;

  Fixture() {
    store.configure("Velinor", folder / "shared.sqlite");
    SheetJobRecorder::installSheetThumbnailRendering();
    document.layout.paperSize = {612, 792};
    document.layout.imageableBounds = {18, 36, 576, 720};
    for (int i = 0; i < 10; ++i) {
      platform::Bitmap b;
      b.width = 3000;
      b.height = 2000;
      b.format = platform::PixelFormat::gray8;
      b.colorSpace = platform::BitmapColorSpace::grayGamma22;
      b.data.resize(static_cast<std::size_t>(b.width) * b.height);
      for (std::size_t p = 0; p < b.data.size(); ++p) b.data[p] = static_cast<std::uint8_t>((p * 7 + i) % 251);
      const fs::path file = folder / ("image-" + std::to_string(i) + ".tif");
      platform::writeImageFile(b, file, {});
      files.push_back(file);
      cache->entry(file);  // decoded, as the window holds it
      const double x = 36 + (i % 2) * 280, y = 60 + (i / 2) * 140;
      document.images.emplace_back(UUID::random(), file, Rect{x, y, 260, 173});
    }
  }
  ~Fixture() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

// Each run makes its own fixture: cached images must go before the image
// library shuts down at exit.
void BM_RecordJobCapture10(benchmark::State& state) {
  Fixture f;
  std::ostringstream sink;
  for (auto _ : state) benchmark::DoNotOptimize(SheetJobRecorder::capture(f.document, f.info, "Velinor", "done", *f.cache, sink));
}
BENCHMARK(BM_RecordJobCapture10)->Unit(benchmark::kMillisecond);

// range(0): 1 when every file changed since the last print (hashes read again).
void BM_RecordJobWrite10(benchmark::State& state) {
  Fixture f;
  std::ostringstream sink;
  int touch = 0;
  for (auto _ : state) {
    if (state.range(0)) {
      state.PauseTiming();
      for (const auto& file : f.files) fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(++touch));
      state.ResumeTiming();
    }
    auto job = SheetJobRecorder::capture(f.document, f.info, "Velinor", "done", *f.cache, sink);
    const auto id = SheetJobRecorder::write(f.store.database(), std::move(job), f.document, f.cache.get(), sink);
    if (!id) state.SkipWithError("the job was not recorded");
    benchmark::DoNotOptimize(id);
  }
}
BENCHMARK(BM_RecordJobWrite10)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
