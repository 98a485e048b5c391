// The sheet canvas's interactive paths: one move step on a sheet of 50
// images (model change and the repaint of what it touched), a full repaint
// at 1000 × 760 from cached previews, Auto-Arrange of 200 images, a
// preview-mode switch on 20 images and the eyedropper's first and later
// readings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/SheetEditedCopies.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "benchmarks/app/BenchmarkApplication.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/image/ImageWriter.hpp"

namespace fs = std::filesystem;
using namespace app;

namespace {

struct Fixture {
  // Declared first, so the folder exists before the constructor body hands its path to the
  // environment and writes files into it.
  fs::path folder = platform::makePrivateTemporaryDirectory("velinor-sheetlayout-bench-");
  std::vector<fs::path> files;
  Fixture() {
    // The placement rule lives in the user defaults: keep the runner's own untouched.
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // Four sources whose gradients slant differently: source 0 varies along x alone, while in
    // source 2 the pixel at (300, 10) is (300 + 20) % 256 = 64.
    for (int i = 0; i < 4; ++i) {
      platform::Bitmap b;
      b.width = 1600;
      b.height = 1067;
      b.format = platform::PixelFormat::gray8;
      b.colorSpace = platform::BitmapColorSpace::grayGamma22;
      b.data.resize(static_cast<std::size_t>(b.width * b.height));
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
          b.data[static_cast<std::size_t>(y * b.width + x)] = static_cast<std::uint8_t>((x + y * i) % 256);
      files.push_back(folder / ("source" + std::to_string(i) + ".tif"));
      platform::writeImageFile(b, files.back(), {});
    }
  }
  ~Fixture() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
};

// The first call creates the sources and redirects the settings folder, so it has to come before
// any code that reads or writes the user defaults.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// A canvas of n images in a grid, sources decoded, previews cached.
std::unique_ptr<SheetView> sheet(int n, QSize size) {
  // Qt needs the application object before any widget is constructed.
  bench::benchmarkApplication();
  auto view = std::make_unique<SheetView>();
  view->resize(size);
  // The view is never shown here, and Qt holds back resize events for hidden widgets, so the model
  // is given its size directly.
  view->model().boundsSize = {static_cast<double>(size.width()), static_cast<double>(size.height())};
  // Decodes the four sources ahead of time, which keeps file reading out of the timed loops.
  for (const auto& file : fixture().files) view->model().cache()->entry(file);
  view->model().mutateDocument([&](SheetDocument& d) {
    for (int i = 0; i < n; ++i) {
      // Images cycle through the four files in rows of ten. Number 25 is at column 5, row 2, so
      // its frame starts at (303, 98). The rows wrap after 19, so images from 190 on lie over the
      // first ones, which happens only in the sheets of 200.
      PlacedImage image(UUID::random(), fixture().files[static_cast<std::size_t>(i) % fixture().files.size()],
                        {18.0 + (i % 10) * 57, 18.0 + (i / 10 % 19) * 40, 54, 36});
      image.rotationQuarterTurns = 1;  // not the shortcut: previews come from the cache
      d.images.push_back(image);
    }
  });
  return view;
}

// Renders part of the view into an image of its full size. Passing the region's top left as the
// offset keeps the part at its own coordinates. The image is allocated on each call, so that cost
// is in the timings too.
void paint(SheetView& view, const QRect& region) {
  QImage target(view.size(), QImage::Format_ARGB32_Premultiplied);
  view.render(&target, region.topLeft(), QRegion(region));
}

}  // namespace

// One drag spans the whole benchmark: the press comes before the loop, the release after it, and
// each pass is a single move and its repaint.
static void BM_SheetMoveStep50(benchmark::State& state) {
  auto view = sheet(50, {1000, 760});
  auto& model = view->model();
  // With snapping on, a step of one view unit could be rounded away and leave nothing to repaint.
  model.snapToGrid = false;
  paint(*view, view->rect());  // previews made once
  const auto frame = model.document().images[25].frame;
  // The mouse calls take view coordinates, so the centre of the frame is converted from sheet
  // coordinates. With 50 images none overlap, so this point lies in image 25 alone.
  const Point start = model.sheetToViewTransform().apply(frame.center());
  model.mouseDown({start.x, start.y}, {});
  double dx = 0;
  for (auto _ : state) {
    // Counts the offset from 0 to 101 and then returns to 0, so the image sweeps a short way and
    // never drifts off the sheet, however many passes are run.
    dx = dx > 100 ? 0 : dx + 1;
    model.mouseDragged({start.x + dx, start.y});
    const Rect dirty = model.redrawRect(model.document().images[25]).united(
        model.redrawRect(model.document().images[25]));
    // The model's y grows upwards and the widget's downwards, so the top edge is the height minus
    // maxY: in a 760-high view, a maxY of 140 gives 620. The region is widened by 60 on both
    // sides.
    paint(*view, QRect(static_cast<int>(dirty.x) - 60, view->height() - static_cast<int>(dirty.maxY()),
                       static_cast<int>(dirty.width) + 120, static_cast<int>(dirty.height)));
  }
  model.mouseUp();
}
BENCHMARK(BM_SheetMoveStep50)->Unit(benchmark::kMillisecond);

