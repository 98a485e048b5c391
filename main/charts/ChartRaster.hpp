#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/charts/ChartSheetPlanner.hpp"
#include "main/charts/SheetLayout.hpp"

namespace tool {

// Colour patches rendered as printable RGB sheets for strip-reading
// instruments: strips of patches framed by dark and light separator bars,
// optional edge markers and a legend, laid out by a ChartSheetPlanner plan.
class ChartRaster {
 public:
  enum class Separators { bars, none };
  enum class MarkerShape { square, diamond };

  struct EdgeMarkers {
    MarkerShape shape;
    double sizeMM;
    double gapMM;
    std::int64_t everyRows;  // raised to at least 1
    EdgeMarkers(MarkerShape shape_, double sizeMM_, double gapMM_, std::int64_t everyRows_)
        : shape(shape_), sizeMM(sizeMM_), gapMM(gapMM_), everyRows(everyRows_ < 1 ? 1 : everyRows_) {}
    bool operator==(const EdgeMarkers&) const = default;
  };

  struct Style {
    double dpi = 360.0;
    double separatorMM = 0.254;
    std::uint8_t darkSeparator = 32;
    std::uint8_t lightSeparator = 220;
    std::uint8_t paper = 255;
    // "{SHEET}" and "{SHEETS}" are replaced per sheet.
    std::vector<std::string> legendLines;
    Separators separators = Separators::bars;
    std::optional<EdgeMarkers> edgeMarkers;
    std::uint8_t markerTone = 0;
  };

  struct PixelGeometry {
    double dpi;
    std::int64_t patchW, patchH, sepW, sepPair, marginW, rowWidth, rowSepHeight, leadIn, leadOut, sheetHeight;
    // max(1, round(mm / 25.4 × dpi))
    std::int64_t px(double millimetres) const;
    double mm(std::int64_t pixels) const { return static_cast<double>(pixels) / dpi * 25.4; }
  };

  struct PatchRect {
    std::int64_t patchIndex, row, column, x, y, width, height, r, g, b;
    std::array<std::int64_t, 2> centre() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const PatchRect&) const = default;
  };

  struct Sheet {
    std::int64_t index;
    std::int64_t widthPx;
    std::int64_t heightPx;
    double dpi;
    std::vector<std::uint8_t> pixels;  // R G B, rows from the top
    std::vector<PatchRect> rects;
    // (0, 0, 0) outside the pixels.
    std::array<std::uint8_t, 3> pixel(std::int64_t x, std::int64_t y) const;
  };

  using Colour = std::array<std::int64_t, 3>;

  static std::vector<Sheet> render(const std::vector<Colour>& patches, const ChartSheetPlanner::Plan& plan,
                                   const Style& style, SheetLayout::FillOrder fill);
  static std::vector<Sheet> render(const std::vector<Colour>& patches, const ChartSheetPlanner::Plan& plan,
                                   SheetLayout::FillOrder fill) {
    return render(patches, plan, Style{}, fill);
  }
  static PixelGeometry pixelGeometry(const ChartSheetPlanner::Plan& plan, const Style& style);
  static double legendBandMM(std::int64_t lines, double dpi);
};

}  // namespace tool
