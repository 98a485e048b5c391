// The layout window's print path: printing a sheet, its job record, Add to
// Queue and the main menu's print item.
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFormLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <atomic>

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/PrintQueue/PrintRenderPool.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/SheetOutput/SheetJobRecorder.hpp"
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetOutput/SheetPrintAction.hpp"
#include "VelinorApp/SheetOutput/SheetPrintJob.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/SheetRendering/SheetPrinting.hpp"
#include "VelinorApp/SheetRendering/UnmanagedTarget.hpp"
#include "VelinorApp/SheetRendering/ui/PrintGuidanceAccessory.hpp"
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"
#include "VelinorApp/SheetRendering/ui/UnmanagedTargetPrint.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/PrintOperation.hpp"
#include "platform/ui/QtPrintPanelPresenter.hpp"

namespace app {

namespace {

// Both the calibration path and the ordinary render get this value, so the two kinds of sheet are
// made at one resolution.
constexpr double printPPI = 720;

// Searches depth first in menu order: an item is compared before its submenu is entered, and the
// first match wins. Gives null when no item has the selector.
std::shared_ptr<platform::MenuItem> itemWithSelector(const platform::Menu& menu, std::string_view selector) {
  for (const auto& item : menu.items()) {
    if (item->selector == selector) return item;
    if (item->submenu)
      if (auto found = itemWithSelector(*item->submenu, selector)) return found;
  }
  return nullptr;
}

// Hooks the quit once for the whole process, however many windows and jobs call it. Without an
// application object the flag stays false, so a later call can still connect.
void waitForJobWritesWhenQuitting() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  connected = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
    // The windows the quit closed go first, so nothing the wait runs can
    // reach one: their jobs end and are recorded on their own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A sheet still going out ends first: its did-run starts its row.
    platform::PrintOperation::waitForSends();
    // The order matters: finished sends leave work on the main queue, and that work starts the row
    // writes. Waiting for the writes before draining would miss rows that had not been started
    // yet.
    platform::drainMainQueue();
    SheetPrintJob::rowWrites().wait();
  });
}

}  // namespace

void SheetLayoutViewController::buildPrintingControls(QFormLayout* form, QWidget* parent) {
  auto* row = new QHBoxLayout;
  printSettingsButton = new QPushButton("Print Settings…", parent);
  printSettingsButton->setObjectName("printSettingsButton");
  addToQueueButton = new QPushButton("Add to Queue", parent);
  addToQueueButton->setObjectName("addToQueueButton");
  row->addWidget(printSettingsButton);
  row->addWidget(addToQueueButton);
  form->addRow(row);
  printTargetButton = new QPushButton("Print Target (Unmanaged)…", parent);
  printTargetButton->setObjectName("printTargetButton");
  form->addRow(printTargetButton);
}

// The buttons go through perform by selector name, as the claimed menu item does for
// "printSheet:". The strings must stay the same as those given to validate.
void SheetLayoutViewController::connectPrintingActions() {
  connect(printButton, &QPushButton::clicked, this, [this] { perform("printSheet:"); });
  connect(addToQueueButton, &QPushButton::clicked, this, [this] { perform("addToQueue:"); });
  connect(printSettingsButton, &QPushButton::clicked, this, [this] { perform("configurePrintSettings:"); });
  connect(printTargetButton, &QPushButton::clicked, this, [this] { perform("runUnmanagedColorTargetPrint:"); });
}

