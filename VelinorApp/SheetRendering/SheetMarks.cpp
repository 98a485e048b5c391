/*
 * Draws what surrounds the images on a printed sheet. For each readable image it fits the picture
 * into its frame in points, scales the result to pixels by f, and derives the border and margin
 * boxes from it; border, label, caption, trim marks and registration crosses are then placed
 * against those boxes. The small functions before it hold the geometry of labels and mirroring. y
 * grows upwards throughout.
 */
#include "VelinorApp/SheetRendering/SheetMarks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "VelinorApp/Sheets/PlacementGeometry.hpp"
#include "VelinorApp/Sheets/TrimMarks.hpp"

namespace app {

using platform::AffineTransform;
using platform::Font;

namespace {

Rect grown(const Rect& r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Two strokes per centre, each twice the arm long: horizontal, then vertical.
std::vector<std::pair<Point, Point>> crosses(const std::vector<Point>& centres, double arm) {
  std::vector<std::pair<Point, Point>> strokes;
  for (const Point& c : centres) {
    strokes.push_back({{c.x - arm, c.y}, {c.x + arm, c.y}});
    strokes.push_back({{c.x, c.y - arm}, {c.x, c.y + arm}});
  }
  return strokes;
}

}  // namespace

LabelBaseline labelBaseline(const Rect& r, const MarginInsets& margins, std::int64_t quarterTurns) {
  constexpr double pi = std::numbers::pi;
  // The mask also wraps negative and large counts: -1 becomes 3 and 5 becomes 1.
  switch (quarterTurns & 3) {
    case 1: return {{r.minX(), r.maxY()}, -pi / 2, margins.left};
    case 2: return {{r.maxX(), r.maxY()}, pi, margins.top};
    case 3: return {{r.maxX(), r.minY()}, pi / 2, margins.right};
    default: return {{r.minX(), r.minY()}, 0, margins.bottom};
  }
}

std::string profileLabelText(const SheetDocument& document, const PlacedImage& image,
                             const std::optional<std::string>& caption) {
  std::string text = image.sourceURL.stem().string();
  if (const auto profile = document.effectiveProfile(image)) text += " — " + profile->name;
  if (caption && !caption->empty()) text += "  ·  " + *caption;
  return text;
}

bool mirrorFlag(const PlacedImage& image, const SheetLayout& layout) {
  return image.mirrorOverride.value_or(layout.isPositiveOutput() ? layout.mirrorPositive : layout.mirrorDefault);
}

double mirroredTileShift(double minX, double maxX, double paperMinX, double paperMaxX) {
  const double a = std::max(minX, paperMinX), b = std::min(maxX, paperMaxX);
  // Without overlap there is no visible part to turn about, so the tile stays.
  if (!(b > a)) return 0;
  // Twice the distance between the two middles: a tile from 0 to 100 on a paper starting at 20
  // shows 20 to 100, so it moves by 120 - 100 = 20.
  return (a + b) - (minX + maxX);
}

double labelMirrorAxis(const LabelBaseline& baseline, Point textOrigin, double width, double height) {
  const Point centre{textOrigin.x + width / 2, textOrigin.y + height / 2};
  return baseline.origin.x + AffineTransform::rotation(baseline.angle).apply(centre).x;
}

bool sheetNeedsOverlays(const SheetDocument& document) {
  const SheetLayout& layout = document.layout;
  if (layout.borderInches > 0 || layout.showRegistrationMarks || layout.showProfileLabels) return true;
  return std::any_of(document.images.begin(), document.images.end(), [](const PlacedImage& image) {
    return image.chartCaption || image.markStyle != TrimMarkStyle::none;
  });
}

void drawMarksAndLabels(const SheetDocument& document, SourceImageCache& cache, platform::Overlay& overlay,
                        const std::optional<std::string>& caption, double f,
                        std::chrono::system_clock::time_point printedAt) {
  const SheetLayout& layout = document.layout;
  // Border width in pixels: 0.1 inch at f = 2 gives 14.4.
  const double e = layout.borderInches > 0 ? 72 * layout.borderInches * f : 0;
  for (const PlacedImage& image : document.images) {
    const auto entry = cache.entry(image.sourceURL);
    if (!entry) continue;
    Size pixels = entry->pixelSize;
    // An odd number of quarter turns swaps the sides, so 3000 × 2000 must be fitted as 2000 ×
    // 3000.
    if (image.rotationQuarterTurns & 1) std::swap(pixels.width, pixels.height);
    const Rect d = aspectFitRect(pixels, image.frame);
    const Rect r{d.x * f, d.y * f, d.width * f, d.height * f};
    const Rect b = grown(r, e);
    const MarginInsets& mg = image.margins;
    const Rect m{r.x - mg.left * f, r.y - mg.bottom * f, r.width + (mg.left + mg.right) * f,
                 r.height + (mg.top + mg.bottom) * f};
    const bool crosshair = image.markStyle == TrimMarkStyle::crosshair;

    // The path runs half a border width outside the image, so a stroke centred on it fills the
    // band between r and b without covering the picture.
    if (e > 0) overlay.strokeRect(grown(r, e / 2), e);

    if (layout.showProfileLabels) {
      const std::string text = profileLabelText(document, image, caption);
      const Font font{"", 7 * f};
      const platform::TextExtent size = platform::measureText(text, font);
      const LabelBaseline baseline = labelBaseline(r, image.margins, image.rotationQuarterTurns);
      const double gap = crosshair ? 11 * f : 4 * f;
      // In the label's own frame, negative y points away from the image. The text clears the
      // border or the margin, whichever reaches further: with f = 1, no border, a margin of 18,
      // the gap of 4 and a text height of 8, y is -30.
      const Point at{-e, -std::max(e, baseline.sideMargin * f) - gap - size.height};
      // Rotation must come first; otherwise the corner itself would be swung around the sheet's
      // origin.
      AffineTransform placement = AffineTransform::rotation(baseline.angle)
                                      .concatenating(AffineTransform::translation(baseline.origin.x, baseline.origin.y));
      if (layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB && mirrorFlag(image, layout)) {
        const double cx = labelMirrorAxis(baseline, at, size.width, size.height);
        // x becomes 2 · cx - x, which flips the text but keeps its box centred where it was.
        placement = placement.concatenating(AffineTransform{-1, 0, 0, 1, 2 * cx, 0});
      }
      overlay.drawText(text, font, at, placement);
    }

    if (image.chartCaption) {
      const auto lines = image.chartCaption->lines(printedAt);
      // Captions stay upright below the image, whatever its turns. If the lower edge is at 100, f
      // is 1 and there is no crosshair, the baselines are at 81, 68 and so on.
      double y = std::min(m.minY(), r.minY()) - (crosshair ? 11 * f : 6 * f);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        y -= 13 * f;
        const Font font{"HelveticaNeue-Thin", (i == 0 ? 11 : 8) * f, Font::Weight::thin};
        overlay.drawText(lines[i], font, {r.minX(), y}, AffineTransform::identity());
      }
    }

    if (image.markStyle != TrimMarkStyle::none) {
      std::vector<std::pair<Point, Point>> strokes;
      for (const LineSegment& s : segments(image.markStyle, m, f, 0)) strokes.push_back({s.start, s.end});
      // The lower limit keeps thin lines visible at low resolution; for plain marks it applies
      // below f = 2.
      overlay.strokeSegments(strokes, crosshair ? std::max(0.5, 0.75 * f) : std::max(0.5, 0.25 * f));
    }

    if (layout.showRegistrationMarks) {
      // Centres lie 18 points outside the border's corners and arms are 9 long, leaving 9 points
      // clear.
      const double o = 18 * f;
      overlay.strokeSegments(crosses({{b.minX() - o, b.minY() - o},
                                      {b.maxX() + o, b.minY() - o},
                                      {b.minX() - o, b.maxY() + o},
                                      {b.maxX() + o, b.maxY() + o}},
                                     9 * f),
                             std::max(1.0, 0.75 * f));
    }
  }
}

}  // namespace app
