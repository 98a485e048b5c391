#include "platform/ui/QtPrintPanelPresenter.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/QtPrintInfo.hpp"

namespace platform {
namespace {

// Runs the dialog through its begin form and waits in a local loop, so the
// blocking and the window-modal paths share one set-up.
template <typename Begin>
PrintPanelResponse blocking(Begin begin) {
  return mainQueue().sync([&] {
    PrintPanelResponse response;
    bool done = false;
    QEventLoop loop;
    begin([&](PrintPanelResponse answer) {
      response = std::move(answer);
      done = true;
      loop.quit();
    });
    if (!done) loop.exec();
    return response;
  });
}

// Qt's printer properties (the panel's Properties) open on the queue's
// default paper, its PPD's, whatever the printer was given, and hand that
// back on OK even when they were never opened. The panel is to keep the
// paper it was opened with unless the user picks another: the properties
// open showing it, and on OK it is put back unless a paper was picked there.
class PaperKeeper : public QObject {
 public:
  // Watches the application's events while the panel lives: the properties
  // are made and shown inside Qt's panel, where no signal tells of them.
  PaperKeeper(QDialog* panel, QPageSize paper) : QObject(panel), panel_(panel), paper_(std::move(paper)) {
    qApp->installEventFilter(this);
  }
  bool picked() const { return picked_; }
  const QPageSize& paper() const { return paper_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched != panel_ && qobject_cast<QDialog*>(watched) &&
        watched->parent() == panel_)
      for (auto* sizes : watched->findChildren<QComboBox*>("pageSizeCombo")) {
        const int index = sizes->findText(paper_.name());
        if (index >= 0 && !picked_) sizes->setCurrentIndex(index);
        if (!sizes->property("paperChoiceWatched").toBool()) {
          sizes->setProperty("paperChoiceWatched", true);
          connect(sizes, &QComboBox::activated, this, [this] { picked_ = true; });
        }
      }
    return false;
  }

 private:
  QDialog* panel_;
  QPageSize paper_;
  bool picked_ = false;
};

void show(QDialog* dialog, QWidget* window) {
  dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace

PrintPanelResponse QtPrintPanelPresenter::runPageLayout(const PageLayoutRequest& request) {
  return blocking([&](auto completion) { beginPageLayout(request, nullptr, completion); });
}

PrintPanelResponse QtPrintPanelPresenter::runPrintPanel(const PrintPanelRequest& request) {
  return blocking([&](auto completion) { beginPrintPanel(request, nullptr, completion); });
}

QDialog* QtPrintPanelPresenter::beginPageLayout(const PageLayoutRequest& request, QWidget* window,
                                                std::function<void(PrintPanelResponse)> completion) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  configurePrinter(*printer, request.printInfo);
  auto* dialog = new QPageSetupDialog(printer.get(), window);
  dialog->setObjectName("PageLayoutPanel");
  if (!request.title.empty()) dialog->setWindowTitle(QString::fromStdString(request.title));
  dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  // Qt's page-setup dialog hands its choice to the printer only from exec(),
  // so it runs there, from the next event-loop turn, and the caller goes on.
  PrintInfo base = request.printInfo;
  QTimer::singleShot(0, dialog, [dialog, printer, base, completion] {
    PrintPanelResponse response{dialog->exec() == QDialog::Accepted, base};
    if (response.confirmed) response.printInfo = printInfoFromPrinter(*printer, base);
    dialog->deleteLater();
    if (completion) completion(response);
  });
  return dialog;
}

QDialog* QtPrintPanelPresenter::beginPrintPanel(const PrintPanelRequest& request, QWidget* window,
                                                std::function<void(PrintPanelResponse)> completion,
                                                PrintPanelExtras extras) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  configurePrinter(*printer, request.printInfo);
  if (!request.jobTitle.empty()) printer->setDocName(QString::fromStdString(request.jobTitle));
  auto* dialog = new QPrintDialog(printer.get(), window);
  dialog->setObjectName("PrintPanel");
  auto* keeper = new PaperKeeper(dialog, printer->pageLayout().pageSize());
  QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies;
  // Qt's panel shows paper size and orientation together, in its properties.
  if (request.options.count(PrintPanelOption::paperSize) || request.options.count(PrintPanelOption::orientation))
    options |= QAbstractPrintDialog::PrintShowPageSize;
  dialog->setOptions(options);
  QList<QWidget*> tabs;
  for (auto& [title, widget] : extras.accessoryTabs) {
    widget->setWindowTitle(title);
    tabs << widget;
  }
  if (!tabs.isEmpty()) dialog->setOptionTabs(tabs);
  if (!request.defaultButtonTitle.empty()) {
    const QString title = QString::fromStdString(request.defaultButtonTitle);
    // Qt names its button again while the dialog sets itself up.
    auto retitle = [dialog, title] {
      if (auto* box = dialog->findChild<QDialogButtonBox*>())
        if (auto* ok = box->button(QDialogButtonBox::Ok)) ok->setText(title);
    };
    retitle();
    QTimer::singleShot(0, dialog, retitle);
  }
  PrintInfo base = request.printInfo;
  QObject::connect(dialog, &QDialog::finished, dialog, [printer, base, completion, keeper](int result) {
    if (!keeper->picked()) printer->setPageSize(keeper->paper());
    PrintPanelResponse response{result == QDialog::Accepted, base};
    if (response.confirmed) response.printInfo = printInfoFromPrinter(*printer, base);
    if (completion) completion(response);
  });
  show(dialog, window);
  return dialog;
}

}  // namespace platform
