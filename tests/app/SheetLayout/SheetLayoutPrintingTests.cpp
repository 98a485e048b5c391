#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Printers/PPDFilterProbe.hpp"
#include "VelinorApp/SheetOutput/RIPCurveFiles.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/PrintQueue/PrintHistoryModel.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintJobStore.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/SheetOutput/SheetPrintJob.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/DriverRoots.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/PrintOperation.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/image/ImageReader.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/app/Diagnostics/DiagnosticsTestSupport.hpp"
#include "tests/app/SheetLayout/GrainImage.hpp"
#include "tests/app/SheetLayout/ProfileMenus.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Store/StoreTestSupport.hpp"
#include "tests/platform/ui/PrintPanelSupport.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/QuadToneRIPFixtureTree.hpp"
#include "tests/support/SorvaneDriverTree.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/SessionLog.hpp"

#include <condition_variable>
#include <csignal>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;
using platform::PrintPanelOption;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

fs::path home() { return testsupport::temporaryHome(); }

bool logged(const storetest::LogCapture& log, const std::string& text) {
  const auto lines = log.lines();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

void screenshot(QWidget* widget, const std::string& name) {
  const auto file = home() / name;
  EXPECT_TRUE(TestHarness::saveScreenshot(widget, file));
  // Kept outside the test's home when asked for, to be looked at.
  if (const char* folder = std::getenv("VELINOR_SCREENSHOT_DIR"))
    fs::copy_file(file, fs::path(folder) / name, fs::copy_options::overwrite_existing);
}

// A gray ramp (or a flat level) the renderer reads as it is.
fs::path image(const std::string& name, std::optional<std::uint8_t> level = std::nullopt, int width = 64,
               int height = 48) {
  platform::Bitmap b;
  b.width = width;
  b.height = height;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  for (int i = 0; i < b.width * b.height; ++i) b.data.push_back(level.value_or(static_cast<std::uint8_t>(40 + i % 64 * 3)));
  const fs::path file = home() / name;
  platform::writeImageFile(b, file, {});
  return file;
}

// A 2 × 1 in target of one mid gray, its resolution 72 dpi.
fs::path flatTarget() {
  platform::Bitmap b;
  b.width = 144;
  b.height = 72;
  b.format = platform::PixelFormat::gray8;
  b.data.assign(144 * 72, 128);
  const fs::path target = home() / "target.png";
  platform::ImageWriteOptions png;
  png.type = platform::ImageFileType::png;
  png.dpi = 72;
  platform::writeImageFile(b, target, png);
  return target;
}

// A photo-sized page of noise at 72 dpi: as a 16-bit sheet it takes
// seconds to go out.
fs::path grain(int width = 1224, int height = 1584) { return sheettest::grain(home(), width, height); }

platform::PrintInfo letterOn(const std::string& printer) {
  platform::PrintInfo info;
  info.printerName = printer;
  info.paperName = "Letter";
  info.paperSize = {612, 792};
  info.imageablePageBounds = {18, 36, 576, 720};
  return info;
}

// A shown layout window on the rig's "keep" queue (its PDFs kept as sent)
// with the product's integration, the shared store in the test's home, and
// scripted alerts and print panels.
struct PrintingWindow : ::testing::Test {
  testsupport::CupsRig rig;
  fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd");
  platform::ScriptedPresenter presenter;
  platform::ScriptedPrintPanelPresenter panels;
  SorvaneFeatureSet saved = SorvaneFeatureSet::current();
  std::unique_ptr<SheetLayoutViewController> controller;
  // Not in the home folder itself: the desktop's print panel lists that
  // folder, and Qt reading a file there drops SQLite's locks in this process.
  fs::path store = home() / "store" / "shared.sqlite";

  void SetUp() override {
    // The store keeps the first database a process opens: after another
    // test, this one runs alone in a child of its own.
    if (SorvaneStore::shared().database() && testsupport::ranInAProcessOfItsOwn())
      GTEST_SKIP() << "ran in a process of its own";
    platform::setDefaultPresenters(&presenter, &presenter);
    SorvaneFeatureSet::current() = SorvaneFeatureSet::product();
    installSheetLayoutDomainFactory();
    SheetJobRecorder::installSheetThumbnailRendering();
    fs::create_directories(store.parent_path());
    SorvaneStore::shared().configure("Velinor", store);
  }
  void TearDown() override {
    controller.reset();
    TestHarness::pump();
    SheetLayoutViewController::domainFactory = nullptr;
    PrintJobCapture::setSheetRendering({});
    SorvaneFeatureSet::current() = saved;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  void open(const std::string& printer = "keep") {
    controller = std::make_unique<SheetLayoutViewController>();
    controller->printPanelPresenter = &panels;
    controller->loadViewIfNeeded();
    controller->printInfo = letterOn(printer);
    controller->syncLayoutWithPrintInfo();
    controller->show();
    TestHarness::pump();
  }
  SheetViewModel& model() { return controller->sheetView()->model(); }
  const SheetLayout& layout() { return model().document().layout; }
  void place(const fs::path& file, Rect frame) {
    ASSERT_TRUE(model().cache()->entry(file));
    model().mutateDocument([&](SheetDocument& d) { d.images.push_back(PlacedImage(UUID::random(), file, frame)); });
  }
  void positive() {
    model().mutateDocument([](SheetDocument& d) { d.layout.outputMode = SheetOutputMode::positivePrint; });
  }
  std::string sql(const std::string& query) { return storetest::sqlite3(store, query); }
  // The print action has run to its end: panel answered or refused, nothing pending.
  bool settled(std::size_t panelsExpected) {
    return !controller->isRendering() && panels.printPanelsShown().size() == panelsExpected &&
           !controller->printPending();
  }
  std::string status() const { return controller->statusLabel->text().toStdString(); }
  // As the user does: the Print… button of the side panel.
  void clickPrint() {
    TestHarness::clickAt(controller.get(),
                         controller->printButton->mapTo(controller.get(), controller->printButton->rect().center()));
  }
};

// The shipped ink-separation target in the test's home, taken for one while
// this lives; new images placed at their size.
struct InkSeparationChart {
  InkSeparationChart() {
    SheetLayoutViewController::isInkSeparationChart = [](const std::string& name) {
      return name == "Ink Separation Target";
    };
    NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
    fs::copy_file(fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts/Ink Separation Target.tif", file,
                  fs::copy_options::overwrite_existing);
  }
  ~InkSeparationChart() { SheetLayoutViewController::isInkSeparationChart = previous; }
  std::function<bool(const std::string&)> previous = SheetLayoutViewController::isInkSeparationChart;
  fs::path file = home() / "Ink Separation Target.tif";
};

}  // namespace

TEST_F(PrintingWindow, PrintsToTheRigQueueAndRecordsADoneJob) {
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  place(image("Pier.tif"), {320, 400, 216, 162});
  auto* domain = sheetLayoutVLNDomain(*controller);
  ASSERT_TRUE(domain);
  domain->qtrCurveWasPreset = true;
  panels.answer();

  const std::string missing = "| TRACE | - | [SheetLayout] media/quality missing from ticket; printSettings keys: [";
  const long missingBefore = testsupport::sessionLogLinesWith(missing);
  testing::internal::CaptureStdout();
  TestHarness::clickAt(controller.get(), controller->printButton->mapTo(controller.get(),
                                                                        controller->printButton->rect().center()));
  EXPECT_TRUE(controller->isRendering());
  EXPECT_FALSE(controller->printButton->isEnabled());
  EXPECT_FALSE(controller->addToQueueButton->isEnabled());
  // The sheet that prints is the sheet as it was: an edit during the render changes neither print nor job.
  model().mutateDocument([](SheetDocument& d) { d.images.pop_back(); });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to keep"); }, 120s)) << status();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "1\n"; }, 60s));
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(status(), "Sent to keep — the job is now in that printer's queue (your desktop's printer settings ▸ keep ▸ "
                      "print queue), where it can be stopped");
  screenshot(controller.get(), "layout-printed.png");
  EXPECT_FALSE(domain->qtrCurveWasPreset);
  EXPECT_TRUE(domain->lastRenderCurvePreset);
  const auto shown = panels.printPanelsShown().at(0);
  EXPECT_EQ(shown.jobTitle, "Harbour + 1 more");
  EXPECT_EQ(shown.options, (std::set<PrintPanelOption>{PrintPanelOption::paperSize, PrintPanelOption::orientation,
                                                       PrintPanelOption::preview}));
  EXPECT_EQ(shown.accessoryTitles.size(), 1u);  // the guidance tab
  EXPECT_FALSE(shown.printInfo.horizontallyCentered);
  EXPECT_EQ(shown.printInfo.scalingFactor, 1);

  EXPECT_EQ(sql("SELECT status, job_name, source_app, queue_order IS NULL FROM jobs;"), "done|Harbour + 1 more|Velinor|1\n");
  EXPECT_EQ(sql("SELECT COUNT(*), COUNT(content_hash), COUNT(thumbnail) FROM job_images;"), "2|2|2\n");
  EXPECT_EQ(sql("SELECT sheet_thumbnail IS NOT NULL FROM jobs;"), "1\n");
  // The keep queue names no media type: said once in the log, recorded all
  // the same; the terminal stays quiet.
  EXPECT_EQ(testsupport::sessionLogLinesWith(missing), missingBefore + 1);
  EXPECT_EQ(out, "");

  ASSERT_TRUE(rig.waitForFile(output, 60));
  const std::string jobs = rig.tool("/usr/bin/lpstat", {"-W", "all", "-o", "keep"});
  EXPECT_NE(jobs.find("keep-1"), std::string::npos) << jobs;
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_TRUE(presenter.unexpected().empty());
}

// The images of the PDF the queue was sent, as pdfimages lists them:
// "width height color bpc x-ppi y-ppi".
std::vector<std::string> pdfImages(const fs::path& pdf) {
  const auto run = curvefiles_test::runTool("pdfimages", {"-list", pdf.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  std::vector<std::string> images;
  std::istringstream lines(run.standardOutput);
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the heading and its rule
    std::istringstream words(line);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    if (w.size() > 13) images.push_back(w[3] + " " + w[4] + " " + w[5] + " " + w[7] + " " + w[12] + " " + w[13]);
  }
  return images;
}

// pdfinfo's "Page size:" of the PDF: "595 x 842 pts (A4)".
std::string pdfPageSize(const fs::path& pdf) {
  const auto run = curvefiles_test::runTool("pdfinfo", {pdf.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  const auto at = run.standardOutput.find("Page size:");
  if (at == std::string::npos) return {};
  const auto value = run.standardOutput.find_first_not_of(' ', at + 10);
  return run.standardOutput.substr(value, run.standardOutput.find('\n', value) - value);
}

std::string attribute(const std::map<std::string, std::string>& job, const std::string& name) {
  const auto found = job.find(name);
  return found == job.end() ? "(none)" : found->second;
}

void choose(QComboBox* popUp, const QString& title) {
  int index = -1;
  for (int i = 0; i < popUp->count(); ++i)
    if (popUp->itemText(i).trimmed() == title) index = i;
  ASSERT_GE(index, 0) << title.toStdString();
  popUp->setCurrentIndex(index);
  emit popUp->activated(index);
}

// A sheet laid out on A4 or Letter (Page Setup…) and printed with File ▸
// Print… to another queue, with driver options and copies chosen in the
// panel: the job carries the sheet's paper and every option, the PDF is the
// sheet's page with the raster at 720 ppi in the output's own bits, and the
// window keeps the panel's ticket and names the queue printed to.
TEST_F(PrintingWindow, SixteenBitOutputSendsSixteenBitSamples) {
  const fs::path printed = rig.addFileQueue("quality", "velinor-keep-quality.ppd");
  struct Case {
    const char* paper;
    const char* shown;
    double width, height;
    bool sixteen;
    int copies;
    std::string pixels, page;
  };
  const std::vector<Case> cases{
      {"A4", "A4", 595, 842, true, 1, "5950 8420", "595 x 842 pts (A4)"},
      {"A4", "A4", 595, 842, false, 2, "5950 8420", "595 x 842 pts (A4)"},
      {"Letter", "US Letter", 612, 792, true, 2, "6120 7920", "612 x 792 pts (letter)"},
      {"Letter", "US Letter", 612, 792, false, 1, "6120 7920", "612 x 792 pts (letter)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + (c.sixteen ? " 16-bit" : " 8-bit"));
    open();
    place(image("Harbour.tif"), {72, 400, 216, 162});
    model().mutateDocument([&](SheetDocument& d) { d.layout.use16BitOutput = c.sixteen; });
    panels.answer([&](platform::PrintInfo& info) {
      info.paperName = c.paper;
      info.localizedPaperName = c.shown;
      info.paperSize = {c.width, c.height};
      info.imageablePageBounds = {18, 36, c.width - 36, c.height - 72};
    });
    choose(controller->paperSizePopUp, "Page Setup…");
    ASSERT_TRUE(TestHarness::waitUntil([&] { return model().document().layout.paperSize.height == c.height; }));
    fs::remove(printed);
    panels.answer([&](platform::PrintInfo& info) {
      info.printerName = "quality";
      info.printSettings["ColorModel"] = std::string("Gray");
      info.printSettings["cupsPrintQuality"] = std::string("Draft");
      info.copies = c.copies;
    });
    TestHarness::clickAt(controller.get(), controller->printButton->mapTo(controller.get(),
                                                                          controller->printButton->rect().center()));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to quality"); }, 120s)) << status();
    ASSERT_TRUE(rig.waitForFile(printed, 60));
    // The panel opened on the sheet's paper.
    EXPECT_EQ(panels.printPanelsShown().back().printInfo.paperName, c.paper);
    screenshot(controller.get(), std::string("layout-printed-") + c.paper + (c.sixteen ? "-16bit.png" : "-8bit.png"));

    const auto job = rig.jobAttributes(rig.lastRequestID("quality"));
    EXPECT_EQ(attribute(job, "media"), c.paper);
    EXPECT_EQ(attribute(job, "PageSize"), c.paper);
    EXPECT_EQ(attribute(job, "ColorModel"), "Gray");
    EXPECT_EQ(attribute(job, "cupsPrintQuality"), "Draft");
    EXPECT_EQ(attribute(job, "copies"), std::to_string(c.copies));
    EXPECT_EQ(pdfPageSize(printed), c.page);
    const std::string gray = c.pixels + " gray " + (c.sixteen ? "16" : "8") + " 720 720";
    EXPECT_EQ(pdfImages(printed), std::vector<std::string>{gray});

    // The ticket kept is the panel's; the pop-up names the queue printed to.
    EXPECT_EQ(controller->printInfo.textSetting("ColorModel"), "Gray");
    EXPECT_EQ(controller->printInfo.textSetting("cupsPrintQuality"), "Draft");
    EXPECT_EQ(model().document().layout.paperSize.height, c.height);
    EXPECT_TRUE(controller->printerPopUp->currentText().startsWith("quality"))
        << controller->printerPopUp->currentText().toStdString();
    ASSERT_TRUE(
        TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs WHERE status = 'done';") != "0\n"; }, 60s));
    const auto recorded = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt).front();
    const auto ticket = PrintJobCapture::printInfo(recorded);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->textSetting("ColorModel"), "Gray");
    EXPECT_EQ(ticket->textSetting("cupsPrintQuality"), "Draft");
    sql("DELETE FROM job_images; DELETE FROM jobs;");
    controller.reset();
    TestHarness::pump();
  }
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_TRUE(panels.unexpected().empty());
}

// The same road through the desktop's own page-setup and print panels: A4
// in Page Setup, then another queue and Grayscale, Draft under Properties.
TEST_F(PrintingWindow, TheDesktopPanelsPaperAndOptionsReachTheJob) {
  const fs::path printed = rig.addFileQueue("quality", "velinor-keep-quality.ppd");
  open();
  controller->printPanelPresenter = nullptr;
  place(image("Harbour.tif"), {72, 400, 216, 162});
  model().mutateDocument([](SheetDocument& d) { d.layout.use16BitOutput = false; });
  TestHarness::answerNextDialog([](QDialog* setup) {
    auto* sizes = setup->findChild<QComboBox*>("pageSizeCombo");
    ASSERT_NE(sizes, nullptr);
    sizes->setCurrentIndex(sizes->findText("A4", Qt::MatchStartsWith));
    setup->accept();
  });
  choose(controller->paperSizePopUp, "Page Setup…");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().document().layout.paperSize.height == 842; }, 30s));

  TestHarness::clickAt(controller.get(), controller->printButton->mapTo(controller.get(),
                                                                        controller->printButton->rect().center()));
  QDialog* panel = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    panel = controller->window()->findChild<QDialog*>("PrintPanel");
    return panel && panel->isVisible();
  }, 120s));
  auto* printers = panel->findChild<QComboBox*>("printers");
  ASSERT_NE(printers, nullptr);
  printers->setCurrentIndex(printers->findText("quality"));
  TestHarness::pump();
  ASSERT_TRUE(testsupport::chooseDriverOptions(panel, {{"Color Mode", "Grayscale"}, {"Print Quality", "Draft"}}));
  panel->accept();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to quality"); }, 120s)) << status();
  ASSERT_TRUE(rig.waitForFile(printed, 60));

  const auto job = rig.jobAttributes(rig.lastRequestID("quality"));
  EXPECT_EQ(attribute(job, "media"), "A4");
  EXPECT_EQ(attribute(job, "PageSize"), "A4");
  EXPECT_EQ(attribute(job, "ColorModel"), "Gray");
  EXPECT_EQ(attribute(job, "cupsPrintQuality"), "Draft");
  EXPECT_EQ(pdfPageSize(printed), "595 x 842 pts (A4)");
  EXPECT_EQ(pdfImages(printed), std::vector<std::string>{"5950 8420 gray 8 720 720"});
  EXPECT_EQ(model().document().layout.paperSize.height, 842);
  EXPECT_EQ(controller->printInfo.textSetting("cupsPrintQuality"), "Draft");
  EXPECT_TRUE(presenter.alertsShown().empty());
}

