#include "VelinorApp/SheetRendering/SheetMarks.hpp"

#include "VelinorApp/SheetRendering/SheetRenderer.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <numbers>

using namespace app;
namespace fs = std::filesystem;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;  // rows from the top
  long count = 0;
  bool any() const { return count > 0; }
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
};

// Dark pixels inside the box [x0, x1) × [y0, y1), rows from the top.
Ink inkIn(const Bitmap& b, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(b.width, x1); ++x) {
      if (b.component(x, y, 0) >= 128) continue;
      ++ink.count;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  return ink;
}
// Coverage summed over the box, in whole black pixels.
double darkness(const Bitmap& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += (255.0 - b.component(x, y, 0)) / 255.0;
  return sum;
}
Ink inkOf(const Bitmap& b) { return inkIn(b, 0, 0, b.width, b.height); }

class SheetMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / "sheet-marks-tests";
    fs::create_directories(folder_);
    Bitmap b;
    b.width = 100;
    b.height = 50;
    b.format = PixelFormat::gray8;
    b.colorSpace = platform::BitmapColorSpace::grayGamma22;
    b.data.assign(100 * 50, 128);
    file_ = folder_ / "Tile One.v2.png";
    platform::writeImageFile(b, file_, {});
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A 2 × 2 in sheet with one 100 × 50 image fitted into a 72 × 72 point frame at (36, 36):
  // it lies at (36, 54, 72, 36) points.
  SheetDocument sheet() const {
    SheetDocument document;
    document.layout.paperSize = {144, 144};
    document.layout.imageableBounds = {0, 0, 144, 144};
    document.layout.mirrorDefault = false;
    document.images.emplace_back(UUID(), file_, Rect{36, 36, 72, 72});
    return document;
  }
  // The overlays alone, on white, at ppi.
  Bitmap marks(const SheetDocument& document, double ppi, const std::optional<std::string>& caption = std::nullopt) {
    const int side = static_cast<int>(std::lround(144 * ppi / 72));
    platform::Overlay overlay(side, side);
    drawMarksAndLabels(document, cache_, overlay, caption, ppi / 72, std::chrono::system_clock::now());
    Bitmap b;
    b.width = b.height = side;
    b.format = PixelFormat::gray8;
    b.data.assign(static_cast<std::size_t>(side) * side, 255);
    overlay.drawInto(b, 0);
    return b;
  }

  fs::path folder_, file_;
  SourceImageCache cache_{1600};
};

}  // namespace

