// Heavy image work: the sheet pipeline into a TIFF, patch averages on a scan,
// and a preview downscale. Inputs are generated here; nothing large is kept in
// the repository. Peak RSS is the process's, so run one case per process to
// read it for that case.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

double peakRSSMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A photograph-like 8-bit RGB bitmap: smooth gradients with some texture.
Bitmap photo(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = PixelFormat::rgb8;
  b.colorSpace = BitmapColorSpace::sRGB;
  b.data.resize(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* p = b.data.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      *p++ = static_cast<std::uint8_t>((x * 255) / width);
      *p++ = static_cast<std::uint8_t>((y * 255) / height);
      *p++ = static_cast<std::uint8_t>(((x ^ y) & 63) * 4);
    }
  return b;
}

Bitmap scan16(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = PixelFormat::rgb16;
  b.colorSpace = BitmapColorSpace::sRGB;
  b.data.resize(static_cast<std::size_t>(width) * height * 6);
  auto* p = reinterpret_cast<std::uint16_t*>(b.data.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint16_t>(((x / 333 + y / 222) % 18) * 3600 + (x % 7) * 11);
      *p++ = v;
      *p++ = v;
      *p++ = v;
    }
  return b;
}

// A gamma curve as an n × 1 strip of 16-bit gray or RGB samples.
Image curveStrip(int entries, PixelFormat format, double gamma) {
  Bitmap curve;
  curve.width = entries;
  curve.height = 1;
  curve.format = format;
  const int channels = channelCount(format);
  curve.data.resize(static_cast<std::size_t>(entries) * channels * 2);
  auto* c = reinterpret_cast<std::uint16_t*>(curve.data.data());
  for (int i = 0; i < entries; ++i)
    for (int k = 0; k < channels; ++k)
      c[i * channels + k] = static_cast<std::uint16_t>(std::pow(i / (entries - 1.0), gamma) * 65535);
  return Image::fromBitmap(curve);
}

// The negative pipeline over a whole sheet: a photo fitted into the sheet with
// Lanczos, composited on white, then colour matrix (gray), invert and a
// 4096-entry curve as a colour map, written as a 16-bit gray TIFF.
void sheetToTIFF(benchmark::State& state, int width, int height) {
  const Image tile = Image::fromBitmap(photo(2000, 2600));
  const double k = std::min(width * 0.9 / 2000, height * 0.9 / 2600);
  const Image fitted = tile.lanczosScaled(k).transformed(AffineTransform::translation(
      std::round((width - 2000 * k) / 2), std::round((height - 2600 * k) / 2)));
  const Image sheet = fitted.composited(Image::constant({1, 1, 1, 1})).cropped({0, 0, double(width), double(height)});
  const std::array<double, 4> luminance{0.2126, 0.7152, 0.0722, 0};
  const Image negative = sheet.colorMatrix(luminance, luminance, luminance, {0, 0, 0, 1})
                             .colorInvert()
                             .colorMap(curveStrip(4096, PixelFormat::rgb16, 1.3));
  fs::path out;
  ImageWriteOptions options;
  options.dpi = 720;
  const ImageContext context(WorkingSpace::sRGB);
  int round = 0;
  for (auto _ : state) {
    // Each round writes a new file, as the reference program does: freeing
    // the last round's file on the disk is no part of the work.
    const fs::path previous = std::exchange(
        out, fs::temp_directory_path() / ("velinor-benchmark-sheet-" + std::to_string(round++) + ".tif"));
    writeImageFile(context, negative, PixelFormat::gray16, out, options);
    state.PauseTiming();
    if (!previous.empty()) fs::remove(previous);
    state.ResumeTiming();
  }
  state.counters["Mpx"] = width * double(height) / 1e6;
  state.counters["fileMiB"] = static_cast<double>(fs::file_size(out)) / 1048576.0;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
  fs::remove(out);
}

// The pipeline of the bare libvips reference program (a horizontal 16-bit
// gray ramp, inverted, through a 65536-entry curve, into a 16-bit gray TIFF)
// built from this layer's operations; benchmarks/compare-with-libvips.sh runs
// both as whole processes.
void BM_ReferenceLetterPipelineToTIFF(benchmark::State& state) {
  const int width = 6120, height = 7920;
  const Image ramp = Image::linearGradient({0, 0}, {0, 0, 0, 1}, {double(width), 0}, {1, 1, 1, 1})
                         .cropped({0, 0, double(width), double(height)});
  const Image sheet = ramp.colorInvert().colorMap(curveStrip(65536, PixelFormat::gray16, 1 / 2.2));
  const fs::path out = fs::temp_directory_path() / "velinor-benchmark-reference.tif";
  const ImageContext context(WorkingSpace::sRGB);
  for (auto _ : state) writeImageFile(context, sheet, PixelFormat::gray16, out, ImageWriteOptions{});
  state.counters["fileMiB"] = static_cast<double>(fs::file_size(out)) / 1048576.0;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
  // The reference program leaves its file to whoever runs it, and removing a
  // file that was flushed to the disc costs tens of milliseconds on a volume
  // mounted with discard: the comparison script removes both files itself.
  if (!std::getenv("VELINOR_BENCHMARK_KEEP_OUTPUT")) fs::remove(out);
}

