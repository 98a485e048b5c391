/*
 * Builds small 16-bit gray rasters in memory and checks what a sampling scan reports about them:
 * the share of black rows, the first and last of them, and the text made from these. The same scan
 * is then fed strip by strip and must agree with one pass over the whole raster. Further checks
 * cover the share of flat rows within an area, the memory peak, and a PDF page that is turned into
 * pixels before it is scanned.
 */
#include "VelinorApp/SheetRendering/SheetRenderProbe.hpp"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace app;
using platform::Bitmap;

namespace {

// Rows from the top; black where black(y) holds, else white.
Bitmap rows(int width, int height, const std::function<bool(int)>& black) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray16;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  // The cast comes first so that the whole product is computed as size_t. Rows are packed without
  // padding at two bytes a sample, which the running pointer in the loop relies on.
  b.data.resize(static_cast<std::size_t>(width) * height * 2);
  auto* p = reinterpret_cast<std::uint16_t*>(b.data.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *p++ = black(y) ? 0 : 65535;
  return b;
}

}  // namespace

TEST(SheetRenderProbe, SamplesEveryStepAndDescribesTheBlackRows) {
  struct Case {
    int height;
    std::function<bool(int)> black;
    double fraction;
    // These are sampled rows, so the last one can lie before the true end of the black: at step 4,
    // rows 400 to 499 end at 496.
    std::optional<int> first, last;
    std::string description;
  };
  // The step is the height divided by 240, rounded down, and at least 1, so the short rasters have
  // every row read. At 7920 rows the step is 33 and 24 of 240 samples are black. The bottom edge
  // counts as reached when the last sample is black, even though 32 unread rows follow row 7887.
  const std::vector<Case> cases = {
      {1, [](int) { return true; }, 1.0, 0, 0, "BLACK 100.0% of rows, from row 0 to 0 of 1 — reaches the bottom edge (truncated render)"},
      {100, [](int y) { return y >= 90; }, 0.1, 90, 99, "BLACK 10.0% of rows, from row 90 to 99 of 100 — reaches the bottom edge (truncated render)"},
      // 1000 rows: step 4, rows 0 … 996 (250 samples); 400 … 499 gives 25 black.
      {1000, [](int y) { return y >= 400 && y < 500; }, 0.1, 400, 496, "BLACK 10.0% of rows, from row 400 to 496 of 1000"},
      // A Letter raster at 720 ppi: step 33, the last sampled row is 7887.
      {7920, [](int y) { return y >= 7128; }, 0.1, 7128, 7887, "BLACK 10.0% of rows, from row 7128 to 7887 of 7920 — reaches the bottom edge (truncated render)"},
      {100, [](int) { return false; }, 0, std::nullopt, std::nullopt, "black 0.0% — clean"},
      {100, [](int y) { return y < 2; }, 0.02, 0, 1, "black 2.0% — clean"},  // exactly 0.02 is not partly black
  };
  for (const auto& c : cases) {
    const auto probe = SheetRenderProbe::scan(rows(300, c.height, c.black), 240);
    EXPECT_NEAR(probe.blackRowFraction, c.fraction, 1e-9) << c.height;
    EXPECT_EQ(probe.firstBlackRow, c.first) << c.height;
    EXPECT_EQ(probe.lastBlackRow, c.last) << c.height;
    EXPECT_EQ(probe.height, c.height);
    EXPECT_EQ(probe.description(), c.description);
  }
  // A bitmap without pixels must give the default probe rather than divide by a height of zero.
  EXPECT_EQ(SheetRenderProbe::scan(Bitmap{}, 240), SheetRenderProbe{});
  // A row black only in part is not black.
  Bitmap half = rows(128, 10, [](int) { return true; });
  // Index 127 is the last pixel of row 0 at a width of 128. One white pixel at the right edge
  // takes that row out of the count, leaving 9 of 10.
  reinterpret_cast<std::uint16_t*>(half.data.data())[127] = 65535;
  EXPECT_EQ(SheetRenderProbe::scan(half, 240).blackRowFraction, 0.9);
}

