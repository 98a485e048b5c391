// The layout window's printer, paper and orientation changes and its page
// setup. The print info leads; the layout follows through the sync step.
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/SheetOutput/PrinterPaperChanges.hpp"
#include "VelinorApp/Sheets/PaperMemory.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/print/Printers.hpp"
#include "platform/ui/ElidedText.hpp"
#include "platform/ui/QtPrintPanelPresenter.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace app {

void SheetLayoutViewController::buildPaperControls(QFormLayout* form) {
  paperSizePopUp = new QComboBox(this);
  paperSizePopUp->setObjectName("paperSizePopUp");
  platform::ElidedText::elideCurrentItem(paperSizePopUp);
  form->addRow("Paper:", paperSizePopUp);
  orientationControl = new SegmentedControl({"Portrait", "Landscape"}, this);
  orientationControl->setObjectName("orientationControl");
  form->addRow("Orientation:", orientationControl);
}

void SheetLayoutViewController::connectOutputSideActions() {
  // activated and clicked: only the user's changes, not the refreshes.
  const auto pick = qOverload<int>(&QComboBox::activated);
  connect(printerPopUp, pick, this, [this](int) { printerChanged(); });
  connect(paperSizePopUp, pick, this, [this](int) { paperSizeChanged(); });
  connect(orientationControl, &SegmentedControl::activated, this, [this](int) { orientationChanged(); });
  connect(colorModePopUp, pick, this, [this](int) { colorModeChanged(); });
  connect(colorIntentPopUp, pick, this, [this](int) { colorIntentChanged(); });
  connect(colorBPCCheckbox, &QCheckBox::clicked, this, [this] { colorBPCChanged(); });
  connect(gamutWarningCheckbox, &QCheckBox::clicked, this, [this] { gamutWarningChanged(); });
  connect(bitDepthCheckbox, &QCheckBox::clicked, this, [this] { bitDepthChanged(); });
  connect(advancedBWCheckbox, &QCheckBox::clicked, this, [this] { advancedBWChanged(); });
  if (mirrorImagesCheckbox) connect(mirrorImagesCheckbox, &QCheckBox::clicked, this, [this] { toggleMirrorImages(); });
}

// Rows may show more than the bare name: a title matches when it equals the name or continues it
// with two spaces and a bracket. For "Studio", the row "Studio  (idle)" matches while "Studio 2"
// does not. Without a match, or with an empty name, the selection stays.
void SheetLayoutViewController::selectCurrentPrinterItem() {
  if (!printerPopUp) return;
  const QString current = QString::fromStdString(printInfo.printerName);
  for (int i = 0; i < printerPopUp->count() && !current.isEmpty(); ++i) {
    const QString title = printerPopUp->itemText(i);
    if (title == current || title.startsWith(current + "  (")) {
      printerPopUp->setCurrentIndex(i);
      break;
    }
  }
}

// Goes through the rows in menu order and takes the first that is enabled and that the print
// system knows by its trimmed title. The second check passes over separators and rows that are not
// printers.
std::optional<std::string> SheetLayoutViewController::firstListedPrinter() const {
  if (!printerPopUp) return std::nullopt;
  const auto* model = qobject_cast<const QStandardItemModel*>(printerPopUp->model());
  for (int i = 0; i < printerPopUp->count(); ++i) {
    if (model && model->item(i) && !model->item(i)->isEnabled()) continue;
    const std::string title = printerPopUp->itemText(i).trimmed().toStdString();
    if (!title.empty() && platform::printerNamed(title)) return title;
  }
  return std::nullopt;
}

void SheetLayoutViewController::printerChanged() {
  if (!printerPopUp) return;
  const std::string name = printerPopUp->currentText().toStdString();
  // Rows that name no known printer stop here, before printInfo is touched.
  if (name.empty() || !platform::printerNamed(name)) return;
  // The name must be set first: takePrinterPaper gets only printInfo and looks up the paper for
  // the printer named in it. The remembered paper is offered next, and the sync follows once the
  // paper is settled.
  printInfo.printerName = name;
  // The paper as this printer has it: its names and its printable area.
  PrinterPaperChanges::takePrinterPaper(printInfo);
  offerRememberedPaper(name);
  syncLayoutWithPrintInfo();
  rebuildColorModeMenu();
  warnAboutGenericDriver();
}

