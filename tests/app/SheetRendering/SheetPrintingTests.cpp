/*
 * Checks the arithmetic, settings, log lines and texts behind sheet printing without a printer or
 * a window. A sheet's rows are split into bands placed on the page, print settings are derived
 * from the paper, and each step leaves a line in the export log that is compared here word for
 * word. Chart files are written with known pixels, then read or composed again to show that their
 * device values survive. The guidance tests change one object step by step, so many expectations
 * depend on the fields set before them.
 */
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"

#include "VelinorApp/SheetRendering/PrintGuidance.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace app;
namespace fs = std::filesystem;
using platform::Bitmap;
using platform::PixelFormat;
using platform::PrintRect;

namespace {

// Gathers the export messages for a test. Messages may arrive from several threads, as in the draw
// counter test, so the list is only touched under the mutex.
class ExportLines {
 public:
  // The log holds a callback into this object until the destructor replaces it with an empty one,
  // so the object must outlive the logging it watches.
  ExportLines() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      if (record.category == "export") lines_.push_back(record.message);
    });
  }
  ~ExportLines() { platform::SystemLog::captureForTesting({}); }
  // Returns a copy, so the caller can walk through it while further messages arrive.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Must not take the mutex itself: lines() locks it, and std::mutex cannot be locked twice by one
  // thread.
  bool contains(const std::string& text) const {
    for (const auto& line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// An 8-bit RGB file of the given size whose pixel (x, y) is value(x, y), rows from the top.
fs::path rgbFile(const fs::path& path, int width, int height, std::optional<double> dpi,
                 const std::function<std::array<std::uint8_t, 3>(int, int)>& value) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.format = PixelFormat::rgb8;
  // No colour space here and no embedded profile below, so nothing in the file asks a reader to
  // convert the values.
  b.colorSpace = platform::BitmapColorSpace::none;
  b.data.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto v = value(x, y);
      // A pixel takes three bytes, so pixel x starts 3 · x bytes into its row.
      std::copy(v.begin(), v.end(), b.row(y) + 3 * x);
    }
  platform::ImageWriteOptions options;
  // With nullopt the file is written without a requested resolution, which the fallback of
  // targetDPI is tested with.
  options.dpi = dpi;
  options.embedProfile = false;
  // The type is chosen only for .png; any other extension keeps the default of the options.
  if (path.extension() == ".png") options.type = platform::ImageFileType::png;
  platform::writeImageFile(b, path, options);
  return path;
}

}  // namespace

TEST(SheetPrinting, BandsOf2048RowsFromTheTop) {
  const PrintRect page{0, 0, 612, 792};
  // 7920 rows on 792 points are 10 rows to a point, so a full band is 204.8 points high and the
  // last, with 1776 rows, 177.6.
  const auto bands = bandPlan(6120, 7920, printBandRows, page);
  ASSERT_EQ(bands.size(), 4u);
  const int rows[] = {2048, 2048, 2048, 1776};
  // Follows the lower edge of the previous band, as y grows upward on the page while rows count
  // downward: 792, 587.2, 382.4, 177.6 and finally 0. A gap or an overlap between two bands would
  // show as a difference.
  double top = 792;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    EXPECT_EQ(bands[i].rows, rows[i]);
    EXPECT_EQ(bands[i].firstRow, 2048 * static_cast<int>(i));
    EXPECT_NEAR(bands[i].destination.maxY(), top, 1e-9);  // the first band at the top of the page
    EXPECT_NEAR(bands[i].destination.height, rows[i] * 792.0 / 7920, 1e-9);
    EXPECT_EQ(bands[i].destination.width, 612);
    top = bands[i].destination.y;
  }
  // The last band must end exactly at the foot of the page.
  EXPECT_NEAR(top, 0, 1e-9);
  EXPECT_TRUE(isBanded(6120, 7920, printBandRows, page));

  // At most one band high, or nothing to draw into: one piece, no blit line.
  for (const auto& [w, h, dest] : {std::tuple{100, 2048, page}, std::tuple{0, 5000, page},
                                   std::tuple{100, 5000, PrintRect{0, 0, 10, 0}}}) {
    // The three cases are a height of exactly one band, an image without width and a destination
    // without height.
    EXPECT_FALSE(isBanded(w, h, printBandRows, dest));
    // The plan is never empty: it holds one band with all the rows and the unchanged destination,
    // even when there is nothing to draw.
    EXPECT_EQ(bandPlan(w, h, printBandRows, dest), (std::vector<PrintBand>{{0, h, dest}}));
  }
  // The count of failed crops is mentioned only when it is not zero.
  EXPECT_EQ(bandedBlitLine(4, 0), "SheetPrintView: banded blit — 4 bands emitted");
  EXPECT_EQ(bandedBlitLine(3, 1), "SheetPrintView: banded blit — 3 bands emitted, 1 FAILED TO CROP");
}