namespace {

// Page Setup… from the paper pop-up, on the desktop's own panel: the paper it
// opened on, after choosing `paper` there (none: OK as it opened).
std::string desktopPageSetup(SheetLayoutViewController& controller, const QString& paper = {}) {
  std::string opened;
  TestHarness::answerNextDialog([&](QDialog* setup) {
    auto* sizes = setup->findChild<QComboBox*>("pageSizeCombo");
    ASSERT_NE(sizes, nullptr);
    opened = sizes->currentText().toStdString();
    if (!paper.isEmpty()) {
      const int index = sizes->findText(paper);
      ASSERT_GE(index, 0) << paper.toStdString();
      sizes->setCurrentIndex(index);
    }
    setup->accept();
  });
  choose(controller.paperSizePopUp, "Page Setup…");
  EXPECT_TRUE(TestHarness::waitUntil([&] { return !opened.empty(); }, 30s));
  TestHarness::pump();
  return opened;
}

// The desktop's print panel once it shows.
QDialog* shownPrintPanel(SheetLayoutViewController& controller) {
  QDialog* panel = nullptr;
  TestHarness::waitUntil([&] {
    panel = controller.window()->findChild<QDialog*>("PrintPanel");
    return panel && panel->isVisible();
  }, 120s);
  return panel && panel->isVisible() ? panel : nullptr;
}

// What the printer properties show for one driver option.
QString shownDriverOption(QDialog* panel, const QString& option) {
  QString shown;
  TestHarness::answerNextDialog([&](QDialog* properties) {
    if (auto* box = testsupport::driverOption(properties, option)) shown = box->currentText();
    properties->accept();
  });
  if (auto* button = panel->findChild<QPushButton*>("properties")) button->click();
  TestHarness::pump();
  return shown;
}

}  // namespace

// A print server's photo printer, named by its description, reached through
// the desktop's own panels from the side panel's Print… button and from
// File ▸ Print…: Page Setup opens on the sheet's paper, the job goes to the
// queue behind the description with the sheet's paper, page and bits, the
// window and the history keep the printer's name, a generic queue printed to
// next gets none of the photo printer's options while the window keeps them,
// and the photo printer's properties reopen on what will be sent.
TEST_F(PrintingWindow, APrinterWhoseDescriptionIsNotItsQueueGetsTheSheetAndOnlyItsOwnOptions) {
  const auto server = rig.addPrintServerQueues();
  auto& menu = platform::MainMenu::shared();
  menu.reset();
  platform::MenuItem printItem;
  printItem.title = "Print…";
  printItem.selector = "print:";
  auto fileMenuPrint = menu.addMenu("File")->addItem(printItem);
  struct Case {
    QString paper;  // as the photo printer's PPD names it
    double height;
    bool sixteen;
    bool fromMenu;
    std::string media, pixels, page;
  };
  const std::vector<Case> cases{
      {"A4", 842, true, false, "A4", "5950 8420 gray 16 720 720", "595 x 842 pts (A4)"},
      {"Letter", 792, false, true, "Letter", "6120 7920 gray 8 720 720", "612 x 792 pts (letter)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paper.toStdString() + (c.fromMenu ? " from File > Print" : " from the side panel"));
    open(server.photo.description);
    controller->printPanelPresenter = nullptr;
    place(image("Harbour.tif"), {72, 400, 216, 162});
    model().mutateDocument([&](SheetDocument& d) { d.layout.use16BitOutput = c.sixteen; });
    desktopPageSetup(*controller, c.paper);
    ASSERT_EQ(layout().paperSize.height, c.height);
    // Again, OK as it opens: the sheet's paper, not the queue's default.
    EXPECT_EQ(desktopPageSetup(*controller), c.paper.toStdString());
    EXPECT_EQ(layout().paperSize.height, c.height);

    const auto print = [&] {
      if (!c.fromMenu) return clickPrint();
      QEvent activate(QEvent::WindowActivate);
      QApplication::sendEvent(controller->window(), &activate);
      ASSERT_TRUE(fileMenuPrint->action);
      fileMenuPrint->action();
    };
    fs::remove(server.photo.output);
    print();
    QDialog* panel = shownPrintPanel(*controller);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->findChild<QComboBox*>("printers")->currentText().toStdString(), server.photo.queue);
    ASSERT_TRUE(testsupport::chooseDriverOptions(
        panel, {{"Media Type", "Premium Luster Photo Paper"}, {"Print Quality", "Super Photo"}}));
    panel->accept();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to Epson SureColor P800 "); }, 120s))
        << status();
    ASSERT_TRUE(rig.waitForFile(server.photo.output, 60));
    auto job = rig.jobAttributes(rig.lastRequestID(server.photo.queue));
    EXPECT_EQ(attribute(job, "media"), c.media);
    EXPECT_EQ(attribute(job, "PageSize"), c.media);
    EXPECT_EQ(attribute(job, "MediaType"), "Luster");
    EXPECT_EQ(attribute(job, "StpQuality"), "HighPhoto");
    EXPECT_EQ(pdfPageSize(server.photo.output), c.page);
    EXPECT_EQ(pdfImages(server.photo.output), std::vector<std::string>{c.pixels});
    // The printer keeps its name in the window and in the history.
    EXPECT_EQ(controller->printerPopUp->currentText().toStdString().rfind(server.photo.description, 0), 0u)
        << controller->printerPopUp->currentText().toStdString();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "1\n"; }, 60s));
    auto recorded = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt).front();
    EXPECT_EQ(PrintJobCapture::printInfo(recorded).value_or(platform::PrintInfo{}).printerName,
              server.photo.description);
    const auto lines = [](const PrintJobRecord& r) {
      std::string all;
      for (const auto& line : PrintHistoryModel::technicalLines(r)) all += line + "\n";
      return all;
    };
    EXPECT_NE(lines(recorded).find("Media: Premium Luster Photo Paper"), std::string::npos) << lines(recorded);

    // The generic queue, its properties untouched: none of the photo
    // printer's options go there nor into its history; the window keeps them.
    print();
    panel = shownPrintPanel(*controller);
    ASSERT_TRUE(panel);
    auto* printers = panel->findChild<QComboBox*>("printers");
    printers->setCurrentIndex(printers->findText(QString::fromStdString(server.generic.queue)));
    TestHarness::pump();
    panel->accept();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to Generic PostScript Printer "); }, 120s))
        << status();
    job = rig.jobAttributes(rig.lastRequestID(server.generic.queue));
    EXPECT_EQ(attribute(job, "media"), c.media);
    for (const char* option : {"MediaType", "StpQuality", "Resolution", "ColorModel"})
      EXPECT_EQ(attribute(job, option), "(none)") << option;
    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "2\n"; }, 60s));
    recorded = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt).front();
    EXPECT_NE(lines(recorded).find("Media: not recorded"), std::string::npos) << lines(recorded);
    EXPECT_EQ(controller->printInfo.textSetting("MediaType"), "Luster");

    // Back on the photo printer: its properties show what will be sent, and
    // it is sent.
    fs::remove(server.photo.output);
    print();
    panel = shownPrintPanel(*controller);
    ASSERT_TRUE(panel);
    printers = panel->findChild<QComboBox*>("printers");
    printers->setCurrentIndex(printers->findText(QString::fromStdString(server.photo.queue)));
    TestHarness::pump();
    EXPECT_EQ(shownDriverOption(panel, "Media Type"), "Premium Luster Photo Paper");
    EXPECT_EQ(shownDriverOption(panel, "Print Quality"), "Super Photo");
    panel->accept();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to Epson SureColor P800 "); }, 120s))
        << status();
    job = rig.jobAttributes(rig.lastRequestID(server.photo.queue));
    EXPECT_EQ(attribute(job, "MediaType"), "Luster");
    EXPECT_EQ(attribute(job, "StpQuality"), "HighPhoto");
    EXPECT_EQ(attribute(job, "PageSize"), c.media);

    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "3\n"; }, 60s));
    sql("DELETE FROM job_images; DELETE FROM jobs;");
    controller.reset();
    TestHarness::pump();
  }
  menu.reset();
  EXPECT_TRUE(presenter.alertsShown().empty());
}

