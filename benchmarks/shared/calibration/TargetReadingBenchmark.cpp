// Lattice detection plus the read of all 324 patches on a 6000 x 4000 16-bit
// scan of the built-in target lying on a darker scanner bed.
#include "tests/support/TargetImages.cpp"

#include "platform/core/Folders.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "shared/calibration/VLNCalibrationTargetReader.hpp"
#include "shared/calibration/VLNTargetLatticeDetector.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

calibrationtest::RenderedTarget scan() {
  calibrationtest::TargetDrawing d;
  d.dpi = 600;
  d.cellInches = 0.3125;  // 187.5-pixel cells: the sheet fills the short side
  d.marginCells = 1;
  d.noiseLevels = 2;
  d.sixteenBit = true;
  d.canvasWidth = 6000;
  d.canvasHeight = 4000;
  return calibrationtest::drawBuiltInTarget(d);
}

// Detection comes first because the reader needs the fiducials it finds; both steps are timed. The
// detector and the reader are built once and reused for all rounds.
void detectAndRead(benchmark::State& state, const platform::Image& image) {
  const shared::VLNTargetLatticeDetector detector;
  const shared::VLNCalibrationTargetReader reader;
  for (auto _ : state) {
    const auto detection = detector.detect(image, true);
    const auto result = reader.read(image, detection.fiducials);
    benchmark::DoNotOptimize(result.patches.data());
  }
}

void BM_DetectAndReadInMemory(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the target is drawn once.
  static const auto target = scan();
  detectAndRead(state, target.image);
}
// Process CPU time also counts work done on other threads, while real time decides how many
// iterations run.
BENCHMARK(BM_DetectAndReadInMemory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DetectAndReadTiff16(benchmark::State& state) {
  // The scan is drawn and saved once per process, and later calls reuse the file.
  static const std::filesystem::path path = [] {
    const auto folder = platform::makePrivateTemporaryDirectory("calibration-benchmark");
    const auto file = folder / "scan.tif";
    platform::writeImageFile(platform::ImageContext(), scan().image, platform::PixelFormat::gray16, file,
                             platform::ImageWriteOptions{});
    return file;
  }();
  // The file is opened once per call, before the timed loop; any samples read later, during detect
  // or read, count towards the time.
  detectAndRead(state, platform::readImage(path));
}
BENCHMARK(BM_DetectAndReadTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
