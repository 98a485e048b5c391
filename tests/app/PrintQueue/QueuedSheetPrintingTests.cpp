/*
 * Tests the printing of a queued sheet, from its ticket to the file a queue receives. The first
 * tests call QueuedSheetOutput and QueuedSheetPrinting directly and look at the adjusted ticket,
 * the raster size and the refused inputs. The fixture tests store a job, let a PrintQueueWorker
 * and its render pool take it, and read what the CUPS rig's queue wrote. Meanwhile the test pumps
 * the main queue, and a window stub says yes to media checks. PDFs are judged with pdfinfo and
 * pdftoppm, which must be present in /usr/bin.
 */
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintQueueWorker.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/PrintQueue/QueuedSheetOutput.hpp"
#include "VelinorApp/PrintQueue/ui/QueuedSheetPrinting.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageWriter.hpp"
#include "tests/app/PrintQueue/PrintQueueTestSupport.hpp"
#include "tests/support/CupsRig.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using app::PixelColorMode;
using app::PrintQueueWorker;
using app::QueuedSheetOutput;
using app::QueuedSheetPrinting;

// A black RGB file of width × height pixels.
fs::path blackImage(const std::string& name, int width, int height) {
  platform::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = platform::PixelFormat::rgb8;
  // Three zero bytes per pixel give black. The cast stands first in the product so that the
  // multiplication is done in std::size_t rather than int.
  bitmap.data.assign(static_cast<std::size_t>(width) * height * 3, 0);
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::tiff;
  const auto file = testsupport::temporaryHome() / name;
  platform::writeImageFile(bitmap, file, options);
  return file;
}

// The rig's "keep" queue on US Letter, its imageable area as its PPD gives it.
platform::PrintInfo letterTicket(std::map<std::string, platform::PrintSettingValue> settings = {}) {
  platform::PrintInfo info;
  info.printerName = "keep";
  info.localizedPaperName = "US Letter";
  info.paperName = "Letter";
  info.paperSize = {612, 792};
  info.imageablePageBounds = {18, 36, 576, 720};
  info.printSettings = std::move(settings);
  return info;
}

// Runs a tool under the C locale, so that the text parsed below does not vary with the user's
// language. A failing tool marks the test as failed but does not end it: the caller still gets
// whatever went to standard output.
std::string run(const std::string& tool, const std::vector<std::string>& arguments) {
  const auto result = platform::runProcess({tool, arguments, platform::cLocaleEnvironment(), false, 60000ms});
  EXPECT_EQ(result.exitStatus, 0) << tool << ": " << result.standardError;
  return result.standardOutput;
}

// pdfinfo's "Key:   value" lines.
std::map<std::string, std::string> pdfinfo(const fs::path& pdf) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(run("/usr/bin/pdfinfo", {pdf.string()}));
  // The first colon splits the line, so a value with colons of its own, such as a time, stays
  // whole. Lines without a colon are dropped, and a repeated key keeps its last value.
  for (std::string line; std::getline(lines, line);)
    if (const auto colon = line.find(':'); colon != std::string::npos)
      fields[line.substr(0, colon)] = platform::trimWhitespaceAndNewlines(line.substr(colon + 1));
  return fields;
}

// The gray value at (x, y) of the PDF's first page rendered at 18 ppi.
int grayAt(const fs::path& pdf, int x, int y) {
  const fs::path base = testsupport::temporaryHome() / "page";
  // One pixel at 18 ppi covers 4 points, so Letter becomes 612 / 4 = 153 by 792 / 4 = 198 pixels.
  // With -singlefile no page number enters the output name, which is why plain page.pgm is read
  // next.
  run("/usr/bin/pdftoppm", {"-gray", "-r", "18", "-singlefile", pdf.string(), base.string()});
  const std::string pgm = platform::readFileText(base.string() + ".pgm");
  // "P5\n153 198\n255\n" for Letter at 18 ppi.
  const std::string header = "P5\n153 198\n255\n";
  // The offset below counts from the end of exactly this header, so a page of another size has to
  // show up here.
  EXPECT_EQ(pgm.rfind(header, 0), 0u);
  // Rows run from the top with one byte per pixel: (54, 108) lies 108 * 153 + 54 = 16578 bytes
  // after the header. A position past the data gives -1, which no gray value can be.
  const std::size_t at = header.size() + static_cast<std::size_t>(y) * 153 + static_cast<std::size_t>(x);
  return at < pgm.size() ? static_cast<unsigned char>(pgm[at]) : -1;
}