TEST(SheetRenderProbe, StripsGiveTheSameProbeAsTheWholeRaster) {
  const Bitmap whole = rows(64, 1000, [](int y) { return y % 7 == 0 || y > 950; });
  SheetRowSampler sampler(64, 1000, 240);
  // The strips start at rows 0, 333, 666 and 999, none but the first a multiple of the step 4. The
  // sampler therefore has to pick rows by their place in the whole raster: in the second strip the
  // first sampled row is 336, the strip's own row 3. The last strip is one row high and holds no
  // sample.
  for (int top = 0; top < 1000; top += 333) {
    Bitmap strip = whole;
    const int n = std::min(333, 1000 - top);
    strip.height = n;
    strip.data.assign(whole.row(top), whole.row(top) + strip.bytesPerRow() * n);
    sampler.add(strip, top);
  }
  EXPECT_EQ(sampler.probe(), SheetRenderProbe::scan(whole, 240));
}

TEST(SheetRenderProbe, FlatRowsInsideTheArea) {
  // A horizontal ramp in rows 0 … 49, flat white below.
  Bitmap b = rows(200, 100, [](int) { return false; });
  auto* p = reinterpret_cast<std::uint16_t*>(b.data.data());
  // The largest value is 199 × 327 = 65073, so the ramp never wraps around in 16 bits.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 200; ++x) p[y * 200 + x] = static_cast<std::uint16_t>(x * 327);
  EXPECT_NEAR(flatRowFraction(b, 240, {0, 0, 200, 100}), 0.5, 1e-9);
  EXPECT_EQ(flatRowFraction(b, 240, {0, 0, 200, 50}), 0.0);
  EXPECT_EQ(flatRowFraction(b, 240, {0, 0, 200, 1}), 0.0);  // under two rows
  // The area starts at x = 500, outside the 200 pixel width, so nothing is left to measure.
  EXPECT_EQ(flatRowFraction(b, 240, {500, 0, 10, 10}), 0.0);
}

TEST(SheetRenderProbe, TheMemoryPeakOnlyRises) {
  resetRenderMemoryPeak();
  const auto start = renderMemoryPeakMiB();
  const auto now = logRenderMemory("probe test");
  // Memory use differs from run to run, so only lower bounds are checked: the peak may not fall
  // below its value after the reset or below the reading just logged.
  EXPECT_GE(renderMemoryPeakMiB(), std::max(start, now));
  EXPECT_GT(now, 0);
}

TEST(SheetRenderProbe, ProbesTheFirstPageOfAPDF) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "probe.pdf";
  {
    // The painter is declared after the writer and so destroyed first, which ends the painting.
    // The block closes before the file is read, as the PDF is complete only then.
    QPdfWriter writer(QString::fromStdString(path.string()));
    // At 72 dpi one painter unit is one point, so the rectangle below covers 50 of the page's 200
    // points.
    writer.setResolution(72);
    writer.setPageMargins({0, 0, 0, 0});
    writer.setPageSize(QPageSize(QSizeF(100, 200), QPageSize::Point));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 150, 100, 50), Qt::black);  // the bottom quarter
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> pdf((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(path);
  const auto probe = SheetRenderProbe::probeFirstPDFPage(pdf, 50);
  ASSERT_TRUE(probe);
  // The page is twice as high as wide, so a width of 50 pixels gives 100 rows.
  EXPECT_EQ(probe->height, 100);
  EXPECT_NEAR(probe->blackRowFraction, 0.25, 0.03);
  EXPECT_NE(probe->description().find("reaches the bottom edge"), std::string::npos);
  // Bytes that are no PDF and a size of zero both give an empty result, not a probe of an empty
  // page.
  EXPECT_FALSE(SheetRenderProbe::probeFirstPDFPage({'n', 'o', 't'}, 50));
  EXPECT_FALSE(SheetRenderProbe::probeFirstPDFPage(pdf, 0));
}