void SheetLayoutViewController::runUnmanagedColorTargetPrint() {
  if (!validate("runUnmanagedColorTargetPrint:")) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.message = "Pick an ink-separation / calibration target to print UNMANAGED (no color management).";
  request.allowedTypes = {"tif", "tiff", "png"};
  if (testChartFolder) request.startFolder = testChartFolder();
  const auto response = platform::defaultFilePanelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  // On the layout's own queue and paper; the window hears how it went.
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  // Shared by the two callbacks below: the last one stores the send's number when sending starts,
  // the first one reads it at the end. It stays empty if the run ends before a send began, for
  // example when the panel is cancelled.
  auto send = std::make_shared<std::optional<std::uint64_t>>();
  printUnmanagedTarget(
      response.paths.front(), window(), panelPresenter(), printInfo,
      [weak, send](bool success, const platform::PrintInfo& info, const std::string& error) {
        auto alive = weak.lock();
        if (alive && *alive) (*alive)->unmanagedPrintDidRun(*send, info.printerName, success, error, "The target");
      },
      [](const platform::Bitmap& raster, platform::PrintRect place, const platform::PrintInfo& info,
         const std::string& title) { return SheetPDFJob::sendDeviceValues(raster, place, info, title).failure; },
      [weak, send](const platform::PrintInfo& info) {
        auto alive = weak.lock();
        if (alive && *alive) *send = (*alive)->beginSending(info.printerName);
      });
}

// Tells three endings apart: success, failure with a text, and failure with an empty text, which
// is a cancel and shows nothing. The send is closed first in each case, so the buttons come back
// even after a cancel.
void SheetLayoutViewController::unmanagedPrintDidRun(std::optional<std::uint64_t> send, const std::string& printer,
                                                     bool success, const std::string& error, const std::string& what) {
  if (send) endSending(*send);
  if (success) {
    if (statusLabel) statusLabel->setText(QString::fromStdString(SheetPrintAction::sentToStatus(printer)));
    return;
  }
  if (error.empty()) return;  // the panel was cancelled
  if (statusLabel) statusLabel->setText(QString::fromStdString(SheetPrintAction::printFailedStatus(printer, error)));
  presentWarning("Print failed", what + " was not sent to the printer: " + error);
}

void SheetLayoutViewController::updatePrintButtonTitle() {
  if (viewLoaded_ && printButton) printButton->setText("Print…");
}

// A presenter set on the controller takes precedence; otherwise all controllers share one Qt
// presenter that lives until the process ends. The reference is not the caller's to delete.
platform::PrintPanelPresenter& SheetLayoutViewController::panelPresenter() {
  static platform::QtPrintPanelPresenter qtPanels;
  return printPanelPresenter ? *printPanelPresenter : qtPanels;
}

// MARK: printing a sheet

void SheetLayoutViewController::logRasterSize() const {
  sheetOutputLog().info(SheetPrintAction::rasterSizeLine(sheetView_->model().document().layout));
}

// Takes a copy of the document, renders it through startRender and continues in
// printRenderedSheet, or in the integration domain for a calibration sheet. Does nothing while a
// send is under way.
void SheetLayoutViewController::printSheet() {
  if (sending_) return;
  // The sheet that prints is the sheet as it is now; later edits leave it.
  const SheetDocument document = sheetView_->model().document();
  if (document.images.empty()) {
    presentWarning("Nothing to print", "Add at least one image to the sheet first.");
    return;
  }
  logRasterSize();
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  // Calibration sheets leave the usual path here: they are composed without the renderer and
  // handed to the domain, which gets an empty image when composing failed. The domain is asked for
  // again when the render returns, as it may have changed in the meantime.
  if (integrationDomain() && document.layout.ripCalibration) {
    startRender<std::shared_ptr<platform::Bitmap>>(
        "Rendering calibration sheet (unmanaged)…",
        [](SheetRenderer&, SheetDocument copy, const SheetRenderer::Progress&) -> std::shared_ptr<platform::Bitmap> {
          auto sheet = composeCalibrationSheet(copy, printPPI);
          return sheet ? std::make_shared<platform::Bitmap>(std::move(*sheet)) : nullptr;
        },
        [weak](std::shared_ptr<platform::Bitmap> sheet) {
          auto alive = weak.lock();
          if (!alive || !*alive) return;
          if (auto domain = (*alive)->integrationDomain())
            domain->printCalibrationSheet(sheet ? std::optional(platform::Image::fromBitmap(*sheet)) : std::nullopt);
        });
    return;
  }
  // Made now, from the same copy of the document that is rendered, so the caption describes the
  // settings at the moment of printing and not those at the end of the render.
  const auto caption = PrintJobCapture::settingsSummary(document, printInfo);
  const int bits = document.layout.use16BitOutput ? 16 : 8;
  startRender<std::shared_ptr<SheetRaster>>(
      "Preparing print…",
      [bits, caption](SheetRenderer& renderer, SheetDocument copy,
                      const SheetRenderer::Progress& progress) -> std::shared_ptr<SheetRaster> {
        auto raster = renderer.renderFinalSheet(std::move(copy), bits, caption, progress, printPPI);
        return raster ? std::make_shared<SheetRaster>(std::move(*raster)) : nullptr;
      },
      [weak, document](std::shared_ptr<SheetRaster> raster) {
        auto alive = weak.lock();
        if (alive && *alive) (*alive)->printRenderedSheet(std::move(raster), document);
      });
}

