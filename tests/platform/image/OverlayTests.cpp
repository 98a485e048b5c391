/*
 * Renders strokes and text through Overlay into white bitmaps and checks the pixels that come out.
 * Shapes are recorded first, in a space whose y runs up, and a helper then draws them strip by
 * strip and joins the strips into one raster whose rows run down. A second helper reduces a raster
 * to the bounding box and total darkness of its ink, which lets text be checked by tolerances
 * while strokes are checked pixel by pixel.
 */
#include "platform/image/Overlay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::AffineTransform;
using platform::Bitmap;
using platform::Font;
using platform::Overlay;
using platform::PixelFormat;

namespace {

// Every byte is 0xff, so 16-bit samples start at 65535 and RGBA starts opaque. Width and format
// are set before bytesPerRow() is asked for the buffer size.
Bitmap white(int width, int height, PixelFormat format) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = format;
  b.data.assign(b.bytesPerRow() * static_cast<std::size_t>(height), 0xff);
  return b;
}

// The whole raster drawn through strips of `rows` rows, then joined.
Bitmap drawn(const Overlay& overlay, int width, int height, int rows, PixelFormat format = PixelFormat::gray8) {
  Bitmap whole = white(width, height, format);
  for (int top = 0; top < height; top += rows) {
    // The last strip is cut to what remains: 80 rows in strips of 33 give 33, 33 and 14, so the
    // copy below stays inside the whole raster.
    Bitmap strip = white(width, std::min(rows, height - top), format);
    overlay.drawInto(strip, top);
    std::copy(strip.data.begin(), strip.data.end(), whole.row(top));
  }
  return whole;
}

// Starts as an empty box, so the first dark pixel sets all four bounds. With no dark pixel the
// width and height come out negative.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;  // rows from the top
  long dark = 0;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
};

Ink inkOf(const Bitmap& b, std::uint32_t below = 128) {
  Ink ink;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const std::uint32_t v = b.component(x, y, 0);
      // Summed before the threshold is applied, so faint antialiased edges count too: an 8-bit
      // value of 200 adds 55 but does not widen the box.
      ink.dark += (bytesPerComponent(b.format) == 2 ? 65535 : 255) - v;
      if (v >= below) continue;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  return ink;
}

}  // namespace

TEST(Overlay, StrokesLandOnTheirPixelsWhateverTheStrips) {
  Overlay overlay(100, 80);
  overlay.strokeRect({10, 10, 40, 20}, 4);                      // y up: rows 48…72 from the top
  overlay.strokeSegments({{{70, 0}, {70, 80}}}, 2);             // columns 69 and 70
  const Bitmap once = drawn(overlay, 100, 80, 80);
  // Neither 7 nor 33 divides 80, so these runs also end on a short strip.
  for (const int rows : {1, 7, 33}) EXPECT_EQ(drawn(overlay, 100, 80, rows).data, once.data) << rows;

  EXPECT_EQ(once.component(69, 40, 0), 0u);
  EXPECT_EQ(once.component(70, 40, 0), 0u);
  EXPECT_EQ(once.component(68, 40, 0), 255u);
  EXPECT_EQ(once.component(71, 40, 0), 255u);
  // The rectangle's line is centred on its edge, corners mitred solid.
  EXPECT_EQ(once.component(8, 80 - 8 - 1, 0), 0u);
  // The stroke reaches 2 to each side of the edge at 10, from 8 to 12, so 11 is the last dark
  // pixel. Height y in the overlay is row 80 - y - 1.
  EXPECT_EQ(once.component(11, 80 - 11 - 1, 0), 0u);
  EXPECT_EQ(once.component(13, 80 - 13 - 1, 0), 255u);  // inside
  EXPECT_EQ(once.component(7, 80 - 20, 0), 255u);      // outside
  EXPECT_EQ(once.component(30, 80 - 20, 0), 255u);     // the middle stays white

  // Sixteen-bit gray and premultiplied RGBA darken the same pixels; alpha stays opaque.
  const Bitmap wide = drawn(overlay, 100, 80, 30, PixelFormat::gray16);
  const Bitmap colour = drawn(overlay, 100, 80, 30, PixelFormat::rgba8);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      // 65535 / 255 = 257 brings the 16-bit value to the 8-bit scale; the 1 allows for rounding.
      ASSERT_NEAR(wide.component(x, y, 0) / 257.0, once.component(x, y, 0), 1) << x << "," << y;
      ASSERT_EQ(colour.component(x, y, 1), once.component(x, y, 0));
      ASSERT_EQ(colour.component(x, y, 3), 255u);
    }
}

TEST(Overlay, RasterWiderThanOneCairoSurface) {
  // A 64 in roll at 720 ppi.
  Overlay overlay(46080, 8);
  overlay.strokeSegments({{{100, 4}, {46000, 4}}}, 2);
  Bitmap strip = white(46080, 8, PixelFormat::gray8);
  overlay.drawInto(strip, 0);
  // A cairo image surface holds at most 32767 columns. The probes cover both ends of the line and
  // the neighbours 16383 and 16384, where a gap or shift would show.
  for (const int x : {100, 16383, 16384, 32767, 40000, 45999}) EXPECT_EQ(strip.component(x, 3, 0), 0u) << x;
  EXPECT_EQ(strip.component(46001, 3, 0), 255u);
}

