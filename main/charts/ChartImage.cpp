/*
 * Draws a step-wedge chart as an 8-bit gray image with a text footer, and records where each patch
 * is to be sampled. The layout is worked out first, then patches, boundary bars, corner outlines
 * and footer text are painted in that order through fill(), later ink covering earlier pixels.
 * pixelSize() uses the same layout function as the constructor, so it gives the final size without
 * drawing.
 */
#include "main/charts/ChartImage.hpp"

#include <algorithm>
#include <cmath>

#include "main/charts/PixelFont.hpp"

namespace tool {

std::int64_t ChartImage::charactersThatFit(std::int64_t width, std::int64_t scale) {
  if (width <= 0 || scale <= 0) return 0;
  // The added 1 stands for the blank column after the last character, which does not have to fit.
  return std::max<std::int64_t>(0, (width / scale + 1) / PixelFont::advance);
}

std::vector<std::string> ChartImage::wrap(const std::vector<std::string>& lines, std::int64_t toWidth,
                                          std::int64_t padding, std::int64_t scale) {
  const std::int64_t avail = toWidth - 2 * padding;
  if (scale <= 0 || avail <= 0) return {};
  // A character takes five columns plus one blank. With toWidth 100, padding 4 and scale 2, 92
  // pixels are left, and (46 + 1) / 6 gives 7 characters; an eighth would need 47 columns, or 94
  // pixels.
  const auto maxChars = static_cast<std::size_t>(std::max<std::int64_t>(0, (avail / scale + 1) / 6));
  if (maxChars == 0) return {};
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::vector<std::string> current;  // characters of the line being built
    std::size_t start = 0;
    while (start <= line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      std::vector<std::string> piece = PixelFont::characters(std::string_view(line).substr(start, end - start));
      start = end + 1;
      // Repeated spaces produce empty pieces and so collapse into one, and a blank input line
      // produces no output line.
      if (piece.empty()) continue;
      // A word longer than a whole line is cut to the line length, and the rest of it is not
      // drawn.
      if (piece.size() > maxChars) piece.resize(maxChars);
      // The extra 1 is the space that would join the word to the line.
      if (!current.empty() && current.size() + 1 + piece.size() > maxChars) {
        std::string text;
        for (const auto& c : current) text += c;
        out.push_back(text);
        current = piece;
      } else if (!current.empty()) {
        current.push_back(" ");
        current.insert(current.end(), piece.begin(), piece.end());
      } else {
        current = piece;
      }
    }
    if (!current.empty()) {
      std::string text;
      for (const auto& c : current) text += c;
      out.push_back(text);
    }
  }
  return out;
}