// Second half of printSheet, run when the raster is back. It checks the raster, completes
// printInfo, builds the view and the job, and starts the print operation. The document is the copy
// taken at the start, not the sheet on screen.
void SheetLayoutViewController::printRenderedSheet(std::shared_ptr<SheetRaster> image, const SheetDocument& document) {
  // The window was closed during the render: the raster is dropped and no panel opens.
  if (!viewLoaded_ || !window()->isVisible()) return;
  // A close question is open, and a print panel must not come up over it. The whole call is put
  // off with its image and document, and when run later it goes through the checks above again.
  if (askingToClose_) {
    printAfterQuestion_ = [this, image = std::move(image), document] { printRenderedSheet(image, document); };
    return;
  }
  const auto domain = integrationDomain();
  // Told before the null check, so the domain also hears of a render that failed.
  if (domain) domain->renderedSheetReturned();
  if (!image) {
    const auto& why = renderer().lastFailure();
    presentWarning("Print failed", "Could not render the sheet." + (why ? " " + *why : std::string()));
    return;
  }
  logRenderMemory("print: render returned to main");
  // The renderer's own probe is used when there is one, which saves reading all the rows back;
  // only without it is the finished raster scanned.
  SheetRenderProbe probe;
  if (renderer().lastProbe()) probe = *renderer().lastProbe();
  else probe = SheetRenderProbe::scan(image->readRows(0, image->height()), SheetRenderProbe::sampleCount);

  // A raster that looks partly black is sent only if the user says so. Leaving here is still free
  // of traces: no job exists and pendingPrints_ has not been raised.
  if (probe.isPartlyBlack()) {
    sheetOutputLog().error("printSheet: refusing to print silently — " + probe.description());
    const auto answer = platform::defaultAlertPresenter().runModal(SheetPrintAction::blankSheetAlert(probe));
    if (answer.buttonIndex != SheetPrintAction::printAnywayButton) return;
  }

  // The three steps write into the same printInfo one after another, so the layout's driver color
  // settings have the last word over the domain's curve presets.
  configurePrintInfo(printInfo);
  if (domain) domain->applyCurvePresets(printInfo);
  const SheetLayout& layout = document.layout;
  SheetPrintAction::applyDriverColorSettings(layout, printInfo);

  // The unmanaged view gets a bitmap of all rows and is laid over the full paper from 0,0. The
  // other modes hand the raster itself to SheetPrintView with the paper size and color mode.
  std::shared_ptr<RasterPrintView> view;
  if (layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB)
    view = std::make_shared<UnmanagedImagePrintView>(
        image->readRows(0, image->height()),
        platform::PrintRect{0, 0, printInfo.paperSize.width, printInfo.paperSize.height});
  else
    view = SheetPrintView::make(image, printInfo.paperSize, layout.pixelColorMode);
  logRenderMemory("print: print view built");
  resetSheetPrintDrawCounter();

  sheetOutputLog().info(SheetPrintAction::geometryLine(layout, printInfo));
  if (SheetPrintAction::ticketDisagrees(layout, printInfo)) sheetOutputLog().error(SheetPrintAction::ticketDisagreesLine);

  // The PDF duplicates the whole raster, so only when asked for.
  if (platform::UserDefaults::standard().boolValue("SorvaneDiagnosePrintPDF") == true) {
    logRenderMemory("print: PDF diagnostic — generating");
    const auto pdf = platform::PrintOperation::pdfOfView(*view);
    logRenderMemory("print: PDF diagnostic — generated");
    const auto line = SheetPrintAction::pdfDiagnosticLine(pdf.size(), probe.blackRowFraction,
                                                          SheetRenderProbe::probeFirstPDFPage(pdf, 400));
    if (line.error) sheetOutputLog().error(line.text);
    else sheetOutputLog().info(line.text);
  }

  auto operation =
      std::make_shared<platform::PrintOperation>(*view, printInfo, PrintJobCapture::jobName(document).value_or(""));
  operation->panelOptions() = SheetPrintAction::printPanelOptions(layout.pixelColorMode);
  // Color matching goes into the operation's own print info, not the window's, so it has to come
  // after the operation is made.
  MediaPresetCapture::applyColorMatching(SheetPrintAction::applicationManagesColor(layout.pixelColorMode),
                                         SheetPrintAction::blackAndWhite(layout), operation->printInfo());
  if (auto accessory = makeGuidanceAccessory(layout.pixelColorMode))
    operation->extras().accessoryTabs.push_back(*accessory);
  view->attach(operation.get());
  // Every sheet goes out as its own PDF: the sheet's paper and bit depth,
  // the panel's options, and a request id to follow. Qt's print engine would
  // send 8 bits on the panel's paper and give no id.
  auto requestID = std::make_shared<std::optional<std::string>>();
  // The job outlives the window; the window hears it while it is shown.
  auto job = std::make_shared<SheetPrintJob>(document, cache_);
  // Keyed by the job's address and holding the observation. Erasing the entry ends the window's
  // interest in the job, not the job itself.
  jobsSeen_[job.get()] = JobSeen{job->observe(*this), {}, {}};
  // Written and sent on the operation's send queue; the window keeps
  // answering and hears how far the PDF got.
  operation->sending = [job](const platform::PrintInfo& info) { job->sendBegan(info.printerName); };
  // The lambda holds copies, among them printInfo as it stands before the panel. It can therefore
  // compare the sheet's ticket with info, the settings the panel settled on, without touching the
  // controller from the send queue. A returned text is a refusal or failure; none means the job
  // was handed over.
  operation->sender = [image, layout, sheetTicket = printInfo, title = operation->jobTitle(), requestID,
                       job](const platform::PrintInfo& info) {
    if (auto refusal = SheetPrintAction::paperRefusal(layout, sheetTicket, info)) return refusal;
    // What the queue offers now: a curve installed since the PPD was last
    // read (here or by the driver's own tools) goes out with the job.
    MediaPresetCapture::forgetPrinter(info.printerName);
    // Must follow forgetPrinter, or the check could judge the curve by a list of choices read
    // earlier.
    if (auto refusal = SheetPrintAction::curveRefusal(info)) return refusal;
    // Starts at -1, which no percentage equals, so the first report at 0 percent gets through.
    auto told = std::make_shared<std::atomic<int>>(-1);
    // The PDF's rows make up most of the way; lp's hand-over the rest.
    const auto progress = [job, told, printer = info.printerName](double rows) {
      // Rows run from 0 to 1 and fill the first 90 percent. Rows at 0.515 give 0.4635, so 46
      // percent; rows at 0.52 give 0.468, again 46, and that report is skipped. At 0.53 it is 47
      // and is passed on. This keeps the main queue from filling with a message for each step.
      const double fraction = 0.9 * rows;
      const int percent = static_cast<int>(fraction * 100);
      if (told->exchange(percent) == percent) return;
      // Called while the send is running off the main thread; the report crosses over here because
      // it ends in the status label.
      platform::mainQueue().async([job, printer, fraction] { job->sendProgressed(printer, fraction); });
    };
    // The PDF takes its paper size from the layout, not from info. The request id is put in the
    // shared slot whether or not the send failed, and the run's completion below reads it.
    auto submission = SheetPDFJob::send(*image, layout.pixelColorMode, info,
                                        {layout.paperSize.width, layout.paperSize.height}, title, platform::CupsTools(),
                                        progress);
    *requestID = submission.requestID;
    return submission.failure;
  };

  // Counted up before the run starts and down again in sheetPrintOperationDidRun, which also
  // handles cancels and failures. The quit hook is in place before anything can be sent.
  ++pendingPrints_;
  waitForJobWritesWhenQuitting();
  // The view lives as long as the operation's run. The job is recorded
  // and followed by itself, also once its window has closed.
  platform::PrintOperation::runModal(operation, window(), panelPresenter(),
                                     [view, operation, requestID, job](bool success) {
                                       // The job is told first in all cases; it then reports to
                                       // the window through sheetSendEnded if the window still
                                       // observes it.
                                       job->sendEnded(operation->printInfo(), success, operation->error(), *requestID);
                                     });
}

