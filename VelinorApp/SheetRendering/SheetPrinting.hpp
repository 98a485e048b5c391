#pragma once
// What every printing path of a rendered sheet shares, without Qt: the band
// plan of the blit, the print-info set-up, the trace lines of the print view
// and the choice of colour tag.
#include <cstdint>
#include <string>
#include <vector>

#include "VelinorApp/Sheets/SheetEnumerations.hpp"
#include "platform/image/PixelFormat.hpp"
#include "platform/print/PrintGeometry.hpp"
#include "platform/print/PrintInfo.hpp"

namespace app {

// Rows handed to the print system at once.
inline constexpr int printBandRows = 2048;

struct PrintBand {
  int firstRow = 0;  // from the top of the image
  int rows = 0;
  platform::PrintRect destination;  // y up
  friend bool operator==(const PrintBand&, const PrintBand&) = default;
};

// The bands of an image of width × height drawn to fill destination: one band
// of the whole image when it is at most bandHeight rows high or a size is
// empty, else bands of bandHeight rows from the top, the first at the top of
// the destination.
std::vector<PrintBand> bandPlan(int width, int height, int bandHeight, const platform::PrintRect& destination);
// Whether the plan was drawn in bands (and so gets its trace line).
bool isBanded(int width, int height, int bandHeight, const platform::PrintRect& destination);
// "SheetPrintView: banded blit — N bands emitted", with the failures.
std::string bandedBlitLine(int drawn, int failed);

// A sheet prints at its own size from the paper's origin: margins from the
// imageable area, scale 1, no centring, clipped in both directions.
void configurePrintInfo(platform::PrintInfo& info);
// A calibration target: no margins, scale 1, clipped, centred on the paper.
void configureUnmanagedPrintInfo(platform::PrintInfo& info);

// The print view's lines on the sheet output log.
void logSheetPrintViewMade(int imageWidth, int imageHeight, const platform::PrintSize& page);
// Writes the paper at print time and, when it differs from the composed page
// by more than a point, the PAGE CHANGED line. Returns whether it did.
bool logPrintPageCheck(const platform::PrintSize& paper, const platform::PrintSize& composed);
void logSheetPrintViewDraw(const platform::PrintRect& dirty, const platform::PrintRect& bounds);

// The process-wide count of the print view's draws, for its lines only.
void resetSheetPrintDrawCounter();
std::int64_t sheetPrintDrawCount();

// An app-managed RGB raster is printed tagged sRGB; everything else untagged.
bool printsTaggedSRGB(platform::PixelFormat format, PixelColorMode mode);

// The rect a print view's page is limited to: its bounds within the imageable
// area, or the bounds when they do not meet.
platform::PrintRect pageRectOf(const platform::PrintRect& bounds, const platform::PrintRect& imageable);

}  // namespace app