void ChartImage::fill(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::uint8_t v) {
  // Ranges are half-open and clipped to the image, so callers may pass rectangles that stick out.
  // x0 is also held to at most width, and the end below is never less than x0, so a range wholly
  // outside the row or reversed paints nothing.
  x0 = std::clamp<std::int64_t>(x0, 0, width);
  y0 = std::max<std::int64_t>(0, y0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (std::int64_t y = y0; y < y1; ++y)
    std::fill(gray.begin() + y * width + x0, gray.begin() + y * width + std::max(x0, x1), v);
}

namespace {

struct Geometry {
  std::int64_t cell, width;
  std::vector<std::string> lines;
  std::int64_t lineHeight, footerHeight;
};

Geometry geometryOf(const StepWedgeChart& chart, const std::vector<std::string>& footerLines,
                    const ChartImage::Style& style) {
  Geometry g;
  g.cell = std::max<std::int64_t>(style.cellPixels, 4);
  g.width = g.cell * chart.cells;
  g.lines = ChartImage::wrap(footerLines, g.width, style.footerPaddingPixels, style.footerScale);
  // Seven glyph rows plus two blank ones. At scale 2 a line is 18 pixels high, so two lines with
  // padding 4 make a footer of 44.
  g.lineHeight = 7 * style.footerScale + 2 * style.footerScale;
  g.footerHeight = g.lines.empty()
                       ? 0
                       : g.lineHeight * static_cast<std::int64_t>(g.lines.size()) + 2 * style.footerPaddingPixels;
  return g;
}

}  // namespace

ChartImage::PixelSize ChartImage::pixelSize(const StepWedgeChart& chart, const std::vector<std::string>& footerLines,
                                            const Style& style) {
  const Geometry g = geometryOf(chart, footerLines, style);
  return {g.width, g.width + g.footerHeight};
}

ChartImage::ChartImage(const StepWedgeChart& chart, const std::vector<std::string>& footerLines, const Style& style)
    : dpi(style.dpi) {
  const std::int64_t n = chart.cells;
  const Geometry g = geometryOf(chart, footerLines, style);
  const std::int64_t c = g.cell;
  const std::int64_t W = g.width;
  const std::vector<std::string>& lines = g.lines;
  const std::int64_t lineHeight = g.lineHeight;
  footerHeight = g.footerHeight;
  // fill() clips against width and height and writes into gray, so all three must be set before
  // the first drawing call.
  width = W;
  height = W + footerHeight;
  gray.assign(static_cast<std::size_t>(width * height), style.paper);

  for (const auto& patch : chart.patches) {
    const std::int64_t x0 = patch.col * c, y0 = patch.row * c;
    fill(x0, std::min(x0 + c, W), y0, std::min(y0 + c, height),
         static_cast<std::uint8_t>(std::clamp<std::int64_t>(patch.dv8, 0, 255)));
  }
  const std::int64_t b = style.boundaryBarPixels;
  if (b > 0 && n > 1) {
    for (std::int64_t k = 1; k < n; ++k) {
      const std::int64_t D = k * c;
      // The bar covers the last b pixels before the boundary: with cells of 40 and a bar of 2, the
      // first one takes columns 38 and 39. The vertical bars stop at W, which keeps them out of
      // the footer.
      fill(std::max<std::int64_t>(0, D - b), std::min(D, W), 0, std::min(W, height), style.ink);
      fill(0, W, std::max<std::int64_t>(0, D - b), std::min(D, height), style.ink);
    }
  }
  for (const auto& patch : chart.patches) {
    if (patch.role != StepWedgeChart::Role::corner) continue;
    // The outline lies inside the corner cell and is at least one pixel thick. It has to follow
    // the patch fill, which would otherwise cover it.
    const std::int64_t t = std::max<std::int64_t>(1, style.fiducialOutlinePixels);
    const std::int64_t x0 = patch.col * c, y0 = patch.row * c, x1 = x0 + c, y1 = y0 + c;
    fill(x0, x1, y0, y0 + t, style.ink);
    fill(x0, x1, y1 - t, y1, style.ink);
    fill(x0, x0 + t, y0, y1, style.ink);
    fill(x1 - t, x1, y0, y1, style.ink);
  }
  const std::int64_t s = style.footerScale, p = style.footerPaddingPixels;
  std::int64_t top = W + p;
  for (const std::string& line : lines) {
    std::int64_t pen = p;
    for (const std::string& character : PixelFont::characters(line)) {
      const PixelFont::Rows rows = PixelFont::rows(character);
      for (std::int64_t r = 0; r < 7; ++r)
        for (std::int64_t i = 0; i < 5; ++i)
          if (rows[static_cast<std::size_t>(r)] & (1 << (4 - i)))
            fill(pen + i * s, pen + i * s + s, top + r * s, top + r * s + s, style.ink);
      // This step must match the 6 columns per character that wrap() counts with, or wrapped lines
      // would no longer fit.
      pen += 6 * s;
    }
    top += lineHeight;
  }
  const auto side = static_cast<std::int64_t>(std::round(static_cast<double>(c) * chart.sampleFractionOfCell));
  // An odd remainder goes to the right and bottom: a cell of 10 with fraction 0.7 gives side 7 and
  // margin 1, leaving 2 on the far side. Samples stay off the ink only while the margin is at
  // least as wide as the bars and outlines.
  const std::int64_t margin = (c - side) / 2;
  sampleRects.reserve(chart.patches.size());
  for (const auto& patch : chart.patches)
    sampleRects.push_back({patch.id, patch.col * c + margin, patch.row * c + margin, side, side, patch.dv8});
}

ChartImage::ChartImage(const StepWedgeChart& chart, const std::vector<std::string>& footerLines)
    : ChartImage(chart, footerLines, Style()) {}

std::vector<std::uint8_t> ChartImage::rgb() const {
  std::vector<std::uint8_t> out;
  out.reserve(gray.size() * 3);
  for (std::uint8_t v : gray) out.insert(out.end(), {v, v, v});
  return out;
}

std::optional<std::uint8_t> ChartImage::value(std::int64_t x, std::int64_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return gray[static_cast<std::size_t>(y * width + x)];
}

// A single value means the sample area is one flat tone; more than one means that ink or another
// patch reaches into it. Pixels outside the image are skipped, so a rectangle wholly outside gives
// an empty set.
std::set<std::uint8_t> ChartImage::valuesInSample(const PatchRect& rect) const {
  std::set<std::uint8_t> values;
  for (std::int64_t y = rect.y; y < rect.y + rect.height; ++y)
    for (std::int64_t x = rect.x; x < rect.x + rect.width; ++x)
      if (auto v = value(x, y)) values.insert(*v);
  return values;
}

}  // namespace tool
