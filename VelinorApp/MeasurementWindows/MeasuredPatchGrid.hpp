#pragma once
// The layout behind the "Measured Patches" panel: where each reading of a
// measurement sits in the grid, the squares of a drawing pass, and the texts
// of the panel. Plain data; the panel draws and forwards pointer events.

#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "shared/measurement/LocatedLabSample.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct PatchName {
  std::string rowLabel;
  std::int64_t column = 0;

  friend bool operator==(const PatchName&, const PatchName&) = default;
};

// "ab12" gives (AB, 12), "C07x" (C, 7). Nothing when the name does not start
// with a letter, no number character follows, or the number characters do not
// read as a decimal 64-bit integer (digits of other scripts do not).
std::optional<PatchName> parsePatchName(std::string_view name);

// Fewer characters first; equal lengths in ascending text order; false for
// equal texts.
bool compareByLengthThenText(std::string_view first, std::string_view second);

struct PatchCell {
  int row = 0;
  int column = 0;

  friend bool operator==(const PatchCell&, const PatchCell&) = default;
};

struct PatchRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Half-open on the far edges, so neighbouring squares never both contain a point.
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  friend bool operator==(const PatchRect&, const PatchRect&) = default;
};

class MeasuredPatchGrid {
public:
  std::vector<shared::LocatedLabSample> samples;
  int rows = 1;
  int columns = 1;
  std::vector<PatchCell> cellForSample;
  std::vector<PatchRect> patchRects;

  // Rows, columns and cells from the samples: by their names when every name
  // parses, else by reading order (replicate runs as rows, or a near square).
  void rebuildLayout();

  // "No measurements loaded", or "24 patches · 4 × 6 grid".
  std::string summaryText() const;

  // The squares of one drawing pass in a view of this size (row 0 at the top),
  // stored in patchRects. Too small for 1-point cells: no squares at all.
  void layoutPatches(double width, double height);

  // The first square holding the point, in sample order.
  std::optional<std::size_t> patchAt(double x, double y) const;

  // " #7  A7   L 52.31  a +0.42  b -1.07 "; nothing for an index outside samples.
  std::optional<std::string> readoutText(std::size_t index) const;
};

// Unclamped sRGB of a reading (D50 Lab through XYZ).
SRGBComponents patchColor(const shared::CIELab& lab);

// Where a readout of this size goes for a pointer at (x, y): 12 below and to
// the right, flipped to the other side where it would pass the bounds.
struct ReadoutOrigin {
  double x = 0;
  double y = 0;
};
ReadoutOrigin readoutOrigin(double x, double y, double labelWidth, double labelHeight, double boundsWidth,
                            double boundsHeight);

// The information line and the panel title, with the source file's name when
// there is one.
std::string patchGridInfoText(const std::string& summary, const std::optional<std::string>& sourceName);
std::string patchGridTitle(const std::string& title, const std::optional<std::string>& sourceName);

}  // namespace app
