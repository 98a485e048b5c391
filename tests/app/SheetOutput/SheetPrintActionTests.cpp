/*
 * Checks the decisions behind printing as plain calls: values go in, and alerts, flags, log lines
 * or job options come out, with no window or printer involved. Render probes are built by hand to
 * steer the black-sheet alert and the PDF diagnosis, while layouts and print tickets are compared
 * for size, colour handling and paper. Texts are compared in full, so a change of wording or
 * number format has to be made here as well.
 */
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetOutput/SheetPrintAction.hpp"

#include <gtest/gtest.h>

using namespace app;
using platform::PrintPanelOption;

namespace {

// Describes a measured render. With a last black row given, the black is said to start at row 0;
// without one, both rows stay unset. At the default height of 1000 the rows run from 0 to 999.
SheetRenderProbe probe(double fraction, std::optional<int> lastBlackRow = std::nullopt, int height = 1000) {
  SheetRenderProbe p;
  p.blackRowFraction = fraction;
  p.height = height;
  if (lastBlackRow) {
    p.firstBlackRow = 0;
    p.lastBlackRow = lastBlackRow;
  }
  return p;
}

}  // namespace

TEST(SheetPrintAction, TheBlankSheetAlertAboveTwoPercentStrictly) {
  // Exactly 2% is still accepted; only more than that counts as partly black.
  EXPECT_FALSE(probe(0.02).isPartlyBlack());
  EXPECT_TRUE(probe(0.021).isPartlyBlack());
  // Halves round up, not to the nearest even number: 0.125 gives 13 rather than 12. A sheet that
  // is 99.5% black is reported as 100.
  const struct {
    double fraction;
    long percent;
  } rounding[] = {{0.021, 2}, {0.124, 12}, {0.125, 13}, {0.135, 14}, {0.995, 100}};
  for (const auto& c : rounding) EXPECT_EQ(SheetPrintAction::blackPercent(c.fraction), c.percent) << c.fraction;

  // Row 998 of 1000 counts as reaching the bottom edge although 999 is the last row. Row 997, used
  // further down, does not, and gets the general wording instead.
  const auto bottom = SheetPrintAction::blankSheetAlert(probe(0.125, 998));
  EXPECT_EQ(bottom.style, platform::AlertStyle::critical);
  EXPECT_EQ(bottom.messageText, "The rendered sheet is partly blank");
  EXPECT_EQ(bottom.informativeText,
            "About 13% of the page, reaching the bottom edge, came out solid black. The render ran out of room before "
            "it finished, which happens on very large sheets at high resolution. Try 8-bit output or a smaller "
            "sheet.\n\nPrinting now would waste the paper.");
  EXPECT_EQ(bottom.buttons, (std::vector<std::string>{"Cancel", "Print Anyway"}));
  // The answer to an alert is told apart by its button's position, so this constant has to move
  // along with the order of the buttons.
  EXPECT_EQ(bottom.buttons[SheetPrintAction::printAnywayButton], "Print Anyway");

  const std::string elsewhere =
      "About 12% of the page came out solid black, which usually means the render did not complete.\n\nPrinting now "
      "would waste the paper.";
  EXPECT_EQ(SheetPrintAction::blankSheetAlert(probe(0.124, 997)).informativeText, elsewhere);
  EXPECT_EQ(SheetPrintAction::blankSheetAlert(probe(0.124)).informativeText, elsewhere);  // no black row known
}