// The ASSERT leaves this helper but not the test that called it. The map is not const because
// operator[] adds an empty string for a missing key, which then fails the comparison. The page
// size is compared as a prefix, since pdfinfo can add the paper's name after it.
void expectLetterPage(const fs::path& pdf) {
  ASSERT_EQ(platform::readFileText(pdf).rfind("%PDF", 0), 0u);
  auto info = pdfinfo(pdf);
  EXPECT_EQ(info["Pages"], "1");
  EXPECT_EQ(info["Page size"].rfind("612 x 792 pts", 0), 0u) << info["Page size"];
}

// One Letter page of 612 × 792 points, dark where the image sits (its centre
// 3 in from the left, 6 in from the top) and white in the corner.
void expectLetterSheet(const fs::path& pdf) {
  expectLetterPage(pdf);
  // queueSheet() places the image at x 108, y 288, 216 wide and 144 high. Its centre is thus 216
  // points from the left and 360 from the bottom, or 792 - 360 = 432 from the top; at 4 points per
  // pixel that is (54, 108). The corner sample is 20 points in, outside the image. The limits 60
  // and 230 leave room for rendering differences.
  EXPECT_LT(grayAt(pdf, 54, 108), 60);
  EXPECT_GT(grayAt(pdf, 5, 5), 230);
}

// Shows how colour mode and ticket settings combine. ABWGray survives in the gray mode but becomes
// Gray in the unmanaged mode, where StpHigh also falls from True to False; CalGray is left alone
// there. A ticket that comes without StpHigh stays without it.
TEST(QueuedSheetOutput, DriverStepsFollowTheJobsTicket) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  struct Case {
    std::string name;
    PixelColorMode mode;
    std::map<std::string, platform::PrintSettingValue> ticket;
    std::string colorModel, stpHigh, matching;
  };
  // The rebuilt sheet asks for 16 bits by default; an 8-bit ticket stays so.
  const std::vector<Case> cases{
      {"advanced B&W, 8 bits", PixelColorMode::grayGamma22,
       {{"ColorModel", std::string("ABWGray")}, {"StpHigh", std::string("False")}}, "ABWGray", "False",
       "AP_VendorColorMatching"},
      {"gray, 16 bits", PixelColorMode::grayGamma22,
       {{"ColorModel", std::string("Gray")}, {"StpHigh", std::string("True")}}, "Gray", "True",
       "AP_ColorSyncColorMatching"},
      {"app-managed", PixelColorMode::appManagedRGB, {{"ColorModel", std::string("Gray")}}, "Gray", "",
       "AP_ApplicationColorMatching"},
      {"calibration drops B&W and 16 bits", PixelColorMode::unmanagedDeviceRGB,
       {{"ColorModel", std::string("ABWGray")}, {"StpHigh", std::string("True")}}, "Gray", "False",
       "AP_ApplicationColorMatching"},
      {"calibration model kept", PixelColorMode::unmanagedDeviceRGB, {{"ColorModel", std::string("CalGray")}},
       "CalGray", "", "AP_ApplicationColorMatching"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::SheetDocument document;
    document.layout.pixelColorMode = c.mode;
    auto info = letterTicket(c.ticket);
    // Both values start away from what is expected below, so the checks prove that
    // preparePrintInfo() resets them in the ticket it is given.
    info.scalingFactor = 0.5;
    info.horizontallyCentered = true;
    QueuedSheetOutput::preparePrintInfo(info, document);
    // An absent setting reads as an empty string, so an empty expectation in the table means that
    // no value may have been added.
    EXPECT_EQ(info.textSetting("ColorModel").value_or(""), c.colorModel);
    EXPECT_EQ(info.textSetting("StpHigh").value_or(""), c.stpHigh);
    EXPECT_EQ(info.textSetting("AP_ColorMatchingMode").value_or(""), c.matching);
    // Printed at its own size from the paper's origin.
    EXPECT_EQ(info.leftMargin, 18);
    // The margins are what the imageable area leaves of the paper: 36 at the bottom, 612 - 18 -
    // 576 = 18 on the right and 792 - 36 - 720 = 36 at the top.
    EXPECT_EQ(info.bottomMargin, 36);
    EXPECT_EQ(info.rightMargin, 18);
    EXPECT_EQ(info.topMargin, 36);
    EXPECT_EQ(info.scalingFactor, 1);
    EXPECT_FALSE(info.horizontallyCentered);
  }
}