TEST(SheetMarkGeometry, LabelBaselineFollowsTheImagesOwnBottomEdge) {
  const Rect r{10, 20, 100, 50};
  const MarginInsets m{/*top*/ 1, /*left*/ 2, /*bottom*/ 3, /*right*/ 4};
  constexpr double pi = std::numbers::pi;
  const struct {
    std::int64_t turns;
    LabelBaseline expected;
  } cases[] = {
      {0, {{10, 20}, 0, 3}},       {1, {{10, 70}, -pi / 2, 2}}, {2, {{110, 70}, pi, 1}},
      {3, {{110, 20}, pi / 2, 4}}, {5, {{10, 70}, -pi / 2, 2}}, {-1, {{110, 20}, pi / 2, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(labelBaseline(r, m, c.turns), c.expected) << c.turns;

  // The mirror axis is the text box's centre carried into the sheet.
  const LabelBaseline upright = labelBaseline(r, m, 0);
  EXPECT_DOUBLE_EQ(labelMirrorAxis(upright, {-5, -30}, 60, 10), 10 - 5 + 30);
  const LabelBaseline left = labelBaseline(r, m, 1);
  EXPECT_NEAR(labelMirrorAxis(left, {-5, -30}, 60, 10), 10 - 25, 1e-9);  // the box's y becomes x
}

TEST_F(SheetMarksTest, LabelTextsNameTheFileTheProfileAndTheCaption) {
  SheetDocument document = sheet();
  const PlacedImage& image = document.images.front();
  EXPECT_EQ(profileLabelText(document, image, std::nullopt), "Tile One.v2");
  EXPECT_EQ(profileLabelText(document, image, std::string()), "Tile One.v2");
  EXPECT_EQ(profileLabelText(document, image, std::string("Baryta · 2880")), "Tile One.v2  ·  Baryta · 2880");
  TileProfile profile;
  profile.name = "Pt/Pd 7";
  document.defaultProfile = profile;
  EXPECT_EQ(profileLabelText(document, image, std::string("Baryta")), "Tile One.v2 — Pt/Pd 7  ·  Baryta");

  EXPECT_FALSE(sheetNeedsOverlays(sheet()));
  for (int which = 0; which < 5; ++which) {
    SheetDocument d = sheet();
    if (which == 0) d.layout.borderInches = 0.25;
    if (which == 1) d.layout.showRegistrationMarks = true;
    if (which == 2) d.layout.showProfileLabels = true;
    if (which == 3) d.images.front().chartCaption = ChartCaption{"Chart", "ink", 1, "Velinor"};
    if (which == 4) d.images.front().markStyle = TrimMarkStyle::line;
    EXPECT_TRUE(sheetNeedsOverlays(d)) << which;
  }
}

TEST_F(SheetMarksTest, BorderAndLabelHavePhysicalSizesAt720ppi) {
  SheetDocument document = sheet();
  document.layout.borderInches = 0.25;
  document.layout.showProfileLabels = true;
  const Bitmap b = marks(document, 720);  // 1440 × 1440; the image is x 360…1080, rows 540…900 from the top
  // A solid frame of 180 pixels hugging the image.
  for (const int row : {361, 539, 901, 1079}) EXPECT_EQ(b.component(720, row, 0), 0u) << row;
  for (const int row : {358, 542, 898, 1082}) EXPECT_EQ(b.component(720, row, 0), 255u) << row;
  EXPECT_EQ(b.component(181, 720, 0), 0u);
  EXPECT_EQ(b.component(178, 720, 0), 255u);

  // The label: 70-pixel text starting at the border's outer edge, 40 pixels below it.
  const auto size = platform::measureText("Tile One.v2", platform::Font{"", 70});
  const Ink label = inkIn(b, 0, 1082, 1440, 1440);
  ASSERT_TRUE(label.any());
  EXPECT_NEAR(label.minX, 180, 12);
  EXPECT_NEAR(label.width(), size.width, 24);
  EXPECT_GE(label.minY, 1080 + 40 - 2);
  EXPECT_LE(label.maxY, 1080 + 40 + size.height + 2);
  EXPECT_GT(label.height(), 40);  // capitals of a 70-pixel font
}

TEST_F(SheetMarksTest, LabelsTurnWithTheImageAndMirrorAboutTheirCentre) {
  SheetDocument document = sheet();
  document.layout.showProfileLabels = true;
  const Ink upright = inkOf(marks(document, 720));
  ASSERT_TRUE(upright.any());
  EXPECT_GT(upright.width(), upright.height());
  EXPECT_NEAR(upright.minX, 360, 12);  // no border: the text starts at the image's edge

  // One quarter turn: the source's 100 × 50 becomes 50 × 100 in the frame (x 540…900),
  // and the label runs downward along the left side, in the left margin.
  document.images.front().rotationQuarterTurns = 1;
  const Bitmap turnedMarks = marks(document, 720);
  const Ink turned = inkOf(turnedMarks);
  ASSERT_TRUE(turned.any());
  EXPECT_GT(turned.height(), turned.width());
  EXPECT_LT(turned.maxX, 540 - 40 + 2);
  EXPECT_NEAR(turned.minY, 1440 - 1080, 12);  // from the top corner down

  // Mirrored by the layout: the same box, different pixels.
  document.images.front().rotationQuarterTurns = 0;
  const Bitmap plain = marks(document, 720);
  document.layout.mirrorDefault = true;
  const Bitmap mirrored = marks(document, 720);
  const Ink m = inkOf(mirrored);
  const double cx = 360 + platform::measureText("Tile One.v2", platform::Font{"", 70}).width / 2;
  EXPECT_NEAR(m.minX, 2 * cx - upright.maxX - 1, 2);
  EXPECT_NEAR(m.maxX, 2 * cx - upright.minX - 1, 2);
  EXPECT_EQ(m.minY, upright.minY);
  EXPECT_NE(mirrored.data, plain.data);
  // Device values: never mirrored.
  document.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  EXPECT_EQ(marks(document, 720).data, plain.data);
}

TEST_F(SheetMarksTest, CaptionsTrimAndRegistrationMarks) {
  // A chart caption appears without profile labels: three lines under the image, upright.
  SheetDocument document = sheet();
  document.images.front().chartCaption = ChartCaption{"Step Wedge 51", "K7-warm", 2, "Velinor"};
  const Bitmap captioned = marks(document, 720);
  const Ink caption = inkOf(captioned);
  ASSERT_TRUE(caption.any());
  EXPECT_NEAR(caption.minX, 360, 12);
  EXPECT_GE(caption.minY, 900 + 60);               // 6 points under the image
  EXPECT_LE(caption.maxY, 900 + 60 + 3 * 130 + 40);
  EXPECT_GT(caption.width(), caption.height());

  // An image whose source is gone gets nothing at all.
  SheetDocument gone = document;
  gone.layout.borderInches = 0.25;
  gone.layout.showProfileLabels = gone.layout.showRegistrationMarks = true;
  gone.images.front().markStyle = TrimMarkStyle::crosshair;
  gone.images.front().sourceURL = folder_ / "missing.png";
  EXPECT_FALSE(inkOf(marks(gone, 720)).any());

  // At 72 ppi registration lines stay a full pixel wide; crosses sit 18 points out
  // from the image's corners (no border), arms of 9.
  SheetDocument reg = sheet();
  reg.layout.showRegistrationMarks = true;
  const Bitmap r = marks(reg, 72);  // image at x 36…108, rows 54…90 from the top
  const Ink lowerLeft = inkIn(r, 0, 90, 36, 144);  // the cross at (18, row 108)
  EXPECT_NEAR(lowerLeft.minX, 18 - 9, 1);
  EXPECT_NEAR(lowerLeft.maxX, 18 + 9, 1);
  EXPECT_NEAR(darkness(r, 0, 90, 36, 144), 2 * 18 - 1, 3);  // two arms of 18 × 1 pixels

  // Trim marks: lines around the margin box, never thinner than half a pixel.
  SheetDocument trim = sheet();
  trim.images.front().markStyle = TrimMarkStyle::line;
  trim.images.front().margins = MarginInsets{10, 10, 10, 10};
  const Bitmap t = marks(trim, 72);
  EXPECT_NEAR(darkness(t, 30, 98, 114, 102), 84 * 0.5, 3);  // the bottom edge at row 100, 0.5 wide
  SheetDocument cross = trim;
  cross.images.front().markStyle = TrimMarkStyle::crosshair;
  const Ink arms = inkIn(marks(cross, 720), 0, 0, 1440, 1440);
  EXPECT_NEAR(arms.minX, 260 - 90, 4);  // 9 points from the margin box's corner
}

TEST_F(SheetMarksTest, TheRendererDrawsMarksIntoTheSheet) {
  std::vector<std::string> lines;
  std::mutex mutex;
  platform::SystemLog::captureForTesting([&](const platform::LogRecord& record) {
    std::lock_guard lock(mutex);
    lines.push_back(record.message);
  });
  SheetDocument document = sheet();
  document.layout.borderInches = 0.25;
  document.layout.outputMode = SheetOutputMode::positivePrint;
  document.layout.pixelColorMode = PixelColorMode::appManagedRGB;
  std::vector<std::pair<std::string, double>> reports;
  SheetRenderer renderer(std::make_shared<SourceImageCache>(1600));
  const auto raster = renderer.renderFinalSheet(
      document, 8, std::nullopt, [&](const std::string& text, double f) { reports.emplace_back(text, f); }, 720);
  platform::SystemLog::captureForTesting({});
  ASSERT_TRUE(raster);
  const auto back = platform::readImageRaster(raster->file());
  EXPECT_EQ(back.sample(720, 361, 0), 0u);    // border
  EXPECT_EQ(back.sample(720, 358, 0), 255u);  // paper
  EXPECT_GT(back.sample(720, 720, 0), 64u);  // the image itself, untouched
  EXPECT_LT(back.sample(720, 720, 0), 192u);
  const std::vector<std::pair<std::string, double>> expected{
      {"Compositing…", 0.02}, {"Rendering color…", 0.1}, {"Drawing marks and labels…", 0.92},
      {"Rendering color…", 0.9}, {"Done", 1.0}};
  EXPECT_EQ(reports, expected);
  bool named = false;
  for (const auto& line : lines) named = named || line.find("(2 Mpx, 8-bit, overlays drawn in place) — ") != std::string::npos;
  EXPECT_TRUE(named);
}
