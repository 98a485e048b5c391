#include "platform/ui/QtPrintPanelPresenter.hpp"

#include <QDialogButtonBox>
#include <QEventLoop>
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
  QObject::connect(dialog, &QDialog::finished, dialog, [printer, base, completion](int result) {
    PrintPanelResponse response{result == QDialog::Accepted, base};
    if (response.confirmed) response.printInfo = printInfoFromPrinter(*printer, base);
    if (completion) completion(response);
  });
  show(dialog, window);
  return dialog;
}

}  // namespace platform