TEST(Overlay, BadGeometryDrawsNothing) {
  Overlay overlay(50, 50);
  overlay.strokeRect({0, 0, NAN, 10}, 2);
  overlay.strokeRect({0, 0, 10, 10}, 0);
  overlay.strokeSegments({{{0, 0}, {INFINITY, 3}}}, 2);
  overlay.drawText("", Font{"", 12}, {0, 0}, {});
  overlay.drawText("x", Font{"", -3}, {0, 0}, {});
  // Each call above has one unusable input: a NaN width, a zero line width, an infinite end, no
  // text, a negative font size. None may leave a shape behind.
  EXPECT_TRUE(overlay.isEmpty());
  Bitmap strip = white(50, 10, PixelFormat::gray8);
  overlay.drawInto(strip, 45);  // partly past the bottom: no crash
  EXPECT_EQ(inkOf(strip).dark, 0);
}

TEST(Overlay, TextTurnsByQuarterTurnsAndMirrorsInPlace) {
  const Font font{"", 40};
  const std::string text = "Label 1";
  const auto size = platform::measureText(text, font);
  EXPECT_GT(size.width, 100);
  EXPECT_NEAR(size.height, 40 * 1.17, 12);  // about one line of the font
  const auto half = platform::measureText(text, Font{"", 20});
  EXPECT_NEAR(half.width * 2, size.width, 1);

  const int w = 400, h = 400;
  Overlay upright(w, h);
  upright.drawText(text, font, {100, 100}, AffineTransform::identity());
  const Ink a = inkOf(drawn(upright, w, h, 64));
  ASSERT_GT(a.dark, 0);
  EXPECT_GE(a.minX, 100 - 4);
  EXPECT_LE(a.maxX, 100 + size.width + 4);
  EXPECT_LE(a.maxY, h - 100);               // lower edge of the box at y = 100
  EXPECT_GE(a.minY, h - 100 - size.height);
  // Ink wider than it is tall is what makes the swapped sides below a real test of the turn.
  EXPECT_GT(a.width(), a.height());

  // A quarter turn about (200, 200): ink of the same extent, sides swapped.
  Overlay turned(w, h);
  // The rotation takes (x, y) to (y, -x) and the shift then adds 200 to both, so text that ran
  // right now runs down.
  turned.drawText(text, font, {0, 0},
                  AffineTransform::rotation(-std::numbers::pi / 2).concatenating(AffineTransform::translation(200, 200)));
  const Ink b = inkOf(drawn(turned, w, h, 50));
  EXPECT_NEAR(b.width(), a.height(), 2);
  EXPECT_NEAR(b.height(), a.width(), 2);
  EXPECT_GE(b.minY, h - 200 - 2);  // runs downward from y = 200

  // Mirrored about its own centre: the same box, ink turned over.
  const double cx = 100 + size.width / 2;
  Overlay mirrored(w, h);
  // Maps x to 2 * cx - x and leaves y alone, so the box from 100 to 100 + width lands on itself.
  mirrored.drawText(text, font, {100, 100}, AffineTransform{-1, 0, 0, 1, 2 * cx, 0});
  const Bitmap m = drawn(mirrored, w, h, 64), u = drawn(upright, w, h, 64);
  const Ink c = inkOf(m);
  EXPECT_NEAR(c.minX, 2 * cx - a.maxX, 2);
  EXPECT_NEAR(c.maxX, 2 * cx - a.minX, 2);
  EXPECT_EQ(c.minY, a.minY);
  long mismatch = 0;
  for (int y = 0; y < h; ++y)
    for (int x = a.minX; x <= a.maxX; ++x) {
      // Pixel x spans x to x + 1, so its mirror image starts at 2 * cx - x - 1. With 2 * cx = 400,
      // column 100 pairs with column 299.
      const int mx = static_cast<int>(std::lround(2 * cx - x - 1));
      if (mx >= 0 && mx < w && std::abs(int(u.component(x, y, 0)) - int(m.component(mx, y, 0))) > 64) ++mismatch;
    }
  // Dividing by 255 turns the darkness into a count of fully black pixels. A tenth of it may
  // differ, because 2 * cx need not be whole and glyph edges can then shift by part of a pixel.
  EXPECT_LT(mismatch, a.dark / 255 / 10);
}

TEST(Overlay, AnUnknownFontFallsBackToTheSansAtItsWeight) {
  const std::string text = "2026-12-19 07:30";
  const auto inkFor = [&](const Font& font) {
    Overlay overlay(700, 120);
    overlay.drawText(text, font, {10, 20}, AffineTransform::identity());
    return inkOf(drawn(overlay, 700, 120, 120), 256);
  };
  const Ink regular = inkFor(Font{"", 60});
  const Ink thin = inkFor(Font{"NoSuchFont-Thin", 60, Font::Weight::thin});
  const Ink unknownRegular = inkFor(Font{"NoSuchFont-Thin", 60, Font::Weight::regular});
  ASSERT_GT(thin.dark, 0);
  EXPECT_LT(thin.dark, regular.dark * 0.7);  // visibly lighter strokes
  // The name ends in Thin but the weight asked for is regular, so the weight decides and not the
  // name.
  EXPECT_EQ(unknownRegular.dark, regular.dark);
}
