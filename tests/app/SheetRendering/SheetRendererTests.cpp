/*
 * Runs the sheet renderer on small source images written to a temporary folder and checks the
 * pixels, progress reports, log lines and leftover files that result. The geometry tests need no
 * files; the others build a document around one image, render a single tile or a whole sheet
 * through a shared source cache, and read the raster back from disk. A log collector hooks into
 * the system log while it lives, so it has to exist before the render whose lines are checked.
 * Failing renders are told apart by their last progress text and by the absence of a probe.
 */
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"

#include "platform/core/SystemLog.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/image/RenderCancellation.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

using namespace app;
namespace fs = std::filesystem;
using platform::Bitmap;
using platform::Image;
using platform::PixelFormat;
using platform::Rect;

namespace {

// Collects the log records of the "export" category for as long as it lives. The hook keeps a
// pointer to this object, so the destructor has to remove it before the members go.
class LogLines {
 public:
  LogLines() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      if (record.category == "export") lines_.push_back(record);
    });
  }
  ~LogLines() { platform::SystemLog::captureForTesting({}); }
  std::vector<platform::LogRecord> lines() const {
    // Returns a copy made under the lock, so callers can walk through the lines while further
    // records arrive.
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool contains(const std::string& text) const {
    for (const auto& line : lines())
      if (line.message.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  // Mutable so that the const readers can lock it too.
  mutable std::mutex mutex_;
  std::vector<platform::LogRecord> lines_;
};

Bitmap gray8(int width, int height, const std::function<std::uint8_t(int, int)>& value) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  b.data.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.row(y)[x] = value(x, y);
  return b;
}

// GoogleTest creates a new fixture object for each test, so no test sees images cached by another.
// The folder has a fixed name and is removed with its contents after each test.
class SheetRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = fs::temp_directory_path() / "sheet-renderer-tests"; fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }

  // A gray source file of the given size, value from (x, y) with rows from the top.
  fs::path source(const std::string& name, int width, int height, const std::function<std::uint8_t(int, int)>& value) {
    const fs::path path = folder_ / name;
    platform::writeImageFile(gray8(width, height, value), path, {});
    return path;
  }
  // One image filling a 1 × 1 in sheet (72 × 72 points).
  SheetDocument smallSheet(const fs::path& file) {
    SheetDocument document;
    document.layout.paperSize = {72, 72};
    document.layout.imageableBounds = {0, 0, 72, 72};
    document.layout.mirrorDefault = false;
    document.images.emplace_back(UUID(), file, Rect{0, 0, 72, 72});
    return document;
  }
  // Lists raster files by their name prefix in the shared temporary folder. Tests compare the list
  // before and after a render instead of expecting it to be empty, so files that were already
  // there do not matter.
  std::vector<fs::path> leftovers() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().rfind("velinor-sheet-", 0) == 0) found.push_back(e.path());
    return found;
  }

  fs::path folder_;
  std::shared_ptr<SourceImageCache> cache_ = std::make_shared<SourceImageCache>(1600);
};

// Renders the tile to 8-bit gray first, so tests can compare plain values from 0 to 255 whatever
// form the image has inside.
std::uint32_t tileValue(const Image& tile, int x, int yFromTop) {
  const Bitmap b = platform::ImageContext(platform::WorkingSpace::sRGB).render(tile, PixelFormat::gray8);
  return b.component(x, yFromTop, 0);
}

}  // namespace

TEST(SheetGeometry, FitTileCentresOnWholePixelsAndResamplesOnlyWhenScaled) {
  // The crop gives the constant image a size; without one it cannot be fitted, as the uncropped
  // case below shows.
  const Image tile = Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 100, 50});
  // Scale within 1e-4 of 1: unscaled, moved by a whole number of pixels.
  const auto same = fitTile(tile, {10.3, 20, 100.005, 60});
  ASSERT_TRUE(same);
  // The smaller of the scales 1.00005 and 1.2 counts, and it is close enough to 1 to be dropped.
  // Centring gives x = 10.3 + 0.005 / 2 = 10.3025, rounded to 10, and y = 20 + (60 − 50) / 2 = 25.
  EXPECT_EQ(same->extent(), (Rect{10, 25, 100, 50}));
  const auto half = fitTile(tile, {0, 0, 50, 50});
  ASSERT_TRUE(half);
  // The scale is min(50 / 100, 50 / 50) = 0.5, so the tile becomes 50 × 25 and its centre lies at
  // half the frame's height. One pixel of tolerance allows for rounding in the resampling.
  EXPECT_NEAR(half->extent().width, 50, 1);
  EXPECT_NEAR(half->extent().minY() + half->extent().height / 2, 25, 1);
  EXPECT_FALSE(fitTile(tile, {0, 0, 0, 10}));
  EXPECT_FALSE(fitTile(Image::constant({1, 1, 1, 1}), {0, 0, 10, 10}));
  EXPECT_FALSE(fitTile(Image(), {0, 0, 10, 10}));
}

