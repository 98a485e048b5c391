// The sheet model's heavy paths: preloading large source images (previews
// decoded, full images left lazy) and the grid packing of auto-arrange.
// Peak RSS is the process's: run the preload case alone to read it
// (--benchmark_filter=Preload).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Folders.hpp"

namespace fs = std::filesystem;

namespace {

// Linux gives ru_maxrss in KiB, hence the division by 1024. It is a high-water mark for the
// process and does not fall when memory is freed.
double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A 16-bit RGB LZW TIFF of smooth gradients, written row by row.
void writeGradientTIFF(const fs::path& path, int width, int height) {
  // The tags have to be set before the first scanline is written, because libtiff fixes the layout
  // of the file at that point.
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path.string());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The predictor tag belongs to the LZW codec, so it can be set only after the compression has
  // been chosen.
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<std::uint16_t> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Red grows with x and green with y, each ending just below 65535. At width 12248, x = 6124
      // gives 32767.
      row[3 * static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(65535LL * x / width);
      row[3 * static_cast<std::size_t>(x) + 1] = static_cast<std::uint16_t>(65535LL * y / height);
      // The remainder is taken before the sum, so blue stays between 32768 and 36863. The XOR adds
      // fine texture to the otherwise smooth image.
      row[3 * static_cast<std::size_t>(x) + 2] = static_cast<std::uint16_t>(32768 + (x ^ y) % 4096);
    }
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  // Closing writes out the last strip and the directory, without which the file could not be read.
  TIFFClose(tiff);
}

// 20 names for one 100 Mpx 3:2 file (hard links), made once per process and
// removed at exit.
struct LargeFiles {
  // Encodes about 600 MB of raw samples once and gives the result 19 further names, so twenty
  // paths cost the disk space and writing time of one.
  LargeFiles() : folder(platform::makePrivateTemporaryDirectory("velinor-bench")) {
    const fs::path first = folder / "large-00.tif";
    writeGradientTIFF(first, 12248, 8165);
    paths.push_back(first);
    for (int i = 1; i < 20; ++i) {
      // Adding 100 and dropping the first digit pads to two places: 7 becomes "107", then "07".
      const fs::path link = folder / ("large-" + std::to_string(100 + i).substr(1) + ".tif");
      fs::create_hard_link(first, link);
      paths.push_back(link);
    }
  }
  ~LargeFiles() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  std::vector<fs::path> paths;
};

// The files are made on the first call and live until exit, so the returned reference stays valid.
const std::vector<fs::path>& twentyLargeTIFFs() {
  static const LargeFiles files;
  return files.paths;
}

void BM_PreloadTwentyLargeTIFFs(benchmark::State& state) {
  const auto& all = twentyLargeTIFFs();
  // Takes the first range(0) names, which must not exceed the 20 that exist.
  const std::vector<fs::path> urls(all.begin(), all.begin() + state.range(0));
  const double before = peakRSSMiB();
  std::size_t loaded = 0;
  for (auto _ : state) {
    // A new cache for each pass starts empty, so no preview from an earlier pass is reused.
    app::SourceImageCache cache(1600);
    bool done = false;
    // The callback writes to locals by reference, so the wait below has to see it finish before
    // they go out of scope.
    cache.preload(urls, [&](const app::SourceImageCache::Entries& entries) {
      loaded = entries.size();
      done = true;
    });
    platform::runMainQueueUntil([&] { return done; }, std::chrono::minutes(30));
    benchmark::DoNotOptimize(cache.cachedEntry(urls.back()));
  }
  state.counters["entries"] = static_cast<double>(loaded);
  // Arg(20) runs first and its peak persists, so the cases of 5 and 1 may start with a high mark.
  // Equal values before and after mean only that the earlier peak was not passed.
  state.counters["peakRSS_MiB_before"] = before;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
}
BENCHMARK(BM_PreloadTwentyLargeTIFFs)->Arg(20)->Arg(5)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_GridPackFiftyImages(benchmark::State& state) {
  // The fixed seed repeats the same 50 sizes, so runs can be compared.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> side(200, 6000);
  std::vector<app::Size> sizes;
  std::vector<app::MarginInsets> insets;
  for (int i = 0; i < 50; ++i) {
    sizes.push_back({side(random), side(random)});
    insets.push_back({9, 9, 23, 9});
  }
  // In points, 18 × 72 − 2 × 18 = 1260 and 24 × 72 − 2 × 18 = 1692.
  const app::Rect printable{18, 18, 1260, 1692};  // 18 × 24 inch sheet inside its margins
  for (auto _ : state) benchmark::DoNotOptimize(app::gridPack(sizes, printable, 9, insets));
}
BENCHMARK(BM_GridPackFiftyImages)->Unit(benchmark::kMicrosecond);

}  // namespace
