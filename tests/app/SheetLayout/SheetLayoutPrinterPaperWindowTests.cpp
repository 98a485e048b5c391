#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/Sheets/PaperMemory.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/ElidedText.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/SheetLayoutRigWindow.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

QStringList titles(QComboBox* popUp) {
  QStringList out;
  for (int i = 0; i < popUp->count(); ++i) out << popUp->itemText(i).trimmed();
  return out;
}

void choose(QComboBox* popUp, const QString& title) {
  int index = -1;
  for (int i = 0; i < popUp->count(); ++i)
    if (popUp->itemText(i).trimmed() == title) index = i;
  ASSERT_GE(index, 0) << title.toStdString() << " in " << titles(popUp).join("|").toStdString();
  popUp->setCurrentIndex(index);
  emit popUp->activated(index);
}

platform::ScriptedPrintPanelPresenter::Edit paper(const char* name, const char* shown, double w, double h) {
  return [=](platform::PrintInfo& info) {
    info.paperName = name;
    info.localizedPaperName = shown;
    info.paperSize = {w, h};
    info.imageablePageBounds = {18, 36, w - 36, h - 72};
    info.orientation = platform::PrintOrientation::portrait;
  };
}

// A layout window on the rig: "Studio" (a plain driver), "Gutenprint" (a
// real standard printer) and "Office" (a driverless queue).
struct PrinterPaperWindow : sheettest::RigLayoutWindow {
  platform::ScriptedPrintPanelPresenter panels;
  static constexpr const char* longPrinter = "Studio printer by the north window on the second floor";

  void SetUp() override {
    pointRootsAtRig(testsupport::temporaryHome() / "icc");
    rig.addFileQueue("keep", "velinor-keep.ppd", "", "Studio");
    rig.addFileQueue("office", "velinor-everywhere.ppd", "", "Office");
    rig.addFileQueue("north", "velinor-keep.ppd", "", longPrinter);
    rig.addFileQueue("papers", "velinor-papers.ppd", "", "Papers");
    rig.addModelQueue("Gutenprint", "gutenprint.5.3://escp2-r2400/expert");
    SorvaneFeatureSet::current().quadPrintersOnly = false;
    SorvaneFeatureSet::current().pixelPathColor = true;
    auto& shared = SheetLayoutViewController::sharedPrintInfo();
    shared.printerName = "Studio";
    paper("Letter", "US Letter", 612, 792)(shared);
    open([this](SheetLayoutViewController& c) { c.printPanelPresenter = &panels; });
  }
  void TearDown() override {
    for (const auto& line : panels.unexpected()) ADD_FAILURE() << line;
    RigLayoutWindow::TearDown();
  }
  // Page Setup… from the paper pop-up, answered by the script.
  void pageSetup(platform::ScriptedPrintPanelPresenter::Edit edit) {
    const auto shown = panels.pageLayoutsShown().size();
    panels.answer(std::move(edit));
    choose(controller->paperSizePopUp, "Page Setup…");
    ASSERT_TRUE(TestHarness::waitUntil([&] { return panels.pageLayoutsShown().size() == shown + 1; }));
    TestHarness::pump();
  }
  std::optional<std::string> rememberedPaper(const std::string& printer) {
    const auto entry = PaperMemory::entry(printer);
    return entry ? entry->paperDisplayName : std::nullopt;
  }
};

}  // namespace