TEST(SheetGeometry, QuarterTurnsUseTheLowTwoBits) {
  const Image tile = Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 40, 10});
  // 5 & 3 is 1, a quarter turn that makes 40 × 10 into 10 × 40; 4 & 3 is 0, which leaves the tile
  // as it is.
  EXPECT_EQ(orientedImage(tile, 5).extent(), orientedImage(tile, 1).extent());
  EXPECT_EQ(orientedImage(tile, 1).extent().width, 10);
  EXPECT_EQ(orientedImage(tile, 4).extent(), tile.extent());
  // Points become pixels by side × ppi / 72: 612 × 720 / 72 = 6120.
  EXPECT_EQ(SheetRenderer::rasterSide(612, 720), 6120);
  EXPECT_EQ(SheetRenderer::rasterSide(0.05, 720), 1);  // 0.5 rounds away from zero
}

TEST_F(SheetRendererTest, NegativeTilesMirrorInvertAndOrientTheirCurve) {
  // Left half black, right half white.
  const fs::path file = source("halves.png", 20, 10, [](int x, int) { return x < 10 ? 0 : 255; });
  SheetDocument document = smallSheet(file);
  SheetRenderer renderer(cache_);
  // Refers into the document's image list. Once the document is assigned anew further down, the
  // image is fetched again from it instead of through this reference.
  const PlacedImage& image = document.images.front();

  // Plain negative: inverted, not mirrored.
  auto tile = renderer.renderTile(image, document);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tileValue(*tile, 0, 0), 255u);
  EXPECT_EQ(tileValue(*tile, 19, 0), 0u);

  // Mirrored by the layout.
  document.layout.mirrorDefault = true;
  // Mirroring brings the white half of the source to the left, and the inversion turns it black.
  EXPECT_EQ(tileValue(*renderer.renderTile(image, document), 0, 0), 0u);

  // Device values are never mirrored in the negative mode, whatever the override says.
  document.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  document.images.front().mirrorOverride = true;
  EXPECT_EQ(tileValue(*renderer.renderTile(document.images.front(), document), 0, 0), 255u);

  // A curve without a domain: kept for a negative process, flipped for a positive one.
  document = smallSheet(file);
  TileProfile profile;
  // Flipping reverses the entries and takes each from 100: 100 − 60, 100 − 20, 100 − 20. The
  // entries are percentages of full white, so 60 comes out near 153. The lopsided values make a
  // missing flip or a swapped end visible.
  profile.curve = {20, 20, 60};  // flipped: {40, 80, 80}
  document.defaultProfile = profile;
  tile = renderer.renderTile(document.images.front(), document);
  EXPECT_NEAR(tileValue(*tile, 0, 0), 0.6 * 255, 5);   // black inverted to white → last entry
  EXPECT_NEAR(tileValue(*tile, 19, 0), 0.2 * 255, 5);  // white inverted to black → first entry
  document.defaultProfile->processKind = ProcessKind::positive;
  tile = renderer.renderTile(document.images.front(), document);
  EXPECT_NEAR(tileValue(*tile, 0, 0), 0.4 * 255, 5);   // never inverted: black → first entry
  EXPECT_NEAR(tileValue(*tile, 19, 0), 0.8 * 255, 5);
  // A stated domain that matches the process switches the flip off, so black now gets the first
  // entry of the curve as written, 20.
  document.defaultProfile->curveDomain = CorrectionDomain::positive;
  EXPECT_NEAR(tileValue(*renderer.renderTile(document.images.front(), document), 0, 0), 0.2 * 255, 5);

  // A missing source gives no tile.
  fs::remove(file);
  // The image passed in still names the file just removed, which this renderer has loaded several
  // times before. The result has to be empty all the same.
  EXPECT_FALSE(renderer.renderTile(document.images.front(), smallSheet(folder_ / "gone.png")));
}

