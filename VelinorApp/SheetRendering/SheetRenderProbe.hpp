#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelinorApp/Sheets/SheetDocument.hpp"
#include "platform/image/Bitmap.hpp"
#include "platform/image/Rect.hpp"

namespace app {

// How much of a finished raster is completely black, from sampled rows.
struct SheetRenderProbe {
  double blackRowFraction = 0;
  std::optional<int> firstBlackRow;  // rows from the top
  std::optional<int> lastBlackRow;
  int height = 0;
  // With a step above 2 the bottom rows are never sampled, so black reaching
  // the last sampled row counts as reaching the bottom edge.
  std::optional<int> lastSampledRow;

  static constexpr int sampleCount = 240;
  static constexpr double partlyBlackThreshold = 0.02;

  // Never fails: a raster it cannot measure gives 0, no rows and its height.
  static SheetRenderProbe scan(const platform::Bitmap& image, int sampleCount);
  bool isPartlyBlack() const { return blackRowFraction > partlyBlackThreshold; }
  // The black reaches the last two rows (or the last sampled one).
  bool reachesBottomEdge() const;
  std::string description() const;
  // The first page rasterised pixelWidth wide on white, every row sampled;
  // none when the data is not a PDF with a page or the rasteriser fails.
  // The page is written into a temporary folder of this prefix.
  static constexpr const char* folderPrefix = "velinor-pdfprobe-";
  static std::optional<SheetRenderProbe> probeFirstPDFPage(const std::vector<std::uint8_t>& pdf, int pixelWidth);

  friend bool operator==(const SheetRenderProbe&, const SheetRenderProbe&) = default;
};

// Samples rows of a raster as its strips pass (rows from the top), reducing
// each sampled row to at most 64 linear-light 8-bit values: the black rows of
// the whole width and, inside an optional area, the flat rows.
class SheetRowSampler {
 public:
  // area: image pixels, origin top-left; none samples no flat rows.
  SheetRowSampler(int width, int height, int sampleCount, std::optional<platform::Rect> area = std::nullopt);
  void add(const platform::Bitmap& strip, int firstRow);
  SheetRenderProbe probe() const;
  // Flat rows / sampled rows of the area, 0 when nothing was sampled.
  double flatRowFraction() const;
  // The same over the sampled rows that are true in `expected` (at their
  // index) only: white rows the sheet itself has are no sign of a failed render.
  double flatRowFraction(const std::vector<bool>& expected) const;

 private:
  int width_, height_, step_;
  bool hasArea_ = false;
  int areaX_ = 0, areaWidth_ = 0, areaTop_ = 0, areaBottom_ = 0, areaStep_ = 1;
  int sampled_ = 0, black_ = 0;
  std::optional<int> first_, last_, lastSampled_;
  std::vector<std::pair<int, bool>> areaRows_;  // each sampled row of the area and whether it is flat
};

// A placed image's frame in raster pixels (origin top-left), and whether its
// image could be made at all.
struct ExpectedFrame {
  platform::Rect pixels;
  bool rendered = true;
};
// The rows of a raster `height` rows high that should show image content: in
// a frame, the rows whose reference rows (a small render of the same sheet)
// vary across the frame, they and their neighbours, so the sheet's own white
// rows and the edges of its bands do not count; every row of a frame whose
// image could not be made, or of any frame without a reference.
std::vector<bool> expectedContentRows(int height, const std::vector<ExpectedFrame>& frames,
                                      const platform::Bitmap* reference);

// The share of sampled rows inside rect (image pixels, origin top-left) whose
// largest and smallest samples differ by at most 1.
double flatRowFraction(const platform::Bitmap& image, int sampleCount, const platform::Rect& rect);

// The placed images' frames as one rectangle in raster pixels (origin
// top-left); none without placed images.
std::optional<platform::Rect> imageArea(const SheetDocument& document, int rasterHeight, double ppi);
// Writes the flat-row line for a fraction measured over the image area.
void logImageAreaCheck(double flatFraction, const std::string& label);
void checkImageArea(const platform::Bitmap& image, const SheetDocument& document, const std::string& label, double ppi);

// The process's footprint in MiB, −1 when it cannot be read.
std::int64_t currentFootprintMiB();
// The largest footprint seen by memory lines since the last reset.
std::int64_t renderMemoryPeakMiB();
void resetRenderMemoryPeak();
// Writes "memory: <label> — N MiB (peak P MiB)" and returns N.
std::int64_t logRenderMemory(const std::string& label);

}  // namespace app