TEST_F(PrinterPaperWindow, PaperPopUpPageSetupAndOrientation) {
  auto* popUp = controller->paperSizePopUp;
  ASSERT_TRUE(popUp && controller->orientationControl);
  EXPECT_EQ(titles(popUp), (QStringList{"US Letter \u00b7 8.5 \u00d7 11 in", "", "Page Setup…"}));
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_EQ(controller->orientationControl->selectedSegment(), 0);
  EXPECT_EQ(controller->printerPopUp->currentText(), "Studio");
  EXPECT_EQ(rememberedPaper("Studio"), "US Letter");

  // The paper item itself changes nothing.
  const auto before = controller->printInfo;
  choose(popUp, "US Letter \u00b7 8.5 \u00d7 11 in");
  EXPECT_EQ(controller->printInfo, before);
  EXPECT_TRUE(panels.pageLayoutsShown().empty());

  pageSetup(paper("A4", "A4", 595, 842));
  EXPECT_EQ(layout().paperSize, (Size{595, 842}));
  EXPECT_EQ(layout().imageableBounds, (Rect{18, 36, 559, 770}));
  EXPECT_EQ(titles(popUp).front(), "A4 \u00b7 8.264 \u00d7 11.69 in");
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_EQ(rememberedPaper("Studio"), "A4");
  EXPECT_EQ(panels.pageLayoutsShown().back().printInfo.paperName, "Letter");

  // A cancelled page setup, from the menu command: the pop-up is put back.
  const auto a4 = controller->printInfo;
  panels.cancel();
  controller->perform("runPageLayout:");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return panels.pageLayoutsShown().size() == 2; }));
  TestHarness::pump();
  EXPECT_EQ(controller->printInfo, a4);
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_EQ(layout().paperSize, (Size{595, 842}));

  // Landscape turns the paper and its printable area.
  controller->orientationControl->button(1)->click();
  EXPECT_EQ(controller->printInfo.orientation, platform::PrintOrientation::landscape);
  EXPECT_EQ(layout().orientation, PaperOrientation::landscape);
  EXPECT_NEAR(layout().paperSize.width, 842, 1);
  EXPECT_NEAR(layout().paperSize.height, 595, 1);
  EXPECT_LE(layout().imageableBounds.maxX(), layout().paperSize.width);
  EXPECT_GT(layout().imageableBounds.width, layout().imageableBounds.height);
  EXPECT_EQ(controller->orientationControl->selectedSegment(), 1);
  EXPECT_TRUE(PaperMemory::entry("Studio")->isLandscape);
  controller->orientationControl->button(0)->click();
  EXPECT_EQ(layout().orientation, PaperOrientation::portrait);
  EXPECT_NEAR(layout().paperSize.width, 595, 1);
  EXPECT_TRUE(presenter.alertsShown().empty());
}

TEST_F(PrinterPaperWindow, APrintersLastPaperIsOfferedBack) {
  // A printer with no remembered paper asks nothing and takes the paper,
  // under its own PPD's name for it.
  choose(controller->printerPopUp, "Gutenprint");
  EXPECT_EQ(controller->printInfo.printerName, "Gutenprint");
  EXPECT_TRUE(presenter.alertsShown().empty());
  EXPECT_EQ(rememberedPaper("Gutenprint"), "Letter");
  pageSetup(paper("A4", "A4", 595, 842));

  // Back on Studio, whose last sheet was Letter: "Keep" leaves A4 and
  // records it for Studio.
  presenter.answerAlert("Keep A4");
  choose(controller->printerPopUp, "Studio");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  const auto question = presenter.alertsShown()[0];
  EXPECT_EQ(question.messageText, "Use the last paper for this printer?");
  EXPECT_EQ(question.informativeText,
            "The last sheet printed on \u201cStudio\u201d was US Letter. The current sheet is A4.");
  EXPECT_EQ(question.shownButtons(), (std::vector<std::string>{"Use US Letter", "Keep A4"}));
  EXPECT_EQ(controller->printInfo.printerName, "Studio");
  EXPECT_EQ(controller->printInfo.paperName, "A4");
  EXPECT_EQ(rememberedPaper("Studio"), "A4");

  // The same paper on the next printer: no question.
  choose(controller->printerPopUp, "Gutenprint");
  EXPECT_EQ(presenter.alertsShown().size(), 1u);

  // "Use" puts the remembered paper back, the printer unchanged.
  pageSetup(paper("Letter", "US Letter", 612, 792));
  presenter.answerAlert("Use A4");
  choose(controller->printerPopUp, "Studio");
  ASSERT_EQ(presenter.alertsShown().size(), 2u);
  EXPECT_EQ(presenter.alertsShown()[1].shownButtons(), (std::vector<std::string>{"Use A4", "Keep US Letter"}));
  EXPECT_EQ(controller->printInfo.printerName, "Studio");
  // The printer's own A4, under the name the print system gives it.
  EXPECT_NEAR(controller->printInfo.paperSize.width, 595, 1);
  EXPECT_NEAR(layout().paperSize.height, 842, 1);
  EXPECT_TRUE(titles(controller->paperSizePopUp).front().endsWith("\u00b7 8.264 \u00d7 11.69 in"));
  EXPECT_EQ(controller->printerPopUp->currentText(), "Studio");

  // A name no printer has any more changes nothing.
  controller->printerPopUp->addItem("Gone");
  const auto before = controller->printInfo;
  choose(controller->printerPopUp, "Gone");
  EXPECT_EQ(controller->printInfo, before);
}

