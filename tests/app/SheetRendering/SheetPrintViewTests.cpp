#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"

#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/ui/PrintGuidanceAccessory.hpp"
#include "VelinorApp/SheetRendering/ui/UnmanagedTargetPrint.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QLabel>

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

using namespace app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::TestHarness;

namespace {

// Holds the messages logged under the export category while it lives. The log calls back into this
// object, so it has to be created before the code whose lines a test looks for.
class ExportLines {
 public:
  // The callback keeps a pointer to this object, which must therefore stay where it is; the mutex
  // member already rules out copying and moving it.
  ExportLines() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      if (record.category == "export") lines_.push_back(record.message);
    });
  }
  // An empty callback takes the place of the one above, so no later message reaches a destroyed
  // object.
  ~ExportLines() { platform::SystemLog::captureForTesting({}); }
  // Matches any part of a message, so a test can give just a stretch of the line. A false result
  // covers only what was logged up to this call.
  bool contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Runs a tool in the C locale, so that its output reads the same on every machine, and returns
// what it printed. A failing exit status marks the test as failed but does not stop it; the caller
// goes on with whatever text came back.
std::string run(const fs::path& program, const std::vector<std::string>& arguments) {
  const auto result = platform::runProcess({program, arguments, platform::cLocaleEnvironment(), true, 120000ms});
  EXPECT_EQ(result.exitStatus, 0) << program << ": " << result.standardOutput;
  return result.standardOutput;
}

// Reads the size from pdfinfo's "Page size:" line, for instance "612 x 792 pts (letter)".
std::string pageSize(const fs::path& pdf) {
  const std::string info = run("/usr/bin/pdfinfo", {pdf.string()});
  const auto at = info.find("Page size:");
  // Without that line the whole output is returned, so the failed comparison shows what pdfinfo
  // did say.
  if (at == std::string::npos) return info;
  // The label is 10 characters long, so the text starts at + 10 and runs to the line's end. Should
  // no newline follow, the count becomes huge and substr stops at the end of the text.
  return platform::trimWhitespaceAndNewlines(info.substr(at + 10, info.find('\n', at) - at - 10));
}

// Width and height of every image in the PDF, in order.
std::vector<std::pair<int, int>> imagesOf(const fs::path& pdf) {
  std::istringstream lines(run("/usr/bin/pdfimages", {"-list", pdf.string()}));
  std::string line;
  std::vector<std::pair<int, int>> sizes;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, number = 0, width = 0, height = 0;
    std::string type;
    // The two heading lines of the listing drop out here, since they do not begin with a number.
    // Rows of another type, such as smask, are dropped by the comparison.
    if (fields >> page >> number >> type >> width >> height && type == "image") sizes.emplace_back(width, height);
  }
  return sizes;
}

// Describes a paper with unprintable edges of 18 points left and right and 36 points top and
// bottom: 612 × 792 gives an imageable area of 576 × 720 at (18, 36).
platform::PrintInfo paperFor(const std::string& printer, platform::PrintSize paper, const std::string& name) {
  platform::PrintInfo info;
  info.printerName = printer;
  info.paperName = name;
  info.paperSize = paper;
  info.imageablePageBounds = {18, 36, paper.width - 36, paper.height - 72};
  return info;
}

// A gray ramp sheet of the paper at ppi, rendered by the renderer.
std::shared_ptr<SheetRaster> rampSheet(platform::PrintSize paper, double ppi) {
  platform::Bitmap b;
  b.width = 64;
  b.height = 64;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  // The value depends on the column alone: column 0 is 0, column 1 is 4 and column 63 is 252, the
  // same in all 64 rows.
  for (int i = 0; i < 64 * 64; ++i) b.data.push_back(static_cast<std::uint8_t>(i % 64 * 4));
  const fs::path file = testsupport::temporaryHome() / "ramp.tif";
  platform::writeImageFile(b, file, {});
  SheetDocument document;
  document.layout.paperSize = {paper.width, paper.height};
  // The frame is the whole paper, which leaves no margin around the ramp.
  document.images.emplace_back(UUID(), file, Rect{0, 0, paper.width, paper.height});
  SheetRenderer renderer(std::make_shared<SourceImageCache>(1600));
  auto raster = renderer.renderFinalSheet(document, 8, std::nullopt, {}, ppi);
  EXPECT_TRUE(raster);
  // A failed render has already been reported by the EXPECT above, as ASSERT cannot be used in a
  // function that returns a value. Callers must therefore test the pointer before using it.
  return raster ? std::make_shared<SheetRaster>(std::move(*raster)) : nullptr;
}

}  // namespace

