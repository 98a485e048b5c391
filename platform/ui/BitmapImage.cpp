/*
 * Makes QImages from bitmaps, sharing the pixel memory where Qt knows the layout. wrap and take
 * run the same steps: check the data length, look up the format, convert 16-bit RGB or return a
 * null image when there is none, then tag the colour space. They differ in who owns the bytes:
 * wrap leaves them with the bitmap, take hands them to the image.
 */
#include "platform/ui/BitmapImage.hpp"

#include <QColorSpace>

#include <bit>
#include <memory>
#include <vector>

namespace platform {
namespace {

// The signs are tested first, as a negative height cast to size_t would become huge. Data longer
// than needed is accepted.
bool complete(const Bitmap& bitmap) {
  return bitmap.width > 0 && bitmap.height > 0 &&
         bitmap.data.size() >= bitmap.bytesPerRow() * static_cast<std::size_t>(bitmap.height);
}

void tag(QImage& image, const Bitmap& bitmap) {
  // Qt attaches colour spaces to RGB images only.
  if (bitmap.colorSpace == BitmapColorSpace::sRGB && !isGray(bitmap.format)) {
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
  }
}

// 16-bit RGB has no QImage layout: widen to RGBA64 with opaque alpha.
QImage convertedRgb16(const Bitmap& bitmap) {
  // Filled through QRgba64 values, so this path works in either byte order.
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGBA64);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* out = reinterpret_cast<QRgba64*>(image.scanLine(y));
    for (int x = 0; x < bitmap.width; ++x) {
      out[x] = QRgba64::fromRgba64(static_cast<quint16>(bitmap.component(x, y, 0)),
                                   static_cast<quint16>(bitmap.component(x, y, 1)),
                                   static_cast<quint16>(bitmap.component(x, y, 2)), 0xffff);
    }
  }
  tag(image, bitmap);
  return image;
}

}  // namespace

// Single-byte layouts match on any host; the wider ones only on a little-endian one. premultiplied
// matters only for formats with alpha.
std::optional<QImage::Format> BitmapImage::matchingFormat(PixelFormat format, bool premultiplied) {
  // Qt's 16-bit and float formats are in host order; bitmaps are little-endian.
  constexpr bool little = std::endian::native == std::endian::little;
  switch (format) {
    case PixelFormat::gray8: return QImage::Format_Grayscale8;
    case PixelFormat::gray16: return little ? std::optional(QImage::Format_Grayscale16) : std::nullopt;
    case PixelFormat::rgb8: return QImage::Format_RGB888;
    case PixelFormat::rgba8: return premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    case PixelFormat::rgba16:
      if (!little) return std::nullopt;
      return premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    case PixelFormat::rgbaFloat:
      if (!little) return std::nullopt;
      return premultiplied ? QImage::Format_RGBA32FPx4_Premultiplied : QImage::Format_RGBA32FPx4;
    case PixelFormat::rgb16: return std::nullopt;
  }
  return std::nullopt;
}

QImage BitmapImage::wrap(const Bitmap& bitmap) {
  if (!complete(bitmap)) return {};
  const auto format = matchingFormat(bitmap.format, bitmap.premultiplied);
  if (!format) return bitmap.format == PixelFormat::rgb16 ? convertedRgb16(bitmap) : QImage();
  // The constructor taking const bytes makes the image read-only, so Qt detaches before a write.
  // The row length is passed because Qt would otherwise assume rows padded to 4 bytes.
  QImage image(bitmap.data.data(), bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.bytesPerRow()), *format);
  tag(image, bitmap);
  return image;
}

QImage BitmapImage::take(Bitmap&& bitmap) {
  if (!complete(bitmap)) return {};
  const auto format = matchingFormat(bitmap.format, bitmap.premultiplied);
  if (!format) return bitmap.format == PixelFormat::rgb16 ? convertedRgb16(bitmap) : QImage();
  // The vector lives on the heap so that the cleanup function can delete it when the last image
  // sharing the bytes goes. Only data is moved out; the bitmap's sizes are still read below.
  auto* bytes = new std::vector<std::uint8_t>(std::move(bitmap.data));
  QImage image(
      bytes->data(), bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.bytesPerRow()), *format,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, bytes);
  tag(image, bitmap);
  return image;
}

}  // namespace platform