// A4 as the print server names it after a print, and as the PPD's page
// setup names it: switching between the two printers asks nothing, either
// way round.
TEST_F(PrinterPaperWindow, ThePaperUnderEitherNameIsTheSamePaper) {
  pageSetup(paper("A4", "A4", 595, 842));
  platform::PrintInfo printed = controller->printInfo;
  printed.printerName = "Gutenprint";
  printed.paperName = "iso_a4_210x297mm";
  PaperMemory::record(printed);
  choose(controller->printerPopUp, "Gutenprint");
  EXPECT_EQ(controller->printInfo.printerName, "Gutenprint");
  EXPECT_EQ(rememberedPaper("Studio"), "A4");

  pageSetup(paper("iso_a4_210x297mm", "A4", 595, 842));
  EXPECT_EQ(controller->printInfo.paperName, "iso_a4_210x297mm");
  choose(controller->printerPopUp, "Studio");
  EXPECT_EQ(controller->printInfo.printerName, "Studio");
  EXPECT_NEAR(layout().paperSize.height, 842, 1);
  for (const auto& alert : presenter.alertsShown()) ADD_FAILURE() << alert.informativeText;
}

TEST_F(PrinterPaperWindow, ADriverlessQueueWarnsOnlyWithPixelPathColour) {
  presenter.answerAlert("OK");
  choose(controller->printerPopUp, "Office");
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "This queue uses the driverless IPP Everywhere driver");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText.rfind(
                "\u201cOffice\u201d (Velinor Office, driverless, IPP Everywhere) exposes", 0),
            0u);
  EXPECT_EQ(presenter.alertsShown()[0].shownButtons(), (std::vector<std::string>{"OK"}));
  // The colour menu follows the new printer.
  EXPECT_EQ(controller->colorModePopUp->itemText(0), "Grayscale");

  SorvaneFeatureSet::current().pixelPathColor = false;
  choose(controller->printerPopUp, "Studio");
  choose(controller->printerPopUp, "Office");
  EXPECT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(controller->printInfo.printerName, "Office");
}

// A long printer name is drawn elided, from its start, and the pop-up's tool
// tip holds the whole name; the paper pop-up's tool tip holds its whole item.
TEST_F(PrinterPaperWindow, LongPrinterNamesAreElidedWithTheWholeNameInTheToolTip) {
  choose(controller->printerPopUp, longPrinter);
  ASSERT_EQ(controller->printInfo.printerName, longPrinter);
  controller->resize(1280, 800);
  TestHarness::pump();
  const QString shown = platform::ElidedText::shownText(controller->printerPopUp);
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Studio printer")) << shown.toStdString();
  EXPECT_EQ(controller->printerPopUp->toolTip().toStdString(), longPrinter);
  // The item itself keeps the whole name, so choosing it finds the printer.
  EXPECT_EQ(controller->printerPopUp->currentText().toStdString(), longPrinter);
  EXPECT_EQ(controller->paperSizePopUp->toolTip(), controller->paperSizePopUp->currentText());
  EXPECT_FALSE(controller->paperSizePopUp->toolTip().isEmpty());
}