void SheetLayoutViewController::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closed (not minimised): its jobs go on unobserved and tell the log.
  if (event->spontaneous()) return;
  jobsSeen_.clear();
}

// Marks the window as sending and keeps the send's number with the job, so that the end of this
// job can close exactly this send. A stop text left from earlier is cleared.
void SheetLayoutViewController::sheetSendBegan(SheetPrintJob& job, const std::string& printer) {
  auto& seen = jobsSeen_[&job];
  seen.send = beginSending(printer);
  seen.stoppedText.clear();
}

void SheetLayoutViewController::sheetSendProgressed(SheetPrintJob&, const std::string& printer, double fraction) {
  sendProgressed(printer, fraction);
}

void SheetLayoutViewController::sheetSendEnded(SheetPrintJob& job, const platform::PrintInfo& info, bool success,
                                               const std::string& error) {
  // Copied before the entry may be erased. It is empty when sending never began, as after a
  // cancelled panel, and then there is no send to close.
  const auto send = jobsSeen_[&job].send;
  // Only a job the server took is heard from again; the rest is let go.
  if (!success) jobsSeen_.erase(&job);
  sheetPrintOperationDidRun(info, success, error, send);
}

// Shows that the job is held up and remembers the exact text, which lets sheetJobEnded recognise
// its own message later.
void SheetLayoutViewController::sheetJobStopped(SheetPrintJob& job, const std::string& printer,
                                                const PrintRequestStop& stop) {
  if (!statusLabel) return;
  auto& stoppedText = jobsSeen_[&job].stoppedText;
  stoppedText = QString::fromStdString(SheetPrintAction::stoppedStatus(printer, stop));
  statusLabel->setText(stoppedText);
}