TEST_F(SheetRendererTest, RendersALetterSheetTo720ppiSixteenBitGrayWithTextsAndLines) {
  LogLines log;
  const fs::path file = source("ramp.png", 240, 320, [](int x, int) { return static_cast<std::uint8_t>(x); });
  SheetDocument document;  // Letter
  document.images.emplace_back(UUID(), file, Rect{36, 36, 540, 720});
  // This file does not exist. One image that cannot be loaded must not stop the sheet, and its
  // frame lies wholly within that of the ramp.
  document.images.emplace_back(UUID(), folder_ / "deleted.png", Rect{100, 100, 100, 100});
  SheetRenderer renderer(cache_);
  std::vector<std::pair<std::string, double>> reports;
  const auto raster = renderer.renderFinalSheet(
      document, 16, std::nullopt, [&](const std::string& text, double f) { reports.emplace_back(text, f); }, 720);
  ASSERT_TRUE(raster);
  const auto header = platform::readImageHeader(raster->file());
  EXPECT_EQ(header.pixelWidth, 6120);
  EXPECT_EQ(header.pixelHeight, 7920);
  EXPECT_EQ(header.dpiX.value_or(0), 720);
  EXPECT_EQ(raster->bitsPerComponent(), 16);

  // At least the first text, one strip and "Done" are needed, which also keeps the index of the
  // second to last report in range.
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (std::pair<std::string, double>{"Compositing…", 0.02}));
  EXPECT_EQ(reports[1].first, "Rendering sheet…");
  // The strips take the progress up to 0.9; the rest is left for the work between the last strip
  // and "Done".
  EXPECT_NEAR(reports[reports.size() - 2].second, 0.9, 1e-9);
  EXPECT_EQ(reports.back(), (std::pair<std::string, double>{"Done", 1.0}));
  ASSERT_TRUE(renderer.lastProbe());
  EXPECT_FALSE(renderer.lastProbe()->isPartlyBlack());
  // 6120 × 7920 is 48,470,400 pixels, logged as 48 Mpx.
  EXPECT_TRUE(log.contains("renderFinalSheet: 6120x7920 (48 Mpx, 16-bit) — black "));
  EXPECT_TRUE(log.contains("memory: render start — "));
  EXPECT_TRUE(log.contains("memory: sheet CIImage composed — "));
  EXPECT_TRUE(log.contains("memory: render complete — "));
  EXPECT_TRUE(log.contains("renderFinalSheet: render — image area intact"));

  const fs::path saved = folder_ / "saved.tif";
  raster->saveAs(saved);
  const auto back = platform::readImageRaster(saved);
  EXPECT_EQ(back.bitsPerSample, 16);
  EXPECT_EQ(back.sample(0, 0, 0), 65535u);  // white paper outside the image
}