TEST(SheetPrintView, DrawsTallSheetsInBandsFromTheTop) {
  ExportLines log;
  const auto tall = rampSheet({72, 792}, 720);  // 720 × 7920 pixels
  ASSERT_TRUE(tall);
  auto view = SheetPrintView::make(tall, {72, 792});
  EXPECT_TRUE(log.contains("SheetPrintView: image 720x7920 px into 72.0 x 792.0 pt — 10.00 x 10.00 px/pt"));
  EXPECT_EQ(view->bounds(), (platform::PrintRect{0, 0, 72, 792}));
  // The draw number in the log comes from a counter that outlives a view, so it is set back before
  // drawing for the line below to say #1.
  resetSheetPrintDrawCounter();
  const fs::path pdf = testsupport::temporaryHome() / "tall.pdf";
  const auto bytes = platform::PrintOperation::pdfOfView(*view);
  platform::writeFileAtomically(pdf, std::span<const std::uint8_t>(bytes));
  // Three full bands cover 3 × 2048 = 6144 rows, which leaves 7920 − 6144 = 1776 for the last.
  EXPECT_EQ(imagesOf(pdf), (std::vector<std::pair<int, int>>{{720, 2048}, {720, 2048}, {720, 2048}, {720, 1776}}));
  EXPECT_TRUE(log.contains("SheetPrintView.draw #1 dirty 0,0 72x792 of bounds 72x792 (full page)"));
  EXPECT_TRUE(log.contains("SheetPrintView: banded blit — 4 bands emitted"));

  // Exactly one band high: one image, no blit line.
  ExportLines second;
  const auto short_ = rampSheet({72, 204.8}, 720);  // 2048 rows
  ASSERT_TRUE(short_);
  // The height must be exact: 204.8 points at 720 ppi are 204.8 × 10 = 2048 rows, and a single row
  // more would call for a second band.
  ASSERT_EQ(short_->height(), 2048);
  auto one = SheetPrintView::make(short_, {72, 204.8});
  platform::writeFileAtomically(pdf, std::span<const std::uint8_t>(platform::PrintOperation::pdfOfView(*one)));
  EXPECT_EQ(imagesOf(pdf).size(), 1u);
  EXPECT_FALSE(second.contains("banded blit"));
}

