// The scanned-target window's model work: eyedropper samples on a large
// scan, opening a 16-bit TIFF to its display copy, the calibration render and
// a 324-cell grid.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "VelinorApp/ScannedTarget/ChartGrid.hpp"
#include "VelinorApp/ScannedTarget/LevelsCalibration.hpp"
#include "VelinorApp/ScannedTarget/ScannedTargetSession.hpp"
#include "VelinorApp/ScannedTarget/TransformationPipeline.hpp"
#include "platform/core/Folders.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageWriter.hpp"
#include "shared/measurement/PatchSampler.hpp"

namespace {

// A 100 Mpx scan: a 16-bit ramp, as a bitmap so the sampler reads real pixels.
const platform::Image& largeScan() {
  // Built on the first call and kept for the whole process, since the pixels alone take 12500 ×
  // 8000 × 2 = 200,000,000 bytes. The callers share it by reference.
  static const platform::Image image = [] {
    platform::Bitmap b{12500, 8000, platform::PixelFormat::gray16, platform::BitmapColorSpace::sRGB, false, {}};
    b.data.resize(static_cast<std::size_t>(b.width) * b.height * 2);
    for (int y = 0; y < b.height; ++y) {
      auto* row = b.row(y);
      for (int x = 0; x < b.width; ++x) {
        // Scales the column so that 0 gives 0 and the last column gives exactly 65535. The largest
        // product, 12499 × 65535 = 819,121,965, still fits a 32-bit int. Column 6250 gives 32770.
        const auto v = static_cast<std::uint16_t>(x * 65535 / (b.width - 1));
        // Stores the low byte first: 32770 is 0x8002, so the bytes are 02 then 80.
        row[2 * x] = static_cast<std::uint8_t>(v & 0xff);
        row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    }
    return platform::Image::fromBitmap(b);
  }();
  return image;
}

// Times one 3 × 3 reading per pass. The caller has already built the image, but any work that
// image puts off until its pixels are read is counted here.
void eyedropper(benchmark::State& state, const platform::Image& image) {
  shared::PatchSampler sampler;
  sampler.ciSampleImage = image;
  sampler.sampleSize = {3, 3};
  double x = 100;
  for (auto _ : state) {
    sampler.sampleOrigin = {x, 4000};
    sampler.updateSample();
    benchmark::DoNotOptimize(sampler.colorSample);
    // Moves the sample each pass so that no two successive readings share a place. From 100 it
    // steps by 37 up to 12014, then starts over, which keeps the 3-pixel box inside the
    // 12500-pixel width.
    x = x > 12000 ? 100 : x + 37;
  }
}

void BM_EyedropperOpened(benchmark::State& state) { eyedropper(state, largeScan()); }
BENCHMARK(BM_EyedropperOpened)->Unit(benchmark::kMillisecond);

void BM_EyedropperAfterFreeRotation(benchmark::State& state) {
  app::ImageTransformations t;
  t.rotationAngle = 2.5;
  // The rotated image is a temporary that lives until eyedropper returns, so the reference it is
  // passed by stays valid through the loop.
  eyedropper(state, app::applyTransformations(largeScan(), t).image);
}
BENCHMARK(BM_EyedropperAfterFreeRotation)->Unit(benchmark::kMillisecond);

void BM_EyedropperAfterCalibration(benchmark::State& state) {
  eyedropper(state, app::calibratedImage(largeScan(), app::levelsFromCalibration(92, 48, 14, 95, 50, 10)));
}
BENCHMARK(BM_EyedropperAfterCalibration)->Unit(benchmark::kMillisecond);

// Open-to-display of a 6000 × 4000 16-bit RGB TIFF.
void BM_OpenSixteenBitTiff(benchmark::State& state) {
  static const std::filesystem::path file = [] {
    const auto folder = platform::makePrivateTemporaryDirectory("scan-bench");
    platform::Bitmap b{6000, 4000, platform::PixelFormat::rgb16, platform::BitmapColorSpace::sRGB, false, {}};
    b.data.resize(static_cast<std::size_t>(b.width) * b.height * 6);
    // A repeatable byte pattern: 7919 leaves 138 modulo 251, so the bytes run 0, 138, 25 and so
    // on. Neighbouring samples differ and the file is the same in each run.
    for (std::size_t i = 0; i < b.data.size(); ++i) b.data[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    platform::ImageWriteOptions options;
    options.type = platform::ImageFileType::tiff;
    platform::writeImageFile(b, folder / "scan.tif", options);
    return folder / "scan.tif";
  }();
  for (auto _ : state) benchmark::DoNotOptimize(app::loadScan(file));
  std::filesystem::remove_all(file.parent_path());
}
// The fixed count of three keeps the library from choosing its own number of passes for a slow
// case.
BENCHMARK(BM_OpenSixteenBitTiff)->Unit(benchmark::kMillisecond)->Iterations(3);

// The calibration's render: the display copy of the corrected 100 Mpx scan.
void BM_CalibrationDisplayRender(benchmark::State& state) {
  // The levels and the corrected image are set up once outside the loop, leaving displayBitmap as
  // the timed call.
  const auto corrected = app::calibratedImage(largeScan(), app::levelsFromCalibration(92, 48, 14, 95, 50, 10));
  for (auto _ : state) benchmark::DoNotOptimize(app::displayBitmap(corrected));
}
BENCHMARK(BM_CalibrationDisplayRender)->Unit(benchmark::kMillisecond)->Iterations(3);

// An 18 × 18 grid over most of the scan.
void BM_Grid324Cells(benchmark::State& state) {
  shared::PatchSampler sampler;
  sampler.ciSampleImage = largeScan();
  // The boxes are worked out once, so the loop times sampling and not the grid geometry. The area
  // stays inside the 12500 × 8000 scan.
  const auto boxes = app::ChartGrid{18, 18}.sampleBoxes({200, 200, 12000, 7600});
  // One pass reads all 18 × 18 = 324 cells with a single sampler, so the reported time is for the
  // whole grid and has to be divided by 324 for one cell.
  for (auto _ : state) {
    for (const auto& box : boxes) {
      sampler.sampleOrigin = {box.x, box.y};
      sampler.sampleSize = {box.width, box.height};
      sampler.updateSample();
    }
    benchmark::DoNotOptimize(sampler.colorSample);
  }
}
BENCHMARK(BM_Grid324Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