TEST(SheetPrinting, PrintInfoForSheetsAndTargets) {
  platform::PrintInfo info;
  info.paperSize = {612, 792};
  // The area runs from x = −2 to 618 on a paper 612 wide. Plain subtraction would give margins of
  // −2 and −6, and both must come out as 0. Vertically it fits: 36 below and 792 − 36 − 720 = 36
  // above.
  info.imageablePageBounds = {-2, 36, 620, 720};  // reaching past the paper on two sides
  configurePrintInfo(info);
  EXPECT_EQ(info.leftMargin, 0);
  EXPECT_EQ(info.bottomMargin, 36);
  EXPECT_EQ(info.rightMargin, 0);
  EXPECT_EQ(info.topMargin, 36);
  EXPECT_EQ(info.scalingFactor, 1);
  EXPECT_FALSE(info.horizontallyCentered || info.verticallyCentered);
  // Clipping keeps the sheet on one page; automatic pagination could spread it over several.
  EXPECT_EQ(info.horizontalPagination, platform::PrintPagination::clip);
  EXPECT_EQ(info.verticalPagination, platform::PrintPagination::clip);

  // Applied on top of the sheet settings above, so it has to undo them: the margins of 36 go to 0
  // and centring is switched on.
  configureUnmanagedPrintInfo(info);
  EXPECT_EQ(info.leftMargin + info.rightMargin + info.topMargin + info.bottomMargin, 0);
  EXPECT_TRUE(info.horizontallyCentered && info.verticallyCentered);
  EXPECT_EQ(info.verticalPagination, platform::PrintPagination::clip);

  EXPECT_EQ(pageRectOf({0, 0, 612, 792}, {18, 36, 576, 720}), (PrintRect{18, 36, 576, 720}));
  // The second rectangle starts at (18, 36), outside bounds of 10 × 10, so the bounds themselves
  // are returned instead of an empty area.
  EXPECT_EQ(pageRectOf({0, 0, 10, 10}, {18, 36, 576, 720}), (PrintRect{0, 0, 10, 10}));

  // Both conditions are needed, a colour format and conversion by the app. The next two lines each
  // break one of them.
  EXPECT_TRUE(printsTaggedSRGB(PixelFormat::rgba16, PixelColorMode::appManagedRGB));
  EXPECT_FALSE(printsTaggedSRGB(PixelFormat::gray8, PixelColorMode::appManagedRGB));
  EXPECT_FALSE(printsTaggedSRGB(PixelFormat::rgba8, PixelColorMode::printerManagedRGB));
}

