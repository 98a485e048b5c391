#pragma once
// Borders, profile labels, chart captions, trim marks and registration
// crosses of a printed sheet. Sizes are in points and scaled by f = ppi / 72,
// so the marks have the same physical size at every resolution. The sheet
// view draws the same geometry at its zoom scale.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "VelinorApp/Sheets/MarginInsets.hpp"
#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "VelinorApp/Sheets/SheetGeometry.hpp"
#include "VelinorApp/Sheets/SourceImageCache.hpp"
#include "platform/image/Overlay.hpp"

namespace app {

// Where an image's profile label goes: the corner its text starts from, the
// angle its baseline runs at (radians, counter-clockwise, y up) and the
// image's margin (points) on that side. The label runs along the edge that is
// the image's own bottom after its quarter turns.
struct LabelBaseline {
  Point origin;
  double angle = 0;
  double sideMargin = 0;
  friend bool operator==(const LabelBaseline&, const LabelBaseline&) = default;
};

// For an image rectangle (raster pixels or view points), its margins in points
// and its quarter-turn count (two low bits): 0 lower-left, 0, bottom; 1
// upper-left, −π/2, left; 2 upper-right, π, top; 3 lower-right, π/2, right.
LabelBaseline labelBaseline(const Rect& imageRect, const MarginInsets& margins, std::int64_t quarterTurns);

// The file name without its extension, then " — " and the effective profile's
// name when there is one, then "  ·  " and the caption when it is not empty.
std::string profileLabelText(const SheetDocument& document, const PlacedImage& image,
                             const std::optional<std::string>& caption);

// Whether the image's tile is mirrored: its override when set, else the
// layout's choice for positive or negative output.
bool mirrorFlag(const PlacedImage& image, const SheetLayout& layout);

// How far a mirrored tile spanning [minX, maxX] moves sideways on a paper
// [paperMinX, paperMaxX]: it turns over about the middle of its part on the
// paper, so the paper shows the mirror of what the unmirrored tile shows
// there. A tile wholly on the paper does not move.
double mirroredTileShift(double minX, double maxX, double paperMinX, double paperMaxX);

// The x about which a mirrored label is turned over: the centre of its text
// box (drawn at textOrigin in the label's frame, size width × height), turned
// by the baseline's angle and moved by its origin's x.
double labelMirrorAxis(const LabelBaseline& baseline, Point textOrigin, double width, double height);

// Whether a render of the document draws any overlay.
bool sheetNeedsOverlays(const SheetDocument& document);

// Every image's overlays into overlay, in the document's order, at f pixels
// per point. An image whose source cannot be read gets none.
void drawMarksAndLabels(const SheetDocument& document, SourceImageCache& cache, platform::Overlay& overlay,
                        const std::optional<std::string>& caption, double f,
                        std::chrono::system_clock::time_point printedAt);

}  // namespace app
