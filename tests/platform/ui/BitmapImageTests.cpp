/*
 * Checks how BitmapImage turns a Bitmap into a QImage: wrap borrows the pixels where Qt has a
 * matching layout and converts them otherwise, while take moves the pixels in so that the image
 * keeps them alive. Sharing is proved by comparing buffer addresses, and unusable bitmaps must
 * give a null image.
 */
#include "platform/ui/BitmapImage.hpp"

#include <QColorSpace>
#include <gtest/gtest.h>

using platform::Bitmap;
using platform::BitmapImage;
using platform::PixelFormat;

namespace {

Bitmap bitmap(PixelFormat format, int w, int h, bool premultiplied = true) {
  Bitmap b;
  b.width = w;
  b.height = h;
  b.format = format;
  b.premultiplied = premultiplied;
  // Width, height and format must be set before this, since the buffer size is worked out from
  // them.
  b.data.resize(b.bytesPerRow() * static_cast<std::size_t>(h));
  // Wraps at 256. As 37 is odd, any 256 bytes in a row are all different, so a shifted read shows.
  for (std::size_t i = 0; i < b.data.size(); ++i) b.data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  return b;
}

}  // namespace

TEST(BitmapImage, MatchingLayoutsShareThePixels) {
  struct Case {
    PixelFormat format;
    bool premultiplied;
    QImage::Format expected;
  } cases[] = {
      {PixelFormat::gray8, true, QImage::Format_Grayscale8},
      {PixelFormat::gray16, true, QImage::Format_Grayscale16},
      {PixelFormat::rgb8, true, QImage::Format_RGB888},
      {PixelFormat::rgba8, true, QImage::Format_RGBA8888_Premultiplied},
      {PixelFormat::rgba8, false, QImage::Format_RGBA8888},
      {PixelFormat::rgba16, true, QImage::Format_RGBA64_Premultiplied},
      {PixelFormat::rgbaFloat, false, QImage::Format_RGBA32FPx4},
  };
  for (const auto& c : cases) {
    // An odd width leaves rows unaligned to four bytes.
    const Bitmap b = bitmap(c.format, 3, 2, c.premultiplied);
    const QImage image = BitmapImage::wrap(b);
    ASSERT_FALSE(image.isNull()) << static_cast<int>(c.format);
    EXPECT_EQ(image.format(), c.expected);
    EXPECT_EQ(image.constBits(), b.data.data()) << "copied";
    // A 3-pixel rgb8 row is 9 bytes, where an image allocated by Qt would pad it to 12. A wrong
    // stride would skew every row after the first.
    EXPECT_EQ(image.bytesPerLine(), static_cast<qsizetype>(b.bytesPerRow()));
  }
}

TEST(BitmapImage, PixelsReadTheSameThroughQt) {
  Bitmap gray = bitmap(PixelFormat::gray8, 3, 2);
  EXPECT_EQ(qGray(BitmapImage::wrap(gray).pixel(2, 1)), gray.row(1)[2]);
  Bitmap rgb = bitmap(PixelFormat::rgb8, 3, 2);
  rgb.row(1)[3] = 200;  // pixel (1, 1): red 200, green 10, blue 20
  rgb.row(1)[4] = 10;
  rgb.row(1)[5] = 20;
  EXPECT_EQ(BitmapImage::wrap(rgb).pixelColor(1, 1), QColor(200, 10, 20));
  // Qt has no three-channel 16-bit format, so this one is converted, with alpha filled in as fully
  // opaque.
  Bitmap wide = bitmap(PixelFormat::rgb16, 2, 2);
  const QImage converted = BitmapImage::wrap(wide);
  ASSERT_EQ(converted.format(), QImage::Format_RGBA64);
  EXPECT_EQ(converted.pixelColor(1, 0).rgba64().red(), wide.component(1, 0, 0));
  EXPECT_EQ(converted.pixelColor(1, 0).rgba64().alpha(), 0xffff);
  EXPECT_TRUE(BitmapImage::wrap(rgb).colorSpace() == QColorSpace(QColorSpace::SRgb));
}

TEST(BitmapImage, TakingKeepsThePixelsAliveWithoutACopy) {
  Bitmap b = bitmap(PixelFormat::rgba8, 4, 4);
  const std::uint8_t* pixels = b.data.data();
  // A real copy, made before the move empties b, to compare the contents against.
  const std::vector<std::uint8_t> expected = b.data;
  QImage image = BitmapImage::take(std::move(b));
  EXPECT_EQ(image.constBits(), pixels);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.constBits()));
}

TEST(BitmapImage, ShortOrEmptyBitmapsGiveANullImage) {
  Bitmap short_ = bitmap(PixelFormat::rgba8, 4, 4);
  // A 4 × 4 rgba8 bitmap needs 64 bytes, so with 10 an image would read past the end.
  short_.data.resize(10);
  EXPECT_TRUE(BitmapImage::wrap(short_).isNull());
  EXPECT_TRUE(BitmapImage::take(std::move(short_)).isNull());
  EXPECT_TRUE(BitmapImage::wrap(Bitmap{}).isNull());
}