void SheetLayoutViewController::sheetJobEnded(SheetPrintJob& job, const std::string& printer,
                                              const std::optional<std::string>& failure) {
  // Read before the erase, which destroys the stored text.
  const QString stoppedText = jobsSeen_[&job].stoppedText;
  jobsSeen_.erase(&job);
  if (!statusLabel) return;
  // A failure is shown over whatever the label says. A good end only clears the label while it
  // still shows this job's stop text, so a newer message, such as another sheet's progress, is not
  // wiped out.
  if (failure)
    statusLabel->setText(QString::fromStdString(SheetPrintAction::printFailedStatus(printer, *failure)));
  else if (!stoppedText.isEmpty() && statusLabel->text() == stoppedText)
    updateStatusLine();
}

// Gives the title and widget of the guidance tab, or nothing when there is no integration domain
// and the mode is neither app-managed nor unmanaged RGB. The widget is made without a parent, so
// the caller must pass it on or delete it.
std::optional<std::pair<QString, QWidget*>> SheetLayoutViewController::makeGuidanceAccessory(
    PixelColorMode pixelColorMode) {
  const auto domain = integrationDomain();
  if (!domain && pixelColorMode != PixelColorMode::appManagedRGB && pixelColorMode != PixelColorMode::unmanagedDeviceRGB)
    return std::nullopt;
  const SheetLayout& layout = sheetView_->model().document().layout;
  PrintGuidance guidance;
  guidance.outputMode = layout.outputMode;
  guidance.pixelColorMode = pixelColorMode;
  guidance.bitsPerComponent = layout.use16BitOutput ? 16 : 8;
  // Only the file name without its extension is shown: a path ending in "Matte.icc" gives "Matte".
  if (layout.colorProfilePath) guidance.colorProfileName = std::filesystem::path(*layout.colorProfilePath).stem().string();
  if (domain) domain->fillGuidance(guidance);
  auto* accessory = new PrintGuidanceAccessory(guidance);
  return std::make_pair(accessory->title(), static_cast<QWidget*>(accessory));
}

