/*
 * Paints patch colours into RGB pixel buffers, one per sheet. pixelGeometry first turns the plan's
 * millimetres into whole pixels; render then walks down the strips with a running y and along the
 * columns with a running x, drawing on a Canvas and recording where the patches landed. Later
 * fills cover earlier ones where they meet, so the drawing order matters. The legend goes into the
 * bottom margin, and legendBandMM says how much height it needs, so its constants have to agree
 * with those in render.
 */
#include "main/charts/ChartRaster.hpp"

#include <algorithm>
#include <cmath>

#include "main/charts/PixelFont.hpp"

namespace tool {
namespace {

std::int64_t nearest(double v) { return static_cast<std::int64_t>(std::round(v)); }

std::int64_t legendScale(double dpi) {
  return std::max<std::int64_t>(2, nearest(dpi * 0.0984251968503937 / 7));
}

// The search resumes behind the inserted value, so a value that contains the token is not expanded
// again. The token must not be empty.
std::string replaceAll(std::string text, const std::string& token, const std::string& value) {
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
  return text;
}

class Canvas {
 public:
  Canvas(std::int64_t width, std::int64_t height, std::uint8_t paper)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(std::max<std::int64_t>(0, width * height * 3)), paper) {}

  // Columns x0 ... x1 - 1, rows y0 ... y1 - 1, clipped to the buffer.
  void fill(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::uint8_t r, std::uint8_t g,
            std::uint8_t b) {
    // A range left empty by the clipping draws nothing, which render relies on when separators are
    // off and sepW is 0.
    x0 = std::max<std::int64_t>(0, x0);
    y0 = std::max<std::int64_t>(0, y0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    for (std::int64_t y = y0; y < y1; ++y)
      for (std::int64_t x = x0; x < x1; ++x) {
        const auto at = static_cast<std::size_t>((y * width_ + x) * 3);
        pixels_[at] = r;
        pixels_[at + 1] = g;
        pixels_[at + 2] = b;
      }
  }
  void grey(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::uint8_t v) {
    fill(x0, x1, y0, y1, v, v, v);
  }
  // Moves the buffer out, so nothing may be drawn on the canvas afterwards.
  std::vector<std::uint8_t> take() { return std::move(pixels_); }

 private:
  std::int64_t width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace

std::int64_t ChartRaster::PixelGeometry::px(double millimetres) const {
  return std::max<std::int64_t>(1, nearest(millimetres / 25.4 * dpi));
}

std::array<std::uint8_t, 3> ChartRaster::Sheet::pixel(std::int64_t x, std::int64_t y) const {
  const std::int64_t at = (y * widthPx + x) * 3;
  if (at < 0 || at + 2 >= static_cast<std::int64_t>(pixels.size())) return {0, 0, 0};
  const auto i = static_cast<std::size_t>(at);
  return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

ChartRaster::PixelGeometry ChartRaster::pixelGeometry(const ChartSheetPlanner::Plan& plan, const Style& style) {
  const double dpi = style.dpi;
  const bool bars = style.separators == Separators::bars;
  PixelGeometry g{};
  g.dpi = dpi;
  g.patchW = nearest(plan.patchWidthMM / 25.4 * dpi);
  g.patchH = nearest(plan.patchHeightMM / 25.4 * dpi);
  // The plan does not carry the separator width it was computed with: style.separatorMM has to
  // equal the planner's separatorMM, or the row departs from usedWidthMM. 0.254 mm at 360 dpi is
  // 3.6, so 4 pixels.
  g.sepW = bars ? std::max<std::int64_t>(1, nearest(style.separatorMM / 25.4 * dpi)) : 0;
  g.sepPair = 2 * g.sepW;
  g.marginW = nearest(plan.sideMarginMM / 25.4 * dpi);
  // One dark and light pair stands before the first patch and one after each patch, hence columns
  // + 1 pairs. Ten patches of 113 pixels with 4 pixel separators and 180 pixel margins give 88 +
  // 360 + 1130 = 1578.
  g.rowWidth = (plan.columns + 1) * g.sepW * 2 + g.marginW * 2 + g.patchW * plan.columns;
  // With bars, at least 2 pixels, so that the light and the dark half both get a row in render.
  g.rowSepHeight = bars ? std::max<std::int64_t>(2, nearest(plan.rowSeparatorMM / 25.4 * dpi))
                        : std::max<std::int64_t>(0, nearest(std::max(0.0, plan.rowSeparatorMM) / 25.4 * dpi));
  g.leadIn = nearest(plan.topMarginMM / 25.4 * dpi);
  g.leadOut = nearest(plan.bottomMarginMM / 25.4 * dpi);
  // Counts a separator below the last strip too, just as render advances y, so the strips end
  // exactly leadOut above the bottom edge.
  g.sheetHeight = g.leadIn + std::max<std::int64_t>(0, plan.rows) * (g.patchH + g.rowSepHeight) + g.leadOut;
  return g;
}

double ChartRaster::legendBandMM(std::int64_t lines, double dpi) {
  if (lines <= 0) return 0;
  const auto scale = static_cast<double>(legendScale(dpi));
  double band = ((7 * scale) + (7 + 2) * scale * static_cast<double>(lines - 1)) / dpi * 25.4;
  band += 4;
  band += 1;
  band += 0.2;
  return band;
}

std::vector<ChartRaster::Sheet> ChartRaster::render(const std::vector<Colour>& patches,
                                                    const ChartSheetPlanner::Plan& plan, const Style& style,
                                                    SheetLayout::FillOrder fill) {
  const PixelGeometry g = pixelGeometry(plan, style);
  const auto n = static_cast<std::int64_t>(patches.size());
  const std::int64_t per = plan.patchesPerSheet;
  std::vector<Sheet> sheets;
  if (plan.sheets <= 0) return sheets;
  const bool bars = style.separators == Separators::bars;
  const std::uint8_t dark = style.darkSeparator, light = style.lightSeparator;
  for (std::int64_t s = 0; s < plan.sheets; ++s) {
    const std::int64_t start = s * per;
    Canvas canvas(g.rowWidth, g.sheetHeight, style.paper);
    const std::int64_t onSheet = std::max<std::int64_t>(0, std::min(n - start, per));
    // Strips this sheet really needs: 25 patches in 10 columns take 3. An empty sheet still gets
    // one strip of separators.
    const std::int64_t strips = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(static_cast<double>(onSheet) / static_cast<double>(plan.columns))), 1,
        std::max<std::int64_t>(1, plan.rows));
    std::vector<PatchRect> rects;
    std::int64_t y = g.leadIn;
    for (std::int64_t k = 1; k <= plan.rows; ++k) {
      // Unused strips stay blank but still take up their height, which keeps the legend at the
      // same place on all sheets.
      if (k > strips) {
        y += g.patchH + g.rowSepHeight;
        continue;
      }
      canvas.grey(g.marginW, g.marginW + g.sepW, y, y + g.patchH, dark);
      canvas.grey(g.marginW + g.sepW, g.marginW + 2 * g.sepW, y, y + g.patchH, light);
      std::int64_t x = g.marginW + g.sepPair;
      for (std::int64_t c = 1; c <= plan.columns; ++c) {
        // Filling down the columns steps by the strips in use, not by plan.rows, so a partly
        // filled sheet has no gaps in the middle. With 3 strips, column 2 starts at index 3.
        const std::int64_t index =
            fill == SheetLayout::FillOrder::acrossRows ? (c - 1) + (k - 1) * plan.columns : (k - 1) + (c - 1) * strips;
        if (index < onSheet && start + index < n) {
          const Colour& colour = patches[static_cast<std::size_t>(start + index)];
          auto channel = [](std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); };
          canvas.fill(x, x + g.patchW, y, y + g.patchH, channel(colour[0]), channel(colour[1]), channel(colour[2]));
          // The rectangle keeps the colour as given, while the painted channels are clamped: 300
          // is drawn as 255 but recorded as 300.
          rects.push_back({start + index, k, c, x, y, g.patchW, g.patchH, colour[0], colour[1], colour[2]});
        }
        // Drawn behind empty slots as well, so a short last strip keeps its full separator
        // pattern.
        canvas.grey(x + g.patchW, x + g.patchW + g.sepW, y, y + g.patchH, dark);
        canvas.grey(x + g.patchW + g.sepW, x + g.patchW + 2 * g.sepW, y, y + g.patchH, light);
        x += g.patchW + g.sepPair;
      }
      // everyRows is at least 1 by its constructor, so the remainder is defined; a value of 3
      // marks strips 1, 4 and 7.
      if (style.edgeMarkers && (k - 1) % style.edgeMarkers->everyRows == 0) {
        const EdgeMarkers& markers = *style.edgeMarkers;
        const std::int64_t size = std::max<std::int64_t>(1, g.px(markers.sizeMM));
        const std::int64_t gap = std::max<std::int64_t>(0, nearest(markers.gapMM / 25.4 * g.dpi));
        const std::int64_t half = size / 2;
        const std::int64_t cy = y + g.patchH / 2;
        // Centres lie in the side margins, the gap plus half a marker outwards from the inner
        // margin edge.
        for (std::int64_t cx : {g.marginW - gap - half, g.rowWidth - g.marginW + gap + half}) {
          if (markers.shape == MarkerShape::diamond) {
            // Covers 2 * half + 1 rows, so a size of 6 gives 7 rows, 1, 3, 5, 7, 5, 3 and 1 pixels
            // wide.
            for (std::int64_t d = -half; d <= half; ++d) {
              const std::int64_t reach = half - std::abs(d);
              canvas.grey(cx - reach, cx + reach + 1, cy + d, cy + d + 1, style.markerTone);
            }
          } else {
            canvas.grey(cx - half, cx - half + size, cy - half, cy - half + size, style.markerTone);
          }
        }
      }
      if (bars) {
        // An odd height gives the extra row to the dark half: 5 splits into 2 light and 3 dark.
        // Both run the full sheet width, margins included.
        const std::int64_t lightRows = g.rowSepHeight / 2;
        canvas.grey(0, g.rowWidth, y + g.patchH, y + g.patchH + lightRows, light);
        canvas.grey(0, g.rowWidth, y + g.patchH + lightRows, y + g.patchH + g.rowSepHeight, dark);
      }
      y += g.patchH + g.rowSepHeight;
    }
    if (!style.legendLines.empty()) {
      const std::int64_t scale = legendScale(g.dpi);
      std::int64_t top = y + g.px(4);
      const std::int64_t step = scale * (7 + 2);
      for (const std::string& line : style.legendLines) {
        // Lines further down would fit even less, so the first one that comes too close to the
        // bottom edge ends the legend.
        if (g.sheetHeight - g.px(1) < top + 7 * scale) break;
        const std::string text =
            replaceAll(replaceAll(line, "{SHEET}", std::to_string(s + 1)), "{SHEETS}", std::to_string(plan.sheets));
        std::int64_t pen = g.marginW;
        for (const std::string& character : PixelFont::characters(text)) {
          // Text that would reach into the right margin is cut, not wrapped.
          if (pen + 5 * scale > g.rowWidth - g.marginW) break;
          const PixelFont::Rows rows = PixelFont::rows(character);
          for (std::int64_t r = 0; r < 7; ++r)
            for (std::int64_t i = 0; i < 5; ++i)
              if (rows[static_cast<std::size_t>(r)] & (1 << (4 - i)))
                canvas.grey(pen + i * scale, pen + (i + 1) * scale, top + r * scale, top + (r + 1) * scale, dark);
          pen += 6 * scale;
        }
        top += step;
      }
    }
    sheets.push_back({s, g.rowWidth, g.sheetHeight, style.dpi, canvas.take(), std::move(rects)});
    // Stops once the patches run out, even if the plan has more sheets. Checked after the push, so
    // an empty patch list still yields one blank sheet.
    if (start + per >= n) break;
  }
  return sheets;
}

}  // namespace tool
