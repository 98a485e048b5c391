/*
 * Runs the controls shared by the two curve tool windows and routes each action to the derived
 * window's model. Files from the open button, a drop or openFile all end in loadQuadFile;
 * migration and reset likewise change the model first and then call showModel. The session
 * reference is shared with the derived class, whose model is constructed after this base. Derived
 * constructors therefore call viewDidLoad themselves, after laying out the widgets.
 */
#include "VelinorApp/CurveEditors/ui/QuadToolViewController.hpp"

#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/CurveEditors/ui/OptionResetHover.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/CurveFiles/PrinterModelNames.hpp"
#include "platform/core/Text.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace app {

namespace {

// The case of the extension does not matter, so curve.QUAD passes. A file named just .quad has no
// extension in std::filesystem terms and does not.
bool isQuadFile(const std::filesystem::path& file) {
  return platform::lowercased(file.extension().string()) == ".quad";
}

}  // namespace

// The drop view tells this object, which the window owns; the view holds it
// weakly.
class QuadToolViewController::Drops : public FWDropViewDelegate {
 public:
  explicit Drops(QuadToolViewController* window) : window_(window) {}
  void dropViewDidReceiveFile(FWDropView&, const std::filesystem::path& file) override {
    window_->receiveDroppedFiles({file});
  }
  void dropViewDidReceiveFiles(FWDropView&, const std::vector<std::filesystem::path>& files) override {
    window_->receiveDroppedFiles(files);
  }

 private:
  // Not owned: the window holds this object through drops_, so the pointer is good for as long as
  // the window keeps it.
  QuadToolViewController* window_;
};