// Closes the send and the pending count for each ending, then shows a failure or takes over the
// settings that were printed with. A failure with an empty text is a cancel and passes silently.
void SheetLayoutViewController::sheetPrintOperationDidRun(const platform::PrintInfo& operationInfo, bool success,
                                                          const std::string& error,
                                                          std::optional<std::uint64_t> send) {
  if (send) endSending(*send);
  // Kept from going below zero if an ending arrives without a matching start.
  if (pendingPrints_ > 0) --pendingPrints_;
  if (!success && !error.empty()) {
    // Refused before or by the server: nothing was printed, nothing is recorded.
    if (statusLabel)
      statusLabel->setText(
          QString::fromStdString(SheetPrintAction::printFailedStatus(operationInfo.printerName, error)));
    presentWarning("Print failed", "The sheet was not sent to the printer: " + error);
  }
  if (!success) return;
  // Kept before printInfo is replaced, since the comparison below needs the old name. The printer
  // and color menus are rebuilt only when the panel moved to another printer.
  const std::string previousPrinter = printInfo.printerName;
  MediaPresetCapture::replacePrintInfo(operationInfo, printInfo);
  syncLayoutWithPrintInfo();
  if (printInfo.printerName != previousPrinter) {
    // The pop-up lists the printer printed to, also one it had no item for.
    rebuildPrinterMenu();
    rebuildColorModeMenu();
  }
  // Set last, so the text is not replaced by anything the sync or the rebuilds write to the label.
  if (statusLabel)
    statusLabel->setText(QString::fromStdString(SheetPrintAction::sentToStatus(operationInfo.printerName)));
}

// Gives each send a number of its own and disables the three buttons that could start another. The
// caller must keep the number and give it to endSending.
std::uint64_t SheetLayoutViewController::beginSending(const std::string& printer) {
  sending_ = ++sendsBegun_;
  if (printButton) printButton->setEnabled(false);
  if (addToQueueButton) addToQueueButton->setEnabled(false);
  if (printTargetButton) printTargetButton->setEnabled(false);
  sendProgressed(printer, 0);
  return *sending_;
}

void SheetLayoutViewController::sendProgressed(const std::string& printer, double fraction) {
  // A late report, arriving after the send was closed, must not overwrite the final status.
  if (!sending_ || !statusLabel) return;
  statusLabel->setText(QString::fromStdString(SheetPrintAction::sendingStatus(printer, fraction)));
}

