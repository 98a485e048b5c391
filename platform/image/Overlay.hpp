#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/image/AffineTransform.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Point.hpp"
#include "platform/image/Rect.hpp"

namespace platform {

// A font by name and size in pixels. An empty name is the system's sans; a
// name fontconfig does not know (as a PostScript name or a family) falls back
// to the sans at fallbackWeight.
struct Font {
  enum class Weight { regular, thin };
  std::string name;
  double pixelSize = 12;
  Weight fallbackWeight = Weight::regular;
};

// The text's logical box in pixels: its advance and its line height.
struct TextExtent {
  double width = 0;
  double height = 0;
};

// One line of UTF-8 text (invalid bytes are replaced), laid out without hinting
// so the size does not depend on where it is drawn.
TextExtent measureText(const std::string& text, const Font& font);

// Opaque black marks over a raster of width × height pixels: strokes and text
// collected in pixel coordinates (origin at the bottom-left, y up) and drawn,
// antialiased, into the strips of the raster as they pass, so the raster never
// has to be one frame in memory. Lines have butt ends and mitred corners.
class Overlay {
 public:
  Overlay(int width, int height);
  ~Overlay();
  Overlay(Overlay&&) noexcept;
  Overlay& operator=(Overlay&&) noexcept;

  void strokeRect(const Rect& rect, double lineWidth);
  // Each pair is one straight stroke; all share the line width.
  void strokeSegments(const std::vector<std::pair<Point, Point>>& segments, double lineWidth);
  // The text's logical box has its lower-left corner at `at` in the frame that
  // placement maps into the raster (any affine map: quarter turns, mirroring).
  void drawText(const std::string& text, const Font& font, Point at, const AffineTransform& placement);

  bool isEmpty() const;
  // Pixels the marks may touch, in raster coordinates (y up).
  Rect bounds() const;
  // Draws the marks that cross the strip's rows: strip row 0 is raster row
  // firstRow counted from the top. Gray and colour formats with 8 or 16 bits;
  // colour with alpha is taken as premultiplied.
  void drawInto(Bitmap& strip, int firstRow) const;

 private:
  struct Item;
  void drawArea(Bitmap& strip, int firstRow, const Rect& area, const std::vector<const Item*>& crossing) const;
  int width_, height_;
  std::vector<Item> items_;
};

}  // namespace platform