TEST(SheetPrintView, ALetterSheetPrintsAsOnePageAndAPaperChangeIsLogged) {
  ExportLines log;
  testsupport::CupsRig rig;
  const fs::path letterOut = rig.addFileQueue("keep", "velinor-keep.ppd");
  // At 144 ppi the page is 1224 × 1584 pixels, under the 2048 rows of a band, so the PDF should
  // hold a single image.
  const auto sheet = rampSheet({612, 792}, 144);
  ASSERT_TRUE(sheet);
  auto view = SheetPrintView::make(sheet, {612, 792});
  platform::PrintInfo info = paperFor("keep", {612, 792}, "Letter");
  // The settings are adjusted before the operation is built from them.
  configurePrintInfo(info);
  platform::PrintOperation operation(*view, info, "Letter sheet");
  // Tells the view which operation is printing it. The same view is printed again below and is
  // attached anew to the second operation.
  view->attach(&operation);
  ASSERT_TRUE(operation.runWithoutPanels()) << operation.error();
  ASSERT_TRUE(rig.waitForFile(letterOut));
  EXPECT_EQ(pageSize(letterOut), "612 x 792 pts (letter)");
  EXPECT_EQ(imagesOf(letterOut), (std::vector<std::pair<int, int>>{{1224, 1584}}));
  // The listing names each image's encoding, and "jpeg" there would mean that pixel values had
  // been altered.
  EXPECT_EQ(run("/usr/bin/pdfimages", {"-list", letterOut.string()}).find("jpeg"), std::string::npos);  // lossless
  EXPECT_TRUE(log.contains("SheetPrintView: page at print time 612.0x792.0 pt (8.50 x 11.00 in) | view 612.0x792.0 pt"));
  // This has to be asked before the A4 print, because the log keeps its lines and the second print
  // adds this very message.
  EXPECT_FALSE(log.contains("PAGE CHANGED"));

  // The panel switched to A4 after the render: logged, and the Letter sheet is drawn at its size.
  const fs::path a4Out = rig.addFileQueue("a4", "velinor-keep.ppd");
  platform::PrintInfo a4 = paperFor("a4", {595, 842}, "A4");
  configurePrintInfo(a4);
  platform::PrintOperation onA4(*view, a4, "Letter on A4");
  view->attach(&onA4);
  ASSERT_TRUE(onA4.runWithoutPanels()) << onA4.error();
  ASSERT_TRUE(rig.waitForFile(a4Out));
  // Compares the width and the first digit of the height only, leaving the rest of the height and
  // the paper's name open.
  EXPECT_EQ(pageSize(a4Out).substr(0, 7), "595 x 8");
  // The inches are points over 72: 595 / 72 = 8.26 and 842 / 72 = 11.69.
  EXPECT_TRUE(log.contains("SheetPrintView: PAGE CHANGED AFTER THE SHEET WAS COMPOSED — composed for 8.50x11.00 in, printing onto 8.26x11.69 in."));
}

TEST(UnmanagedTargetPrint, ATargetPrintsAtItsSizeWithItsOwnPixels) {
  // A 254 × 177.8 mm target at 720 dpi from Argyll: 7200 × 5040 pixels.
  run("/usr/bin/targen", {"-v0", "-d2", "-f", "120", "target"});
  // Both Argyll tools take "target" as a base name and write into the current directory, which is
  // where the TIFF is looked for next.
  run("/usr/bin/printtarg", {"-v0", "-i", "SS", "-m", "0", "-t", "720", "-p", "254x177.8", "target"});
  const fs::path target = fs::current_path() / "target.tif";
  ASSERT_TRUE(fs::exists(target));

  testsupport::CupsRig rig;
  const fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd");
  platform::ScriptedPrintPanelPresenter presenter;
  presenter.answer();
  platform::PrintInfo landscape = paperFor("keep", {792, 612}, "Letter");
  landscape.orientation = platform::PrintOrientation::landscape;
  // Replaces the area from paperFor, whose wider edges lie at top and bottom. Turned with the
  // paper, they lie left and right: 36 + 720 + 36 = 792 and 18 + 576 + 18 = 612.
  landscape.imageablePageBounds = {36, 18, 720, 576};
  // Empty until the completion callback has run, which keeps "not finished yet" apart from
  // "finished and failed".
  std::optional<bool> printed;
  ASSERT_TRUE(printUnmanagedTarget(target, nullptr, presenter, landscape, [&](bool ok, const platform::PrintInfo&, const std::string&) { printed = ok; }));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return printed.has_value(); }, 120s));
  ASSERT_TRUE(*printed);
  ASSERT_TRUE(rig.waitForFile(output, 60));
  EXPECT_EQ(pageSize(output).substr(0, 9), "792 x 612");
  // The target's 5040 rows split into 2048 + 2048 + 944.
  EXPECT_EQ(imagesOf(output), (std::vector<std::pair<int, int>>{{7200, 2048}, {7200, 2048}, {7200, 944}}));
  const auto request = presenter.printPanelsShown().at(0);
  EXPECT_TRUE(request.printInfo.horizontallyCentered && request.printInfo.verticallyCentered);
  EXPECT_EQ(request.printInfo.leftMargin, 0);

  // The page's pixels are the file's.
  run("/usr/bin/pdfimages", {"-png", output.string(), (fs::current_path() / "band").string()});
  const auto file = platform::readImageRaster(target);
  // Counts rows of the whole target while y starts again in each band: y = 0 of the second band is
  // compared with row 2048 of the file.
  int row = 0, differing = 0;
  for (int band = 0; band < 3; ++band) {
    const auto printedBand = platform::readImageRaster(fs::current_path() / ("band-00" + std::to_string(band) + ".png"));
    // Every row is compared, but only each seventh column, 1029 of 7200, which keeps the loop
    // short.
    for (int y = 0; y < printedBand.height; ++y, ++row)
      for (int x = 0; x < printedBand.width; x += 7)
        for (int c = 0; c < 3; ++c) differing += printedBand.sample(x, y, c) != file.sample(x, row, c);
  }
  // Shows that the bands together are as tall as the target; zero differences alone would not
  // reveal missing rows at the end.
  EXPECT_EQ(row, 5040);
  EXPECT_EQ(differing, 0);
}