TEST(SheetPrinting, TraceLinesAndTheDrawCounter) {
  ExportLines log;
  logSheetPrintViewMade(6120, 7920, {612, 792});
  // A paper without width must not lead to a division by zero: that scale is logged as 0.00, while
  // the other is 10 / 792 = 0.01.
  logSheetPrintViewMade(10, 10, {0, 792});
  EXPECT_TRUE(log.contains("SheetPrintView: image 6120x7920 px into 612.0 x 792.0 pt — 10.00 x 10.00 px/pt"));
  EXPECT_TRUE(log.contains("SheetPrintView: image 10x10 px into 0.0 x 792.0 pt — 0.00 x 0.01 px/pt"));

  // Returns whether the page differs from the composed size; the line with both sizes is logged as
  // well. In inches, 595.3 / 72 = 8.27 and 841.9 / 72 = 11.69.
  EXPECT_TRUE(logPrintPageCheck({595.3, 841.9}, {612, 792}));  // A4 after a Letter render
  EXPECT_TRUE(log.contains("SheetPrintView: page at print time 595.3x841.9 pt (8.27 x 11.69 in) | view 612.0x792.0 pt"));
  EXPECT_TRUE(log.contains("SheetPrintView: PAGE CHANGED AFTER THE SHEET WAS COMPOSED — composed for 8.50x11.00 in, "
                           "printing onto 8.27x11.69 in. The sheet is drawn to its own composed size regardless; "
                           "this is recorded because a page/media disagreement is what a RIP splits on."));
  // A page of 1 × 1 point is not reported as a change, however far it is from the sheet's size.
  EXPECT_FALSE(logPrintPageCheck({1, 1}, {612, 792}));
  // Differences of 0.9 and 0.8 points are tolerated, so rounded paper sizes raise no alarm.
  EXPECT_FALSE(logPrintPageCheck({612.9, 791.2}, {612, 792}));

  // Numbering starts again at 1, which the #1 and #2 below rely on.
  resetSheetPrintDrawCounter();
  logSheetPrintViewDraw({0, 0, 612, 792}, {0, 0, 612, 792});
  // The drawn area is smaller than the bounds, which turns "full page" into "PARTIAL".
  logSheetPrintViewDraw({18, 36, 576, 720}, {0, 0, 612, 792});
  EXPECT_TRUE(log.contains("SheetPrintView.draw #1 dirty 0,0 612x792 of bounds 612x792 (full page)"));
  EXPECT_TRUE(log.contains("SheetPrintView.draw #2 dirty 18,36 576x720 of bounds 612x792 (PARTIAL — page requested in pieces)"));

  // Print paths on several threads count every draw.
  resetSheetPrintDrawCounter();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      // Each of the four threads draws 50 times, so an update lost between threads would leave the
      // total under 200.
      for (int i = 0; i < 50; ++i) logSheetPrintViewDraw({0, 0, 1, 1}, {0, 0, 1, 1});
    });
  // All threads must have ended before the count is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(sheetPrintDrawCount(), 200);
}

TEST(UnmanagedTarget, ResolutionsAndFileTypes) {
  const fs::path dir = testsupport::temporaryHome();
  const auto flat = [](int, int) { return std::array<std::uint8_t, 3>{128, 128, 128}; };
  EXPECT_EQ(targetDPI(rgbFile(dir / "720.tif", 8, 8, 720, flat)), (TargetDPI{720, 720}));
  // PNG keeps whole pixels per metre: 300 dpi is 11811.02, stored as 11811, which reads back as
  // 299.9994. Hence the tolerance, where the TIFF is compared exactly.
  const TargetDPI png = targetDPI(rgbFile(dir / "300.png", 8, 8, 300, flat));  // stored per metre
  EXPECT_NEAR(png.x, 300, 0.01);
  EXPECT_NEAR(png.y, 300, 0.01);
  // A file without a resolution and a file that does not exist both count as 720 dpi, so the
  // caller always gets a usable value.
  EXPECT_EQ(targetDPI(rgbFile(dir / "none.tif", 8, 8, std::nullopt, flat)), (TargetDPI{720, 720}));
  EXPECT_EQ(targetDPI(dir / "missing.tif"), (TargetDPI{720, 720}));

  // Upper and lower case are alike, and only the last extension counts: "c.png.txt" is refused,
  // and so is "tif", which has no extension at all.
  for (const char* name : {"a.tif", "b.TIFF", "c.png"}) EXPECT_TRUE(isTargetFileType(name)) << name;
  for (const char* name : {"a.jpg", "b.psd", "tif", "c.png.txt"}) EXPECT_FALSE(isTargetFileType(name)) << name;
  EXPECT_FALSE(loadUnmanagedImage(dir / "missing.tif"));
}