// A paper other than the sheet's chosen in the panel: the sheet would be
// stretched or cut off, so nothing is sent and the alert names both papers.
TEST_F(PrintingWindow, APanelPaperOtherThanTheSheetsSendsNothing) {
  SorvaneStore::shared().requireDatabase();
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.answer([](platform::PrintInfo& info) {
    info.paperName = "A4";
    info.localizedPaperName = "A4";
    info.paperSize = {595, 842};
    info.imageablePageBounds = {18, 36, 559, 770};
  });
  presenter.answerAlert("OK");
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }, 120s));
  const auto alert = presenter.alertsShown()[0];
  EXPECT_EQ(alert.messageText, "Print failed");
  EXPECT_NE(alert.informativeText.find("laid out on Custom \u00b7 8.5 \u00d7 11 in"), std::string::npos)
      << alert.informativeText;
  EXPECT_NE(alert.informativeText.find("the print panel chose A4 \u00b7 8.264 \u00d7 11.69 in"), std::string::npos)
      << alert.informativeText;
  TestHarness::pump();
  EXPECT_TRUE(status().starts_with("Print failed on keep: the sheet is laid out on")) << status();
  EXPECT_EQ(model().document().layout.paperSize.height, 792);
  EXPECT_EQ(rig.lastRequestID("keep"), "");
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
}

// A queue that rejects jobs, and one whose device cannot be written: neither
// is told as printed, on either bit depth. The refusal records nothing. The
// stopped job is told as stopped, with the server's words, and stays "done"
// in the history: restarted it prints and stays so; cancelled, it ends
// failed with the server's reason.
TEST_F(PrintingWindow, ARefusedOrStoppedJobIsNeverToldAsPrinted) {
  SorvaneStore::shared().requireDatabase();
  rig.addFileQueue("closed", "velinor-keep.ppd");
  rig.tool("/usr/sbin/cupsreject", {"closed"});
  const struct {
    bool sixteen;
    const char* queue;
    bool resumed;  // else cancelled
  } cases[] = {{true, "stuck", false}, {false, "broken", true}};  // the mended device last: both write there
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + (c.sixteen ? " 16-bit" : " 8-bit"));
    rig.addUnwritableQueue(c.queue, "velinor-keep.ppd");
    open();
    place(image("Harbour.tif"), {72, 400, 216, 162});
    model().mutateDocument([&](SheetDocument& d) { d.layout.use16BitOutput = c.sixteen; });
    const auto alerts = presenter.alertsShown().size();
    presenter.answerAlert("OK");
    panels.answer([](platform::PrintInfo& info) { info.printerName = "closed"; });
    clickPrint();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == alerts + 1; }, 120s));
    const auto alert = presenter.alertsShown().back();
    EXPECT_EQ(alert.messageText, "Print failed");
    // lp's words without lp's own "/usr/bin/lp: " before them.
    EXPECT_EQ(alert.informativeText,
              "The sheet was not sent to the printer: Destination \"closed\" is not accepting jobs.");
    TestHarness::pump();
    EXPECT_EQ(status(), "Print failed on closed: Destination \"closed\" is not accepting jobs.");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");

    const std::string queue = c.queue;
    panels.answer([&](platform::PrintInfo& info) { info.printerName = queue; });
    clickPrint();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Stopped on " + queue + ": "); }, 120s))
        << status();
    const std::string request = rig.lastRequestID(queue);
    // The server stops the job and gives no words beyond that; the printer
    // stays enabled, so enabling it would not help.
    EXPECT_EQ(attribute(rig.jobAttributes(request), "job-state"), "processing-stopped");
    EXPECT_EQ(status(), "Stopped on " + queue + ": the print system stopped " + request +
                            " — the printer is enabled; restart or cancel the job in its queue");
    // Its printer stopped too: the job needs the printer and a restart.
    rig.tool("/usr/sbin/cupsdisable", {queue});
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().find("enable the printer") != std::string::npos; }, 30s))
        << status();
    EXPECT_EQ(status(), "Stopped on " + queue + ": the print system stopped " + request +
                            " — enable the printer, then restart or cancel the job in its queue");
    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT status FROM jobs;") == "done\n"; }, 60s));
    // Followed on: a few polls later it is still only stopped.
    TestHarness::waitUntil([] { return false; }, 7s);
    EXPECT_EQ(sql("SELECT status, failed_reason IS NULL FROM jobs;"), "done|1\n");

    if (c.resumed) {
      // Its device mended and the job restarted: it prints.
      fs::create_directories(rig.outputFolder() / "missing");
      fs::permissions(rig.outputFolder() / "missing", fs::status(rig.outputFolder()).permissions());
      // The queue enabled again, the job is restarted.
      rig.tool("/usr/sbin/cupsenable", {queue});
      rig.tool("/usr/bin/lp", {"-i", request, "-H", "restart"});
      ASSERT_TRUE(rig.waitForFile(rig.outputFolder() / "missing" / (queue + ".out"), 60));
      ASSERT_TRUE(TestHarness::waitUntil(
          [&] { return attribute(rig.jobAttributes(request), "job-state") == "completed"; }, 60s));
      ASSERT_TRUE(TestHarness::waitUntil([&] { return status().find("Stopped on") == std::string::npos; }, 30s))
          << status();
      EXPECT_EQ(status().find("failed"), std::string::npos) << status();
      EXPECT_EQ(sql("SELECT status FROM jobs;"), "done\n");
    } else {
      rig.tool("/usr/bin/cancel", {request});
      ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Print failed on " + queue + ": "); }, 60s))
          << status();
      EXPECT_TRUE(status().starts_with("Print failed on " + queue + ": " + request + " was cancelled in the print system"))
          << status();
      ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT status FROM jobs;") == "failed\n"; }, 60s));
      const auto job = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt).front();
      // Print History's first line for the job.
      EXPECT_TRUE(PrintHistoryModel::technicalLines(job).front().starts_with("Failed: " + request +
                                                                              " was cancelled in the print system"))
          << PrintHistoryModel::technicalLines(job).front();
    }
    EXPECT_EQ(presenter.alertsShown().size(), alerts + 1);
    sql("DELETE FROM job_images; DELETE FROM jobs;");
    controller.reset();
    TestHarness::pump();
  }
  EXPECT_TRUE(presenter.unexpected().empty());
}

// A job whose filter failed on a printer that stays enabled: the status
// line gives the server's reason and does not send the user to enable the
// printer. Its printer disabled and enabled again, the job stays stopped,
// and the status line never promised otherwise.
TEST_F(PrintingWindow, AJobStoppedOnAnEnabledPrinterIsToldWithTheServersReason) {
  std::string ppd = platform::readFileText(fs::path(VELINOR_FIXTURES_DIR) / "print/ppd/velinor-keep.ppd");
  const std::string filter = "application/pdf application/octet-stream 0 gziptoany";
  ASSERT_NE(ppd.find(filter), std::string::npos);
  ppd.replace(ppd.find(filter), filter.size(), "application/pdf application/octet-stream 0 /bin/false");
  const fs::path failing = home() / "failing.ppd";
  platform::writeFileAtomically(failing, ppd);
  rig.tool("/usr/sbin/lpadmin", {"-p", "failing", "-v", "file:///dev/null", "-P", failing.string(), "-E"});
  open("failing");
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Stopped on failing: "); }, 120s)) << status();
  const std::string request = rig.lastRequestID("failing");
  const auto job = rig.jobAttributes(request);
  EXPECT_EQ(attribute(job, "job-state"), "processing-stopped");
  EXPECT_EQ(rig.tool("/usr/bin/lpstat", {"-p", "failing"}).find("disabled"), std::string::npos);
  const std::string stopped = "Stopped on failing: the print system stopped " + request + ": " +
                              (attribute(job, "job-state-message") != "(none)" ? attribute(job, "job-state-message")
                                                                                : std::string("Filter failed"));
  EXPECT_EQ(status(), stopped + " — the printer is enabled; restart or cancel the job in its queue")
      << attribute(job, "job-state-message") << " / " << attribute(job, "job-printer-state-message");
  screenshot(controller.get(), "layout-stopped.png");

  rig.tool("/usr/sbin/cupsdisable", {"failing"});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().find("enable the printer") != std::string::npos; }, 30s))
      << status();
  EXPECT_EQ(status(), stopped + " — enable the printer, then restart or cancel the job in its queue");
  rig.tool("/usr/sbin/cupsenable", {"failing"});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().find("the printer is enabled") != std::string::npos; }, 30s))
      << status();
  EXPECT_EQ(status(), stopped + " — the printer is enabled; restart or cancel the job in its queue");
  EXPECT_EQ(attribute(rig.jobAttributes(request), "job-state"), "processing-stopped");
  EXPECT_TRUE(presenter.unexpected().empty());
}

// A printer stopped with a reason while our job waits in its queue (here
// stopped before the job came): the job is pending, not stopped, and its own
// attributes say nothing of it. The status line gives the printer's reason
// and that enabling the printer prints the job; enabled, it prints and the
// line no longer says stopped.
TEST_F(PrintingWindow, APrinterStoppedUnderAWaitingJobIsToldWithItsReason) {
  rig.tool("/usr/sbin/cupsdisable", {"-r", "Out of ink", "keep"});
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Stopped on keep: "); }, 120s)) << status();
  const std::string request = rig.lastRequestID("keep");
  EXPECT_EQ(attribute(rig.jobAttributes(request), "job-state"), "pending");
  EXPECT_EQ(status(), "Stopped on keep: the print system stopped the printer holding " + request +
                          ": Out of ink — enable the printer and the job prints, or cancel it in its queue");
  screenshot(controller.get(), "layout-printer-stopped.png");

  rig.tool("/usr/sbin/cupsenable", {"keep"});
  ASSERT_TRUE(rig.waitForFile(output, 60));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().find("Stopped on") == std::string::npos; }, 30s))
      << status();
  EXPECT_EQ(attribute(rig.jobAttributes(request), "job-state"), "completed");
  EXPECT_EQ(status().find("failed"), std::string::npos) << status();
  EXPECT_TRUE(presenter.alertsShown().empty());
}