TEST(QueuedSheetPrinting, RefusalsAreFailuresNotCrashes) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd");
  app::SheetDocument document;
  document.layout.paperSize = {612, 792};
  document.layout.use16BitOutput = false;
  const auto sheet = QueuedSheetOutput::render(document, letterTicket());
  ASSERT_TRUE(sheet);
  // Letter is 8.5 by 11 in; at 720 pixels per inch that makes 6120 by 7920, ten pixels per point.
  EXPECT_EQ(sheet->width(), 6120);
  EXPECT_EQ(sheet->height(), 7920);
  auto gone = letterTicket();
  // The rig has no queue of this name, so spooling must return false, as it must for a null sheet.
  gone.printerName = "gone";
  EXPECT_FALSE(QueuedSheetPrinting::spool(sheet, document, gone, "Lost"));
  EXPECT_FALSE(QueuedSheetPrinting::spool(nullptr, document, letterTicket(), "Nothing"));

  // A raster whose bands cannot be read makes no PDF: the RIP would print
  // white paper where they belong.
  const fs::path pdf = testsupport::temporaryHome() / "sheet.pdf";
  ASSERT_TRUE(QueuedSheetPrinting::writeSheetPDF(sheet, PixelColorMode::grayGamma22, {612, 792}, pdf));
  expectLetterPage(pdf);
  // The sheet object stays valid, but its pixels are read from this file while the PDF is written.
  // The same call that succeeded above must now return false.
  fs::remove(sheet->file());
  EXPECT_FALSE(QueuedSheetPrinting::writeSheetPDF(sheet, PixelColorMode::grayGamma22, {612, 792}, pdf));

  // Paper without an area is turned down both by the renderer and by writePDF(), which goes from
  // document to PDF in one call.
  document.layout.paperSize = {0, 0};
  EXPECT_FALSE(QueuedSheetOutput::render(document, letterTicket()));
  EXPECT_FALSE(QueuedSheetPrinting::writePDF(document, letterTicket(), pdf));
}

// The queue window: confirms every media checkpoint and keeps the phases.
class ConfirmingWindow : public app::PrintQueueWorkerDelegate {
 public:
  void printQueueWorkerDidChange(PrintQueueWorker& worker) override {
    const auto text = PrintQueueWorker::stateText(worker.state());
    // Reports that repeat the last text are folded into one entry, so phases lists the changes in
    // order.
    if (phases.empty() || phases.back() != text) phases.push_back(text);
  }
  bool isInWindow() const override { return true; }
  void presentMediaCheckpoint(const std::string&, const std::string&, std::function<void(bool)> answer) override {
    answer(true);
  }
  bool saw(const std::string& phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }
  std::vector<std::string> phases;
};

// The batch queue switched on: the real worker, render pool, lp, lpstat and
// job states, against the rig's "keep" queue, which keeps the PDF it is sent.
class QueuedSheetPrintingTest : public printqueuetest::StoreFixture {
 protected:
  // Order matters here: the services are filled in before the pool is built from them, and the
  // pool exists before a worker can run the callbacks that go through pool_.
  void SetUp() override {
    StoreFixture::SetUp();
    output_ = rig_.addFileQueue("keep", "velinor-keep.ppd");
    poolServices_.database = [this] { return database(); };
    poolServices_.batchQueue = [] { return true; };
    poolServices_.cacheFolder = [] { return std::optional<fs::path>(testsupport::temporaryHome() / "cache"); };
    poolServices_.renderPDF = &QueuedSheetPrinting::writePDF;
    pool_ = std::make_unique<app::PrintRenderPool>(poolServices_);
    services_.database = [this] { return database(); };
    services_.pollInterval = 100ms;
    services_.kickRenderPool = [this] { pool_->kick(); };
    services_.disposition = [this](const app::PrintJobRecord& job, const platform::PrintInfo& info,
                                   const app::SheetDocument& document) {
      return pool_->disposition(job, info, document);
    };
    services_.discardStream = [this](std::int64_t id) { pool_->discardStream(id); };
    services_.beginActivity = [](const std::string&) { return std::make_shared<int>(0); };
  }
  // The pool's callbacks capture this fixture, so its work has to be over before the members are
  // destroyed.
  void TearDown() override { pool_->waitUntilIdle(); }