void SheetLayoutViewController::endSending(std::uint64_t send) {
  // Only the current send may free the buttons. If send 4 began after send 3, the end of 3 is
  // ignored and the buttons wait for 4. A second end for the same number also stops here, as
  // sending_ is empty by then.
  if (sending_ != send) return;
  // Cleared before validate is asked, so a check that looks at sending_ finds the send over. The
  // buttons take the validated state, not simply enabled: the sheet may have changed meanwhile.
  sending_.reset();
  if (printButton) printButton->setEnabled(validate("printSheet:"));
  if (addToQueueButton) addToQueueButton->setEnabled(validate("addToQueue:"));
  if (printTargetButton) printTargetButton->setEnabled(validate("runUnmanagedColorTargetPrint:"));
}

void SheetLayoutViewController::recordJob(const SheetDocument& document, const platform::PrintInfo& info,
                                          const std::string& status,
                                          std::function<void(std::optional<std::int64_t>)> completion) {
  // Hooked before the write starts, so a quit right after this call still waits for the row.
  waitForJobWritesWhenQuitting();
  SheetPrintJob::recordSheet(document, info, status, cache_, std::move(completion));
}

// MARK: adding to the print queue

void SheetLayoutViewController::addToQueue() {
  if (!SorvaneFeatureSet::current().batchQueue || sending_) return;
  if (sheetView_->model().document().images.empty()) {
    presentWarning("Nothing to queue", "Add at least one image to the sheet first.");
    return;
  }
  // The panel writes the confirmed choices into printInfo, so recording must come after it. A
  // cancel, or a controller that went away during the panel, gives false and queues nothing.
  if (!runPrintPanel("Add to Queue")) return;
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  // Written as a draft: the job enters the queue only together with its
  // place, so the worker never meets it queued without one.
  recordJob(sheetView_->model().document(), printInfo, "draft", [weak](std::optional<std::int64_t> id) {
    auto alive = weak.lock();
    if (alive && *alive) (*alive)->enqueueRecordedJob(id);
  });
}

void SheetLayoutViewController::configurePrintSettings() { runPrintPanel("Apply Settings"); }

// Runs the panel and returns only once it is answered. True means the user confirmed and printInfo
// holds the new choices; on false they were not taken over, though the driver color settings
// applied just below stay in printInfo.
bool SheetLayoutViewController::runPrintPanel(const std::string& defaultButtonTitle) {
  const SheetLayout& layout = sheetView_->model().document().layout;
  SheetPrintAction::applyDriverColorSettings(layout, printInfo);
  platform::PrintPanelRequest request;
  request.printInfo = printInfo;
  request.options = {platform::PrintPanelOption::paperSize, platform::PrintPanelOption::orientation};
  request.defaultButtonTitle = defaultButtonTitle;
  auto accessory = makeGuidanceAccessory(layout.pixelColorMode);
  if (accessory) request.accessoryTitles.push_back(accessory->first.toStdString());

  platform::PrintPanelResponse response;
  auto& presenter = panelPresenter();
  // The Qt presenter answers through a callback and can take the accessory widget itself, so a
  // local event loop does the waiting. Other presenters answer directly and get only the
  // accessory's title.
  if (auto* qt = dynamic_cast<platform::QtPrintPanelPresenter*>(&presenter)) {
    platform::PrintPanelExtras extras;
    if (accessory) extras.accessoryTabs.push_back(*accessory);
    QEventLoop loop;
    bool finished = false;
    qt->beginPrintPanel(
        request, window(),
        [&](platform::PrintPanelResponse answer) {
          response = std::move(answer);
          finished = true;
          loop.quit();
        },
        std::move(extras));
    // Taken before the loop runs, because the controller can be destroyed while events are handled
    // in it. Afterwards no member may be touched until the handle has been checked.
    std::weak_ptr<SheetLayoutViewController*> weak = alive_;
    // The callback may already have run inside beginPrintPanel. Its quit() has no effect on a loop
    // that is not running yet, so exec() would then wait for an answer that never comes again.
    if (!finished) loop.exec();
    if (auto alive = weak.lock(); !alive || !*alive) return false;
  } else {
    // This presenter never receives the widget, so it is deleted here; otherwise it would leak.
    if (accessory) delete accessory->second;
    response = presenter.runPrintPanel(request);
  }
  if (!response.confirmed) return false;
  // Remembered before printInfo is replaced, to tell whether the printer menus need a rebuild.
  const std::string previousPrinter = printInfo.printerName;
  printInfo = response.printInfo;
  syncLayoutWithPrintInfo();
  if (printInfo.printerName != previousPrinter) {
    // As after a print: the pop-up names the printer chosen, not the old one.
    rebuildPrinterMenu();
    rebuildColorModeMenu();
  }
  return true;
}