// TMPDIR naming nothing, or a file: Print and Save Sheet need a folder for
// the sheet's raster, and their alerts say why there is none.
TEST_F(PrintingWindow, WithoutATemporaryFolderPrintAndSaveSheetSayWhy) {
  const fs::path file = home() / "not-a-folder";
  platform::writeFileAtomically(file, "text");
  const struct {
    fs::path temporary;
    std::string why;
  } cases[] = {
      {home() / "missing", "because there is no such folder."},
      {file, "because it is not a folder."},
  };
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.temporary.string());
    diagnostics_test::EnvironmentGuard temporary("TMPDIR", c.temporary.string());
    const std::string sentence = "No temporary folder could be made in \u201c" + c.temporary.string() +
                                 "\u201d (named by TMPDIR) " + c.why;
    const auto before = presenter.alertsShown().size();
    presenter.answerAlert("OK");
    clickPrint();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == before + 1; }, 120s));
    EXPECT_EQ(presenter.alertsShown().back().messageText, "Print failed");
    EXPECT_EQ(presenter.alertsShown().back().informativeText, "Could not render the sheet. " + sentence);

    const fs::path saved = home() / "saved.tif";
    presenter.answerPanel({saved});
    presenter.answerAlert("OK");
    controller->saveSheetButton->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == before + 2; }, 120s));
    EXPECT_EQ(presenter.alertsShown().back().messageText, "Save failed");
    EXPECT_EQ(presenter.alertsShown().back().informativeText, "Could not render the sheet. " + sentence);
    EXPECT_FALSE(fs::exists(saved));
  }
  EXPECT_EQ(rig.lastRequestID("keep"), "");
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(PrintingWindow, NothingIsRecordedWithoutTheQueueTakingTheJob) {
  open();
  // An empty sheet starts no render.
  presenter.answerAlert("OK");
  controller->perform("print:");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Nothing to print");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "Add at least one image to the sheet first.");
  EXPECT_FALSE(controller->isRendering());

  // A cancelled panel: the ticket stays as the print prepared it.
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.cancel();
  controller->perform("printSheet:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return settled(1); }, 60s));
  TestHarness::pump();
  EXPECT_FALSE(controller->printInfo.horizontallyCentered);
  EXPECT_EQ(controller->printInfo.leftMargin, 18);

  // A sheet whose bottom fifth renders black: the alert, and "Cancel" ends it.
  positive();
  place(image("Black.tif", 0, 153, 40), {0, 0, 612, 160});  // the paper's whole width
  presenter.answerAlert("Cancel");
  controller->perform("printSheet:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 2 && !controller->isRendering(); }, 60s))
      << presenter.alertsShown().size() << " " << panels.printPanelsShown().size() << " "
      << (controller->renderer().lastProbe() ? controller->renderer().lastProbe()->description() : "no probe");
  const auto alert = presenter.alertsShown()[1];
  EXPECT_EQ(alert.messageText, "The rendered sheet is partly blank");
  EXPECT_EQ(alert.style, platform::AlertStyle::critical);
  EXPECT_NE(alert.informativeText.find("% of the page, reaching the bottom edge, came out solid black."), std::string::npos)
      << alert.informativeText;
  TestHarness::pump();
  EXPECT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_FALSE(controller->printPending());

  // "Print Anyway" goes on to the panel.
  presenter.answerAlert("Print Anyway");
  panels.cancel();
  controller->perform("printSheet:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return settled(2); }, 60s));
  TestHarness::pump();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(PrintingWindow, WithoutJobHistoryAPrintIsSentAndNotRecorded) {
  SorvaneFeatureSet::current().jobHistory = false;
  platform::UserDefaults::standard().setBool("SorvaneDiagnosePrintPDF", true);
  storetest::LogCapture log;
  open();
  model().mutateDocument([](SheetDocument& d) { d.layout.pixelColorMode = PixelColorMode::appManagedRGB; });
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.answer([](platform::PrintInfo& info) { info.orientation = platform::PrintOrientation::landscape; });
  controller->perform("printSheet:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to keep"); }, 120s)) << status();
  const auto shown = panels.printPanelsShown().at(0);
  EXPECT_EQ(shown.jobTitle, "Harbour");
  EXPECT_EQ(shown.options, (std::set<PrintPanelOption>{PrintPanelOption::paperSize, PrintPanelOption::orientation}));
  // The panel's choice became the window's ticket and the layout followed it.
  EXPECT_EQ(model().document().layout.orientation, PaperOrientation::landscape);
  ASSERT_TRUE(rig.waitForFile(output, 60));
  TestHarness::pump();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
  // The trace of the print, with the PDF diagnostic the default asks for.
  EXPECT_TRUE(logged(log, "printSheet: 16-bit raster is 0.09 GB"));
  EXPECT_TRUE(logged(log, "print geometry: layout 612.0x792.0 pt | ticket paper 612.0x792.0 pt"));
  EXPECT_TRUE(logged(log, "print PDF: "));
  EXPECT_FALSE(logged(log, "THE PRINT PDF IS BLACK"));
}

// The calibration sheet goes out as sheets do: device values as 8-bit RGB on
// the sheet's page, named after its image, and nothing enters the history.
TEST_F(PrintingWindow, ACalibrationSheetGoesToTheRIPAndIsNotRecorded) {
  open();
  place(image("Target.tif"), {72, 400, 216, 162});
  model().mutateDocument([](SheetDocument& d) {
    d.layout.ripCalibration = true;
    d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  });
  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to keep"); }, 120s)) << status();
  ASSERT_TRUE(rig.waitForFile(output, 60));
  // The calibration print's own panel: no guidance tab, which the sheet's has.
  ASSERT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_TRUE(panels.printPanelsShown()[0].accessoryTitles.empty());
  EXPECT_EQ(attribute(rig.jobAttributes(rig.lastRequestID("keep")), "job-name"), "Target");
  EXPECT_EQ(pdfPageSize(output), "612 x 792 pts (letter)");
  EXPECT_EQ(pdfImages(output), std::vector<std::string>{"6120 7920 rgb 8 720 720"});
  EXPECT_FALSE(controller->printPending());
  TestHarness::pump();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
  EXPECT_TRUE(presenter.alertsShown().empty());
}

// A queue that rejects jobs, met by the two unmanaged prints: the calibration
// sheet (Print…) and a target (Print Target (Unmanaged)…, whose panel opens
// on the layout's queue, not the application's last one). Each says it failed
// and why, as a sheet does.
TEST_F(PrintingWindow, ARefusingQueueIsToldForTargetsAndCalibrationSheets) {
  rig.addFileQueue("closed", "velinor-keep.ppd");
  rig.tool("/usr/sbin/cupsreject", {"-r", "Out of paper tray", "closed"});
  const fs::path target = flatTarget();
  const platform::PrintInfo savedShared = SheetLayoutViewController::sharedPrintInfo();
  SheetLayoutViewController::sharedPrintInfo() = letterOn("keep");

  const struct {
    const char* road;
    const char* what;
  } cases[] = {{"calibration sheet", "The calibration sheet"}, {"target", "The target"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    open("closed");
    place(image("Target.tif"), {72, 400, 216, 162});
    model().mutateDocument([](SheetDocument& d) {
      d.layout.ripCalibration = true;
      d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
    });
    const auto alerts = presenter.alertsShown().size();
    const auto shown = panels.printPanelsShown().size();
    presenter.answerAlert("OK");
    panels.answer();
    if (std::string(c.road) == "target") {
      presenter.answerPanel({target});
      auto* button = controller->printTargetButton;
      TestHarness::clickAt(controller.get(), button->mapTo(controller.get(), button->rect().center()));
    } else {
      clickPrint();
    }
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == alerts + 1; }, 120s));
    ASSERT_EQ(panels.printPanelsShown().size(), shown + 1);
    EXPECT_EQ(panels.printPanelsShown().back().printInfo.printerName, "closed");
    const auto alert = presenter.alertsShown().back();
    EXPECT_EQ(alert.messageText, "Print failed");
    EXPECT_TRUE(alert.informativeText.starts_with(std::string(c.what) + " was not sent to the printer: "))
        << alert.informativeText;
    EXPECT_NE(alert.informativeText.find("not accepting jobs"), std::string::npos) << alert.informativeText;
    EXPECT_TRUE(status().starts_with("Print failed on closed: ")) << status();
    EXPECT_EQ(rig.lastRequestID("closed"), "");
    controller.reset();
    TestHarness::pump();
  }
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
  SheetLayoutViewController::sharedPrintInfo() = savedShared;
  EXPECT_TRUE(presenter.unexpected().empty());
}

namespace {

// The page as poppler draws it: 8-bit gray at 18 ppi (4 points a pixel).
platform::ImageRaster pageAt18PPI(const fs::path& pdf) {
  const fs::path base = home() / "page";
  const auto run = curvefiles_test::runTool(
      "pdftoppm", {"-gray", "-r", "18", "-png", "-singlefile", pdf.string(), base.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return platform::readImageRaster(base.string() + ".png");
}

// The page's gray at a sheet point (points, y up from the paper's foot).
int pageGray(const platform::ImageRaster& page, double x, double y) {
  return static_cast<int>(page.sample(static_cast<int>(x / 4), static_cast<int>((792 - y) / 4), 0));
}

// Through the canvas: files dropped at its centre, then the new image at the
// inspector's Left and Top (inches).
void dropAndPlace(SheetLayoutViewController& c, const fs::path& file, const char* left, const char* top) {
  auto& m = c.sheetView()->model();
  const std::size_t before = m.document().images.size();
  ASSERT_TRUE(TestHarness::dropFiles(c.sheetView(), c.sheetView()->rect().center(), {file}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return m.document().images.size() == before + 1 && m.selectedIDs().size() == 1; }));
  TestHarness::pump();
  c.unitsControl->button(0)->click();
  for (auto [field, text] : {std::pair{c.leftField, left}, std::pair{c.topField, top}}) {
    field->setText(text);
    TestHarness::pressKey(field, Qt::Key_Return);
  }
}

}  // namespace

// Load the ink-separation target on a QuadToneRIP queue (calibration turns
// on by itself), delete it, drop a gray image (calibration turns off), then
// Negative and the negative process and Print…: every control is back, and
// the queue gets a mirrored, inverted gray sheet at the chosen depth; Save
// Sheet writes 16-bit gray. The image: its left quarter black, the rest mid
// gray, so a plain positive, an unmirrored negative and the mirrored negative
// all differ.
TEST_F(PrintingWindow, ACalibrationRoundTripLeavesANegativeToPrintAsANegative) {
  const fs::path printed = rig.addFileQueue("qtr", "qtr-like.ppd");
  const InkSeparationChart target;
  const fs::path& chart = target.file;
  platform::Bitmap b;
  b.width = 400;
  b.height = 300;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::grayGamma22;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) b.data.push_back(x < 100 ? 0 : 128);
  const fs::path gray = home() / "Quarter.tif";
  platform::ImageWriteOptions at100;
  at100.dpi = 100;
  platform::writeImageFile(b, gray, at100);

  open("qtr");
  auto rowProfileButtonsShown = [&] {
    int shown = 0;
    for (auto* button : controller->findChildren<QPushButton*>("assignProfileButton"))
      if (!button->isHidden()) ++shown;
    return shown;
  };
  const int colorItem = controller->colorModePopUp->currentIndex();
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), controller->sheetView()->rect().center(), {chart}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->calibrationModeCheckbox->isChecked(); }, 30s));
  EXPECT_NE(status().find("is an ink-separation target"), std::string::npos) << status();
  ASSERT_EQ(rowProfileButtonsShown(), 0);
  TestHarness::pump();
  controller->deleteButton->click();
  ASSERT_TRUE(model().document().images.empty());

  dropAndPlace(*controller, gray, "1", "1");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->calibrationModeCheckbox->isChecked(); }, 30s));
  TestHarness::pump();
  // Box, status line, colour controls and rows agree: calibration is off.
  EXPECT_FALSE(controller->calibrationModeCheckbox->isEnabled());
  EXPECT_EQ(status().find("CALIBRATION"), std::string::npos) << status();
  EXPECT_EQ(status().find("Calibration Mode on"), std::string::npos) << status();
  EXPECT_EQ(controller->colorModePopUp->currentIndex(), colorItem);
  EXPECT_TRUE(controller->bitDepthCheckbox->isEnabled());
  EXPECT_EQ(rowProfileButtonsShown(), 1);

  controller->outputModeControl->button(1)->click();
  controller->processKindControl->button(0)->click();
  ASSERT_EQ(model().document().layout.outputMode, SheetOutputMode::negativeFilm);
  EXPECT_TRUE(controller->previewModeSegmentedControl->isSegmentEnabled(1));
  if (!controller->bitDepthCheckbox->isChecked()) controller->bitDepthCheckbox->click();
  ASSERT_TRUE(controller->bitDepthCheckbox->isChecked());
  ASSERT_TRUE(controller->mirrorImagesCheckbox->isChecked());
  const Rect frame = model().document().images.at(0).frame;
  ASSERT_EQ(frame.width, 288);

  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to qtr"); }, 120s)) << status();
  ASSERT_TRUE(rig.waitForFile(printed, 60));
  EXPECT_EQ(pdfImages(printed), std::vector<std::string>{"6120 7920 gray 16 720 720"});
  const auto page = pageAt18PPI(printed);
  const double y = frame.center().y;
  // Mirrored in its frame and inverted: the black quarter is white at the right.
  EXPECT_NEAR(pageGray(page, frame.x + frame.width * 0.125, y), 127, 24);
  EXPECT_NEAR(pageGray(page, frame.x + frame.width * 0.875, y), 255, 8);
  EXPECT_NEAR(pageGray(page, frame.x + frame.width * 0.5, y), 127, 24);
  // The driver's 16-bit gray mode, not its calibration mode; the history
  // names no "No Color Management".
  const auto job = rig.jobAttributes(rig.lastRequestID("qtr"));
  EXPECT_EQ(attribute(job, "ColorModel"), "QTRGray16");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "1\n"; }, 60s));
  EXPECT_EQ(sql("SELECT profile IS NULL FROM jobs;"), "1\n");

  const fs::path saved = home() / "after-calibration.tif";
  presenter.answerPanel({saved});
  controller->saveSheetButton->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isRendering() && fs::exists(saved); }, 300s));
  const auto written = platform::readImageRaster(saved);
  EXPECT_EQ(written.bitsPerSample, 16);
  EXPECT_EQ(written.channels, 1);

  // The target again beside the gray image: the mode cannot stay on, and
  // nothing says it is.
  controller->outputModeControl->button(0)->click();
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), controller->sheetView()->rect().center(), {chart}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model().document().images.size() == 2; }, 30s));
  TestHarness::pump();
  EXPECT_FALSE(controller->calibrationModeCheckbox->isChecked());
  EXPECT_EQ(status().find("Calibration Mode on"), std::string::npos) << status();
  EXPECT_EQ(status().find("CALIBRATION"), std::string::npos) << status();
  EXPECT_EQ(controller->colorModePopUp->currentIndex(), colorItem);
  EXPECT_EQ(rowProfileButtonsShown(), 2);
  EXPECT_TRUE(presenter.unexpected().empty());
}