// The sheet's own PDF on a full disk: the print fails with the reason, not
// with a bare "could not be written".
TEST(SheetPDFJob, AFullDiskIsTheReasonGiven) {
  const auto sheet = rampSheet({72, 72}, 72);
  ASSERT_TRUE(sheet);
  // Writing to /dev/full fails with "no space left". The link sits beside the sheet's raster file,
  // under the name the job gives its PDF.
  fs::create_symlink("/dev/full", sheet->file().parent_path() / "sheet.pdf");
  platform::PrintInfo info;
  info.printerName = "nowhere";
  info.paperSize = {72, 72};
  const auto submission = SheetPDFJob::send(*sheet, PixelColorMode::grayGamma22, info, info.paperSize, "Ramp");
  ASSERT_TRUE(submission.failure);
  EXPECT_EQ(*submission.failure, "the sheet could not be written as a PDF: The file \u201Csheet.pdf\u201D couldn\u2019t be saved "
                      "because there isn\u2019t enough space.");
  // exists follows links and /dev/full is there, so a false result means that the link itself was
  // removed after the failure.
  EXPECT_FALSE(fs::exists(sheet->file().parent_path() / "sheet.pdf"));
}

// Print Target's PDF waits in a temporary folder of its own while lp reads
// it; that folder holds its lock all the while (flock(1), asked by a
// stand-in lp, cannot take it), so another copy's launch never sweeps it
// away mid-send. It is gone once lp has answered.
TEST(SheetPDFJob, PrintTargetsFolderIsHeldWhileLpReadsIt) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  const fs::path home = testsupport::temporaryHome();
  const fs::path record = home / "lock-seen";
  const fs::path lp = home / "lp";
  // The empty loop leaves the last argument, the PDF's path, in $last. flock then tries the in-use
  // file in the same folder without waiting and exits with 77 if the lock is held, or with 0 from
  // true if it is free. The status goes into the record file, and the final echo gives the job the
  // answer it expects from lp.
  platform::writeFileAtomically(lp, "#!/bin/sh\nfor last; do :; done\n"
                                    "/usr/bin/flock -n -E 77 \"$(dirname \"$last\")/in-use\" true; echo $? > " +
                                        record.string() + "\necho 'request id is keep-9 (1 file(s))'\n");
  fs::permissions(lp, fs::perms::owner_all);
  platform::CupsToolPaths paths;
  paths.lp = lp;
  platform::Bitmap raster;
  raster.width = raster.height = 8;
  raster.format = platform::PixelFormat::gray8;
  raster.data.assign(64, 128);
  platform::PrintInfo info;
  info.printerName = "keep";
  info.paperSize = {72, 72};
  const auto submission =
      SheetPDFJob::sendDeviceValues(raster, {0, 0, 72, 72}, info, "Target", platform::CupsTools(paths));
  EXPECT_FALSE(submission.failure) << submission.failure.value_or("");
  EXPECT_EQ(submission.requestID, "keep-9");
  EXPECT_EQ(platform::readFileText(record), "77\n");
  // By now the send has returned, so no folder with the job's prefix may be left in the temporary
  // directory.
  for (const auto& entry : fs::directory_iterator(platform::temporaryDirectory()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(SheetPDFJob::deviceValuesFolderPrefix)) << entry.path();
}