// Placement measures from the paper's top left: a new paper keeps every
// image's distance from the top and the left edge, in the sheet and in the
// inspector's fields.
TEST_F(PrinterPaperWindow, ImagesKeepTheirDistanceFromThePapersTopAcrossPageSetup) {
  model().mutateDocument([](SheetDocument& d) {
    d.images = {PlacedImage(UUID::random(), "/nowhere/a.tif", Rect{100, 600, 144, 144})};
  });
  const UUID id = model().document().images[0].id();
  model().setSelection({id}, id);
  TestHarness::pump();
  const QString top = controller->topField->text();
  const QString left = controller->leftField->text();
  EXPECT_EQ(top, "0.67");

  pageSetup(paper("A4", "A4", 595, 842));
  ASSERT_EQ(layout().paperSize, (Size{595, 842}));
  const Rect frame = model().document().images[0].frame;
  EXPECT_EQ(frame, (Rect{100, 650, 144, 144}));
  EXPECT_EQ(controller->topField->text(), top);
  EXPECT_EQ(controller->leftField->text(), left);
  // Back to Letter: where it started.
  pageSetup(paper("Letter", "US Letter", 612, 792));
  EXPECT_EQ(model().document().images[0].frame, (Rect{100, 600, 144, 144}));
}

// The paper pop-up names a printer's paper as its PPD does, the print
// system's media name kept as the item's data.
TEST_F(PrinterPaperWindow, ThePaperPopUpReadsThePPDsPageSizeNames) {
  choose(controller->printerPopUp, "Papers");
  ASSERT_EQ(controller->printInfo.printerName, "Papers");
  struct Case {
    platform::ScriptedPrintPanelPresenter::Edit paper;
    QString title;
  };
  const Case cases[] = {
      {paper("A4", "A4", 595, 842), "ISO A4 Photo \u00b7 8.264 \u00d7 11.69 in"},
      {paper("Letter", "US Letter", 612, 792), "Letter Photo Paper 8.5x11 \u00b7 8.5 \u00d7 11 in"},
  };
  for (const auto& c : cases) {
    pageSetup(c.paper);
    // Turning the page takes the paper as the printer lists it.
    controller->orientationControl->button(1)->click();
    controller->orientationControl->button(0)->click();
    auto* popUp = controller->paperSizePopUp;
    EXPECT_EQ(popUp->itemText(0), c.title);
    const QString raw = popUp->itemData(0).toString();
    EXPECT_FALSE(raw.isEmpty());
    EXPECT_EQ(raw.toStdString(), controller->printInfo.paperName.value_or(""));
    EXPECT_FALSE(c.title.startsWith(raw)) << raw.toStdString();
  }
}

// The whole window on the screen it has, with long names on an A4 sheet:
// every label and button shows its whole text, or draws it elided with the
// whole text in its tool tip.
TEST_F(PrinterPaperWindow, EveryLabelIsWholeOrElidedOnTheScreen) {
  choose(controller->printerPopUp, longPrinter);
  pageSetup(paper("A4", "A4", 595, 842));
  model().addImages({sheettest::grayImage("Selenium toned baryta, second proof after the new curve.tif", 600, 400, 150),
                     sheettest::grayImage("Platinum palladium on Arches Platine, 21 step wedge.tif", 400, 600, 150),
                     sheettest::grayImage("short.tif", 300, 300, 150)},
                    false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return controller->imageQueueTableView->count() == 3; }));
  for (const QSize size : {QSize(1920, 1200), QSize(1366, 768)}) {
    controller->resize(size);
    TestHarness::pump();
    std::vector<std::string> clipped;
    auto fits = [](QWidget* w, const QString& text, int room) {
      return text.isEmpty() || w->fontMetrics().horizontalAdvance(text) <= room;
    };
    for (QWidget* w : controller->findChildren<QWidget*>()) {
      if (!w->isVisible() || w->width() <= 0) continue;
      if (platform::ElidedText::drawsElided(w)) {
        if (w->toolTip().isEmpty()) clipped.push_back(w->objectName().toStdString() + " has no tool tip");
        continue;
      }
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && label->pixmap().isNull()) {
        if (!fits(label, label->text(), label->contentsRect().width()))
          clipped.push_back("label " + label->text().toStdString());
      } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->icon().isNull()) {
        if (!fits(button, button->text().remove('&'), button->width() - 8))
          clipped.push_back("button " + button->text().toStdString());
      }
    }
    EXPECT_TRUE(clipped.empty()) << size.width() << " × " << size.height() << "\n" << [&] {
      std::string all;
      for (const auto& c : clipped) all += c + "\n";
      return all;
    }();
    curveeditors_test::screenshot(controller.get(),
                                  "layout-window-" + std::to_string(size.width()) + "x" + std::to_string(size.height()));
  }
}