// An image wider than the paper, beside its left or right edge, printed as a
// mirrored negative: the paper beside its frame stays white on the canvas
// and in the job, and the frame's part on the paper is the image.
TEST_F(PrintingWindow, AMirroredNegativeDrawsNothingBesideItsFrame) {
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  const fs::path wide = sheettest::rampImage("Wide.tif", 2000, 500, 100);  // 20 × 5 in
  const struct {
    const char* left;   // inches
    double blankFrom, blankTo;  // points of the paper beside the frame
    double imageAt;
  } cases[] = {{"2", 0, 140, 300}, {"-13.5", 472, 612, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("Left ") + c.left);
    fs::remove(output);
    open();
    dropAndPlace(*controller, wide, c.left, "1");
    ASSERT_EQ(model().document().layout.outputMode, SheetOutputMode::negativeFilm);
    ASSERT_TRUE(controller->mirrorImagesCheckbox->isChecked());
    controller->previewModeSegmentedControl->button(1)->click();
    model().setSelection({}, std::nullopt);
    const Rect frame = model().document().images.at(0).frame;
    ASSERT_EQ(frame.width, 1440);
    const double y = frame.center().y;

    controller->sheetView()->repaint();
    const QImage shot = controller->sheetView()->grab().toImage();
    const auto canvas = [&](double x) {
      const Point p = model().sheetToViewTransform().apply({x, y});
      return qGray(shot.pixel(static_cast<int>(std::lround(p.x)),
                              static_cast<int>(std::lround(controller->sheetView()->height() - p.y))));
    };
    for (double x = c.blankFrom + 4; x < c.blankTo; x += 16) EXPECT_GT(canvas(x), 245) << "canvas at " << x << " pt";
    EXPECT_LT(canvas(c.imageAt), 240);

    panels.answer();
    clickPrint();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to keep"); }, 120s)) << status();
    ASSERT_TRUE(rig.waitForFile(output, 60));
    const auto page = pageAt18PPI(output);
    for (double x = c.blankFrom + 4; x < c.blankTo; x += 16) EXPECT_GT(pageGray(page, x, y), 245) << "job at " << x << " pt";
    EXPECT_LT(pageGray(page, c.imageAt, y), 240);
    controller.reset();
    TestHarness::pump();
  }
}

// A 16-bit sheet of grain over the whole page, printed with two copies:
// while it is written and sent the window keeps turning (the status line
// counts the PDF's progress), Print and Add to Queue wait, a second Print
// does nothing and the window's ticket is still the old one; then the
// panel's ticket is the window's. A quit during a send waits for it.
TEST_F(PrintingWindow, TheWindowAnswersWhileASheetGoesOutAndQuittingWaitsForIt) {
  open();
  place(grain(), {0, 0, 612, 792});
  model().mutateDocument([](SheetDocument& d) { d.layout.use16BitOutput = true; });
  ASSERT_EQ(controller->printInfo.copies, 1);

  panels.answer([](platform::PrintInfo& info) { info.copies = 2; });
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->isSending(); }, 120s)) << status();
  EXPECT_FALSE(controller->printButton->isEnabled());
  EXPECT_FALSE(controller->addToQueueButton->isEnabled());
  EXPECT_FALSE(controller->validate("printSheet:"));
  EXPECT_EQ(controller->printInfo.copies, 1);
  clickPrint();
  std::set<std::string> told;
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    told.insert(status());
    return !controller->isSending();
  }, 120s));
  const bool midway = std::any_of(told.begin(), told.end(), [](const std::string& s) {
    return s.starts_with("Sending the sheet to keep… ") && s != "Sending the sheet to keep… 0%" &&
           s != "Sending the sheet to keep… 90%";
  });
  EXPECT_TRUE(midway) << told.size() << " texts, the first " << *told.begin();
  EXPECT_TRUE(status().starts_with("Sent to keep")) << status();
  EXPECT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_TRUE(controller->printButton->isEnabled());
  EXPECT_EQ(controller->printInfo.copies, 2);
  EXPECT_EQ(attribute(rig.jobAttributes(rig.lastRequestID("keep")), "copies"), "2");

  // Quitting while the next one goes out: the quit waits, the job is the server's.
  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->isSending(); }, 120s)) << status();
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  EXPECT_FALSE(platform::PrintOperation::isSending());
  EXPECT_EQ(rig.lastRequestID("keep"), "keep-2");
  EXPECT_TRUE(status().starts_with("Sent to keep")) << status();
  EXPECT_FALSE(controller->isSending());
}

// A 16-bit A4 sheet printed from the layout window as the application opens
// it, then the window closed (its close question answered "Close") or the
// application quit while the sheet goes out: the job is recorded and
// followed as if the window had stayed, and a refused sheet leaves no row
// and a line in the log, never an alert with no window behind it. A quit
// removes the window before the sheet has gone out, so its job is
// recorded without any window.
TEST_F(PrintingWindow, AJobIsRecordedAndFollowedAfterItsWindowClosedOrTheApplicationQuit) {
  storetest::LogCapture log;
  rig.addRefusingQueue("refusing");
  rig.addUnwritableQueue("stuck", "velinor-keep.ppd");
  rig.addFileQueue("closed", "velinor-keep.ppd");
  rig.tool("/usr/sbin/cupsreject", {"closed"});
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  SheetLayoutViewController::registerScene();
  const fs::path sheetImage = grain(1190, 1684);
  enum class Leave { closeWindow, quit };
  const struct {
    Leave leave;
    const char* queue;
    const char* status;  // of the row once the server ended the job; empty: no row
    const char* reason;  // how the failed reason begins, after the request id where "@" stands
  } cases[] = {
      {Leave::closeWindow, "keep", "done", ""},
      {Leave::closeWindow, "refusing", "failed", "the print system aborted @"},
      {Leave::quit, "stuck", "failed", "@ was cancelled in the print system"},
      {Leave::closeWindow, "closed", "", ""},
      {Leave::quit, "closed", "", ""},
  };
  const std::string notSent = "print: the sheet was not sent to closed (its window had closed): Destination \"closed\" "
                              "is not accepting jobs.";
  const auto notSentLines = [&] {
    const auto lines = log.lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(notSent) != std::string::npos; });
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + (c.leave == Leave::quit ? " quit" : " closed"));
    QPointer<SheetLayoutViewController> window = SheetLayoutWindowLauncher::showLayoutWindow();
    ASSERT_TRUE(window);
    auto* scene = platform::SceneWindow::containing(window);
    window->printPanelPresenter = &panels;
    platform::PrintInfo a4 = letterOn(c.queue);
    a4.paperName = "A4";
    a4.paperSize = {595, 842};
    a4.imageablePageBounds = {18, 36, 559, 770};
    window->printInfo = a4;
    window->syncLayoutWithPrintInfo();
    ASSERT_TRUE(window->sheetView()->model().cache()->entry(sheetImage));
    window->sheetView()->model().mutateDocument([&](SheetDocument& d) {
      d.layout.use16BitOutput = true;
      d.images.push_back(PlacedImage(UUID::random(), sheetImage, {0, 0, 595, 842}));
    });
    TestHarness::pump();
    const std::string queue = c.queue;
    const std::string job = c.status;
    const bool refused = job.empty();
    panels.answer();
    TestHarness::clickAt(window, window->printButton->mapTo(window, window->printButton->rect().center()));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return window->isSending(); }, 120s));
    // Whether the sheet still went out when the window object went.
    std::optional<bool> sendingWhenWindowWent;
    QObject::connect(window, &QObject::destroyed,
                     [&sendingWhenWindowWent] { sendingWhenWindowWent = platform::PrintOperation::isSending(); });
    const auto notSentBefore = notSentLines();

    // File ▸ Close Window, or File ▸ Quit, which closes every window first:
    // the layout asks its close question, answered "Close", and goes.
    const auto asked = presenter.alertsShown().size();
    presenter.answerAlert("Close");
    const QString item = c.leave == Leave::quit ? "Quit" : "Close Window";
    if (c.leave == Leave::quit) {
      QTimer::singleShot(0, [scene, item] { TestHarness::menuAction(scene->menuBar(), {"File", item})->trigger(); });
      QCoreApplication::exec();
      // What a quitting application keeps: the row is in the store by the
      // time the quit is through.
      EXPECT_FALSE(platform::PrintOperation::isSending());
      EXPECT_EQ(sql("SELECT status FROM jobs;"), refused ? "" : "done\n");
      EXPECT_EQ(sendingWhenWindowWent, std::optional(true));
    } else {
      TestHarness::menuAction(scene->menuBar(), {"File", item})->trigger();
    }
    ASSERT_EQ(presenter.alertsShown().size(), asked + 1);
    EXPECT_EQ(presenter.alertsShown().back().informativeText,
              "The sheet arrangement will be discarded. Printed jobs are already recorded in Print History.");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window);
    ASSERT_TRUE(TestHarness::waitUntil([] { return !platform::PrintOperation::isSending(); }, 120s));
    const std::string request = rig.lastRequestID(queue);
    if (refused) {
      EXPECT_EQ(request, "");
      // The send's end decided: said in the log, and no row is on its way.
      ASSERT_TRUE(TestHarness::waitUntil([&] { return notSentLines() == notSentBefore + 1; }, 30s));
      EXPECT_TRUE(SheetPrintJob::rowWrites().wait(0ms));
      EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
      continue;
    }
    ASSERT_TRUE(request.starts_with(queue + "-")) << request;
    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "1\n"; }, 60s));
    if (queue == "stuck") {
      ASSERT_TRUE(TestHarness::waitUntil(
          [&] { return attribute(rig.jobAttributes(request), "job-state") == "processing-stopped"; }, 60s));
      rig.tool("/usr/bin/cancel", {request});
    }
    ASSERT_TRUE(TestHarness::waitUntil([&] {
      const auto state = attribute(rig.jobAttributes(request), "job-state");
      return (state == "completed" || state == "aborted" || state == "canceled") &&
             sql("SELECT status FROM jobs;") == job + "\n";
    }, 90s)) << sql("SELECT status, failed_reason FROM jobs;");
    // Followed to its end, after which nothing changes the row.
    ASSERT_TRUE(TestHarness::waitUntil([] { return SheetPrintJob::followedJobs() == 0; }, 60s));
    std::string reason = c.reason;
    if (const auto at = reason.find('@'); at != std::string::npos) reason.replace(at, 1, request);
    const auto row = sql("SELECT status || '|' || IFNULL(failed_reason, '') || '|' || job_name FROM jobs;");
    EXPECT_TRUE(row.starts_with(job + "|" + reason)) << row;
    EXPECT_TRUE(row.ends_with("|Grain\n")) << row;
    sql("DELETE FROM job_images; DELETE FROM jobs;");
  }
  platform::MainMenu::shared().reset();
  EXPECT_TRUE(presenter.unexpected().empty());
}