static void BM_SheetFullRepaint1000x760(benchmark::State& state) {
  auto view = sheet(50, {1000, 760});
  view->model().showRulerGuides = true;
  // This first paint fills the preview cache, so the loop measures drawing from cached previews.
  paint(*view, view->rect());
  for (auto _ : state) paint(*view, view->rect());
}
BENCHMARK(BM_SheetFullRepaint1000x760)->Unit(benchmark::kMillisecond);

static void BM_SheetAutoArrange200(benchmark::State& state) {
  // Called for its side effect: the mode set on the next line goes to the user defaults, which
  // must already point at the temporary folder. Waiting for sheet() to create the fixture would be
  // too late.
  fixture();
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  auto view = sheet(200, {1000, 760});
  // The sheet is not rebuilt between passes, so from the second pass on the arrangement starts
  // from the result of the one before.
  for (auto _ : state) view->model().autoArrange(false, 12);
}
BENCHMARK(BM_SheetAutoArrange200)->Unit(benchmark::kMillisecond);

static void BM_SheetAutoArrangeFitToPage200(benchmark::State& state) {
  fixture();
  NewImagePlacementPreference::setMode(NewImagePlacementMode::fitToPage);
  auto view = sheet(200, {1000, 760});
  for (auto _ : state) view->model().autoArrange(false, 12);
  // The mode outlives this function, so it is put back for benchmarks that run later in the same
  // process.
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
}
BENCHMARK(BM_SheetAutoArrangeFitToPage200)->Unit(benchmark::kMillisecond);

static void BM_SheetPreviewModeSwitch20(benchmark::State& state) {
  auto view = sheet(20, {1000, 760});
  int mode = 0;
  for (auto _ : state) {
    // Steps through modes 1, 2, 3 and 0, so each pass paints in a different mode from the one
    // before.
    mode = (mode + 1) % 4;
    view->model().previewMode = static_cast<SheetPreviewMode>(mode);
    // Without this, later rounds could draw edited previews kept from earlier ones. The decoded
    // sources stay cached.
    view->model().editedPreviewCache.clear();
    paint(*view, view->rect());
  }
}
BENCHMARK(BM_SheetPreviewModeSwitch20)->Unit(benchmark::kMillisecond);

static void BM_EyedropperFirstReading(benchmark::State& state) {
  auto view = sheet(1, {1000, 760});
  auto& model = view->model();
  const Point p = model.sheetToViewTransform().apply(model.document().images[0].frame.center());
  for (auto _ : state) {
    // Dropping the samplers makes each pass a first reading again, while the decoded source
    // remains in the cache.
    model.graySamplers.clear();
    benchmark::DoNotOptimize(model.eyedropperReadout(p));
  }
}
BENCHMARK(BM_EyedropperFirstReading)->Unit(benchmark::kMillisecond);

static void BM_EyedropperLaterReading(benchmark::State& state) {
  auto view = sheet(1, {1000, 760});
  auto& model = view->model();
  const Point p = model.sheetToViewTransform().apply(model.document().images[0].frame.center());
  // One untimed reading prepares the sampler, so the loop sees only the later, cheaper kind.
  model.eyedropperReadout(p);
  for (auto _ : state) benchmark::DoNotOptimize(model.eyedropperReadout(p));
}
BENCHMARK(BM_EyedropperLaterReading)->Unit(benchmark::kMicrosecond);

// On the main thread by design: the window waits for the copy.
static void BM_WriteEditedCopy6000x4000(benchmark::State& state) {
  const auto source = fixture().folder / "large.tif";
  // The 24,000,000-pixel source is written once into the shared folder, reused if the benchmark is
  // entered again, and removed with the fixture.
  if (!fs::exists(source)) {
    platform::Bitmap b;
    b.width = 6000;
    b.height = 4000;
    b.format = platform::PixelFormat::gray8;
    b.colorSpace = platform::BitmapColorSpace::grayGamma22;
    b.data.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x)
        b.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>((x / 24 + y / 16) % 256);
    platform::writeImageFile(b, source, {});
  }
  auto cache = std::make_shared<SourceImageCache>(1600);
  // Loads the source before timing starts, so the loop need not pay for the first cache entry.
  cache->entry(source);
  SheetDocument document = SheetViewModel::makeDefaultDocument();
  PlacedImage image(UUID::random(), source, {18, 18, 576, 384});
  // Set before the push, because the document stores a copy. The document's image and the one
  // passed to writeEditedCopy must carry the same edit.
  image.edits.brightness = 0.1;
  document.images.push_back(image);
  SheetRenderer renderer(cache);
  const auto target = fixture().folder / "large-edited.tif";
  for (auto _ : state) {
    // Each pass writes to the same path, so the first creates the file and the later ones replace
    // it.
    if (!SheetEditedCopies::writeEditedCopy(renderer, document, image, target)) state.SkipWithError("not written");
  }
}
BENCHMARK(BM_WriteEditedCopy6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3);