// A chart with white rows between its bands of patches: the sheet keeps the
// chart's own device values, negated, and its white rows are no sign of a
// failed render; a ramp sheet with no flat row at all says the same.
TEST_F(SheetRendererTest, SheetsKeepTheirValuesAndTheirOwnWhiteRowsAreNoFault) {
  // 1 × 1 in at 100 ppi: four bands of 15 rows, each of four patches, 10 white rows around each band.
  const auto patch = [](int x, int y) -> std::uint8_t {
    // Each band takes 25 rows, 10 white and then 15 of patches, and the patches shift by one
    // column from band to band. At (30, 40) the band is 1 and 40 % 25 = 15, so the value is 20 +
    // 50 × ((1 + 1) % 4) = 120. No patch is as bright as the white rows.
    const int band = y / 25;
    if (y % 25 < 10) return 255;
    return static_cast<std::uint8_t>(20 + 50 * ((x / 25 + band) % 4));
  };
  // Untagged: device values, which the negative takes as they are.
  const auto untagged = [&](const std::string& name, int width, int height, const std::function<std::uint8_t(int, int)>& value) {
    platform::ImageWriteOptions options;
    options.embedProfile = false;
    platform::writeImageFile(gray8(width, height, value), folder_ / name, options);
    return folder_ / name;
  };
  const fs::path chart = untagged("chart.png", 100, 100, patch);
  const fs::path ramp = untagged("ramp.png", 256, 256, [](int x, int) { return static_cast<std::uint8_t>(x); });
  struct Case {
    const char* what;
    fs::path file;
    std::function<std::uint8_t(int, int)> value;  // of the 100 ppi source at raster (x, y) of 720
    // Both sources fill 720 raster pixels, so one raster pixel covers about 0.14 source pixels of
    // the chart and 0.36 of the ramp.
    double sourcePixelsPerRaster;
  };
  const std::vector<Case> cases{
      {"chart with white rows", chart, patch, 100.0 / 720},
      {"ramp", ramp, [](int x, int) { return static_cast<std::uint8_t>(x); }, 256.0 / 720},
  };
  for (const auto& c : cases) {
    // Created inside the loop so that lines from the first case cannot satisfy the second, and so
    // that its hook is gone before the next one is set.
    LogLines log;
    SheetDocument document = smallSheet(c.file);
    SheetRenderer renderer(cache_);
    const auto raster = renderer.renderFinalSheet(document, 16, std::nullopt, {}, 720);
    ASSERT_TRUE(raster) << c.what;
    EXPECT_TRUE(log.contains("renderFinalSheet: render \u2014 image area intact")) << c.what;
    EXPECT_FALSE(log.contains("INSIDE THE IMAGE AREA")) << c.what;
    // Away from the edges of patches, where the Lanczos reduction blends them.
    const auto back = platform::readImageRaster(raster->file());
    int compared = 0;
    for (int y = 0; y < raster->height(); y += 9)
      for (int x = 0; x < raster->width(); x += 7) {
        // Maps the centre of the raster pixel, not its corner: for the chart x = 359 gives 359.5 ×
        // 100 / 720 = 49.93, still in column 49.
        const double sx = (x + 0.5) * c.sourcePixelsPerRaster, sy = (y + 0.5) * c.sourcePixelsPerRaster;
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        bool inside = true;
        // Looks at the 9 × 9 source pixels around the point and stops at the first that differs.
        // The upper limit of 1000 lies past the source, where the value functions still answer, so
        // patch pixels close to the right or bottom edge are left out as well.
        for (int dy = -4; dy <= 4 && inside; ++dy)
          for (int dx = -4; dx <= 4 && inside; ++dx)
            inside = c.value(std::clamp(ix + dx, 0, 1000), std::clamp(iy + dy, 0, 1000)) == c.value(ix, iy);
        // Neighbours in the ramp always differ, so this rule applies to the chart alone and the
        // ramp is compared at every point.
        if (!inside && c.file == chart) continue;
        // 257 stretches 8 bits to 16, as 255 × 257 = 65535; a patch of 20 becomes 235 × 257 =
        // 60395. The ramp is interpolated between pixel centres, hence sx − 0.5 instead of the
        // whole column number. The tolerance is one and a half 8-bit levels.
        const double wanted = (255.0 - (c.file == chart ? c.value(ix, iy) : sx - 0.5)) * 257.0;
        ASSERT_NEAR(static_cast<double>(back.sample(x, y, 0)), wanted, 1.5 * 257) << c.what << " at " << x << ", " << y;
        ++compared;
      }
    // Guards against a comparison that passes because nearly all points were skipped.
    EXPECT_GT(compared, 1000) << c.what;
  }
}

TEST_F(SheetRendererTest, EmptyAndBrokenSheets) {
  LogLines log;
  SheetRenderer renderer(cache_);
  std::vector<std::string> texts;
  const auto record = [&](const std::string& text, double) { texts.push_back(text); };

  SheetDocument blank;
  blank.layout.paperSize = {72, 36};
  const auto white = renderer.renderFinalSheet(blank, 8, std::nullopt, record, 72);
  ASSERT_TRUE(white);
  EXPECT_EQ(platform::readImageRaster(white->file()).sample(10, 10, 0), 255u);
  EXPECT_FALSE(log.contains("renderFinalSheet: render —"));  // no images, no flat-row line

  // Every image failed to load: its frame is flat white.
  SheetDocument missing = smallSheet(folder_ / "nowhere.png");
  // The render still returns a raster here; the failed image shows only in the log.
  ASSERT_TRUE(renderer.renderFinalSheet(missing, 8, std::nullopt, {}, 72));
  EXPECT_TRUE(log.contains("of rows INSIDE THE IMAGE AREA are completely flat. Part of the page did not render"));

  texts.clear();
  SheetDocument empty;
  empty.layout.paperSize = {0, 792};
  EXPECT_FALSE(renderer.renderFinalSheet(empty, 16, std::nullopt, record, 720));
  // A sheet without width ends after the first text, with no "Done".
  EXPECT_EQ(texts, std::vector<std::string>{"Compositing…"});

  // Past what one raster file holds (72000 × 72000 × 2 bytes): refused at once, no file left.
  texts.clear();
  SheetDocument huge;
  huge.layout.paperSize = {7200, 7200};
  // Taken before the refused render, so a file created and then left behind would show as a
  // difference.
  const auto before = leftovers();
  EXPECT_FALSE(renderer.renderFinalSheet(huge, 16, std::nullopt, record, 720));
  EXPECT_TRUE(log.contains("renderFinalSheet: 72000x72000 is too large for one raster file"));
  EXPECT_EQ(texts, std::vector<std::string>{"Compositing…"});
  EXPECT_EQ(leftovers(), before);

  // A calibration sheet the composer gives nothing for (an empty paper): nothing, but "Done".
  texts.clear();
  SheetDocument calibration;
  calibration.layout.paperSize = {0, 0};
  calibration.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  calibration.layout.outputMode = SheetOutputMode::positivePrint;
  // These settings lead to the calibration path, which has its own first text and reports "Done"
  // even when it produces nothing, unlike the empty sheet above.
  EXPECT_FALSE(renderer.renderFinalSheet(calibration, 16, std::nullopt, record, 720));
  EXPECT_EQ(texts, (std::vector<std::string>{"Rendering calibration sheet…", "Done"}));
  // The same renderer made two rasters earlier in this test, so a render without a result has to
  // clear the probe of the one before.
  EXPECT_FALSE(renderer.lastProbe());
}