// Second half of addToQueue, run once the draft is written. A missing id means the draft could not
// be recorded, and is reported like a missing store.
void SheetLayoutViewController::enqueueRecordedJob(std::optional<std::int64_t> jobID) {
  auto database = SorvaneStore::shared().database();
  if (!jobID || !database) {
    presentWarning("Could not queue the job", "The shared store is unavailable.");
    return;
  }
  if (auto error = SheetJobRecorder::enqueue(database, *jobID)) {
    presentWarning("Could not queue the job", *error);
    return;
  }
  // Reached only when the job has its place in the queue. The pool is woken last, so it finds the
  // job there when it looks.
  PrintQueueWindowLauncher::showQueue();
  PrintRenderPool::shared().kick();
}

// MARK: the main menu's print item

void SheetLayoutViewController::observeWindowKeyState() {
  // The filter is installed once, on the window the view is in at the first call; later calls do
  // nothing while that window is known.
  if (keyObservedWindow_) return;
  keyObservedWindow_ = window();
  keyObservedWindow_->installEventFilter(this);
}

// Points the main menu's print item at this controller and keeps the four replaced fields for
// releasePrintMenuItem. Calling it again while the claim holds does nothing, which also keeps the
// stored original from being overwritten with this controller's own values.
void SheetLayoutViewController::claimPrintMenuItem() {
  if (claimedPrintMenuItem_.lock()) return;
  auto& menu = platform::MainMenu::shared();
  // Finds the item by its unclaimed selector. Once claimed it reads "printSheet:", so another
  // controller's search passes it over until it is released.
  auto item = itemWithSelector(menu.root(), "print:");
  if (!item) return;
  printMenuOriginal_ = PrintMenuOriginal{item->target, item->selector, item->action, item->validate};
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  item->target = this;
  item->selector = "printSheet:";
  // The menu item can outlive the controller, so both closures hold the weak handle: the action
  // then does nothing and validate answers false.
  item->action = [weak] {
    auto alive = weak.lock();
    if (alive && *alive) (*alive)->perform("printSheet:");
  };
  item->validate = [weak] {
    auto alive = weak.lock();
    return alive && *alive && (*alive)->validate("printSheet:");
  };
  claimedPrintMenuItem_ = item;
  menu.notifyChanged();
}

// Puts the original fields back and tells the menu. May be called without a claim, or after the
// item has gone: then only the two members are cleared, and a later claim starts afresh.
void SheetLayoutViewController::releasePrintMenuItem() {
  auto item = claimedPrintMenuItem_.lock();
  if (item && printMenuOriginal_) {
    item->target = printMenuOriginal_->target;
    item->selector = printMenuOriginal_->selector;
    item->action = printMenuOriginal_->action;
    item->validate = printMenuOriginal_->validate;
    platform::MainMenu::shared().notifyChanged();
  }
  claimedPrintMenuItem_.reset();
  printMenuOriginal_.reset();
}

}  // namespace app
