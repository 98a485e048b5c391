/*
 * Print jobs and print dialogs are exercised here end to end against queues of a CUPS test rig. A
 * view that paints one known square goes through a PrintOperation, and the file the queue wrote is
 * rendered back to gray pixels and sampled at two points. The dialog side runs either with a
 * scripted presenter, whose answers are queued beforehand, or with real Qt dialogs that the tests
 * operate. Dialog answers arrive through callbacks, so a test stores them in an optional and runs
 * the event loop until it is filled. A modal dialog needs its answer registered before the call
 * that opens it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <thread>

#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/print/PageFormat.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/print/Printers.hpp"
#include "platform/ui/PrintOperation.hpp"
#include "platform/ui/QtPrintPanelPresenter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/platform/ui/PrintPanelSupport.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/WaitNotices.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platform::TestHarness;

// A black square in the middle of a Letter page.
class SquareView : public platform::PrintView {
 public:
  // In points, 72 to the inch: 612 by 792 is 8.5 by 11 inches.
  platform::PrintRect bounds() const override { return {0, 0, 612, 792}; }
  void draw(QPainter& painter, const platform::PrintRect& page) override {
    // Kept so a test can compare the rectangle the operation passed in with the printer's
    // imageable area; the drawing itself ignores it.
    lastPage = page;
    ++draws;
    // Centred in the bounds: 206 + 200 + 206 = 612 across and 296 + 200 + 296 = 792 down. The
    // pixel positions sampled in expectSquarePage depend on these numbers.
    painter.fillRect(QRectF(206, 296, 200, 200), Qt::black);
  }
  platform::PrintRect lastPage;
  int draws = 0;
};

// An empty printer name is allowed: the tests that pass one leave the choice of queue to the
// panel's answer.
platform::PrintInfo letterFor(const std::string& printer) {
  platform::PrintInfo info;
  info.printerName = printer;
  info.paperName = "Letter";
  info.paperSize = {612, 792};
  // Origin and size, not two corners: the right edge is 18 + 576 = 594 and the far edge 36 + 720 =
  // 756.
  info.imageablePageBounds = {18, 36, 576, 720};
  info.printSettings = {{"ColorModel", std::string("ABWGray")}, {"MediaType", std::string("Glossy")}};
  return info;
}

// The page rendered by pdftoppm as 8-bit gray at 18 ppi: width, height, pixels.
struct Gray {
  // Both stay 0 when the rendering can't be read, which fails the size checks before a pixel is
  // looked up.
  int width = 0, height = 0;
  std::string pixels;
  // Rows lie one after another, so at(76, 99) in a page 153 wide reads byte 99 * 153 + 76 = 15223.
  // There is no range check; callers check width and height first. Without the cast, white (255)
  // would come out as -1 where char is signed.
  int at(int x, int y) const { return static_cast<unsigned char>(pixels[y * width + x]); }
};

// Renders the first page, since -singlefile stops there and adds no page number to the name. The
// result is page.pgm in the temporary home, overwritten by the next call.
Gray render(const fs::path& pdf) {
  fs::path base = testsupport::temporaryHome() / "page";
  auto result = platform::runProcess(
      {"/usr/bin/pdftoppm", {"-gray", "-r", "18", "-singlefile", pdf.string(), base.string()}, {}, false, 60000ms});
  // Doesn't end the function: a failed run is reported here with the tool's own message, and
  // parsing goes on.
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  std::string pgm = platform::readFileText(base.string() + ".pgm");
  Gray gray;
  // "P5\n<w> <h>\n255\n" then the bytes.
  std::size_t at = 0;
  // Returns the next word of the header and leaves at on the whitespace just after it; at the end
  // of the text it returns an empty string.
  auto next = [&] {
    while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    std::size_t start = at;
    while (at < pgm.size() && !std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
    return pgm.substr(start, at - start);
  };
  // An empty or foreign file gives a 0 by 0 page instead of reaching stoi with text that is no
  // number.
  if (next() != "P5") return gray;
  gray.width = std::stoi(next());
  gray.height = std::stoi(next());
  // Steps over the maximum gray value, which the samples don't need.
  next();
  // Exactly one whitespace byte separates the header from the pixels. Skipping more, as next()
  // does, would swallow dark pixels whose value happens to be that of a space or newline, and
  // shift the whole image.
  gray.pixels = pgm.substr(at + 1);
  return gray;
}

// A failed ASSERT here returns from this helper alone; the calling test carries on with its next
// statement.
void expectSquarePage(const fs::path& output) {
  std::string bytes = platform::readFileText(output);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // starts-with test.
  ASSERT_EQ(bytes.rfind("%PDF", 0), 0u) << bytes.substr(0, 40);
  Gray page = render(output);
  ASSERT_EQ(page.width, 153);  // 8.5 in at 18 ppi
  ASSERT_EQ(page.height, 198);
  // At 18 ppi a point is a quarter pixel, so the square covers about x 51.5 to 101.5 and y 74 to
  // 124, with this pixel at its middle. The limits of 40 and 215 leave room for black and white
  // shifting a little on the way through the queue.
  EXPECT_LT(page.at(76, 99), 40);    // inside the square
  EXPECT_GT(page.at(20, 20), 215);   // paper
}

// The job names its printer "Studio Keep", the queue's description, and not the queue name "keep",
// so the operation has to find the queue by that title.
TEST(PrintOperation, PrintsAQPainterPageToARigQueueWithItsSettingsAsJobOptions) {
  testsupport::CupsRig rig;
  fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  SquareView view;
  platform::PrintOperation operation(view, letterFor("Studio Keep"), "Square sheet");
  ASSERT_TRUE(operation.runWithoutPanels()) << operation.error();
  EXPECT_EQ(view.draws, 1);
  // The page is the bounds within the imageable area (the PPD's 18 36 594 756).
  EXPECT_NEAR(view.lastPage.x, 18, 0.5);
  // 756 is the 36 origin plus the 720 height of the imageable area.
  EXPECT_NEAR(view.lastPage.maxY(), 756, 0.5);
  // Success from the operation doesn't mean the queue has written its file yet, so the test waits
  // before reading it.
  ASSERT_TRUE(rig.waitForFile(output));
  expectSquarePage(output);
  // The options leave no trace that the two sampled pixels could show, so they are looked up in
  // the log, as is the job title.
  std::string log = rig.errorLog();
  EXPECT_NE(log.find("ColorModel=ABWGray"), std::string::npos);
  EXPECT_NE(log.find("MediaType=Glossy"), std::string::npos);
  EXPECT_NE(log.find("Square sheet"), std::string::npos);
}

// The operation is made, run and destroyed on the worker. Its result and error are copied out
// first, because the operation is gone once the lambda ends.
TEST(PrintOperation, PrintsWithoutPanelsFromAWorkerThread) {
  testsupport::CupsRig rig;
  fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd");
  SquareView view;
  bool printed = false;
  std::string error;
  std::thread worker([&] {
    platform::PrintOperation operation(view, letterFor("keep"), "From the queue");
    printed = operation.runWithoutPanels();
    error = operation.error();
  });
  // Joining comes before any read of printed and error; it is what makes these plain variables
  // safe to share between the two threads.
  worker.join();
  ASSERT_TRUE(printed) << error;
  ASSERT_TRUE(rig.waitForFile(output));
  expectSquarePage(output);

  // An unknown printer is reported by a false result and an error text.
  platform::PrintOperation missing(view, letterFor("Nobody"), "Lost");
  EXPECT_FALSE(missing.runWithoutPanels());
  EXPECT_FALSE(missing.error().empty());
}

// The presenter uses its answers in the order they were queued: the first run meets the cancel,
// the second the choice of "Studio Keep".
TEST(PrintOperation, ScriptedPanelChoosesTheQueueThenDidRunReports) {
  testsupport::CupsRig rig;
  fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  SquareView view;
  QWidget window;
  platform::ScriptedPrintPanelPresenter presenter;
  presenter.cancel();
  presenter.answer([](platform::PrintInfo& info) { info.printerName = "Studio Keep"; });

  // Held by shared_ptr because runModal returns before the run is over.
  auto cancelled = std::make_shared<platform::PrintOperation>(view, letterFor(""), "Square");
  std::optional<bool> firstRun;
  platform::PrintOperation::runModal(cancelled, &window, presenter, [&](bool success) { firstRun = success; });
  // Tests that the optional is empty, not that the answer is false; the answer itself is checked
  // after the wait.
  EXPECT_FALSE(firstRun);  // never before the call returned
  ASSERT_TRUE(TestHarness::waitUntil([&] { return firstRun.has_value(); }));
  EXPECT_FALSE(*firstRun);
  // A cancelled panel ends the run before the view is asked to draw.
  EXPECT_EQ(view.draws, 0);

  auto operation = std::make_shared<platform::PrintOperation>(view, letterFor(""), "Square");
  // Options and accessory tabs are set before runModal, and the presenter's record of the panel is
  // checked for them below.
  operation->panelOptions() = {platform::PrintPanelOption::paperSize, platform::PrintPanelOption::orientation};
  operation->extras().accessoryTabs.push_back({"Guidance", new QLabel("Print with the ABW mode")});
  std::optional<bool> secondRun;
  platform::PrintOperation::runModal(operation, &window, presenter, [&](bool success) { secondRun = success; });
  // This wait covers the printing as well as the panel, hence the longer limit.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return secondRun.has_value(); }, 30s));
  EXPECT_TRUE(*secondRun) << operation->error();
  EXPECT_EQ(operation->printInfo().printerName, "Studio Keep");
  // The cancelled panel is recorded too, so the second one is at index 1. The size is asserted
  // first because the next lines index into the list.
  ASSERT_EQ(presenter.printPanelsShown().size(), 2u);
  EXPECT_EQ(presenter.printPanelsShown()[1].accessoryTitles, std::vector<std::string>{"Guidance"});
  EXPECT_TRUE(presenter.printPanelsShown()[1].options.count(platform::PrintPanelOption::paperSize));
  EXPECT_TRUE(presenter.unexpected().empty());
  ASSERT_TRUE(rig.waitForFile(output));
  expectSquarePage(output);
}

// Quitting while a sheet still goes out (a slow print server): the wait
// shows in a small window naming the sheet and its printer, which goes once
// the server has the sheet.
TEST(PrintOperation, QuittingDuringASendShowsTheWaitNamingSheetAndPrinter) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  SquareView view;
  QWidget window;
  platform::ScriptedPrintPanelPresenter presenter;
  presenter.answer([](platform::PrintInfo& info) { info.printerName = "Studio Keep"; });
  // Atomic because the sender blocks on one thread while the test's event loop runs on another; on
  // a single thread released could not be set during the send.
  std::atomic<bool> sending{false}, released{false};
  auto operation = std::make_shared<platform::PrintOperation>(view, letterFor(""), "Harbour at Dusk");
  // Stands in for the real sending, so no job reaches the queue. Returning nullopt means no error,
  // and the run then reports success.
  operation->sender = [&](const platform::PrintInfo&) -> std::optional<std::string> {
    sending = true;
    // Gives up after 6000 sleeps of 10 ms, about 60 seconds, so a notice that doesn't appear can't
    // hang the test for good.
    for (int i = 0; i < 6000 && !released; ++i) std::this_thread::sleep_for(10ms);
    return std::nullopt;
  };
  std::optional<bool> ran;
  platform::PrintOperation::runModal(operation, &window, presenter, [&](bool success) { ran = success; });
  // Quitting has to begin while the send is under way, or there would be nothing to wait for.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return sending.load(); }, 30s));

  std::string shown;
  QObject scope;
  QTimer poll;
  // The timer has to fire while the application is waiting to quit, so this also shows that the
  // wait keeps handling events.
  QObject::connect(&poll, &QTimer::timeout, &scope, [&] {
    if (auto notice = testsupport::shownWaitNotice(testsupport::temporaryHome() / "wait-notice.png")) {
      shown = *notice;
      // The send is let go after the text has been read, so the notice can't vanish before it is
      // seen.
      released = true;
      poll.stop();
    }
  });
  poll.start(20);
  // Queued to run once the loop has started: calling exit before exec would have no effect.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  // Frees the sender even if no notice was seen, so the test fails on the text below and not by
  // sitting out the sender's limit.
  released = true;
  EXPECT_EQ(shown,
            "Velinor Is Quitting: Sending \u201cHarbour at Dusk\u201d to Studio Keep\u2026\n"
            "Velinor quits once the print server has the sheet.");
  EXPECT_FALSE(platform::PrintOperation::isSending());
  TestHarness::pump();
  // Comparing with an optional holding true fails both when the callback didn't run and when it
  // reported failure.
  EXPECT_EQ(ran, std::optional(true));
  EXPECT_FALSE(testsupport::aWaitNoticeShows());
}

TEST(PrintPanels, ScriptedPageLayoutReturnsTheRigsQueueAndPaper) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  auto printer = platform::printerNamed("Studio Keep");
  ASSERT_TRUE(printer);
  platform::ScriptedPrintPanelPresenter presenter;
  presenter.answer([&](platform::PrintInfo& info) {
    info.printerName = printer->name;
    platform::PageFormat a4;
    a4.paperSize = {595, 842};
    a4.imageableArea = {0, 0, 595, 842};
    // The area handed in covers the whole sheet, up to 842. Validating against the printer cuts it
    // to what the queue can print, which is why the far edge expected below is 806.
    a4.validated(*printer).value().copyInto(info);
  });
  QWidget window;
  std::optional<platform::PrintPanelResponse> layout;
  platform::beginPageLayout(presenter, {letterFor(""), "Page Setup"}, &window,
                            [&](platform::PrintPanelResponse r) { layout = r; });
  EXPECT_FALSE(layout);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout.has_value(); }));
  ASSERT_TRUE(layout->confirmed);
  EXPECT_EQ(layout->printInfo.printerName, "Studio Keep");
  // A4 is about 595.28 by 841.89 points, so sizes are compared within one point.
  EXPECT_NEAR(layout->printInfo.paperSize.height, 842, 1);
  EXPECT_NEAR(layout->printInfo.imageablePageBounds.maxY(), 806, 1);
  ASSERT_EQ(presenter.pageLayoutsShown().size(), 1u);
  EXPECT_EQ(presenter.pageLayoutsShown()[0].title, "Page Setup");
}

// Searches the whole tree below the dialog by object name and returns null when there is none, so
// callers check before use.
QComboBox* combo(QDialog* dialog, const char* name) { return dialog->findChild<QComboBox*>(name); }

TEST(PrintPanels, QtPageLayoutAndPrintPanelsReturnTheRigsQueueAndPaper) {
  testsupport::CupsRig rig;
  rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio Keep");
  // Has no description, unlike the first queue, and gives the print panel something to switch to.
  rig.addFileQueue("other", "velinor-keep.ppd");
  // Qt has to list the new queue before a dialog can offer it.
  ASSERT_TRUE(TestHarness::waitUntil([] { return QPrinterInfo::availablePrinterNames().contains("keep"); }));
  fs::path shots = testsupport::temporaryHome() / "shots";
  fs::create_directories(shots);

  QWidget window;
  window.resize(600, 400);
  window.show();
  platform::QtPrintPanelPresenter presenter;

  // The page-setup dialog runs modally: answer it from inside its loop.
  bool answered = false;
  // Registered before beginPageLayout, which would otherwise sit in the dialog's loop with nobody
  // to close it.
  TestHarness::answerNextDialog([&](QDialog* setup) {
    EXPECT_EQ(setup->objectName(), "PageLayoutPanel");
    QComboBox* sizes = combo(setup, "pageSizeCombo");
    ASSERT_NE(sizes, nullptr);
    // Matches the beginning because the entry may carry more text after the name.
    int a4 = sizes->findText("A4", Qt::MatchStartsWith);
    ASSERT_GE(a4, 0);
    sizes->setCurrentIndex(a4);
    EXPECT_TRUE(TestHarness::saveScreenshot(setup, shots / "page-layout.png"));
    // An ASSERT that fails above leaves just this lambda, so the flag tells the test that the
    // answer got this far.
    answered = true;
    setup->accept();
  });
  std::optional<platform::PrintPanelResponse> layout;
  presenter.beginPageLayout({letterFor("Studio Keep"), "Page Setup"}, &window,
                            [&](platform::PrintPanelResponse r) { layout = r; });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout.has_value(); }));
  EXPECT_TRUE(answered);
  ASSERT_TRUE(layout->confirmed);
  EXPECT_EQ(layout->printInfo.printerName, "Studio Keep");
  EXPECT_NEAR(layout->printInfo.paperSize.width, 595, 1);
  EXPECT_NEAR(layout->printInfo.paperSize.height, 842, 1);
  EXPECT_EQ(layout->printInfo.paperName, "A4");
  // The PPD's A4 area 18 36 577 806, from the printer's minimum margins.
  EXPECT_NEAR(layout->printInfo.imageablePageBounds.x, 18, 1);
  EXPECT_NEAR(layout->printInfo.imageablePageBounds.maxY(), 806, 1);

  std::optional<platform::PrintPanelResponse> panel;
  // Starts from the page layout's answer, so the A4 chosen there is what the print panel must
  // preserve.
  platform::PrintPanelRequest request{layout->printInfo, "Square", {platform::PrintPanelOption::paperSize}, {}};
  platform::PrintPanelExtras extras;
  extras.accessoryTabs.push_back({"Guidance", new QLabel("Use the ABW mode")});
  // Returns the dialog while it is still open, so the test can work it directly instead of
  // registering an answer beforehand.
  QDialog* print = presenter.beginPrintPanel(request, &window, [&](platform::PrintPanelResponse r) { panel = r; },
                                             std::move(extras));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return print->isVisible(); }));
  EXPECT_EQ(print->objectName(), "PrintPanel");
  QComboBox* printers = combo(print, "printers");
  ASSERT_NE(printers, nullptr);
  // The combo box lists queue names, while the print info carries the description: "Studio Keep"
  // going in selects "keep" here.
  EXPECT_EQ(printers->currentText(), "keep");
  int other = printers->findText("other");
  ASSERT_GE(other, 0);
  printers->setCurrentIndex(other);
  // Lets the panel react to the new printer before it is captured and accepted.
  TestHarness::pump();
  EXPECT_TRUE(TestHarness::saveScreenshot(print, shots / "print-panel.png"));
  print->accept();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel.has_value(); }));
  ASSERT_TRUE(panel->confirmed);
  EXPECT_EQ(panel->printInfo.printerName, "other");
  // The panel keeps the paper it was opened with and the settings it was given.
  EXPECT_EQ(panel->printInfo.paperName, "A4");
  EXPECT_NEAR(panel->printInfo.paperSize.height, 842, 1);
  // Checks that each setting given is still there with its value; at() throws if one was dropped.
  // Settings the panel adds are allowed.
  for (const auto& [key, value] : layout->printInfo.printSettings)
    EXPECT_EQ(panel->printInfo.printSettings.at(key), value) << key;

  // Cancelling keeps what was asked. A panel may name its own confirming button.
  std::optional<platform::PrintPanelResponse> cancelled;
  // Changed on a copy, because the original request is compared with the cancelled answer at the
  // end.
  auto titled = request;
  titled.defaultButtonTitle = "Add to Queue";
  QDialog* again = presenter.beginPrintPanel(titled, &window, [&](platform::PrintPanelResponse r) { cancelled = r; });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return again->isVisible(); }));
  TestHarness::pump();
  auto* buttons = again->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), "Add to Queue");
  EXPECT_TRUE(TestHarness::saveScreenshot(again, shots / "print-panel-titled.png"));
  // Copies the picture out of the temporary home when the variable names a folder.
  if (const char* folder = std::getenv("VELINOR_SCREENSHOT_DIR"))
    fs::copy_file(shots / "print-panel-titled.png", fs::path(folder) / "print-panel-titled.png",
                  fs::copy_options::overwrite_existing);
  again->reject();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return cancelled.has_value(); }));
  EXPECT_FALSE(cancelled->confirmed);
  EXPECT_EQ(cancelled->printInfo, request.printInfo);
}

// Driver options picked under the panel's Properties come back with the
// panel's answer, and the paper stays the one the panel was opened with.
TEST(PrintPanels, TheQtPanelHandsBackTheDriverOptionsChosenInIt) {
  testsupport::CupsRig rig;
  rig.addFileQueue("quality", "velinor-keep-quality.ppd");
  ASSERT_TRUE(TestHarness::waitUntil([] { return QPrinterInfo::availablePrinterNames().contains("quality"); }));
  QWidget window;
  window.resize(600, 400);
  window.show();
  platform::QtPrintPanelPresenter presenter;
  platform::PrintInfo a4 = letterFor("quality");
  a4.paperName = "A4";
  a4.paperSize = {595, 842};
  // Ends at 18 + 559 = 577 and 36 + 770 = 806, the same A4 area as in the page layout test.
  a4.imageablePageBounds = {18, 36, 559, 770};
  // One text and one number, so the test can tell whether the panel turns values into text on the
  // way back.
  a4.printSettings = {{"MediaType", std::string("Glossy")}, {"ripGamma", 1.5}};

  std::optional<platform::PrintPanelResponse> panel;
  QDialog* print = presenter.beginPrintPanel({a4, "Square", {platform::PrintPanelOption::paperSize}, {}}, &window,
                                             [&](platform::PrintPanelResponse r) { panel = r; });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return print->isVisible(); }));
  // Options are picked by the titles a user sees, while the answer holds the PPD's keywords:
  // "Grayscale" under "Color Mode" comes back as ColorModel "Gray".
  ASSERT_TRUE(testsupport::chooseDriverOptions(print, {{"Color Mode", "Grayscale"}, {"Print Quality", "Draft"}}));
  print->accept();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel.has_value(); }));
  ASSERT_TRUE(panel->confirmed);
  const auto& settings = panel->printInfo.printSettings;
  EXPECT_EQ(panel->printInfo.textSetting("ColorModel"), "Gray");
  EXPECT_EQ(panel->printInfo.textSetting("cupsPrintQuality"), "Draft");
  EXPECT_EQ(panel->printInfo.textSetting("MediaType"), "Glossy");
  // A setting the panel handed back as it was keeps its type.
  ASSERT_TRUE(settings.count("ripGamma"));
  // The value is compared as a number, so a returned text "1.5" would fail.
  EXPECT_EQ(settings.at("ripGamma"), platform::PrintSettingValue(1.5));
  EXPECT_EQ(panel->printInfo.paperName, "A4");
  EXPECT_NEAR(panel->printInfo.paperSize.width, 595, 1);
  EXPECT_NEAR(panel->printInfo.paperSize.height, 842, 1);

  // A paper picked there is the panel's answer.
  panel.reset();
  // The old answer was cleared first; otherwise the wait for this panel would succeed at once on
  // the previous result.
  print = presenter.beginPrintPanel({a4, "Square", {platform::PrintPanelOption::paperSize}, {}}, &window,
                                    [&](platform::PrintPanelResponse r) { panel = r; });
  ASSERT_TRUE(TestHarness::waitUntil([&] { return print->isVisible(); }));
  std::string shown;
  TestHarness::answerNextDialog([&](QDialog* properties) {
    auto* sizes = properties->findChild<QComboBox*>("pageSizeCombo");
    ASSERT_NE(sizes, nullptr);
    // Read before the selection changes, to record the paper the dialog opened with.
    shown = sizes->currentText().toStdString();
    const int letter = sizes->findText("US Letter");
    ASSERT_GE(letter, 0);
    sizes->setCurrentIndex(letter);
    // setCurrentIndex doesn't send activated, which Qt keeps for a user's own choice, so the test
    // sends it for handlers that listen to that signal.
    emit sizes->activated(letter);
    properties->accept();
  });
  print->findChild<QPushButton*>("properties")->click();
  TestHarness::pump();
  EXPECT_EQ(shown, "A4");  // they open on the panel's paper
  print->accept();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panel.has_value(); }));
  // The entry reads "US Letter", but the answer carries the paper's name "Letter".
  EXPECT_EQ(panel->printInfo.paperName, "Letter");
  EXPECT_NEAR(panel->printInfo.paperSize.height, 792, 1);
}

// A queue chosen in the panel whose PPD names its papers otherwise than Qt
// does (CUPS's generic PPD: "US Letter"), its default A4: Properties open on
// the sheet's Letter, and the job goes out on Letter.
TEST(PrintPanels, PropertiesOpenOnTheSheetsPaperWhateverThePPDCallsIt) {
  testsupport::CupsRig rig;
  const auto server = rig.addPrintServerQueues();
  // Makes the queue's default differ from the sheet's Letter, so falling back to the default would
  // show up as a wrong paper.
  rig.tool("/usr/sbin/lpadmin", {"-p", "Generic", "-o", "PageSize=A4"});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return QPrinterInfo::availablePrinterNames().contains("Generic"); }));
  // Confirms that Qt sees the A4 default; without it the rest would prove nothing.
  ASSERT_EQ(QPrinterInfo::printerInfo("Generic").defaultPageSize().id(), QPageSize::A4);
  SquareView view;
  QWidget window;
  window.resize(600, 400);
  window.show();
  platform::QtPrintPanelPresenter presenter;
  auto letter = letterFor(server.photo.queue);
  letter.printSettings.clear();
  auto operation = std::make_shared<platform::PrintOperation>(view, letter, "Square");
  operation->panelOptions() = {platform::PrintPanelOption::paperSize};
  std::optional<bool> ran;
  platform::PrintOperation::runModal(operation, &window, presenter, [&](bool success) { ran = success; });
  QDialog* print = nullptr;
  // runModal hands back no dialog, so the panel is looked up among the window's children until it
  // exists and is visible.
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    print = window.findChild<QDialog*>("PrintPanel");
    return print && print->isVisible();
  }));
  // The queue is chosen in the panel: Qt makes its properties anew, on its defaults.
  auto* printers = combo(print, "printers");
  printers->setCurrentIndex(printers->findText("Generic"));
  TestHarness::pump();
  QString shown;
  TestHarness::answerNextDialog([&](QDialog* properties) {
    auto* sizes = properties->findChild<QComboBox*>("pageSizeCombo");
    ASSERT_NE(sizes, nullptr);
    shown = sizes->currentText();
    properties->accept();
  });
  print->findChild<QPushButton*>("properties")->click();
  // An empty text means the answer hasn't run yet, so the wait ends once the dialog's paper has
  // been read.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !shown.isEmpty(); }));
  EXPECT_EQ(shown.toStdString(), "US Letter");
  print->accept();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return ran.has_value(); }, 60s));
  EXPECT_TRUE(*ran) << operation->error();
  EXPECT_EQ(operation->printInfo().paperName, "Letter");
  ASSERT_TRUE(rig.waitForFile(server.generic.output, 60));
  // Also proves the paper: an A4 page would render at about 149 by 211 pixels and fail the 153 by
  // 198 check.
  expectSquarePage(server.generic.output);
}

// Makes the PDF straight from the view, with no printer or rig, and holds it to the same pixel
// checks as a printed page.
TEST(PrintOperation, PdfOfAViewIsOnePageOfItsBounds) {
  SquareView view;
  auto pdf = platform::PrintOperation::pdfOfView(view);
  fs::path file = testsupport::temporaryHome() / "view.pdf";
  platform::writeFileAtomically(file, std::span<const std::uint8_t>(pdf));
  expectSquarePage(file);
  // Run in the C locale because the checks below look for the tool's English labels.
  auto info = platform::runProcess({"/usr/bin/pdfinfo", {file.string()}, platform::cLocaleEnvironment(), false, 30000ms});
  auto pages = info.standardOutput.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info.standardOutput;
  // Cuts out the line from "Pages:" up to its newline and looks at the last character, where the
  // count ends.
  EXPECT_EQ(info.standardOutput.substr(pages, info.standardOutput.find('\n', pages) - pages).back(), '1');
  EXPECT_NE(info.standardOutput.find("612 x 792 pts"), std::string::npos) << info.standardOutput;
}

}  // namespace
