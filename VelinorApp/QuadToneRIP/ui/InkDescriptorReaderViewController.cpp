/*
 * Lets the user read an ink descriptor file and install its curves for a chosen printer. Opening a
 * file only fills the text view; installing works from the printer selected in model_, not from
 * the opened file. The install runs on a background queue, comes back to the main queue to be
 * judged, and ends in a chain of alerts. Callbacks that may outlive the window hold a weak
 * reference to alive_ and check it before they touch a member. The download page override is
 * shared by all windows and has its own lock.
 */
#include "VelinorApp/QuadToneRIP/ui/InkDescriptorReaderViewController.hpp"

#include "VelinorApp/CurveFiles/QuadToneRIPSettings.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "platform/ui/Workspace.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <mutex>

namespace app {

namespace {

std::mutex downloadLock;
// Empty means no override; openDownloadPage then falls back to QuadToneRIPSettings. Read or write
// it only while holding downloadLock.
std::optional<std::string>& downloadPage() {
  static std::optional<std::string> page;
  return page;
}

void openDownloadPage() {
  std::optional<std::string> page;
  {
    // The page is copied under the lock and opened after its release, so the lock is not held
    // while the browser is being asked.
    std::lock_guard guard(downloadLock);
    page = downloadPage();
  }
  platform::Workspace::openURL(page ? *page : QuadToneRIPSettings::downloadPage());
}

}  // namespace

InkDescriptorReaderViewController::InkDescriptorReaderViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("InkDescriptorReaderViewController");
  setWindowTitle("Ink Descriptor");
  resize(560, 480);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  printerModelSelection_ = new QComboBox;
  printerModelSelection_->setObjectName("printerModelSelection");
  openButton_ = new QPushButton("Open Ink Descriptor…");
  openButton_->setObjectName("openDescriptorFile");
  installButton_ = new QPushButton("Install Curves");
  installButton_->setObjectName("installQuadCurves");
  top->addWidget(new QLabel("Printer:"));
  top->addWidget(printerModelSelection_, 1);
  top->addWidget(installButton_);
  // The widgets in this row have no parent until here: adding the row to the root layout hands
  // them to the window, which then deletes them.
  root->addLayout(top);
  unavailableNote_ = new QLabel;
  unavailableNote_->setObjectName("unavailableNote");
  unavailableNote_->setWordWrap(true);
  root->addWidget(unavailableNote_);
  qidfTextView_ = new QPlainTextEdit;
  qidfTextView_->setObjectName("qidfTextView");
  qidfTextView_->setReadOnly(true);
  root->addWidget(qidfTextView_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(openButton_);
  bottom->addStretch();
  root->addLayout(bottom);

  model_.loadPrinters(InkDescriptorInstaller::printerNamesOfThisComputer());
  for (const auto& name : model_.quadPrinterNames) printerModelSelection_->addItem(QString::fromStdString(name));
  // Set after the items are added: QComboBox selects the first item of an empty box by itself only
  // while it has no placeholder text.
  printerModelSelection_->setPlaceholderText("No QuadToneRIP printer");
  showAvailability();

  // activated comes from the user's choice, not from changes made in code, so filling the box
  // above does not reach choosePrinter.
  connect(printerModelSelection_, &QComboBox::activated, this, [this] {
    const QString title = printerModelSelection_->currentText();
    model_.choosePrinter(title.isEmpty() ? std::nullopt : std::optional(title.toStdString()));
  });
  connect(openButton_, &QPushButton::clicked, this, [this] { openDescriptorFile(); });
  connect(installButton_, &QPushButton::clicked, this, [this] { installQuadCurves(); });
}

// Callbacks still queued see false, or fail to lock the token, and return without using the dead
// window.
InkDescriptorReaderViewController::~InkDescriptorReaderViewController() { *alive_ = false; }

void InkDescriptorReaderViewController::setPresenters(platform::AlertPresenter* alerts,
                                                      platform::FilePanelPresenter* panels) {
  alerts_ = alerts;
  panels_ = panels;
}

// Passing no value drops the override and brings the setting back.
void InkDescriptorReaderViewController::setDownloadPage(std::optional<std::string> url) {
  std::lock_guard guard(downloadLock);
  downloadPage() = std::move(url);
}

platform::AlertPresenter& InkDescriptorReaderViewController::alerts() {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

platform::FilePanelPresenter* InkDescriptorReaderViewController::panels() { return panels_; }

// Cancelling the panel keeps the file and text already shown; a file without raw contents empties
// the text view.
void InkDescriptorReaderViewController::openDescriptorFile() {
  const auto file = InkDescriptorParser::chooseFile({"qidf", "txt"}, "Choose an Ink Descriptor File", panels());
  if (!file) return;
  inkDescriptorFile_ = InkDescriptorParser::read(*file);
  qidfTextView_->setPlainText(QString::fromStdString(inkDescriptorFile_->rawFileContents.value_or("")));
}

void InkDescriptorReaderViewController::showAvailability() {
  const auto note = model_.unavailableNote();
  unavailableNote_->setText(QString::fromStdString(note.value_or("")));
  unavailableNote_->setVisible(note.has_value());
}

// Whether QuadToneRIP is there is asked first, then which printer.
void InkDescriptorReaderViewController::installQuadCurves() {
  // The method is public, so the disabled button alone would not keep a second run out.
  if (running_) return;
  showAvailability();
  if (!InkDescriptorInstaller::isQuadToneRIPInstalled()) return showAlerts({InkDescriptorInstaller::notInstalledAlert()});
  if (!model_.selectedPrinter) return showAlerts({InkDescriptorInstaller::noPrinterAlert()});
  // The worker gets its own copy, as the user can choose another printer while it runs.
  const std::string printer = *model_.selectedPrinter;
  running_ = true;
  installButton_->setEnabled(false);
  std::weak_ptr<bool> alive = alive_;
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([this, alive, printer] {
    // Runs off the main thread and touches no member; everything that uses the window waits for
    // the main queue block below.
    auto run = InkDescriptorInstaller::runQuadinstall(printer);
    platform::mainQueue().async([this, alive, printer, run = std::move(run)] {
      const auto token = alive.lock();
      if (!token || !*token) return;
      // Reset before the alerts appear, so a new install can start even while they are still open.
      running_ = false;
      installButton_->setEnabled(true);
      showAlerts(InkDescriptorInstaller::judge(printer, run).alerts);
    });
  });
}

// One after another, each after the previous was answered.
void InkDescriptorReaderViewController::showAlerts(std::vector<InkDescriptorInstaller::Alert> list) {
  // Ends the chain. With two alerts, the first is shown and the second travels in the callback;
  // its answer calls this method with one, and the next answer with none.
  if (list.empty()) return;
  const auto alert = list.front();
  list.erase(list.begin());
  platform::AlertRequest request;
  request.messageText = alert.message;
  request.informativeText = alert.informative;
  request.style = alert.warning ? platform::AlertStyle::warning : platform::AlertStyle::informational;
  request.buttons = alert.buttons;
  std::weak_ptr<bool> alive = alive_;
  platform::Sheets::beginAlert(alerts(), request, window(), [this, alive, alert, list](platform::AlertResponse answer) {
    const auto token = alive.lock();
    if (!token || !*token) return;
    // Button 0 is the first entry of alert.buttons; the page opens for it only when the alert
    // offers a download.
    if (alert.offersDownload && answer.buttonIndex == 0) openDownloadPage();
    showAlerts(list);
  });
}

void InkDescriptorReaderViewController::registerScene() {
  // showWindow asks for the same sceneName and identifier, so both must change together.
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<InkDescriptorReaderViewController>(); });
}

InkDescriptorReaderViewController* InkDescriptorReaderViewController::showWindow() {
  platform::WindowSpec spec;
  spec.scene = sceneName;
  spec.identifier = identifier;
  spec.title = "Ink Descriptor";
  spec.contentSize = QSize(600, 480);
  return platform::WindowLauncher::show<InkDescriptorReaderViewController>(spec);
}

}  // namespace app