TEST(UnmanagedTarget, CalibrationSheetsKeepDeviceValuesAndTurns) {
  const fs::path dir = testsupport::temporaryHome();
  // Left half (200, 128, 7), right half (3, 64, 250); a 2 × 1 in patch pair at 72 ppi.
  const fs::path file = rgbFile(dir / "patches.tif", 20, 10, 720, [](int x, int) {
    return x < 10 ? std::array<std::uint8_t, 3>{200, 128, 7} : std::array<std::uint8_t, 3>{3, 64, 250};
  });
  SheetDocument document;
  document.layout.paperSize = {144, 144};
  document.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  document.layout.outputMode = SheetOutputMode::positivePrint;
  document.layout.mirrorDefault = document.layout.mirrorPositive = true;  // ignored
  // y counts from the bottom, so this frame is the upper half of the paper: rows 0 to 71 from the
  // top. Row 36 below runs through the patches and row 100 through bare paper.
  PlacedImage image(UUID(), file, Rect{0, 72, 144, 72});
  image.edits.brightness = 0.5;  // ignored
  document.images.push_back(image);
  const auto sheet = composeCalibrationSheet(document, 72);
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->width, 144);
  ASSERT_EQ(sheet->format, PixelFormat::rgba8);
  EXPECT_EQ(sheet->colorSpace, platform::BitmapColorSpace::none);
  // Leaves out the fourth component, as the sheet is rgba8 although the file has three.
  const auto rgb = [&](int x, int y) {
    return std::array<std::uint32_t, 3>{sheet->component(x, y, 0), sheet->component(x, y, 1), sheet->component(x, y, 2)};
  };
  // Nearest neighbour: no mixed values even at the patch edge.
  for (int x = 0; x < 144; ++x)
    EXPECT_EQ(rgb(x, 36), x < 72 ? (std::array<std::uint32_t, 3>{200, 128, 7}) : (std::array<std::uint32_t, 3>{3, 64, 250}))
        << x;
  EXPECT_EQ(rgb(10, 100), (std::array<std::uint32_t, 3>{255, 255, 255}));  // white paper below

  // A quarter turn clockwise puts the left patch on top.
  document.images.front().rotationQuarterTurns = 1;
  // The frame becomes the whole paper, since the turned image is taller than wide. Column 72 is
  // the middle; row 10 lies in the upper patch and row 130 in the lower.
  document.images.front().frame = {0, 0, 144, 144};
  const auto turned = composeCalibrationSheet(document, 72);
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->component(72, 10, 0), 200u);
  EXPECT_EQ(turned->component(72, 130, 0), 3u);

  // Paper without width gives no sheet rather than an empty one.
  document.layout.paperSize = {0, 144};
  EXPECT_FALSE(composeCalibrationSheet(document, 72));
  // A constant image has no size of its own to fit. The next line crops it to 5 × 5 but offers a
  // frame without width, which is refused too.
  EXPECT_FALSE(fitCalibrationTile(platform::Image::constant({1, 1, 1, 1}), {0, 0, 10, 10}));
  EXPECT_FALSE(fitCalibrationTile(platform::Image::constant({1, 1, 1, 1}).cropped({0, 0, 5, 5}), {0, 0, 0, 10}));
}