  // Stores a job with one image and returns its id. The image enters the cache before makeJob() is
  // handed that cache. Its 300 × 200 pixels keep their 3:2 shape in the frame of 216 × 144 points,
  // at 100 pixels per inch. Tests call this before they start a worker, so the job is already
  // waiting.
  std::int64_t queueSheet(const std::string& name, const std::string& printer = "keep") {
    const auto file = blackImage(name + ".tif", 300, 200);
    app::SourceImageCache cache(1600);
    EXPECT_TRUE(cache.entry(file));
    app::SheetDocument document;
    document.layout.paperSize = {612, 792};
    document.layout.imageableBounds = {18, 36, 576, 720};
    document.layout.use16BitOutput = false;
    // 1.5 in from the left, 1 in up from the bottom, 3 × 2 in.
    document.images = {app::PlacedImage(app::UUID::random(), file, app::Rect{108, 288, 216, 144})};
    auto ticket = letterTicket();
    ticket.printerName = printer;
    auto [record, rows] = app::PrintJobCapture::makeJob(document, ticket, "Velinor", "queued", cache);
    const auto id = *jobs().insert(record, rows).id;
    jobs().enqueue(id, false);
    return id;
  }

  // Members are destroyed in reverse order, so the pool goes before its services and before the
  // rig.
  testsupport::CupsRig rig_;
  fs::path output_;
  app::PrintRenderPool::Services poolServices_ = app::PrintRenderPool::defaultServices();
  std::unique_ptr<app::PrintRenderPool> pool_;
  PrintQueueWorker::Services services_ = PrintQueueWorker::defaultServices();
  // The fixture owns the window, so it outlives the worker, which is a local of the test body.
  std::shared_ptr<ConfirmingWindow> window_ = std::make_shared<ConfirmingWindow>();
};

TEST_F(QueuedSheetPrintingTest, QueuedSheetWithoutAStreamPrintsTheNormalWay) {
  const auto id = queueSheet("Portrait");
  PrintQueueWorker worker(services_);
  QueuedSheetPrinting::installInto(worker);
  worker.setDelegate(window_);
  worker.start();
  // Waiting this way keeps the main queue running for the worker. If it is still busy after 120 s,
  // the test ends here.
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return !worker.isRunning(); }, 120s));
  // A worker that has stopped has not necessarily succeeded, so its final state and the stored job
  // status are checked as well.
  EXPECT_TRUE(std::holds_alternative<PrintQueueWorker::Idle>(worker.state())) << PrintQueueWorker::stateText(worker.state());
  EXPECT_EQ(jobs().job(id)->status, "done") << jobs().job(id)->failedReason.value_or("");
  EXPECT_TRUE(window_->saw("Rendering \xE2\x80\x94 Portrait"));
  EXPECT_TRUE(window_->saw("Spooling \xE2\x80\x94 Portrait"));
  // The pool had no RIP for this queue: no render state, no cache files.
  EXPECT_FALSE(jobs().job(id)->renderState);
  // The job's status and the queue's output are separate matters, so the file is awaited before it
  // is read.
  ASSERT_TRUE(rig_.waitForFile(output_));
  expectLetterSheet(output_);
  expectSoundFile();
}

// A real driver's filters (Gutenprint on a file: device) turn the spooled
// sheet into printer commands.
TEST_F(QueuedSheetPrintingTest, QueuedSheetSpoolsThroughARealDriver) {
  const auto out = rig_.addModelQueue("r2400", "gutenprint.5.3://escp2-r2400/expert");
  const auto id = queueSheet("Driver", "r2400");
  PrintQueueWorker worker(services_);
  QueuedSheetPrinting::installInto(worker);
  worker.setDelegate(window_);
  worker.start();
  ASSERT_TRUE(platform::runMainQueueUntil([&] { return !worker.isRunning(); }, 120s));
  EXPECT_EQ(jobs().job(id)->status, "done") << jobs().job(id)->failedReason.value_or("");
  ASSERT_TRUE(rig_.waitForFile(out, 60));
  // The output is binary. A std::string keeps embedded NULs and find() searches past them, so the
  // bytes ahead of the reset do no harm.
  const std::string bytes = platform::readFileText(out);
  // ESC/P 2 starts with a reset after the driver's leading NULs.
  EXPECT_NE(bytes.find("\x1b@"), std::string::npos) << bytes.size() << " bytes";
  expectSoundFile();
}

}  // namespace