// Ctrl+Q while a printed sheet's row is still being written: the quitting
// copy (windows gone, the instance lock still held) waits for the row, and a
// launch in that wait says Velinor is quitting and starts once the quit has
// ended, instead of giving up on a copy that does not answer.
TEST_F(PrintingWindow, ALaunchDuringTheQuitsWaitStartsOnceTheQuitHasEnded) {
  const fs::path runtime = home() / "run";
  fs::create_directories(runtime / "velinor");
  fs::permissions(runtime, fs::perms::owner_all);
  fs::permissions(runtime / "velinor", fs::perms::owner_all);
  const fs::path socket = runtime / "velinor" / "instance";
  auto instance = std::make_unique<InstanceChannel>(socket);
  std::vector<fs::path> handedOver;
  ASSERT_EQ(instance->claim({}, [&](std::vector<fs::path> files) { handedOver = std::move(files); }),
            InstanceChannel::Claim::first);
  // The row's write waits (as a slow disk would) until the launch has had its say.
  std::mutex lock;
  std::condition_variable changed;
  bool writing = false, released = false;
  PrintJobCapture::setSheetRendering(
      [&](const SheetDocument&, int, double, SourceImageCache&) -> std::optional<platform::Image> {
        std::unique_lock held(lock);
        writing = true;
        changed.notify_all();
        changed.wait_for(held, 60s, [&] { return released; });
        return std::nullopt;
      });
  // The launch starts as the quit begins to wait (before the quit's own
  // waits, connected at the print); the row goes on once the launch has
  // said what it does, or after a bound.
  std::unique_ptr<testsupport::StartedProcess> launch;
  std::thread release;
  const fs::path said = home() / "launch.log";
  QObject scope;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &scope, [&] {
    launch = std::make_unique<testsupport::StartedProcess>(
        VELINOR_APP_PATH, std::vector<std::string>{},
        std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime.string()}}, said.string());
    release = std::thread([&] {
      const auto bound = std::chrono::steady_clock::now() + 20s;
      while (launch->output().find("quitting") == std::string::npos && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(20ms);
      std::lock_guard held(lock);
      released = true;
      changed.notify_all();
    });
  });
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  SheetLayoutViewController::registerScene();
  QPointer<SheetLayoutViewController> window = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(window);
  auto* scene = platform::SceneWindow::containing(window);
  window->printPanelPresenter = &panels;
  window->printInfo = letterOn("keep");
  window->syncLayoutWithPrintInfo();
  const fs::path harbour = image("Harbour.tif");
  ASSERT_TRUE(window->sheetView()->model().cache()->entry(harbour));
  window->sheetView()->model().mutateDocument(
      [&](SheetDocument& d) { d.images.push_back(PlacedImage(UUID::random(), harbour, {72, 400, 216, 162})); });
  panels.answer();
  TestHarness::clickAt(window, window->printButton->mapTo(window, window->printButton->rect().center()));
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    std::lock_guard held(lock);
    return writing;
  }, 120s));

  presenter.answerAlert("Close");
  QTimer::singleShot(0, [scene] { TestHarness::menuAction(scene->menuBar(), {"File", "Quit"})->trigger(); });
  QCoreApplication::exec();
  ASSERT_TRUE(launch);
  release.join();
  EXPECT_EQ(sql("SELECT status FROM jobs;"), "done\n");
  EXPECT_FALSE(window);

  // The quitting copy ends: the launch runs, and answers a later launch.
  instance.reset();
  EXPECT_TRUE(TestHarness::waitUntil(
      [&] { return !launch->running() || InstanceChannel(socket).handOver({}, 2s) == InstanceChannel::Forward::handedOver; },
      90s));
  const std::string out = launch->output();
  EXPECT_TRUE(launch->running()) << out;
  EXPECT_EQ(launch->stop(SIGTERM, 30s), std::optional(0)) << out;
  EXPECT_NE(out.find("Velinor is quitting; this launch starts once it has ended."), std::string::npos) << out;
  EXPECT_EQ(out.find("did not answer"), std::string::npos) << out;
  EXPECT_TRUE(handedOver.empty());
  platform::MainMenu::shared().reset();
  EXPECT_TRUE(presenter.unexpected().empty());
}

// Ctrl+Q while "Preparing print…": the layout asks "Close this layout?",
// and the render that ends meanwhile opens no print panel over the
// question. Kept, the window goes on to the panel; closed, no panel opens.
TEST_F(PrintingWindow, QuitDuringPreparingPrintOpensNoPanelOverTheQuestion) {
  // The question stays open until the print's render has ended.
  struct HeldQuestion : platform::AlertPresenter {
    platform::ScriptedPresenter* others = nullptr;
    platform::ScriptedPrintPanelPresenter* panels = nullptr;
    QPointer<SheetLayoutViewController> window;
    std::string answer;
    std::optional<std::size_t> panelsDuringQuestion;
    platform::AlertResponse runModal(const platform::AlertRequest& request) override {
      if (request.messageText != "Close this layout?") return others->runModal(request);
      TestHarness::waitUntil([&] { return !window || !window->isRendering(); }, 120s);
      TestHarness::waitUntil([] { return false; }, 300ms);
      panelsDuringQuestion = panels->printPanelsShown().size();
      const auto buttons = request.shownButtons();
      const auto it = std::find(buttons.begin(), buttons.end(), answer);
      return {static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, it - buttons.begin())), false, {}};
    }
  };
  HeldQuestion question;
  question.others = &presenter;
  question.panels = &panels;
  platform::setDefaultPresenters(&question, &presenter);
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  SheetLayoutViewController::registerScene();
  QPointer<SheetLayoutViewController> window = SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_TRUE(window);
  question.window = window;
  auto* scene = platform::SceneWindow::containing(window);
  window->printPanelPresenter = &panels;
  window->printInfo = letterOn("keep");
  window->syncLayoutWithPrintInfo();
  const fs::path sheet = grain();
  ASSERT_TRUE(window->sheetView()->model().cache()->entry(sheet));
  window->sheetView()->model().mutateDocument([&](SheetDocument& d) {
    d.layout.use16BitOutput = true;
    d.images.push_back(PlacedImage(UUID::random(), sheet, {0, 0, 612, 792}));
  });
  const auto quitWhilePreparing = [&](const std::string& answer) {
    question.answer = answer;
    question.panelsDuringQuestion.reset();
    TestHarness::clickAt(window, window->printButton->mapTo(window, window->printButton->rect().center()));
    EXPECT_TRUE(window->isRendering());
    EXPECT_EQ(window->statusLabel->text().toStdString(), "Preparing print…");
    QTimer::singleShot(0, [scene, &window] {
      TestHarness::menuAction(scene->menuBar(), {"File", "Quit"})->trigger();
      if (window && window->isVisible()) QCoreApplication::exit(-1);
    });
    return QCoreApplication::exec();
  };

  panels.cancel();
  EXPECT_EQ(quitWhilePreparing("Cancel"), -1);
  EXPECT_EQ(question.panelsDuringQuestion, std::optional<std::size_t>(0));
  // The window stayed: its print goes on to the panel, once the question is gone.
  EXPECT_TRUE(TestHarness::waitUntil([&] { return panels.printPanelsShown().size() == 1; }, 30s));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !window->printPending() && !window->isRendering(); }, 30s));

  EXPECT_EQ(quitWhilePreparing("Close"), 0);
  EXPECT_EQ(question.panelsDuringQuestion, std::optional<std::size_t>(1));
  TestHarness::waitUntil([] { return false; }, 500ms);
  EXPECT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_TRUE(!window || !window->isVisible());
  platform::setDefaultPresenters(&presenter, &presenter);
  platform::MainMenu::shared().reset();
  EXPECT_TRUE(presenter.unexpected().empty());
  EXPECT_TRUE(panels.unexpected().empty());
}

// One print at a time in a window: while a sheet goes out, Print Target is
// disabled and a click on it or on Print starts nothing, so the send keeps
// Print disabled until it ends; then two prints in a row leave two rows,
// each with the ticket and the fate of its own request.
TEST_F(PrintingWindow, EachPrintKeepsItsOwnRecordAndNoOtherPrintEndsASend) {
  rig.addRefusingQueue("refusing");
  open();
  place(grain(), {0, 0, 612, 792});
  model().mutateDocument([](SheetDocument& d) { d.layout.use16BitOutput = true; });
  const fs::path target = flatTarget();
  panels.answer([](platform::PrintInfo& info) { info.copies = 2; });
  presenter.answerPanel({target});
  panels.cancel();
  panels.answer([](platform::PrintInfo& info) {
    info.printerName = "refusing";
    info.copies = 3;
  });

  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->isSending(); }, 120s)) << status();
  EXPECT_FALSE(controller->printTargetButton->isEnabled());
  EXPECT_FALSE(controller->validate("runUnmanagedColorTargetPrint:"));
  TestHarness::clickAt(controller.get(), controller->printTargetButton->mapTo(
                                             controller.get(), controller->printTargetButton->rect().center()));
  TestHarness::pump();
  EXPECT_TRUE(presenter.panelsShown().empty());
  EXPECT_TRUE(controller->isSending());
  EXPECT_FALSE(controller->printButton->isEnabled());
  clickPrint();
  EXPECT_FALSE(controller->isRendering());
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isSending(); }, 120s));
  EXPECT_TRUE(status().starts_with("Sent to keep")) << status();
  EXPECT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_TRUE(controller->printButton->isEnabled());
  EXPECT_TRUE(controller->printTargetButton->isEnabled());

  // Now the target is picked and its panel cancelled: nothing else changes.
  TestHarness::clickAt(controller.get(), controller->printTargetButton->mapTo(
                                             controller.get(), controller->printTargetButton->rect().center()));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panels.printPanelsShown().size() == 2; }, 30s));
  TestHarness::pump();
  EXPECT_EQ(presenter.panelsShown().size(), 1u);
  EXPECT_TRUE(controller->printButton->isEnabled());

  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panels.printPanelsShown().size() == 3; }, 120s));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller->isSending() && !controller->printPending(); }, 120s));
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return sql("SELECT group_concat(status) FROM (SELECT status FROM jobs ORDER BY id);") == "done,failed\n"; },
      90s))
      << sql("SELECT id, status, failed_reason FROM jobs;");
  const std::string kept = rig.lastRequestID("keep"), aborted = rig.lastRequestID("refusing");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Print failed on refusing: "); }, 30s))
      << status();
  EXPECT_TRUE(status().starts_with("Print failed on refusing: the print system aborted " + aborted)) << status();
  EXPECT_EQ(attribute(rig.jobAttributes(kept), "copies"), "2");
  EXPECT_EQ(attribute(rig.jobAttributes(aborted), "job-state"), "aborted");
  const auto jobs = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt);
  ASSERT_EQ(jobs.size(), 2u);
  std::map<std::string, std::pair<int, std::string>> byPrinter;  // printer: copies, failure
  for (const auto& job : jobs) {
    const auto ticket = PrintJobCapture::printInfo(job);
    ASSERT_TRUE(ticket);
    byPrinter[ticket->printerName] = {ticket->copies, job.failedReason.value_or("")};
  }
  EXPECT_EQ(byPrinter["keep"], (std::pair<int, std::string>{2, ""}));
  EXPECT_EQ(byPrinter["refusing"].first, 3);
  EXPECT_TRUE(byPrinter["refusing"].second.starts_with("the print system aborted " + aborted))
      << byPrinter["refusing"].second;
  EXPECT_TRUE(presenter.unexpected().empty());
  EXPECT_TRUE(panels.unexpected().empty());
}

// A positive through a QuadToneRIP-like queue whose PPD offers "-" and
// "PK-Matte": a curve it does not offer is told before the sheet goes out,
// nothing goes to the server and nothing is recorded; one it offers goes out
// and the history names the curve the server got.
TEST_F(PrintingWindow, TheHistoryNamesOnlyARipCurveTheQueueTook) {
  rig.addFileQueue("qtr", "qtr-like.ppd");
  open("qtr");
  place(image("Harbour.tif"), {72, 400, 216, 162});
  auto* domain = sheetLayoutVLNDomain(*controller);
  ASSERT_TRUE(domain);
  controller->outputModeControl->button(1)->click();
  controller->outputModeControl->button(0)->click();
  ASSERT_EQ(layout().outputMode, SheetOutputMode::qtrPositive);
  struct Case {
    std::string curve;
    bool sent;
  };
  for (const Case& c : {Case{"QTR quad", false}, Case{"QTR_quad", false}, Case{"PK-Matte", true}}) {
    domain->qtrProfileName = c.curve;
    const std::size_t alerts = presenter.alertsShown().size();
    const std::string lastRequest = rig.lastRequestID("qtr");
    if (!c.sent) presenter.answerAlert("OK");
    panels.answer();
    clickPrint();
    if (!c.sent) {
      ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == alerts + 1; }, 120s)) << c.curve;
      const auto alert = presenter.alertsShown().back();
      EXPECT_EQ(alert.messageText, "Print failed");
      EXPECT_EQ(alert.informativeText,
                "The sheet was not sent to the printer: the RIP curve \u201C" + c.curve +
                    "\u201D is not installed for qtr, which offers PK-Matte. Install the curve for this printer "
                    "first (Linearized Quad, Installed into QuadToneRIP), or choose one it offers.");
      ASSERT_TRUE(TestHarness::waitUntil([&] { return settled(panels.printPanelsShown().size()); }, 30s));
      EXPECT_EQ(rig.lastRequestID("qtr"), lastRequest) << c.curve;
      EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n") << c.curve;
      continue;
    }
    ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to qtr"); }, 120s)) << status();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return sql("SELECT COUNT(*) FROM jobs;") == "1\n"; }, 60s));
    EXPECT_EQ(attribute(rig.jobAttributes(rig.lastRequestID("qtr")), "ripCurve1"), c.curve);
    EXPECT_EQ(sql("SELECT qtr_curve FROM jobs;"), c.curve + "\n");
    const auto jobs = PrintJobStore(SorvaneStore::shared().requireDatabase()).searchJobs(std::nullopt);
    ASSERT_EQ(jobs.size(), 1u);
    const auto ticket = PrintJobCapture::printInfo(jobs[0]);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->textSetting("ripCurve1"), c.curve);
  }
  EXPECT_TRUE(presenter.unexpected().empty());
}