TEST(PrintGuidance, ModesTextsAndSummaries) {
  PrintGuidance g;
  EXPECT_EQ(g.titleWord(), "Digital Negative");  // never set: the output mode decides
  auto labels = g.labels();
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels[0], (PrintGuidance::Label{"Frozen print path — match your calibration", true}));
  EXPECT_FALSE(labels[1].headline);
  EXPECT_EQ(labels[5].text, "•  Driverless (IPP Everywhere) queues work as a last resort, but expose very few of these "
                            "settings — prefer the manufacturer driver for full control");
  EXPECT_EQ(g.summaryItems().front().first, "Color mode");

  // The pixel colour mode wins over the output mode.
  for (const auto output : {SheetOutputMode::negativeFilm, SheetOutputMode::qtrPositive, SheetOutputMode::positivePrint}) {
    // The output mode changes on each round while the title stays the same, so it cannot have had
    // a say.
    g.outputMode = output;
    g.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
    EXPECT_EQ(g.titleWord(), "Calibration Chart");
    EXPECT_EQ(g.labels().size(), 6u);
    g.pixelColorMode = PixelColorMode::appManagedRGB;
    EXPECT_EQ(g.titleWord(), "Color Managed");
  }
  // The loop has left the object in app-managed mode without a profile name, so the general
  // wording appears. Setting the name switches to the sentence that quotes it.
  EXPECT_EQ(g.labels()[1].text, "•  The app already converted this sheet through the selected printer profile.");
  g.colorProfileName = "P900 Baryta";
  EXPECT_EQ(g.labels()[1].text, "•  The app converted this sheet through \"P900 Baryta\". Nothing else should convert it.");
  EXPECT_EQ(g.summaryItems(),
            (std::vector<PrintGuidance::SummaryItem>{
                {"Color", "Converted by the app through P900 Baryta"},
                {"Color Matching", "Vendor option (e.g. EPSON Color Controls) — not the print system's color management"},
                {"Driver color", "Color Mode: Off (No Color Adjustment)"}}));

  // QuadToneRIP: the pre-set line only with a name.
  g = PrintGuidance{};
  g.outputMode = SheetOutputMode::qtrPositive;
  g.pixelColorMode = PixelColorMode::grayGamma22;
  // The flag alone changes nothing: without a curve name the label still asks the user to select
  // one. With a name it reads "pre-set", and with the name but no flag it asks for that curve to
  // be selected.
  g.curvePreset = true;
  EXPECT_EQ(g.titleWord(), "QuadToneRIP");
  EXPECT_EQ(g.labels()[3].text,
            "•  Curve: select the quad you installed in the QuadToneRIP pane (Printer Features / Curve 1)");
  g.quadCurveName = "K7-warm";
  EXPECT_EQ(g.labels()[3].text, "•  Curve: Curve 1 is pre-set to \"K7-warm\" as this printer's default — just confirm "
                                "it's selected in the QuadToneRIP pane (Printer Features / Curve 1)");
  g.curvePreset = false;
  EXPECT_EQ(g.labels()[3].text, "•  Curve: select \"K7-warm\" in the QuadToneRIP pane (Printer Features / Curve 1)");
  EXPECT_EQ(g.summaryItems().back(), (PrintGuidance::SummaryItem{"Curve", "K7-warm"}));

  // SorvaneRIP: the print mode follows the sheet's depth.
  g.isSorvaneRIP = true;
  EXPECT_EQ(g.titleWord(), "SorvaneRIP");
  labels = g.labels();
  ASSERT_EQ(labels.size(), 9u);
  EXPECT_EQ(labels[3].text, "•  Profile: select \"K7-warm\" in the Printer Features pane (Profile)");
  EXPECT_EQ(labels[6].text, "•  Print Mode: 16-bit Grayscale (pre-set to match the sheet's output depth)");
  // The depth was not set until now, and the label above said 16-bit.
  g.bitsPerComponent = 8;
  EXPECT_EQ(g.labels()[6].text, "•  Print Mode: 8-bit Grayscale (pre-set to match the sheet's output depth)");
  // Without a name the summary keeps its last row and describes the profile in general terms.
  g.quadCurveName.reset();
  EXPECT_EQ(g.summaryItems().back(),
            (PrintGuidance::SummaryItem{"Profile", "The installed SorvaneChrome Profile for this paper/toning"}));

  g = PrintGuidance{};
  g.outputMode = SheetOutputMode::positivePrint;
  EXPECT_EQ(g.labels().size(), 2u);
  EXPECT_EQ(g.title("Velinor"), "Velinor · Positive Print");

  // No text sends a Linux user to a macOS-only place.
  for (int mode = 0; mode < 4; ++mode) {
    PrintGuidance guidance;
    guidance.outputMode = SheetOutputMode::qtrPositive;
    guidance.isSorvaneRIP = mode == 1;
    if (mode == 2) guidance.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
    if (mode == 3) guidance.pixelColorMode = PixelColorMode::appManagedRGB;
    if (mode == 0) guidance.outputMode = SheetOutputMode::negativeFilm;
    for (const auto& label : guidance.labels()) {
      EXPECT_EQ(label.text.find("ColorSync"), std::string::npos) << label.text;
      EXPECT_EQ(label.text.find("AirPrint"), std::string::npos) << label.text;
    }
  }
}

TEST(PrintGuidance, ProductNamesForTitles) {
  // The first name with visible text wins, in the order display, application, process, with
  // "Print" as the last resort. A version at the end is cut off together with the spaces, so
  // "Velinor Studio v2.1.3  " becomes "Velinor Studio".
  const struct {
    const char* display;
    const char* application;
    const char* process;
    const char* expected;
  } cases[] = {
      {"Velinor Studio v2.1.3  ", "velinor", "velinor", "Velinor Studio"},
      {"", "Velinor", "velinor", "Velinor"},
      {"", "", "app_tests", "app_tests"},
      {"v2.0", "", "", "v2.0"},  // nothing would remain
      {" \t", "", "", "Print"},
      {"", "", "", "Print"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PrintGuidance::productName(c.display, c.application, c.process), c.expected) << c.display;
}
