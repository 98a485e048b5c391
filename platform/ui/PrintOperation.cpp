#include "platform/ui/PrintOperation.hpp"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>
#include <QWidget>

#include "platform/core/DispatchQueue.hpp"
#include "platform/print/Printers.hpp"
#include "platform/ui/QtPrintInfo.hpp"
#include "platform/ui/QtPrintPanelPresenter.hpp"
#include "platform/ui/WaitNotice.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace platform {
namespace {

// Sends from the print panel: how many are under way, for quitting.
struct Sends {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
  // Job title and printer of each, by a number of its own.
  std::map<int, std::pair<std::string, std::string>> underWay;
  int next = 0;
};

Sends& sends() {
  static Sends* shared = new Sends;  // outlives the queue's last item
  return *shared;
}

DispatchQueue& sendQueue() {
  static DispatchQueue* queue = new DispatchQueue("velinor.print.send", QoS::userInitiated);
  return *queue;
}

// Quitting waits for a sheet on its way out, then runs what it left for the
// main thread (its did-run completion).
void waitForSendsWhenQuitting() {
  static bool connected = false;
  if (connected || !QCoreApplication::instance()) return;
  connected = true;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
    if (!PrintOperation::isSending()) return;
    PrintOperation::waitForSends();
    drainMainQueue();
  });
}

// Paints the view in points, y down from the paper's top-left, clipped to
// the page.
bool paintPage(QPaintDevice& device, double resolution, double paperHeight, PrintView& view, const PrintRect& page,
               std::string& error) {
  QPainter painter;
  if (!painter.begin(&device)) {
    error = "the print system did not accept the page";
    return false;
  }
  painter.scale(resolution / 72.0, resolution / 72.0);
  painter.setClipRect(QRectF(page.x, paperHeight - page.maxY(), page.width, page.height));
  view.draw(painter, page);
  if (!painter.end()) {
    error = "the page could not be finished";
    return false;
  }
  return true;
}

}  // namespace

void beginPageLayout(PrintPanelPresenter& presenter, const PageLayoutRequest& request, QWidget* window,
                     std::function<void(PrintPanelResponse)> completion) {
  if (auto* qt = dynamic_cast<QtPrintPanelPresenter*>(&presenter)) {
    qt->beginPageLayout(request, window, std::move(completion));
    return;
  }
  mainQueue().async([&presenter, request, completion = std::move(completion)] {
    PrintPanelResponse response = presenter.runPageLayout(request);
    if (completion) completion(response);
  });
}

PrintOperation::PrintOperation(PrintView& view, PrintInfo info, std::string jobTitle)
    : view_(view), info_(std::move(info)), jobTitle_(std::move(jobTitle)) {}

PrintRect PrintOperation::pageRect() const {
  PrintRect bounds = view_.bounds();
  PrintRect page = bounds.intersection(info_.imageablePageBounds);
  return page.isEmpty() ? bounds : page;
}

bool PrintOperation::runWithoutPanels() {
  error_.clear();
  // Qt would fall back to another printer or a file; a job goes only to the
  // printer that was chosen.
  if (!queueForPrinter(info_.printerName)) {
    error_ = "the printer \"" + info_.printerName + "\" is not available";
    return false;
  }
  if (sender) {
    const auto failure = sender(info_);
    if (failure) error_ = *failure;
    return !failure;
  }
  QPrinter printer(QPrinter::HighResolution);
  configurePrinter(printer, info_);
  if (!jobTitle_.empty()) printer.setDocName(QString::fromStdString(jobTitle_));
  info_ = printInfoFromPrinter(printer, info_);
  return paintPage(printer, printer.resolution(), info_.paperSize.height, view_, pageRect(), error_);
}

void PrintOperation::runModal(const std::shared_ptr<PrintOperation>& operation, QWidget* window,
                              PrintPanelPresenter& presenter, std::function<void(bool success)> didRun) {
  PrintPanelRequest request{operation->info_, operation->jobTitle_, operation->options_, {}};
  for (const auto& tab : operation->extras_.accessoryTabs) request.accessoryTitles.push_back(tab.first.toStdString());
  auto finish = [operation, didRun = std::move(didRun)](PrintPanelResponse response) {
    if (!response.confirmed) {
      if (didRun) didRun(false);
      return;
    }
    operation->info_ = response.printInfo;
    if (!operation->sender) {
      // Qt's engine paints the view here, on the main thread.
      const bool success = operation->runWithoutPanels();
      if (didRun) didRun(success);
      return;
    }
    if (operation->sending) operation->sending(operation->info_);
    waitForSendsWhenQuitting();
    int number;
    {
      std::lock_guard guard(sends().lock);
      ++sends().running;
      number = ++sends().next;
      sends().underWay[number] = {operation->jobTitle_, operation->info_.printerName};
    }
    sendQueue().async([operation, didRun, number] {
      // libcups keeps its server per thread: the one of now, not of an earlier send.
      forgetThreadPrintServer();
      const bool success = operation->runWithoutPanels();
      mainQueue().async([operation, didRun, success] {
        if (didRun) didRun(success);
      });
      std::lock_guard guard(sends().lock);
      --sends().running;
      sends().underWay.erase(number);
      sends().ended.notify_all();
    });
  };
  if (auto* qt = dynamic_cast<QtPrintPanelPresenter*>(&presenter)) {
    qt->beginPrintPanel(request, window, std::move(finish), std::move(operation->extras_));
    operation->extras_ = {};
    return;
  }
  for (auto& tab : operation->extras_.accessoryTabs) delete tab.second;
  operation->extras_ = {};
  mainQueue().async([&presenter, request, finish = std::move(finish)] { finish(presenter.runPrintPanel(request)); });
}

bool PrintOperation::isSending() {
  std::lock_guard guard(sends().lock);
  return sends().running > 0;
}

void PrintOperation::waitForSends() {
  std::unique_lock guard(sends().lock);
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (sends().running == 0 || !application || QThread::currentThread() != application->thread()) {
    sends().ended.wait(guard, [] { return sends().running == 0; });
    return;
  }
  // With the windows gone nothing else would say why Velinor still runs.
  const auto told = [] {
    QString text;
    for (const auto& [number, send] : sends().underWay)
      text += QString("Sending \u201c%1\u201d to %2\u2026\n")
                  .arg(QString::fromStdString(send.first.empty() ? std::string("Untitled") : send.first),
                       QString::fromStdString(send.second));
    return text + "Velinor quits once the print server has the sheet.";
  };
  guard.unlock();
  std::optional<WaitNotice> notice;
  for (;;) {
    guard.lock();
    if (sends().running == 0) break;
    const QString text = told();
    sends().ended.wait_for(guard, std::chrono::milliseconds(50));
    guard.unlock();
    if (!notice) notice.emplace("Velinor Is Quitting", text);
    else notice->setText(text);
    WaitNotice::pump();
  }
}

std::vector<std::uint8_t> PrintOperation::pdfOfView(PrintView& view) {
  PrintRect bounds = view.bounds();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(bounds.width, bounds.height), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // The paper is taken to end at the bounds' top edge, so the view draws
    // as it would onto paper of its own height.
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    painter.translate(-bounds.x, 0);
    painter.setClipRect(QRectF(bounds.x, 0, bounds.width, bounds.height));
    view.draw(painter, bounds);
    painter.end();
  }
  return {bytes.begin(), bytes.end()};
}

}  // namespace platform