// MARK: RIP curves through queues described otherwise

namespace {

// A QuadToneRIP queue as a user adds it: named QTR_P800, described otherwise,
// its curve folder named after the queue, and a driver whose quadinstall and
// quadcurves list the folder's curves in the queue's PPD on the server.
struct DescribedQuadToneRIPQueue {
  static constexpr const char* queue = "QTR_P800";
  static constexpr const char* printer = "QuadToneRIP P800 (my test)";
  explicit DescribedQuadToneRIPQueue(testsupport::CupsRig& rig) {
    output = rig.addFileQueue(queue, "quadtonerip-p800.ppd", "", printer);
    platform::createDirectories(tree.curveFolder(queue));
    tree.listCurvesInQueuePPD(queue, testsupport::fixturesDir() / "print/ppd/quadtonerip-p800.ppd");
    auto roots = platform::DriverRoots::current();
    roots.cupsPPDFolder = rig.serverRoot() / "ppd";
    platform::DriverRoots::setCurrent(roots);
    PPDFilterProbe::forget();
    MediaPresetCapture::forgetAllPrinters();
  }
  ~DescribedQuadToneRIPQueue() {
    PPDFilterProbe::forget();
    MediaPresetCapture::forgetAllPrinters();
  }
  testsupport::QuadToneRIPFixtureTree tree;
  fs::path output;
};

// A chrome profile of kind quad in the profile library: ink in K, LK, LLK.
void libraryQuadProfile(const std::string& name) {
  std::vector<std::vector<double>> curves(8, std::vector<double>(256, 0.0));
  for (int i = 0; i < 256; ++i) {
    curves[0][i] = 30000.0 * i / 255;
    curves[6][i] = 15000.0 * i / 255;
    curves[7][i] = 7500.0 * i / 255;
  }
  const auto profile = RIPCurveFiles::chromeProfileFromQuadCurves(
      name, curves, std::vector<std::string>{"K", "C", "M", "Y", "LC", "LM", "LK", "LLK"},
      {CIELab(95, 0, 1), CIELab(50, 0, 0), CIELab(12, 0, 0)}, std::nullopt, std::chrono::system_clock::now());
  ASSERT_TRUE(shared::SorvaneChromeProfileLibrary::save(profile, name));
}

// The linearization window as Window ▸ Linearization… opens it, with a
// seven-ink curve and the Argyll wedge measured through it.
std::unique_ptr<v3LinearizationViewController> linearizedWindow(platform::ScriptedPresenter& presenter) {
  auto window = std::make_unique<v3LinearizationViewController>();
  window->setPresenters(&presenter, &presenter);
  window->show();
  EXPECT_TRUE(window->openFile(testsupport::fixturesDir() / "linearization/seven-ink.quad"));
  EXPECT_TRUE(window->openFile(testsupport::fixturesDir() / "measurement/wedge21x2.ti3"));
  for (int round = 0; round < 6; ++round) {
    if (auto model = window->model()) model->waitUntilIdle();
    TestHarness::pump();
  }
  return window;
}

// The export pop-up's item, then Save.
void saveAs(v3LinearizationViewController& window, int exportTag) {
  auto* menu = window.findChild<QComboBox*>("exportTypePopUpMenu");
  ASSERT_GE(menu->findData(exportTag), 0);
  menu->setCurrentIndex(menu->findData(exportTag));
  emit menu->activated(menu->currentIndex());
  window.findChild<QPushButton*>("saveButton")->click();
  TestHarness::pump();
}

// The image's row ▸ Assign Profile… ▸ the item of that title.
void chooseInRowProfileMenu(SheetLayoutViewController& controller, const QString& title) {
  QPushButton* row = nullptr;
  for (auto* button : controller.findChildren<QPushButton*>("assignProfileButton"))
    if (!button->isHidden()) row = button;
  ASSERT_TRUE(row);
  row->click();
  QMenu* menu = nullptr;
  ASSERT_TRUE(TestHarness::waitUntil([&] { return (menu = sheettest::shownProfileMenu(controller)) != nullptr; }));
  sheettest::chooseInMenu(menu, title);
}

// Prints the sheet as it is: the job's request id on the queue, once the
// history has its row; empty when the print failed.
std::string printedRequest(PrintingWindow& t, const std::string& queue, std::size_t jobsBefore) {
  const std::string before = t.rig.lastRequestID(queue);
  t.panels.answer();
  t.clickPrint();
  const bool sent = TestHarness::waitUntil(
      [&] {
        return t.rig.lastRequestID(queue) != before &&
               t.sql("SELECT COUNT(*) FROM jobs;") == std::to_string(jobsBefore + 1) + "\n";
      },
      120s);
  EXPECT_TRUE(sent) << t.status();
  EXPECT_TRUE(t.status().starts_with("Sent to ")) << t.status();
  return sent ? t.rig.lastRequestID(queue) : std::string();
}

}  // namespace

// A quad profile picked in the layout's profile menu on a QuadToneRIP queue
// whose description is not its name: installed into the queue's folder, the
// queue preset, and Print… sends that curve with the job itself (no lpoptions
// default helps), the history naming it. A curve offered in another letter
// case goes out; one the queue lacks is refused before anything is sent.
TEST_F(PrintingWindow, ACurvePickedInTheLayoutPrintsThroughAQueueDescribedOtherwise) {
  DescribedQuadToneRIPQueue qtr(rig);
  libraryQuadProfile("qtrLA");
  open(DescribedQuadToneRIPQueue::printer);
  place(image("Harbour.tif"), {72, 400, 216, 162});
  controller->reloadImageQueue();
  TestHarness::pump();

  presenter.answerAlert("OK");  // the curve saver's "Installed …"
  chooseInRowProfileMenu(*controller, "qtrLA \u2014 QTR quad");
  EXPECT_EQ(status(), "Profile \u201CqtrLA\u201D ready \u2014 curve installed and preset as Curve 1 for "
                      "QuadToneRIP P800 (my test)");
  EXPECT_TRUE(fs::exists(qtr.tree.curveFolder("QTR_P800") / "qtrLA.quad"));
  const auto alerts = presenter.alertsShown();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().messageText, "Installed \u201CqtrLA\u201D for QTR_P800") << alerts.back().informativeText;
  const std::string options = rig.tool("/usr/bin/lpoptions", {"-p", "QTR_P800"});
  EXPECT_NE(options.find("ripCurve1=qtrLA"), std::string::npos) << options;
  EXPECT_NE(rig.tool("/usr/bin/lpoptions", {"-p", "QTR_P800", "-l"}).find(" qtrLA"), std::string::npos);
  screenshot(controller.get(), "layout-curve-installed-for-described-queue.png");
  // lp adds the queue's defaults to a job: without them only the job's own options count.
  rig.tool("/usr/bin/lpoptions", {"-p", "QTR_P800", "-r", "ripCurve1"});

  auto* domain = sheetLayoutVLNDomain(*controller);
  ASSERT_TRUE(domain);
  struct Case {
    std::string curve;
    bool sent;
  };
  std::size_t jobs = 0;
  for (const Case& c : {Case{"qtrLA", true}, Case{"QTRla", true}, Case{"qtrLB", false}}) {
    domain->qtrProfileName = c.curve;
    if (!c.sent) {
      const std::size_t shown = presenter.alertsShown().size();
      const std::string lastRequest = rig.lastRequestID("QTR_P800");
      presenter.answerAlert("OK");
      panels.answer();
      clickPrint();
      ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == shown + 1; }, 120s));
      EXPECT_EQ(presenter.alertsShown().back().informativeText,
                "The sheet was not sent to the printer: the RIP curve \u201CqtrLB\u201D is not installed for "
                "QuadToneRIP P800 (my test), which offers qtrLA. Install the curve for this printer first "
                "(Linearized Quad, Installed into QuadToneRIP), or choose one it offers.");
      ASSERT_TRUE(TestHarness::waitUntil([&] { return settled(panels.printPanelsShown().size()); }, 30s));
      EXPECT_EQ(rig.lastRequestID("QTR_P800"), lastRequest);
      EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), std::to_string(jobs) + "\n");
      continue;
    }
    const std::string request = printedRequest(*this, "QTR_P800", jobs++);
    ASSERT_FALSE(request.empty()) << c.curve;
    EXPECT_EQ(attribute(rig.jobAttributes(request), "ripCurve1"), c.curve);
    EXPECT_EQ(sql("SELECT qtr_curve FROM jobs ORDER BY id DESC LIMIT 1;"), c.curve + "\n");
  }
  EXPECT_TRUE(presenter.unexpected().empty());
}

// Linearization ▸ "Linearized Quad, Installed into QuadToneRIP" into the
// queue's folder while the layout prints positives through that queue: the
// next Print… sends the new curve, without a restart.
TEST_F(PrintingWindow, ACurveInstalledFromTheLinearizationWindowPrintsAtOnce) {
  DescribedQuadToneRIPQueue qtr(rig);
  open(DescribedQuadToneRIPQueue::printer);
  place(image("Harbour.tif"), {72, 400, 216, 162});
  controller->outputModeControl->button(1)->click();
  controller->outputModeControl->button(0)->click();
  ASSERT_EQ(layout().outputMode, SheetOutputMode::qtrPositive);
  // The queue's PPD as the window met it: no curve of ours yet.
  ASSERT_TRUE(MediaPresetCapture::offeredChoices(DescribedQuadToneRIPQueue::printer, "ripCurve1"));

  auto linearization = linearizedWindow(presenter);
  presenter.answerPanel({qtr.tree.curveFolder("QTR_P800") / "qtrLIN.quad"});
  presenter.answerAlert("OK");  // "Installed …"
  saveAs(*linearization, 1);
  ASSERT_TRUE(fs::exists(qtr.tree.curveFolder("QTR_P800") / "qtrLIN.quad"));
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Installed \u201CqtrLIN\u201D for QTR_P800");
  linearization.reset();
  TestHarness::pump();
  EXPECT_NE(status().find("printing through quad: qtrLIN"), std::string::npos) << status();

  const std::string request = printedRequest(*this, "QTR_P800", 0);
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(attribute(rig.jobAttributes(request), "ripCurve1"), "qtrLIN");
  EXPECT_EQ(sql("SELECT qtr_curve FROM jobs;"), "qtrLIN\n");
  EXPECT_TRUE(presenter.unexpected().empty());
}

// An ink-separation target printed in calibration mode on that queue: the
// job goes to it with the RIP's calibration settings.
TEST_F(PrintingWindow, ACalibrationPrintGoesToAQueueDescribedOtherwiseInCalibrationMode) {
  DescribedQuadToneRIPQueue qtr(rig);
  const InkSeparationChart target;
  const fs::path& chart = target.file;
  open(DescribedQuadToneRIPQueue::printer);
  ASSERT_TRUE(TestHarness::dropFiles(controller->sheetView(), controller->sheetView()->rect().center(), {chart}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->calibrationModeCheckbox->isChecked(); }, 30s));
  TestHarness::pump();
  panels.answer();
  clickPrint();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !rig.lastRequestID("QTR_P800").empty(); }, 120s)) << status();
  const auto job = rig.jobAttributes(rig.lastRequestID("QTR_P800"));
  EXPECT_EQ(attribute(job, "ColorModel"), "QTCAL");
  for (const char* key : {"ripCurve1", "ripCurve2", "ripCurve3"}) EXPECT_EQ(attribute(job, key), "-") << key;
  EXPECT_EQ(attribute(job, "stpDither"), "Ordered");
  EXPECT_EQ(attribute(job, "Resolution"), "2880");
  EXPECT_TRUE(presenter.unexpected().empty());
}

