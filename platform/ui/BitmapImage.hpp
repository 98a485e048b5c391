#pragma once
#include "platform/image/Bitmap.hpp"

#include <QImage>

#include <optional>

namespace platform {

// Hands platform/image bitmaps to Qt for drawing. Where the pixel layout has
// a QImage format of its own the pixels are not copied; 16-bit RGB without
// alpha has none and is converted. A bitmap whose data is shorter than its
// size says gives a null image.
class BitmapImage {
 public:
  // The QImage format with the same memory layout, if there is one.
  static std::optional<QImage::Format> matchingFormat(PixelFormat format, bool premultiplied);
  // A QImage over the bitmap's own bytes: the bitmap must outlive the image
  // and every copy of it (Qt copies before any write).
  static QImage wrap(const Bitmap& bitmap);
  // Moves the bitmap's bytes into the returned QImage, which frees them.
  static QImage take(Bitmap&& bitmap);
};

}  // namespace platform