void BM_LetterSheet720ppiGray16ToTIFF(benchmark::State& state) { sheetToTIFF(state, 6120, 7920); }
void BM_Sheet17x22At720ppiGray16ToTIFF(benchmark::State& state) { sheetToTIFF(state, 12240, 15840); }

// A Letter 16-bit gray TIFF as this layer writes it (uncompressed strips),
// read back turned a quarter and written again: every strip of the output
// needs a column of the source, so the source is read out of order. Its
// 92 MiB of samples must not become resident (compare peakRSS_MiB with
// BM_ReferenceLetterPipelineToTIFF's, each in its own process).
void BM_QuarterTurnedLetterTIFFToTIFF(benchmark::State& state) {
  const int width = 6120, height = 7920;
  const fs::path source = fs::temp_directory_path() / "velinor-benchmark-source.tif";
  const fs::path out = fs::temp_directory_path() / "velinor-benchmark-turned.tif";
  const ImageContext context(WorkingSpace::sRGB);
  writeImageFile(context,
                 Image::linearGradient({0, 0}, {0, 0, 0, 1}, {double(width), 0}, {1, 1, 1, 1})
                     .cropped({0, 0, double(width), double(height)}),
                 PixelFormat::gray16, source, ImageWriteOptions{});
  const Image turned = readImage(source).oriented(6);
  for (auto _ : state) writeImageFile(context, turned, PixelFormat::gray16, out, ImageWriteOptions{});
  state.counters["peakRSS_MiB"] = peakRSSMiB();
  fs::remove(source);
  fs::remove(out);
}

// 324 patch averages (an 18 × 18 target) on a 6000 × 4000 16-bit scan, in
// linear light.
void BM_AreaAverages324On6000x4000Scan16(benchmark::State& state) {
  const Image scan = Image::fromBitmap(scan16(6000, 4000));
  const ImageContext context(WorkingSpace::linear);
  const double side = static_cast<double>(state.range(0));
  for (auto _ : state) {
    for (int row = 0; row < 18; ++row)
      for (int col = 0; col < 18; ++col) {
        const RGBA a = context.areaAverage(scan, {300 + col * 300.0, 200 + row * 200.0, side, side});
        benchmark::DoNotOptimize(a);
      }
  }
  state.counters["patchSide"] = side;
  state.counters["peakRSS_MiB"] = peakRSSMiB();
}

// A 100 Mpx photo scaled with Lanczos to a 1600-pixel preview.
void BM_LanczosPreviewOf100Mpx(benchmark::State& state) {
  const Image big = Image::fromBitmap(photo(12248, 8165));
  const ImageContext context(WorkingSpace::linear);
  for (auto _ : state) {
    const Bitmap preview = context.render(big.lanczosScaled(1600.0 / 12248), PixelFormat::rgba8);
    benchmark::DoNotOptimize(preview.data.data());
  }
  state.counters["peakRSS_MiB"] = peakRSSMiB();
}

// The eyedropper: a 3 × 3 average at one point of a 100 Mpx photo.
void BM_Eyedropper3x3On100Mpx(benchmark::State& state) {
  static const Image big = Image::fromBitmap(photo(12248, 8165));
  const ImageContext context(WorkingSpace::sRGB);
  double x = 1000;
  for (auto _ : state) {
    const RGBA a = context.areaAverage(big, {x, 4000, 3, 3});
    benchmark::DoNotOptimize(a);
    x = x > 11000 ? 1000 : x + 7;
  }
}

}  // namespace

BENCHMARK(BM_ReferenceLetterPipelineToTIFF)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Eyedropper3x3On100Mpx)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LetterSheet720ppiGray16ToTIFF)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_QuarterTurnedLetterTIFFToTIFF)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sheet17x22At720ppiGray16ToTIFF)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_AreaAverages324On6000x4000Scan16)->Arg(20)->Arg(70)->Arg(140)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LanczosPreviewOf100Mpx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