// Asks only when PrinterPaperChanges finds a question to put for this printer's remembered entry
// and the present paper. Any answer but the first button keeps the paper as it is.
void SheetLayoutViewController::offerRememberedPaper(const std::string& printer) {
  const auto question = PrinterPaperChanges::rememberedPaperQuestion(PaperMemory::entry(printer), printInfo);
  if (!question) return;
  platform::AlertRequest request;
  request.messageText = question->message;
  request.informativeText = question->informative;
  request.style = platform::AlertStyle::warning;
  request.buttons = {question->useButton, question->keepButton};
  // The first button is "Use …".
  if (platform::defaultAlertPresenter().runModal(request).buttonIndex != 0) return;
  // The entry is read anew after the dialog; if there is none by then, printInfo stays as it is.
  if (const auto entry = PaperMemory::entry(printer)) PaperMemory::apply(*entry, printInfo, false);
}

void SheetLayoutViewController::warnAboutGenericDriver() {
  const auto printer = platform::printerNamed(printInfo.printerName);
  if (!printer) return;
  if (const auto warning = PrinterPaperChanges::genericDriverWarning(SorvaneFeatureSet::current().pixelPathColor,
                                                                   printInfo.printerName, printer->makeAndModel))
    presentWarning(warning->message, warning->informative);
}

// Makes the paper and orientation controls and the printer row show printInfo again. It only reads
// printInfo, so it also serves to undo a choice that was cancelled.
void SheetLayoutViewController::rebuildPaperSizePopUp() {
  if (paperSizePopUp) {
    // Clearing and refilling moves the current index; the blocker keeps those moves from being
    // signalled as changes.
    const QSignalBlocker quiet(paperSizePopUp);
    paperSizePopUp->clear();
    // Shown under the PPD's name; the print system's own name is the item's data.
    paperSizePopUp->addItem(QString::fromStdString(PrinterPaperChanges::paperMenuTitle(printInfo)),
                            QString::fromStdString(printInfo.paperName.value_or("")));
    // The rows are fixed: 0 is the current paper, 1 the separator, 2 "Page Setup…".
    // paperSizeChanged relies on the command being last.
    paperSizePopUp->insertSeparator(1);
    paperSizePopUp->addItem("Page Setup…");
    paperSizePopUp->setCurrentIndex(0);
  }
  if (orientationControl)
    orientationControl->setSelectedSegment(printInfo.orientation == platform::PrintOrientation::landscape ? 1 : 0);
  selectCurrentPrinterItem();
}

void SheetLayoutViewController::paperSizeChanged() {
  // With three rows the command is index 2, count() - 1. Any other choice just puts the display
  // back.
  if (!paperSizePopUp) return;
  // Only "Page Setup…" changes the paper; the paper item is just shown.
  if (paperSizePopUp->currentIndex() != paperSizePopUp->count() - 1) {
    rebuildPaperSizePopUp();
    return;
  }
  runPageLayout();
}

void SheetLayoutViewController::orientationChanged() {
  if (!orientationControl) return;
  // Segment 1 is landscape and anything else portrait, the same mapping rebuildPaperSizePopUp uses
  // in the other direction.
  PrinterPaperChanges::setOrientation(printInfo, orientationControl->selectedSegment() == 1
                                                     ? platform::PrintOrientation::landscape
                                                     : platform::PrintOrientation::portrait);
  syncLayoutWithPrintInfo();
}

// The dialog works on a copy of printInfo, which is taken over only when confirmed. The answer may
// come after the controller has gone, so the callback holds a weak handle and not this.
void SheetLayoutViewController::runPageLayout() {
  platform::PageLayoutRequest request;
  request.printInfo = printInfo;
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  platform::beginPageLayout(panelPresenter(), request, window(), [weak](platform::PrintPanelResponse response) {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    auto* self = *alive;
    if (!response.confirmed) {
      // The pop-up still shows "Page Setup…" after a cancel; the rebuild puts the paper's name
      // back.
      self->rebuildPaperSizePopUp();
      return;
    }
    self->printInfo = response.printInfo;
    self->syncLayoutWithPrintInfo();
  });
}

}  // namespace app