// A chrome profile saved from the linearization window with "Install into …"
// a SorvaneRIP queue, then picked in the layout's profile menu: with the
// queue's default profile taken away, Print… still sends that profile, and
// the history names it.
TEST_F(PrintingWindow, ASorvaneRIPProfileInstalledOnSaveGoesOutWithTheJob) {
  testsupport::SorvaneDriverTree sorvane;
  rig.addFileQueue("SorvaneP900", "sorvanerip-p900-curves.ppd", "", "Sorvane P900 (studio)");
  sorvane.listProfilesInQueuePPD("SorvaneP900", testsupport::fixturesDir() / "print/ppd/sorvanerip-p900-curves.ppd");
  auto roots = platform::DriverRoots::current();
  roots.cupsPPDFolder = rig.serverRoot() / "ppd";
  platform::DriverRoots::setCurrent(roots);
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
  open("Sorvane P900 (studio)");
  place(image("Harbour.tif"), {72, 400, 216, 162});
  controller->reloadImageQueue();
  TestHarness::pump();

  const fs::path saved = home() / "profiles-out" / "WarmBaryta.sch";
  fs::create_directories(saved.parent_path());
  auto linearization = linearizedWindow(presenter);
  presenter.answerPanel({saved});
  presenter.answerAlert("OK");           // "Installed into …"
  saveAs(*linearization, 13);
  linearization.reset();
  TestHarness::pump();
  ASSERT_TRUE(fs::exists(sorvane.curves() / "SorvaneP900" / "WarmBaryta.sch"));
  EXPECT_EQ(presenter.alertsShown().back().messageText, "Installed into SorvaneP900");

  chooseInRowProfileMenu(*controller, "WarmBaryta \u2014 QTR quad");
  EXPECT_EQ(status(), "Profile \u201CWarmBaryta\u201D ready \u2014 installed and preset as the Profile for SorvaneP900");
  EXPECT_NE(rig.tool("/usr/bin/lpoptions", {"-p", "SorvaneP900"}).find("SorvaneCurveSet=WarmBaryta"), std::string::npos);
  rig.tool("/usr/bin/lpoptions", {"-p", "SorvaneP900", "-r", "SorvaneCurveSet"});

  const std::string request = printedRequest(*this, "SorvaneP900", 0);
  ASSERT_FALSE(request.empty());
  EXPECT_EQ(attribute(rig.jobAttributes(request), "SorvaneCurveSet"), "WarmBaryta");
  EXPECT_EQ(sql("SELECT qtr_curve FROM jobs;"), "WarmBaryta\n");
  PPDFilterProbe::forget();
  MediaPresetCapture::forgetAllPrinters();
  for (const auto& line : presenter.unexpected()) ADD_FAILURE() << line;
}

// MARK: Add to Queue

namespace {

std::int64_t storedJob(const std::string& status, std::optional<std::int64_t> order) {
  PrintJobRecord job;
  job.sourceApp = "Velinor";
  job.status = status;
  job.queueOrder = order;
  job.jobName = status;
  return PrintJobStore(SorvaneStore::shared().requireDatabase()).insert(job, {}).id.value();
}

}  // namespace

TEST_F(PrintingWindow, AddToQueueIsOffInThisProduct) {
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  EXPECT_FALSE(controller->addToQueueButton->isVisible());
  controller->perform("addToQueue:");
  TestHarness::pump();
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_TRUE(panels.printPanelsShown().empty());
}

TEST_F(PrintingWindow, AddToQueueRecordsTheJobAtTheEndOfTheQueue) {
  SorvaneFeatureSet::current().batchQueue = true;
  storedJob("queued", 3);
  storedJob("queued", 7);
  storedJob("printing", 8);
  storedJob("done", 20);
  open();
  EXPECT_TRUE(controller->addToQueueButton->isVisible());
  presenter.answerAlert("OK");
  controller->perform("addToQueue:");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Nothing to queue");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "Add at least one image to the sheet first.");

  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.cancel();
  controller->perform("addToQueue:");
  ASSERT_EQ(panels.printPanelsShown().size(), 1u);
  const auto shown = panels.printPanelsShown()[0];
  EXPECT_EQ(shown.defaultButtonTitle, "Add to Queue");
  EXPECT_EQ(shown.options, (std::set<PrintPanelOption>{PrintPanelOption::paperSize, PrintPanelOption::orientation}));
  TestHarness::pump();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "4\n");

  // Confirmed on A4: the layout takes the paper before the job is recorded.
  panels.answer([](platform::PrintInfo& info) {
    info.paperName = "A4";
    info.paperSize = {595, 842};
    info.imageablePageBounds = {18, 36, 559, 770};
  });
  TestHarness::clickAt(controller.get(), controller->addToQueueButton->mapTo(
                                             controller.get(), controller->addToQueueButton->rect().center()));
  EXPECT_EQ(model().document().layout.paperSize.height, 842);
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return sql("SELECT status, queue_order FROM jobs WHERE job_name = 'Harbour';") == "queued|9\n"; }, 60s));
  EXPECT_NE(sql("SELECT paper_size FROM jobs WHERE job_name = 'Harbour';").find("595x842"), std::string::npos);
  screenshot(controller.get(), "layout-queued.png");
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_TRUE(presenter.unexpected().empty());
}

TEST_F(PrintingWindow, AJobThatCannotJoinTheQueueIsNotLeftQueued) {
  SorvaneFeatureSet::current().batchQueue = true;
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  // The store refuses every queue position.
  sql("CREATE TRIGGER refuse_queue BEFORE UPDATE OF queue_order ON jobs BEGIN SELECT RAISE(ABORT, 'queue refused'); END;");
  panels.answer();
  controller->perform("addToQueue:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }, 60s));
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Could not queue the job");
  EXPECT_NE(presenter.alertsShown()[0].informativeText.find("queue refused"), std::string::npos)
      << presenter.alertsShown()[0].informativeText;
  // The job stays in the history, out of the queue: the worker finds nothing to print.
  EXPECT_EQ(sql("SELECT status, queue_order IS NULL FROM jobs;"), "draft|1\n");
  EXPECT_FALSE(PrintJobStore(SorvaneStore::shared().requireDatabase()).claimNextQueuedID());

  // Without job history there is nothing to queue.
  SorvaneFeatureSet::current().jobHistory = false;
  panels.answer();
  controller->perform("addToQueue:");
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown()[1].messageText, "Could not queue the job");
  EXPECT_EQ(presenter.alertsShown()[1].informativeText, "The shared store is unavailable.");
}

TEST_F(PrintingWindow, PrintSettingsChangeTheTicketAndRecordNothing) {
  open();
  place(image("Harbour.tif"), {72, 400, 216, 162});
  panels.answer([](platform::PrintInfo& info) { info.orientation = platform::PrintOrientation::landscape; });
  TestHarness::clickAt(controller.get(), controller->printSettingsButton->mapTo(
                                             controller.get(), controller->printSettingsButton->rect().center()));
  ASSERT_EQ(panels.printPanelsShown().size(), 1u);
  EXPECT_EQ(panels.printPanelsShown()[0].defaultButtonTitle, "Apply Settings");
  EXPECT_EQ(controller->printInfo.orientation, platform::PrintOrientation::landscape);
  EXPECT_EQ(model().document().layout.orientation, PaperOrientation::landscape);
  TestHarness::pump();
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
}

// MARK: menus

TEST_F(PrintingWindow, ThePrintItemFollowsTheKeyLayoutWindow) {
  auto& menu = platform::MainMenu::shared();
  menu.reset();
  auto file = menu.addMenu("File");
  auto recent = std::make_shared<platform::Menu>("Open Recent");
  platform::MenuItem inner;
  inner.title = "Print…";
  inner.selector = "print:";
  platform::MenuItem recentItem;
  recentItem.title = "Open Recent";
  recentItem.submenu = recent;
  file->addItem(std::move(recentItem));
  auto print = file->addItem(inner);

  open();
  QWidget* window = controller->window();
  QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(window, &activate);
  EXPECT_EQ(print->target, controller.get());
  EXPECT_EQ(print->selector, "printSheet:");
  ASSERT_TRUE(print->action && print->validate);
  EXPECT_TRUE(print->validate());
  print->action();
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Nothing to print");

  // Another window is key: the item is as it was.
  QApplication::sendEvent(window, &deactivate);
  EXPECT_EQ(print->target, nullptr);
  EXPECT_EQ(print->selector, "print:");
  EXPECT_FALSE(print->action);

  // Closing the window gives it back as well.
  QApplication::sendEvent(window, &activate);
  EXPECT_EQ(print->target, controller.get());
  controller.reset();
  EXPECT_EQ(print->target, nullptr);
  EXPECT_EQ(print->selector, "print:");
  menu.reset();
}

TEST_F(PrintingWindow, AnOpenPrinterMenuIsRebuiltOnceItCloses) {
  open("keep");
  auto* popUp = controller->printerPopUp;
  const QString first = popUp->itemText(0);
  popUp->showPopup();
  TestHarness::pump();
  controller->printInfo.printerName = "Elsewhere";
  controller->printerStatusDidRefresh();
  EXPECT_EQ(popUp->itemText(0), first);  // not replaced under the pointer
  EXPECT_TRUE(controller->printerMenuNeedsRebuild());
  popUp->hidePopup();
  TestHarness::pump();
  EXPECT_FALSE(controller->printerMenuNeedsRebuild());
  EXPECT_TRUE(popUp->itemText(0).startsWith("Elsewhere")) << popUp->itemText(0).toStdString();
}

// A window on a queue the pop-up does not list: once its panel (Print
// Settings… or Print…) chose another queue, the pop-up names that one and
// no longer the old.
TEST_F(PrintingWindow, ThePrinterPopUpForgetsTheQueueLeftInThePanel) {
  rig.addUnwritableQueue("BadDevice", "velinor-keep.ppd");
  const struct {
    const char* road;
    QPushButton* SheetLayoutViewController::*button;
  } roads[] = {{"Print Settings…", &SheetLayoutViewController::printSettingsButton},
               {"Print…", &SheetLayoutViewController::printButton}};
  const platform::PrintInfo savedShared = SheetLayoutViewController::sharedPrintInfo();
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    // The window comes up on that queue, as it was left.
    platform::UserDefaults::standard().remove("SorvanePaperMemory.lastUsed");
    SheetLayoutViewController::sharedPrintInfo() = letterOn("BadDevice");
    open("BadDevice");
    place(image("Harbour.tif"), {72, 400, 216, 162});
    const auto items = [&] {
      QStringList all;
      for (int i = 0; i < controller->printerPopUp->count(); ++i) all << controller->printerPopUp->itemText(i);
      return all.join("|").toStdString();
    };
    ASSERT_NE(items().find("BadDevice  (not a quad printer)"), std::string::npos) << items();
    panels.answer([](platform::PrintInfo& info) { info.printerName = "keep"; });
    QPushButton* button = controller.get()->*road.button;
    TestHarness::clickAt(controller.get(), button->mapTo(controller.get(), button->rect().center()));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->printInfo.printerName == "keep"; }, 120s));
    TestHarness::pump();
    EXPECT_EQ(items().find("BadDevice"), std::string::npos) << items();
    EXPECT_EQ(controller->printerPopUp->currentText(), "keep  (not a quad printer)");
    controller.reset();
    TestHarness::pump();
  }
  SheetLayoutViewController::sharedPrintInfo() = savedShared;
}

TEST_F(PrintingWindow, ATargetPicksAFileAndPrintsItUnmanaged) {
  open();
  const fs::path target = flatTarget();
  const platform::PrintInfo savedShared = SheetLayoutViewController::sharedPrintInfo();
  SheetLayoutViewController::sharedPrintInfo() = letterOn("keep");
  const auto click = [&] {
    auto* button = controller->printTargetButton;
    TestHarness::clickAt(controller.get(), button->mapTo(controller.get(), button->rect().center()));
  };

  // Cancelling the file panel prints nothing.
  presenter.cancelPanel();
  click();
  TestHarness::pump();
  ASSERT_EQ(presenter.panelsShown().size(), 1u);
  EXPECT_EQ(presenter.panelsShown()[0].message,
            "Pick an ink-separation / calibration target to print UNMANAGED (no color management).");
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, (std::vector<std::string>{"tif", "tiff", "png"}));
  EXPECT_TRUE(panels.printPanelsShown().empty());

  presenter.answerPanel({target});
  panels.answer();
  click();
  // The panel and the print run on the main thread's event loop.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !panels.printPanelsShown().empty(); }, 30s));
  TestHarness::pump();
  ASSERT_TRUE(rig.waitForFile(output, 60));
  ASSERT_EQ(panels.printPanelsShown().size(), 1u);
  const platform::PrintInfo info = panels.printPanelsShown()[0].printInfo;
  EXPECT_EQ(info.printerName, "keep");
  // Its pixels at its own size (2 × 1 in), centred on the Letter page, named after the file.
  EXPECT_EQ(pdfPageSize(output), "612 x 792 pts (letter)");
  EXPECT_EQ(pdfImages(output), std::vector<std::string>{"144 72 rgb 8 72 72"});
  EXPECT_EQ(attribute(rig.jobAttributes(rig.lastRequestID("keep")), "job-name"), "target.png");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return status().starts_with("Sent to keep"); }, 30s)) << status();
  EXPECT_EQ(info.leftMargin, 0);
  EXPECT_TRUE(info.horizontallyCentered && info.verticallyCentered);
  // Not a sheet: nothing goes into the history.
  EXPECT_EQ(sql("SELECT COUNT(*) FROM jobs;"), "0\n");
  SheetLayoutViewController::sharedPrintInfo() = savedShared;
}