// Members are initialized in the header's declaration order, which must keep dropView_ and
// optionsStackView_ ahead of the widgets that take them as parent. session_ must not be read here,
// because the model behind it is not constructed yet.
QuadToolViewController::QuadToolViewController(QuadToolSession& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      drops_(std::make_shared<Drops>(this)),
      dropView_(new FWDropView(this)),
      originalGraph_(new QuadCurveGraph(dropView_)),
      outputQuadGraph_(new QuadCurveGraph(dropView_)),
      quadFileName_(new QLabel(this)),
      optionsStackView_(new QWidget(this)),
      printerModelPopupMenu_(new QComboBox(optionsStackView_)),
      autoInstallCheckbox_(new QCheckBox("Install into QuadToneRIP after saving", optionsStackView_)),
      saveButton_(new QPushButton("Save\u2026", optionsStackView_)),
      resetButton_(new QPushButton("Revert", optionsStackView_)),
      openButton_(new QPushButton("Open\u2026", this)) {
  dropView_->setObjectName("dropView");
  originalGraph_->setObjectName("originalQuadGraph");
  outputQuadGraph_->setObjectName("outputQuadGraph");
  originalGraph_->emptyStateMessage = "Open or drop a .quad curve";
  outputQuadGraph_->emptyStateMessage = "Open or drop a .quad curve";
  quadFileName_->setObjectName("quadFileName");
  optionsStackView_->setObjectName("optionsStackView");
  printerModelPopupMenu_->setObjectName("printerModelPopupMenu");
  autoInstallCheckbox_->setObjectName("autoInstallCheckbox");
  saveButton_->setObjectName("saveButton");
  resetButton_->setObjectName("resetButton");
  openButton_->setObjectName("openButton");

  auto* graphs = new QHBoxLayout(dropView_);
  graphs->setContentsMargins(6, 6, 6, 6);
  graphs->addWidget(originalGraph_);
  graphs->addWidget(outputQuadGraph_);
  auto* options = new QHBoxLayout(optionsStackView_);
  options->setContentsMargins(0, 0, 0, 0);
  options->addWidget(new QLabel("Printer model:", optionsStackView_));
  options->addWidget(printerModelPopupMenu_);
  options->addSpacing(12);
  options->addWidget(autoInstallCheckbox_);
  options->addStretch(1);
  options->addWidget(resetButton_);
  options->addWidget(saveButton_);

  connect(openButton_, &QPushButton::clicked, this, [this] { openQuadButtonPressed(); });
  connect(printerModelPopupMenu_, &QComboBox::activated, this, [this] { didUpdatePrinterModel(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { handleSaveButton(saveButton_); });
  connect(resetButton_, &QPushButton::clicked, this, [this] { resetToOpenedCurve(); });
  connect(autoInstallCheckbox_, &QCheckBox::toggled, this, [this](bool on) { session_.autoInstall = on; });
}

// Members go before QWidget deletes the child widgets, so drops_ is released while the drop view
// still exists.
QuadToolViewController::~QuadToolViewController() = default;

void QuadToolViewController::viewDidLoad() {
  dropView_->delegate = drops_;
  dropView_->acceptedFileExtensions = {"quad"};
  printerModelPopupMenu_->clear();
  // The visible title is for reading only; the raw model name travels as item data, which
  // didUpdatePrinterModel and selectPrinterModel use.
  for (const auto& name : session_.printerModels)
    printerModelPopupMenu_->addItem(QString::fromStdString(printerModelMenuTitle(name)), QString::fromStdString(name));
  optionsStackView_->setVisible(false);
  resetButton_->setEnabled(false);
  autoInstallCheckbox_->setChecked(false);
  // Set directly because toggled fires only on a change, and unchecking a box that is already
  // unchecked emits nothing.
  session_.autoInstall = false;
  // The condition is a callback, so it reflects the session at the time it is asked, not at the
  // time of setup.
  saveHover_ = new OptionResetHover(saveButton_, [this] { return session_.original.has_value(); });
}

QString QuadToolViewController::defaultSaveTitle() const { return saveHover_ ? saveHover_->defaultTitle : "Save"; }

// A refused file returns before any widget is touched, so the window keeps what it showed. When
// modelLoad returns true it must have set session_.quadFile, which is dereferenced next.
bool QuadToolViewController::loadQuadFile(std::shared_ptr<QuadDataFile> file) {
  if (!modelLoad(std::move(file))) return false;
  quadFileName_->setText(QString::fromStdString(session_.quadFile->fileName));
  optionsStackView_->setVisible(true);
  resetButton_->setEnabled(true);
  showModel();
  return true;
}

void QuadToolViewController::migrate(const std::string& printerModel) {
  modelMigrate(printerModel);
  showModel();
}

void QuadToolViewController::resetToOpenedCurve() {
  modelReset();
  showModel();
}

void QuadToolViewController::openQuadButtonPressed() {
  if (auto file = chooseQuadFile(session_.services)) loadQuadFile(std::move(file));
}

// Takes the first .quad file and ignores the rest. For a.txt, b.quad, c.quad only b.quad is tried,
// and c.quad is not a fallback if b.quad cannot be read.
void QuadToolViewController::receiveDroppedFiles(const std::vector<std::filesystem::path>& files) {
  for (const auto& file : files) {
    if (!isQuadFile(file)) continue;
    if (auto document = readQuadFile(file, session_.services)) loadQuadFile(std::move(document));
    return;
  }
}

bool QuadToolViewController::openFile(const std::filesystem::path& file) {
  auto document = QuadDataFile::load(file);
  if (!document) return false;
  return loadQuadFile(std::move(document));
}

void QuadToolViewController::didUpdatePrinterModel() {
  const int index = printerModelPopupMenu_->currentIndex();
  // The index is -1 when the pop-up has no current item, and then there is no name to migrate to.
  if (index < 0) return;
  migrate(printerModelPopupMenu_->itemData(index).toString().toStdString());
}

void QuadToolViewController::handleSaveButton(QPushButton* sender) {
  // The button's text is the mode switch: the same click resets while the title is resetTitle. A
  // null sender saves.
  if (sender != nullptr && sender->text() == OptionResetHover::resetTitle) {
    resetToOpenedCurve();
    return;
  }
  modelSave();
}

// Finds the entry by raw name, not by menu title. A name that is not listed selects the first
// entry, and an empty pop-up gets -1; with no selected model the pop-up is left as it is.
void QuadToolViewController::selectPrinterModel() {
  const QSignalBlocker quiet(printerModelPopupMenu_);
  if (!session_.selectedPrinterModel) return;
  const int index = printerModelPopupMenu_->findData(QString::fromStdString(*session_.selectedPrinterModel));
  printerModelPopupMenu_->setCurrentIndex(index >= 0 ? index : (printerModelPopupMenu_->count() > 0 ? 0 : -1));
}

// The original graph draws the curve as opened, the working graph the file's output curves, or an
// empty set if there are none yet. Without an open curve both graphs stay untouched, and a null
// graph is skipped.
void QuadToolViewController::refreshGraphs(QuadCurveGraph* original, QuadCurveGraph* working) {
  if (!session_.quadFile || !session_.original) return;
  if (original != nullptr) {
    original->inkList = session_.original->inkList;
    original->quadCurve = session_.original->curves;
    original->drawCurves();
  }
  if (working != nullptr) {
    working->inkList = session_.quadFile->inkList;
    working->quadCurve = session_.quadFile->outputQuadCurveArray.value_or(QuadCurves());
    working->drawCurves();
  }
}

}  // namespace app
