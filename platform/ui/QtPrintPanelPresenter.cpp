#include "platform/ui/QtPrintPanelPresenter.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QPageLayout>
#include <QPointer>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cups/ppd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Numbers.hpp"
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

// The PPD option a combo box of Qt's printer properties stands for.
const ppd_option_t* ppdOptionOf(const QComboBox* box) {
  const QVariant value = box->property("_q_ppd_option");
  if (!value.isValid() || !QByteArray(value.metaType().name()).contains("ppd_option")) return nullptr;
  return *static_cast<const ppd_option_t* const*>(value.constData());
}

std::optional<std::string> settingText(const PrintInfo& info, const std::string& key) {
  const auto found = info.printSettings.find(key);
  if (found == info.printSettings.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&found->second)) return *text;
  if (const auto* number = std::get_if<double>(&found->second)) return shortestDescription(*number);
  return std::get<bool>(found->second) ? "True" : "False";
}

// The item of Qt's paper pop-up that stands for the paper. A PPD names its
// papers in its own words ("US Letter"): found by keyword, else by size.
int paperIndex(const QComboBox& sizes, const QPageSize& paper) {
  int sameSize = -1;
  for (int i = 0; i < sizes.count(); ++i) {
    const QVariant data = sizes.itemData(i);
    if (!data.canConvert<QPageSize>()) continue;
    const auto size = data.value<QPageSize>();
    if (!size.isValid()) continue;
    if (size.key() == paper.key()) return i;
    if (sameSize < 0 && size.isEquivalentTo(paper)) sameSize = i;
  }
  return sameSize >= 0 ? sameSize : sizes.findText(paper.name());
}

// Qt's printer properties (the panel's Properties) open on the queue's
// defaults, its PPD's, whatever the printer was given: its default paper,
// and every driver option at its default. On OK they hand back the paper
// even when it was never touched, and of the options only those off their
// defaults, so an option set back to its default keeps the ticket's old
// choice. The panel keeps the ticket: the properties open showing its
// paper and choices (a Cancel goes back to them), the paper is put back
// unless one was picked there, and once shown their every choice is taken.
class TicketKeeper : public QObject {
 public:
  // Watches the application's events while the panel lives: the properties
  // are made and shown inside Qt's panel, where no signal tells of them.
  TicketKeeper(QDialog* panel, QPageSize paper, PrintInfo ticket)
      : QObject(panel), panel_(panel), paper_(std::move(paper)), ticket_(std::move(ticket)) {
    qApp->installEventFilter(this);
  }
  bool picked() const { return picked_; }
  const QPageSize& paper() const { return paper_; }

  // The choices of the properties last shown, when they are still those of
  // the printer chosen (Qt makes them anew for another printer): also a
  // default chosen over another choice of the ticket.
  void takeChoices(PrintInfo& info) const {
    if (!shown_) return;
    for (auto* box : shown_->findChildren<QComboBox*>())
      if (const ppd_option_t* option = ppdOptionOf(box)) {
        const int index = box->currentData().toInt();
        if (index < 0 || index >= option->num_choices) continue;
        const std::string choice = option->choices[index].choice;
        // A default the ticket does not name goes unsaid, as Qt leaves it.
        if (choice != option->defchoice || info.printSettings.count(option->keyword))
          info.printSettings[option->keyword] = choice;
      }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched != panel_ && qobject_cast<QDialog*>(watched) &&
        watched->parent() == panel_) {
      for (auto* sizes : watched->findChildren<QComboBox*>("pageSizeCombo")) {
        const int index = paperIndex(*sizes, paper_);
        if (index >= 0 && !picked_) sizes->setCurrentIndex(index);
        if (!sizes->property("paperChoiceWatched").toBool()) {
          sizes->setProperty("paperChoiceWatched", true);
          connect(sizes, &QComboBox::activated, this, [this] { picked_ = true; });
        }
      }
      // Shown again, they keep what was chosen in them before.
      if (shown_ != watched) showTicket(static_cast<QDialog*>(watched));
    }
    return false;
  }

 private:
  void showTicket(QDialog* properties) {
    shown_ = properties;
    for (auto* box : properties->findChildren<QComboBox*>()) {
      const ppd_option_t* option = ppdOptionOf(box);
      const auto wanted = option ? settingText(ticket_, option->keyword) : std::nullopt;
      if (!wanted) continue;
      for (int i = 0; i < option->num_choices; ++i) {
        if (*wanted != option->choices[i].choice) continue;
        const int item = box->findData(i);
        if (item < 0) break;
        box->setCurrentIndex(item);
        box->setProperty("_q_ppd_originally_selected_choice", i);
        break;
      }
    }
  }

  QDialog* panel_;
  QPageSize paper_;
  PrintInfo ticket_;
  QPointer<QDialog> shown_;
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
  // It opens on the queue's default paper whatever the printer was given, as
  // the print panel's properties do: it is to open on the sheet's.
  const QString paper = printer->pageLayout().pageSize().name();
  for (auto* sizes : dialog->findChildren<QComboBox*>("pageSizeCombo"))
    if (const int index = sizes->findText(paper); index >= 0) sizes->setCurrentIndex(index);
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
  auto* keeper = new TicketKeeper(dialog, printer->pageLayout().pageSize(), request.printInfo);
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
    if (response.confirmed) {
      response.printInfo = printInfoFromPrinter(*printer, base);
      keeper->takeChoices(response.printInfo);
    }
    if (completion) completion(response);
  });
  show(dialog, window);
  return dialog;
}

}  // namespace platform
