#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/charts/StepWedgeChart.hpp"

namespace tool {

// The printed raster of a step-wedge chart: 8-bit grey cells, boundary bars,
// outlined corner fiducials and a pixel-font footer, with the rectangle a
// reader should sample in every patch. Its RGB expansion goes into the TIFF.
class ChartImage {
 public:
  struct Style {
    std::int64_t cellPixels = 50;  // below 4 is drawn as 4
    double dpi = 180.0;
    std::uint8_t paper = 255;
    std::uint8_t ink = 32;
    std::int64_t fiducialOutlinePixels = 2;  // at least 1 is drawn
    std::int64_t boundaryBarPixels = 2;      // 0 or less draws none
    std::int64_t footerScale = 2;
    std::int64_t footerPaddingPixels = 12;
  };

  struct PatchRect {
    std::int64_t patchID, x, y, width, height, dv8;
    bool operator==(const PatchRect&) const = default;
  };

  ChartImage(const StepWedgeChart& chart, const std::vector<std::string>& footerLines, const Style& style);
  explicit ChartImage(const StepWedgeChart& chart, const std::vector<std::string>& footerLines = {});

  struct PixelSize {
    std::int64_t width, height;
  };
  // The size the image of that chart and footer would have, drawn or not.
  static PixelSize pixelSize(const StepWedgeChart& chart, const std::vector<std::string>& footerLines,
                             const Style& style);

  // Grey bytes expanded to R G B.
  std::vector<std::uint8_t> rgb() const;
  std::optional<std::uint8_t> value(std::int64_t x, std::int64_t y) const;
  std::set<std::uint8_t> valuesInSample(const PatchRect& rect) const;

  // Footer lines broken at spaces to what fits; an over-long word is cut.
  static std::vector<std::string> wrap(const std::vector<std::string>& lines, std::int64_t toWidth,
                                       std::int64_t padding, std::int64_t scale);
  static std::int64_t charactersThatFit(std::int64_t width, std::int64_t scale);

  std::int64_t width;
  std::int64_t height;
  double dpi;
  std::vector<std::uint8_t> gray;
  std::vector<PatchRect> sampleRects;
  std::int64_t footerHeight;

 private:
  void fill(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, std::uint8_t v);
};

}  // namespace tool