TEST_F(SheetRendererTest, ACancelledRenderReturnsNothingAndLeavesNoFile) {
  const fs::path file = source("gray.png", 50, 50, [](int, int) { return 128; });
  SheetDocument document = smallSheet(file);
  document.layout.paperSize = {360, 360};
  SheetRenderer renderer(cache_);
  const auto before = leftovers();

  // Covers both ends: a token cancelled before the render starts, and one cancelled when all
  // strips are done but the result is not yet handed over.
  for (const bool afterLastStrip : {false, true}) {
    auto token = std::make_shared<platform::RenderCancellation>();
    const auto previous = platform::RenderCancellation::publish(token);
    bool done = false;
    if (!afterLastStrip) token->cancel();
    const auto raster = renderer.renderFinalSheet(document, 16, std::nullopt, [&](const std::string& text, double f) {
      // A progress of 0.9 is reached with the last strip, so only a check made after the strips
      // can still notice this cancellation.
      if (afterLastStrip && f >= 0.9 && text == "Rendering sheet…") token->cancel();
      done = done || text == "Done";
    }, 720);
    // Put back before the checks and before the next render, which would otherwise find a
    // cancelled token on this thread.
    platform::RenderCancellation::restore(previous);
    EXPECT_FALSE(raster) << afterLastStrip;
    EXPECT_FALSE(renderer.lastProbe()) << afterLastStrip;
    EXPECT_FALSE(done) << afterLastStrip;
  }
  EXPECT_EQ(leftovers(), before);

  // A token on another thread leaves this render alone.
  auto other = std::make_shared<platform::RenderCancellation>();
  std::thread([&] {
    const auto previous = platform::RenderCancellation::publish(other);
    other->cancel();
    // The thread is joined before the render below starts, so the other token is certain to have
    // been cancelled by then. That render also shows that the renderer works again after two
    // cancelled ones.
    platform::RenderCancellation::restore(previous);
  }).join();
  EXPECT_TRUE(renderer.renderFinalSheet(document, 8, std::nullopt, {}, 72));
}

TEST_F(SheetRendererTest, ABlackBottomIsReportedAsATruncatedRender) {
  LogLines log;
  // The bottom tenth of the source is white, so black in the negative.
  const fs::path file = source("bottom.png", 100, 100, [](int, int y) { return y >= 90 ? 255 : 0; });
  SheetDocument document = smallSheet(file);
  document.layout.paperSize = {72, 72};
  SheetRenderer renderer(cache_);
  // A partly black page is still returned as a raster; the fault is only logged and kept in the
  // probe.
  ASSERT_TRUE(renderer.renderFinalSheet(document, 8, std::nullopt, {}, 720));
  ASSERT_TRUE(renderer.lastProbe());
  // Rows 90 to 99 of 100 are a tenth of the page. The tolerance allows for sampled rows and for
  // the blended edge where the source is scaled up.
  EXPECT_NEAR(renderer.lastProbe()->blackRowFraction, 0.1, 0.02);
  EXPECT_TRUE(log.contains("renderFinalSheet: PAGE IS PARTLY BLACK — BLACK "));
  EXPECT_TRUE(log.contains(" — reaches the bottom edge (truncated render)"));
}
