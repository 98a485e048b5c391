// A 16-bit Letter sheet at 720 ppi (6120 × 7920 gray samples, 92 MiB raw)
// written as the PDF a 16-bit print sends: the raster read back in bands,
// byte-swapped and deflated.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/core/Folders.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageWriter.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

// Making the ramp, loading it and rendering the sheet all happen before the loop, so the timing
// covers only the PDF writing.
void BM_SixteenBitLetterSheetPDF(benchmark::State& state) {
  const fs::path folder = platform::makePrivateTemporaryDirectory("velinor-sheetpdf-bench-");
  // The gradient has no edges of its own, so the crop gives it a finite 3000 × 2000 extent, the
  // same 3:2 shape as the 540 × 360 frame.
  const auto ramp = platform::Image::linearGradient({0, 0}, {0, 0, 0, 1}, {3000, 0}, {1, 1, 1, 1}).cropped({0, 0, 3000, 2000});
  platform::writeImageFile(platform::ImageContext(platform::WorkingSpace::sRGB), ramp, platform::PixelFormat::gray16,
                           folder / "ramp.tif", {});
  SheetDocument document;
  document.layout.paperSize = {612, 792};
  document.layout.imageableBounds = {0, 0, 612, 792};
  document.images.emplace_back(UUID(), folder / "ramp.tif", Rect{36, 36, 540, 360});
  const auto cache = std::make_shared<SourceImageCache>(1600);
  cache->entry(document.images.front().sourceURL);
  {
    // At 720 ppi a point is 10 pixels, so 612 × 792 points become 6120 × 7920. The enclosing block
    // releases the raster before the folder is removed.
    auto raster = SheetRenderer(cache).renderFinalSheet(document, 16, std::nullopt, {}, 720);
    if (!raster) {
      // A failed render skips the timing but still falls through to the folder's removal.
      state.SkipWithError("render failed");
    } else {
      for (auto _ : state)
        if (!SheetPDFJob::write(*raster, PixelColorMode::grayGamma22, {612, 792}, folder / "sheet.pdf"))
          state.SkipWithError("PDF not written");
      // Each pass writes the same path, so this is the size of the last PDF, in MiB.
      state.counters["fileMiB"] = static_cast<double>(fs::file_size(folder / "sheet.pdf")) / 1048576.0;
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
// Wall time also counts waiting on the disk, which CPU time would leave out.
BENCHMARK(BM_SixteenBitLetterSheetPDF)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