TEST(UnmanagedTargetPrint, UnreadableTargetsPrintNothing) {
  platform::ScriptedPrintPanelPresenter presenter;
  const fs::path dir = testsupport::temporaryHome();
  platform::writeFileAtomically(dir / "broken.tif", std::string_view("not a tiff"));
  platform::writeFileAtomically(dir / "chart.jpg", std::string_view("\xff\xd8\xff"));
  // One file with unreadable content, one that does not exist and one of a type that targets do
  // not have: each is refused by the return value.
  for (const auto& file : {dir / "broken.tif", dir / "missing.png", dir / "chart.jpg"})
    EXPECT_FALSE(printUnmanagedTarget(file, nullptr, presenter, {})) << file;
  // Runs pending events first, so that a panel opened with a delay would still be counted.
  TestHarness::pump();
  EXPECT_TRUE(presenter.printPanelsShown().empty());
}

TEST(PrintGuidanceAccessory, ShowsTheModesTextsAndTitle) {
  const fs::path shots = testsupport::temporaryHome();
  const struct {
    const char* name;
    PrintGuidance guidance;
  } modes[] = {
      {"negative", PrintGuidance{}},
      {"calibration", [] { PrintGuidance g; g.pixelColorMode = PixelColorMode::unmanagedDeviceRGB; return g; }()},
      {"managed", [] { PrintGuidance g; g.pixelColorMode = PixelColorMode::appManagedRGB; g.colorProfileName = "P900 Baryta"; return g; }()},
      {"qtr", [] { PrintGuidance g; g.outputMode = SheetOutputMode::qtrPositive; g.quadCurveName = "K7-warm"; g.curvePreset = true; return g; }()},
      {"sorvane", [] { PrintGuidance g; g.outputMode = SheetOutputMode::qtrPositive; g.isSorvaneRIP = true; g.bitsPerComponent = 8; return g; }()},
      {"positive", [] { PrintGuidance g; g.outputMode = SheetOutputMode::positivePrint; return g; }()},
  };
  for (const auto& mode : modes) {
    PrintGuidanceAccessory accessory(mode.guidance);
    accessory.show();
    TestHarness::pump();
    EXPECT_EQ(accessory.title().toStdString(), mode.guidance.title(PrintGuidanceAccessory::productName()));
    ASSERT_TRUE(accessory.content());
    // Only direct children are taken, in their order: the guidance labels come first, then one
    // label for each summary item, which is why the count below is the sum of both.
    const auto labels = accessory.content()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const auto expected = mode.guidance.labels();
    const auto summary = mode.guidance.summaryItems();
    ASSERT_EQ(labels.size(), static_cast<qsizetype>(expected.size() + summary.size())) << mode.name;
    // Compares the guidance labels only; the summary labels after them are counted and checked for
    // height.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(labels[static_cast<qsizetype>(i)]->text().toStdString(), expected[i].text);
      EXPECT_EQ(labels[static_cast<qsizetype>(i)]->font().bold(), expected[i].headline);
      EXPECT_LE(labels[static_cast<qsizetype>(i)]->width(), 380);
    }
    EXPECT_GE(accessory.width(), 410);
    // Every text whole: each label as tall as its wrapped text needs.
    for (QLabel* label : labels) EXPECT_GE(label->height(), label->heightForWidth(label->width())) << mode.name;
    // Two pictures per mode, one of the window and one of its content, for instance
    // guidance-qtr.png and guidance-qtr-all.png.
    ASSERT_TRUE(TestHarness::saveScreenshot(&accessory, shots / (std::string("guidance-") + mode.name + ".png")));
    ASSERT_TRUE(TestHarness::saveScreenshot(accessory.content(), shots / (std::string("guidance-") + mode.name + "-all.png")));
  }
}
