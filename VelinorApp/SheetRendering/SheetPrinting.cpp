/*
 * Splits a sheet's blit into horizontal bands, sets print margins and scaling, picks the colour
 * tag and writes the print view's trace lines. The band plan and the test for banding share one
 * condition, so a trace line about bands agrees with the plan. The functions work on plain
 * geometry values and keep no state but an atomic draw counter, which numbers the draw lines until
 * it is reset.
 */
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "platform/core/Numbers.hpp"

namespace app {

using platform::PrintRect;
using platform::PrintSize;

namespace {

// Only feeds the log lines, but print paths on several threads may draw at once.
std::atomic<std::int64_t> drawCounter{0};

}  // namespace

// Turns rows counted from the top into rects whose y runs up, so the first band ends at maxY. With
// 5000 rows, bands of 2048 and a destination 500 high at y 0, the bands hold 2048, 2048 and 904
// rows, and the first spans y 295.2 to 500.
std::vector<PrintBand> bandPlan(int width, int height, int bandHeight, const PrintRect& destination) {
  // The plan is never empty: a negative height becomes one band of 0 rows.
  if (!isBanded(width, height, bandHeight, destination)) return {{0, std::max(0, height), destination}};
  std::vector<PrintBand> bands;
  const double perRow = destination.height / height;
  for (int first = 0; first < height; first += bandHeight) {
    const int rows = std::min(bandHeight, height - first);
    // Both edges come from row numbers, not from adding up band heights, so neighbours derive
    // their shared edge from the same expression and rounding errors do not build up.
    const double top = destination.maxY() - first * perRow;
    const double bottom = destination.maxY() - (first + rows) * perRow;
    bands.push_back({first, rows, {destination.x, bottom, destination.width, top - bottom}});
  }
  return bands;
}

// These conditions also protect bandPlan, which steps by bandHeight and divides by height: both
// are above 0 once this holds.
bool isBanded(int width, int height, int bandHeight, const PrintRect& destination) {
  return bandHeight > 0 && bandHeight < height && width > 0 && destination.height > 0;
}

std::string bandedBlitLine(int drawn, int failed) {
  std::string line = "SheetPrintView: banded blit — " + std::to_string(drawn) + " bands emitted";
  if (failed > 0) line += ", " + std::to_string(failed) + " FAILED TO CROP";
  return line;
}

// Right and top margins are what the paper leaves beyond the imageable area: on paper 612 wide, an
// area from x 18 to 594 gives 18 on both sides. An area reaching past the paper gives margin 0,
// not a negative one.
void configurePrintInfo(platform::PrintInfo& info) {
  const PrintRect& b = info.imageablePageBounds;
  info.leftMargin = std::max(0.0, b.x);
  info.bottomMargin = std::max(0.0, b.y);
  info.rightMargin = std::max(0.0, info.paperSize.width - b.maxX());
  info.topMargin = std::max(0.0, info.paperSize.height - b.maxY());
  info.scalingFactor = 1;
  info.horizontallyCentered = info.verticallyCentered = false;
  info.horizontalPagination = info.verticalPagination = platform::PrintPagination::clip;
}

void configureUnmanagedPrintInfo(platform::PrintInfo& info) {
  info.leftMargin = info.rightMargin = info.topMargin = info.bottomMargin = 0;
  info.scalingFactor = 1;
  info.horizontalPagination = info.verticalPagination = platform::PrintPagination::clip;
  info.horizontallyCentered = info.verticallyCentered = true;
}

void logSheetPrintViewMade(int imageWidth, int imageHeight, const PrintSize& page) {
  // A page side of 0 logs a density of 0 instead of dividing by it.
  const double sx = page.width > 0 ? imageWidth / page.width : 0;
  const double sy = page.height > 0 ? imageHeight / page.height : 0;
  sheetOutputLog().info("SheetPrintView: image " + std::to_string(imageWidth) + "x" + std::to_string(imageHeight) +
                        " px into " + platform::formatC("%.1f x %.1f pt", page.width, page.height) +
                        platform::formatC(" — %.2f x %.2f px/pt", sx, sy));
}

bool logPrintPageCheck(const PrintSize& paper, const PrintSize& composed) {
  sheetOutputLog().info("SheetPrintView: page at print time " +
                        platform::formatC("%.1fx%.1f pt", paper.width, paper.height) +
                        platform::formatC(" (%.2f x %.2f in)", paper.width / 72, paper.height / 72) + " | view " +
                        platform::formatC("%.1fx%.1f pt", composed.width, composed.height));
  // A paper side of 1 point or less is never reported as a change. Otherwise one side differing by
  // more than a point is enough.
  const bool changed = paper.width > 1 && paper.height > 1 &&
                       (std::abs(paper.width - composed.width) > 1 || std::abs(paper.height - composed.height) > 1);
  if (changed)
    sheetOutputLog().error(
        "SheetPrintView: PAGE CHANGED AFTER THE SHEET WAS COMPOSED — " +
        platform::formatC("composed for %.2fx%.2f in, printing onto %.2fx%.2f in. ", composed.width / 72,
                          composed.height / 72, paper.width / 72, paper.height / 72) +
        "The sheet is drawn to its own composed size regardless; this is " +
        "recorded because a page/media disagreement is what a RIP splits on.");
  return changed;
}

void logSheetPrintViewDraw(const PrintRect& dirty, const PrintRect& bounds) {
  // Increment and read are one atomic step, so draws on different threads get different numbers.
  const std::int64_t n = ++drawCounter;
  // A dirty rect larger than the bounds still counts as the full page.
  const bool full = dirty.x <= bounds.x && dirty.y <= bounds.y && dirty.maxX() >= bounds.maxX() &&
                    dirty.maxY() >= bounds.maxY();
  sheetOutputLog().info("SheetPrintView.draw #" + std::to_string(n) +
                        platform::formatC(" dirty %.0f,%.0f %.0fx%.0f", dirty.x, dirty.y, dirty.width, dirty.height) +
                        platform::formatC(" of bounds %.0fx%.0f", bounds.width, bounds.height) +
                        (full ? " (full page)" : " (PARTIAL — page requested in pieces)"));
}

void resetSheetPrintDrawCounter() { drawCounter = 0; }
std::int64_t sheetPrintDrawCount() { return drawCounter; }

bool printsTaggedSRGB(platform::PixelFormat format, PixelColorMode mode) {
  return mode == PixelColorMode::appManagedRGB && !platform::isGray(format);
}

PrintRect pageRectOf(const PrintRect& bounds, const PrintRect& imageable) {
  const PrintRect page = bounds.intersection(imageable);
  return page.isEmpty() ? bounds : page;
}

}  // namespace app