TEST(SheetPrintAction, DriverColorSettingsFollowThePixelColorMode) {
  // Without a PPD only the colour-matching mode is written; what B/W flag and
  // application management it gets is what the other steps share.
  const struct {
    PixelColorMode mode;
    bool advancedBW;
    bool appManages;
    bool bw;
  } cases[] = {
      {PixelColorMode::grayGamma22, true, false, true},
      {PixelColorMode::printerManagedRGB, false, false, false},
      {PixelColorMode::appManagedRGB, true, true, true},
      {PixelColorMode::unmanagedDeviceRGB, true, true, false},
  };
  // The black-and-white flag does not simply copy the layout's switch: with unmanaged device RGB
  // the switch is on and the result is still false. Nor does it follow colour management, since
  // that same mode is managed by the application.
  for (const auto& c : cases) {
    SheetLayout layout;
    layout.pixelColorMode = c.mode;
    layout.advancedBlackAndWhite = c.advancedBW;
    EXPECT_EQ(SheetPrintAction::applicationManagesColor(c.mode), c.appManages);
    EXPECT_EQ(SheetPrintAction::blackAndWhite(layout), c.bw);
  }
  // Application-managed colour is the one mode here that goes without the preview option.
  EXPECT_EQ(SheetPrintAction::printPanelOptions(PixelColorMode::appManagedRGB),
            (std::set<PrintPanelOption>{PrintPanelOption::paperSize, PrintPanelOption::orientation}));
  for (auto mode : {PixelColorMode::grayGamma22, PixelColorMode::printerManagedRGB, PixelColorMode::unmanagedDeviceRGB})
    EXPECT_EQ(SheetPrintAction::printPanelOptions(mode),
              (std::set<PrintPanelOption>{PrintPanelOption::paperSize, PrintPanelOption::orientation,
                                          PrintPanelOption::preview}));
}

TEST(SheetPrintAction, TraceLines) {
  SheetLayout layout;
  layout.paperSize = {612, 792};
  layout.use16BitOutput = true;
  // Letter at 720 ppi is 6120 × 7920 = 48,470,400 pixels. At two bytes each, divided by 2^30, that
  // is 0.090, shown as 0.09; at one byte it is 0.045, shown as 0.05.
  EXPECT_EQ(SheetPrintAction::rasterSizeLine(layout), "printSheet: 16-bit raster is 0.09 GB");
  layout.use16BitOutput = false;
  EXPECT_EQ(SheetPrintAction::rasterSizeLine(layout), "printSheet: 8-bit raster is 0.05 GB");

  platform::PrintInfo ticket;
  ticket.paperSize = {612, 792};
  ticket.imageablePageBounds = {18, 36, 576, 720};
  ticket.orientation = platform::PrintOrientation::landscape;
  EXPECT_EQ(SheetPrintAction::geometryLine(layout, ticket),
            "print geometry: layout 612.0x792.0 pt | ticket paper 612.0x792.0 pt | imageable 18.0,36.0 576.0x720.0 | "
            "scale 1.00 | orientation landscape");
  // A width of 613 against 612 is off by exactly one point and still agrees. The A4 size below is
  // off by 17 and 50 points.
  ticket.paperSize = {613, 792};
  EXPECT_FALSE(SheetPrintAction::ticketDisagrees(layout, ticket));  // within a point
  ticket.paperSize = {595, 842};
  EXPECT_TRUE(SheetPrintAction::ticketDisagrees(layout, ticket));

  const auto black = probe(0.5, 400);
  // The second argument is the black share of the sheet before it became a PDF. With 0.0 there and
  // 0.5 in the PDF, the black is new, and the line is flagged. If the sheet was already half
  // black, the same PDF gets the plain line.
  EXPECT_EQ(SheetPrintAction::pdfDiagnosticLine(3u << 20, 0.0, black),
            (SheetPrintAction::LogLine{"THE PRINT PDF IS BLACK WHERE THE SHEET WAS CLEAN — print PDF: 3 MiB — " +
                                           black.description(),
                                       true}));
  EXPECT_EQ(SheetPrintAction::pdfDiagnosticLine(3u << 20, 0.5, black),
            (SheetPrintAction::LogLine{"print PDF: 3 MiB — " + black.description(), false}));
  // Sizes are cut down to whole MiB, so one byte short of 1 MiB reads as 0. A PDF that could not
  // be measured is flagged too.
  EXPECT_EQ(SheetPrintAction::pdfDiagnosticLine((1u << 20) - 1, 0.0, std::nullopt),
            (SheetPrintAction::LogLine{"print PDF: 0 MiB — could not be rasterised for measurement", true}));

  EXPECT_EQ(SheetPrintAction::sentToStatus("P900"),
            "Sent to P900 — the job is now in that printer's queue (your desktop's printer settings ▸ P900 ▸ print "
            "queue), where it can be stopped");

  platform::PrintInfo info;
  // Only settings with text values are listed, in sorted order. The number and the boolean are
  // left out of the expected line.
  info.printSettings = {{"Resolution", std::string("720dpi")}, {"ColorModel", std::string("Gray")},
                        {"copies", 2.0}, {"Duplex", false}};
  EXPECT_EQ(SheetPrintAction::missingMediaQualityLine(std::nullopt, std::string("720dpi"), info),
            "[SheetLayout] media/quality missing from ticket; printSettings keys: [\"ColorModel\", \"Resolution\"]");
  EXPECT_EQ(SheetPrintAction::missingMediaQualityLine(std::string("Matte"), std::nullopt, {}),
            "[SheetLayout] media/quality missing from ticket; printSettings keys: []");
  // Either value missing is enough for a line; with both present there is none.
  EXPECT_FALSE(SheetPrintAction::missingMediaQualityLine(std::string("Matte"), std::string("720dpi"), info));
}