namespace {

// A layout window first launched on a print server whose queues are
// described otherwise than named, each with its own PPD: nothing saved yet.
struct PrintServerPaperWindow : sheettest::RigLayoutWindow {
  platform::ScriptedPrintPanelPresenter panels;
  testsupport::CupsRig::PrintServer server;

  void SetUp() override {
    pointRootsAtRig(testsupport::temporaryHome() / "icc");
    server = rig.addPrintServerQueues();
    SorvaneFeatureSet::current().quadPrintersOnly = false;
    SheetLayoutViewController::sharedPrintInfo() = {};
    platform::UserDefaults::standard().remove("SorvanePaperMemory.lastUsed");
    platform::UserDefaults::standard().remove("SorvanePaperMemory.byPrinter");
    launch();
  }
  void launch() {
    open([this](SheetLayoutViewController& c) { c.printPanelPresenter = &panels; });
  }
  void TearDown() override {
    for (const auto& line : panels.unexpected()) ADD_FAILURE() << line;
    RigLayoutWindow::TearDown();
  }
};

// Letter as each queue's PPD has it (its *PageSize text, *ImageableArea).
struct QueueLetter {
  std::string printer;
  QString title;
  Rect printable;
};

}  // namespace

// The first launch and every printer chosen in the pop-up take the paper's
// name and printable area from that printer's PPD.
TEST_F(PrintServerPaperWindow, EachPrinterBringsItsPapersNameAndPrintableArea) {
  const std::vector<QueueLetter> letters{
      {server.photo.description, "Letter \u00b7 8.5 \u00d7 11 in", {0, 0, 612, 792}},
      {server.generic.description, "US Letter \u00b7 8.5 \u00d7 11 in", {12, 12, 588, 768}},
      {server.proofer.description, "US Letter \u00b7 8.5 \u00d7 11 in", {18, 36, 576, 720}},
  };
  const auto expect = [&](const std::string& printer) {
    SCOPED_TRACE(printer);
    const auto letter = std::find_if(letters.begin(), letters.end(), [&](const auto& l) { return l.printer == printer; });
    ASSERT_NE(letter, letters.end()) << "the window names no printer of the server: " << printer;
    EXPECT_EQ(controller->paperSizePopUp->itemText(0), letter->title);
    EXPECT_EQ(layout().paperSize, (Size{612, 792}));
    EXPECT_EQ(layout().imageableBounds, letter->printable);
    EXPECT_TRUE(controller->printerPopUp->currentText().startsWith(QString::fromStdString(printer)))
        << controller->printerPopUp->currentText().toStdString();
  };
  expect(controller->printInfo.printerName);
  for (const auto* printer : {&server.proofer, &server.generic, &server.photo, &server.proofer}) {
    choose(controller->printerPopUp, QString::fromStdString(printer->description));
    expect(printer->description);
  }
  EXPECT_TRUE(presenter.alertsShown().empty());
}

// An A4 sheet comes back after a restart as the PPD's A4, to the point.
TEST_F(PrintServerPaperWindow, AnA4SheetIsExactAfterARestart) {
  choose(controller->printerPopUp, QString::fromStdString(server.proofer.description));
  panels.answer(paper("A4", "A4", 595, 842));
  choose(controller->paperSizePopUp, "Page Setup…");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout().paperSize.height == 842; }));
  controller.reset();
  SheetLayoutViewController::sharedPrintInfo() = {};
  launch();
  EXPECT_EQ(controller->printInfo.printerName, server.proofer.description);
  EXPECT_EQ(controller->printInfo.paperSize, (platform::PrintSize{595, 842}));
  EXPECT_EQ(layout().paperSize, (Size{595, 842}));
  EXPECT_EQ(layout().imageableBounds, (Rect{18, 36, 559, 770}));
  EXPECT_EQ(controller->paperSizePopUp->itemText(0), "A4 \u00b7 8.264 \u00d7 11.69 in");
}