// The paper goes out by its own name, in place of any the settings still
// name; a paper without a usable name goes as its size.
TEST(SheetPDFJob, TheJobCarriesItsPaperAndThePanelsOptions) {
  // Both "Letter" entries must give way to A4, or the job would name two papers. The number 720.0
  // is written as "720", the boolean is dropped, and the copies come from the ticket's own field.
  platform::PrintInfo a4;
  a4.paperName = "A4";
  a4.paperSize = {595, 842};
  a4.copies = 2;
  a4.printSettings = {{"PageSize", std::string("Letter")}, {"media", std::string("Letter")},
                      {"ColorModel", std::string("Gray")}, {"cupsPrintQuality", std::string("Draft")},
                      {"Resolution", 720.0}, {"AP_Flag", true}};
  // A name that cannot be used sends the size in whole points: 595.3 becomes 595 and 841.6 becomes
  // 842. No PageSize is sent in that case.
  platform::PrintInfo custom;
  custom.paperName = "My Paper";
  custom.paperSize = {595.3, 841.6};
  // A paper the print server listed goes by the PPD's name for it.
  platform::PrintInfo listed;
  listed.paperName = "na_letter_8.5x11in";
  const struct {
    platform::PrintInfo info;
    std::vector<std::string> options;
  } cases[] = {
      {a4, {"ColorModel=Gray", "PageSize=A4", "Resolution=720", "copies=2", "cupsPrintQuality=Draft", "media=A4"}},
      {custom, {"media=Custom.595x842"}},
      {listed, {"PageSize=Letter", "media=Letter"}},
  };
  for (const auto& c : cases) {
    auto options = SheetPDFJob::jobOptions(c.info);
    // The order of the options is not part of the promise, so they are sorted first. The expected
    // lists must be in byte order, with capitals before small letters.
    std::sort(options.begin(), options.end());
    EXPECT_EQ(options, c.options);
  }
}

TEST(SheetPrintAction, APanelPaperOtherThanTheSheetsIsRefusedNamingBoth) {
  SheetLayout layout;
  layout.paperSize = {612, 792};
  platform::PrintInfo sheet;
  sheet.localizedPaperName = "US Letter";
  sheet.paperSize = {612, 792};
  auto chosen = [](double w, double h, std::optional<std::string> name = std::nullopt) {
    platform::PrintInfo info;
    info.localizedPaperName = name;
    info.paperSize = {w, h};
    return info;
  };
  // Both sides are 0.8 points off, which passes as the same paper, and no refusal text is
  // returned.
  EXPECT_EQ(SheetPrintAction::paperRefusal(layout, sheet, chosen(612.8, 791.2)), std::nullopt);
  // Points are divided by 72 and shown with up to four significant digits: 595 gives 8.264, 842
  // gives 11.69, and 612 gives a plain 8.5.
  EXPECT_EQ(SheetPrintAction::paperRefusal(layout, sheet, chosen(595, 842, "A4")),
            "the sheet is laid out on US Letter \u00b7 8.5 \u00d7 11 in, but the print panel chose A4 \u00b7 "
            "8.264 \u00d7 11.69 in. Choose US Letter in the print panel, or change the sheet's paper first "
            "(Paper \u25b8 Page Setup\u2026) and print again.");
  // Turned: the same paper, another page.
  EXPECT_NE(SheetPrintAction::paperRefusal(layout, sheet, chosen(792, 612, "US Letter")), std::nullopt);
}
