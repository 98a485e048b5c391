/*
 * Drives the curve editor window: it builds the controls in code, reads a .quad file, a .vlnc
 * component or a starter curve into a QuadDataFile, and hands that to a QuadEditorModel, which
 * does the arithmetic. A control's handler writes its setting to the model and asks for a
 * recompute; the resulting curves come back through the Reports delegate, which feeds the graph
 * and the black readout. isSCDN has to be set before viewDidLoad(), because the starter menus are
 * set up only there. While one channel is being edited, isEditingInkChannel turns away file
 * loading, saving and the slider and field handlers for boost, smoothing and gamma. Saving writes
 * the document's output curves, so whatever changes the shown curve outside a recompute must store
 * it there too.
 */
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"

#include "VelinorApp/CurveEditors/CurveColors.hpp"
#include "VelinorApp/CurveEditors/CurveFileText.hpp"
#include "VelinorApp/CurveEditors/DrawnChannel.hpp"
#include "VelinorApp/CurveEditors/QuadEditorWindowRules.hpp"
#include "VelinorApp/CurveEditors/QuadToolAlerts.hpp"
#include "VelinorApp/CurveEditors/StarterCurveTable.hpp"
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/CurveFiles/CurveFilesLog.hpp"
#include "VelinorApp/CurveFiles/InkChannelRules.hpp"
#include "VelinorApp/CurveMath/InkProfileCoding.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "shared/calibration/VLNCalibrationTargetReference.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

namespace fs = std::filesystem;
using Curves = std::vector<std::vector<double>>;

// The model's reports. Those that come from other threads wait on the main
// queue (inline when already there); a closed window is never called.
class QuadEditorViewController::Reports : public QuadEditorDelegate {
 public:
  explicit Reports(QuadEditorViewController* window) : window_(window) {}
  // The curves are captured by reference and not copied, which holds because onMain() returns only
  // after the work has run.
  void quadEditorDidLoad(const Curves& curves, const std::vector<std::string>& inkList) override {
    onMain([&](QuadEditorViewController& w) { w.quadEditorDidLoad(curves, inkList); });
  }
  void quadEditorDidUpdate(const Curves& curves) override {
    onMain([&](QuadEditorViewController& w) { w.quadEditorDidUpdate(curves); });
  }
  void quadEditorDidScale(const Curves& curves, double scale) override {
    onMain([&](QuadEditorViewController& w) { w.quadEditorDidScale(curves, scale); });
  }
  void quadEditorDidUpdateAsync(const Curves& curves) override {
    onMain([&](QuadEditorViewController& w) { w.quadEditorDidUpdateAsync(curves); });
  }

 private:
  template <class F>
  void onMain(F&& work) {
    // The window is tested inside the queued work, on the main thread. Tested before the wait, it
    // could be closed between the test and the call.
    platform::mainQueue().sync([&] {
      if (window_) work(*window_);
    });
  }
  // Becomes null by itself when the window is destroyed, so a report that arrives afterwards is
  // dropped.
  QPointer<QuadEditorViewController> window_;
};

// Brings both kinds of drop to dropFiles(): a single file travels as a list of one, so the checks
// on count, running edit and file type live in one place.
class QuadEditorViewController::Drops : public FWDropViewDelegate {
 public:
  explicit Drops(QuadEditorViewController* window) : window_(window) {}
  void dropViewDidReceiveFile(FWDropView&, const fs::path& file) override {
    if (window_) window_->dropFiles({file});
  }
  void dropViewDidReceiveFiles(FWDropView&, const std::vector<fs::path>& files) override {
    if (window_) window_->dropFiles(files);
  }

 private:
  QPointer<QuadEditorViewController> window_;
};

// Carries the black limit chosen in the open-bite test window back to the editor, where it is
// applied to the loaded curve. Like the other delegates it holds the window weakly.
class QuadEditorViewController::OpenBite : public DTPOpenBiteDelegate {
 public:
  explicit OpenBite(QuadEditorViewController* window) : window_(window) {}
  void openBiteLimitDidChange(double blackEnd) override {
    if (window_) window_->openBiteLimitDidChange(blackEnd);
  }

 private:
  QPointer<QuadEditorViewController> window_;
};

namespace {

// Judges by the extension alone and ignores case, so "Warm.VLNC" counts and a file without an
// extension does not. Whether the content is a component is found out in loadComponentFile().
bool isVLNC(const fs::path& file) { return platform::lowercased(file.extension().string()) == ".vlnc"; }

// Takes the bytes as UTF-8, which is what QString::fromStdString() expects.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// Percent, level and gamma sliders hold integers; gamma is kept in hundredths.
constexpr double kGammaSteps = 100;

// None for text that is not a finite number.
std::optional<double> typedNumber(const QLineEdit* field) {
  // Spaces and line ends around the number are dropped first, so " 12.5 " reads as 12.5.
  const auto v = platform::parseDouble(platform::trimWhitespaceAndNewlines(field->text().toStdString()));
  // NaN and infinity are refused here because the callers clamp and round the result: std::clamp()
  // lets NaN through, and std::lround() has no defined value for it.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Uses the open-bite window's formatter, so one number reads the same in both windows.
std::string formatted(double value) { return VLNOpenBiteTestViewController::formatNumber(value); }

// Puts widgets side by side in a holder that can be shown or hidden as one. Adding them to the
// holder's layout makes the holder their parent, whatever parent they were created with, so they
// are hidden and deleted along with it.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, const char* name = nullptr) {
  auto* holder = new QWidget(parent);
  if (name) holder->setObjectName(name);
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  return holder;
}

// Hands back the same pointer with its own type, so a widget can be created, named and stored in a
// single expression.
template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLineEdit* numberField(QWidget* parent, const char* name) {
  auto* field = named(new QLineEdit(parent), name);
  field->setFixedWidth(64);
  field->setAlignment(Qt::AlignRight);
  return field;
}

QSlider* slider(QWidget* parent, const char* name, int low, int high, int value) {
  auto* s = named(new QSlider(Qt::Horizontal, parent), name);
  // The range goes before the value. A new QSlider runs from 0 to 99, so the gamma slider's start
  // value of 100 would otherwise be cut to 99.
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

}  // namespace

// Builds a complete window that has no mode yet. The owner can still set isSCDN after
// construction, so everything that depends on the mode waits for viewDidLoad().
QuadEditorViewController::QuadEditorViewController()
    : resourceFolder(shared::VLNCalibrationTargetReference::defaultResourceFolder()),
      blockingCurves(StarterCurveTable::blockingCurves()),
      printerModelList(StarterCurveTable::printerModelList()),
      processList(StarterCurveTable::processList()),
      reports_(std::make_shared<Reports>(this)),
      drops_(std::make_shared<Drops>(this)),
      openBite_(std::make_shared<OpenBite>(this)) {
  setObjectName(controllerIdentifier);
  setWindowTitle("Curve Editor");
  // Controls are built before they are connected: the connections need the widgets, and the start
  // values set while building then reach no handler.
  buildControls();
  connectControls();
  resize(980, 660);
}

QuadEditorViewController::~QuadEditorViewController() {
  // The pointer is null if the test window is already gone. Deleting it in the destructor's body
  // means it goes before openBite_, the delegate it was given, since members are destroyed after
  // the body.
  if (openBiteWindow_) delete openBiteWindow_.data();
}

void QuadEditorViewController::registerScene() {
  // Registers a factory under the same scene name and identifier that instantiateForSegue() asks
  // for.
  platform::SceneRegistry::shared().registerScene(sceneName, controllerIdentifier,
                                                  [] { return std::make_unique<QuadEditorViewController>(); });
}

// Turns a segue name into a loaded window. "DNStarterCurve" and "SCDNStarterCurve" give starter
// curve mode, "DNCurveEditor" the plain editor; another name gives null, as does a registry that
// returns no window.
std::unique_ptr<QuadEditorViewController> QuadEditorViewController::instantiateForSegue(const std::string& segue) {
  if (segue != "DNStarterCurve" && segue != "SCDNStarterCurve" && segue != "DNCurveEditor") return nullptr;
  auto window =
      platform::SceneRegistry::shared().instantiateAs<QuadEditorViewController>(sceneName, controllerIdentifier);
  if (!window) return nullptr;
  // Set before viewDidLoad(), which configures the mode once and returns at once when called
  // again.
  window->isSCDN = segue != "DNCurveEditor";
  window->viewDidLoad();
  return window;
}

// Creates every control with its range and start value and lays it out. Each widget has a Qt
// parent, so the member pointers do not own anything. Visibility is mostly settled later, in
// viewDidLoad() and by the model's first report.
void QuadEditorViewController::buildControls() {
  dropView_ = named(new FWDropView(this), "dropView");
  dropView_->acceptedFileExtensions = {"quad", "vlnc"};
  dropView_->delegate = drops_;
  // The graph and the channel editor share this area with equal stretch. One of them is hidden at
  // a time, so the other fills the space.
  quadGraph_ = named(new QuadCurveGraph(dropView_), "quadGraph");
  quadCurveEditor_ = named(new QuadCurveEditorView(dropView_), "quadCurveEditor");
  auto* dropLayout = new QVBoxLayout(dropView_);
  dropLayout->setContentsMargins(6, 6, 6, 6);
  dropLayout->addWidget(quadGraph_, 1);
  dropLayout->addWidget(quadCurveEditor_, 1);
  dropView_->setMinimumSize(520, 440);

  auto* side = new QWidget(this);
  side->setFixedWidth(360);
  auto* column = new QVBoxLayout(side);
  column->setContentsMargins(0, 0, 0, 0);

  openQuadFileButton_ = named(new QPushButton("Open .quad or .vlnc File\u2026", side), "openQuadFileButton");
  quadFileNameLabel_ = named(new QLabel(side), "quadFileNameLabel");
  quadFileNameLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openQuadFileStackView_ = named(new QWidget(side), "openQuadFileStackView");
  {
    auto* l = new QVBoxLayout(openQuadFileStackView_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(openQuadFileButton_);
    l->addWidget(quadFileNameLabel_);
  }
  column->addWidget(openQuadFileStackView_);

  printerModelPopupMenu_ = named(new QComboBox(side), "printerModelPopupMenu");
  processCurvePopupMenu_ = named(new QComboBox(side), "processCurvePopupMenu");
  // A list view lets single items be hidden while the indices stay.
  processCurvePopupMenu_->setView(new QListView(processCurvePopupMenu_));
  SCDNStarterCurveStackView_ = named(new QWidget(side), "SCDNStarterCurveStackView");
  {
    auto* l = new QFormLayout(SCDNStarterCurveStackView_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addRow("Printer Model:", printerModelPopupMenu_);
    l->addRow("Process:", processCurvePopupMenu_);
    // The shipped curves are not measured; the user should know before printing with one.
    auto* note = named(new QLabel("The starter, test and open-bite curves shipped with Velinor are generated "
                                  "ramps, not measured curves: print a test and linearize before relying on one.",
                                  SCDNStarterCurveStackView_),
                       "generatedCurvesNote");
    note->setWordWrap(true);
    l->addRow(note);
  }
  column->addWidget(SCDNStarterCurveStackView_);

  inkChannelSelectionMenu_ = named(new QComboBox(side), "inkChannelSelectionMenu");
  inkChannelSelectionStackView_ = named(new QWidget(side), "inkChannelSelectionStackView");
  {
    auto* l = new QFormLayout(inkChannelSelectionStackView_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addRow("Edit Channel:", inkChannelSelectionMenu_);
  }
  column->addWidget(inkChannelSelectionStackView_);

  globalCurveControlsStackView_ = named(new QWidget(side), "globalCurveControlsStackView");
  auto* global = new QVBoxLayout(globalCurveControlsStackView_);
  global->setContentsMargins(0, 0, 0, 0);

  levelsDisclosureButton_ = named(new QToolButton(globalCurveControlsStackView_), "levelsDisclosureButton");
  levelsDisclosureButton_->setText("Ink Limits");
  levelsDisclosureButton_->setCheckable(true);
  levelsDisclosureButton_->setChecked(true);
  levelsDisclosureButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  levelsDisclosureButton_->setArrowType(Qt::DownArrow);
  levelsDisclosureButton_->setAutoRaise(true);
  global->addWidget(levelsDisclosureButton_);

  levelsStackView_ = named(new QWidget(globalCurveControlsStackView_), "levelsStackView");
  levelsSlider_ = named(new RangeSlider(levelsStackView_), "levelsSlider");
  levelsSlider_->setMinimumHeight(24);
  lowLimitTextField_ = numberField(levelsStackView_, "lowLimitTextField");
  highLimitTextField_ = numberField(levelsStackView_, "highLimitTextField");
  lowLimitUnitLabel_ = named(new QLabel(levelsStackView_), "lowLimitUnitLabel");
  highLimitUnitLabel_ = named(new QLabel(levelsStackView_), "highLimitUnitLabel");
  displayAsPigment_ = named(new QCheckBox("Display as Ink Percent", levelsStackView_), "displayAsPigment");
  // Stays hidden until showLimitNote() is given a reason for refusing a typed limit.
  limitNoteLabel_ = named(new QLabel(levelsStackView_), "limitNoteLabel");
  limitNoteLabel_->setWordWrap(true);
  limitNoteLabel_->hide();
  {
    auto* l = new QGridLayout(levelsStackView_);
    l->setContentsMargins(12, 0, 0, 0);
    l->addWidget(levelsSlider_, 0, 0, 1, 6);
    l->addWidget(new QLabel("Low:", levelsStackView_), 1, 0);
    l->addWidget(lowLimitTextField_, 1, 1);
    l->addWidget(lowLimitUnitLabel_, 1, 2);
    l->addWidget(new QLabel("High:", levelsStackView_), 1, 3);
    l->addWidget(highLimitTextField_, 1, 4);
    l->addWidget(highLimitUnitLabel_, 1, 5);
    l->addWidget(limitNoteLabel_, 2, 0, 1, 6);
    l->addWidget(displayAsPigment_, 3, 0, 1, 6);
  }
  global->addWidget(levelsStackView_);

  zeroWhitePointCheckbox_ = named(new QCheckBox("Zero White Point", globalCurveControlsStackView_), "zeroWhitePointCheckbox");
  zeroWhitePointCheckbox_->setChecked(true);
  global->addWidget(zeroWhitePointCheckbox_);

  // Created without a parent; global->addLayout() takes ownership once the rows are filled.
  auto* grid = new QGridLayout;
  // Percent of change in total ink. The model gets it as a factor, so the ends -50 and 50 become
  // 0.5 and 1.5.
  totalInkBoostSlider_ = slider(globalCurveControlsStackView_, "totalInkBoostSlider", -50, 50, 0);
  totalInkBoostTextField_ = numberField(globalCurveControlsStackView_, "totalInkBoostTextField");
  blackInkBoostSlider_ = slider(globalCurveControlsStackView_, "blackInkBoostSlider", 0, 100, 50);
  blackInkBoostTextField_ = numberField(globalCurveControlsStackView_, "blackInkBoostTextField");
  curveSmoothingSlider_ = slider(globalCurveControlsStackView_, "curveSmoothingSlider", 0, 40, 0);
  curveSmoothingTextField_ = numberField(globalCurveControlsStackView_, "curveSmoothingTextField");
  // Hundredths of gamma: 20 to 180 stands for 0.2 to 1.8, and 100 is the neutral 1.
  gammaSlider_ = slider(globalCurveControlsStackView_, "gammaSlider", 20, 180, 100);
  gammaTextField_ = numberField(globalCurveControlsStackView_, "gammaTextField");
  boostAllCheckbox_ = named(new QCheckBox("Boost All Ink Channels", globalCurveControlsStackView_), "boostAllCheckbox");
  boostAllCheckbox_->setChecked(true);
  totalInkBoostTextField_->setText("0");
  blackInkBoostTextField_->setText("0");
  curveSmoothingTextField_->setText("0");
  gammaTextField_->setText("1");
  int r = 0;
  // The first entry spells out the tuple type, and the bare braces after it take that type over.
  // The checkbox uses up a row of its own, so the rows come out as total 0, black 1, checkbox 2,
  // smoothing 3 and gamma 4.
  for (auto [title, s, f] : {std::tuple<const char*, QSlider*, QLineEdit*>{"Total Ink Boost %:", totalInkBoostSlider_,
                                                                            totalInkBoostTextField_},
                             {"Black Ink Boost:", blackInkBoostSlider_, blackInkBoostTextField_},
                             {"Smoothing:", curveSmoothingSlider_, curveSmoothingTextField_},
                             {"Gamma:", gammaSlider_, gammaTextField_}}) {
    grid->addWidget(new QLabel(title, globalCurveControlsStackView_), r, 0);
    grid->addWidget(s, r, 1);
    grid->addWidget(f, r, 2);
    ++r;
    if (s == blackInkBoostSlider_) grid->addWidget(boostAllCheckbox_, r++, 1, 1, 2);
  }
  global->addLayout(grid);
  column->addWidget(globalCurveControlsStackView_);

  smoothInkChannelButton_ = named(new QPushButton("Smooth", side), "smoothInkChannelButton");
  zeroInkChannelButton_ = named(new QPushButton("Zero", side), "zeroInkChannelButton");
  cancelInkChannelButton_ = named(new QPushButton("Cancel", side), "cancelInkChannelButton");
  acceptInkChannelButton_ = named(new QPushButton("Accept", side), "acceptInkChannelButton");
  editInkChannelButtonsStackView_ = row(side,
                                        {smoothInkChannelButton_, zeroInkChannelButton_, cancelInkChannelButton_,
                                         acceptInkChannelButton_},
                                        "editInkChannelButtonsStackView");
  column->addWidget(editInkChannelButtonsStackView_);

  blockingDensityLabel_ = named(new QLabel("Black Ink Level", side), "blockingDensityLabel");
  blackInkLimitLabel_ = named(new QLabel("0", side), "blackInkLimitLabel");
  blackInkLimitLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  column->addWidget(row(side, {blockingDensityLabel_, blackInkLimitLabel_}));
  saveBlockingDensityButton_ = named(new QPushButton("Save Blocking Density", side), "saveBlockingDensityButton");
  saveBlockingDensityButton_->hide();
  dtpOpenBiteUtility_ = named(new QPushButton("Open Bite Test\u2026", side), "dtpOpenBiteUtility");
  column->addWidget(dtpOpenBiteUtility_);

  saveOptionsVStackView_ = named(new QWidget(side), "saveOptionsVStackView");
  saveInkLimitTestCheckbox_ = named(new QCheckBox("Save Blocking Density Curve", saveOptionsVStackView_),
                                    "saveInkLimitTestCheckbox");
  autoInstallQuadCurve_ = named(new QCheckBox("Install in QuadToneRIP", saveOptionsVStackView_), "autoInstallQuadCurve");
  saveQuadButton_ = named(new QPushButton("Save Quad", saveOptionsVStackView_), "saveQuadButton");
  {
    auto* l = new QVBoxLayout(saveOptionsVStackView_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(saveInkLimitTestCheckbox_);
    l->addWidget(autoInstallQuadCurve_);
    l->addWidget(saveQuadButton_);
  }
  column->addWidget(saveOptionsVStackView_);
  // Takes up the spare height, so the groups stay packed at the top when others are hidden.
  column->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(dropView_, 1);
  layout->addWidget(side);
}

// Ties each control to its handler. The choice of signal matters: clicked and activated come from
// the user only, while toggled and valueChanged also fire when code sets the value. Code that
// moves such a slider or checkbox without wanting its handler must therefore block the signal.
// editingFinished comes on Return or when the field loses focus, not on each key.
void QuadEditorViewController::connectControls() {
  connect(openQuadFileButton_, &QPushButton::clicked, this, [this] { didPressOpenQuadFile(); });
  connect(zeroWhitePointCheckbox_, &QCheckBox::toggled, this, [this] { didChangeZeroWhitePointCheckbox(); });
  connect(displayAsPigment_, &QCheckBox::toggled, this, [this] { didUpdateDisplayAsPigment(); });
  connect(totalInkBoostSlider_, &QSlider::valueChanged, this, [this] { didUpdateTotalInkBoostSlider(); });
  connect(totalInkBoostTextField_, &QLineEdit::editingFinished, this, [this] { didUpdateTotalInkBoostTextField(); });
  connect(blackInkBoostSlider_, &QSlider::valueChanged, this, [this] { didUpdateBlackInkBoostSlider(); });
  connect(blackInkBoostTextField_, &QLineEdit::editingFinished, this, [this] { didUpdateBlackInkBoostTextField(); });
  connect(boostAllCheckbox_, &QCheckBox::toggled, this, [this] { didChangeBoostAllCheckbox(); });
  connect(curveSmoothingSlider_, &QSlider::valueChanged, this, [this] { didUpdateSmoothingSlider(); });
  connect(curveSmoothingTextField_, &QLineEdit::editingFinished, this, [this] { didUpdateSmoothingTextField(); });
  connect(gammaSlider_, &QSlider::valueChanged, this, [this] { didUpdateGammaSlider(); });
  connect(gammaTextField_, &QLineEdit::editingFinished, this, [this] { didUpdateGammaTextField(); });
  connect(lowLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditLowLimitTextField(); });
  connect(highLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditHighLimitTextField(); });
  connect(levelsDisclosureButton_, &QToolButton::toggled, this, [this] { didToggleLevelsDisclosureButton(); });
  connect(inkChannelSelectionMenu_, &QComboBox::activated, this, [this] { didSelectInkChannel(); });
  connect(smoothInkChannelButton_, &QPushButton::clicked, this, [this] { didPressSmoothInkChannel(); });
  connect(zeroInkChannelButton_, &QPushButton::clicked, this, [this] { didPressZeroInkChannel(); });
  connect(acceptInkChannelButton_, &QPushButton::clicked, this, [this] { didAcceptInkChannelEdit(); });
  connect(cancelInkChannelButton_, &QPushButton::clicked, this, [this] { didCancelInkChannelEdit(); });
  connect(printerModelPopupMenu_, &QComboBox::activated, this, [this] { didChangePrinterModelSelection(); });
  connect(processCurvePopupMenu_, &QComboBox::activated, this, [this] { didChangeProcessSelection(); });
  // Uses clicked and not toggled, so the box can be cleared from code when a new curve loads
  // without the handler swapping the graph.
  connect(saveInkLimitTestCheckbox_, &QCheckBox::clicked, this, [this] { didSelectSaveBlockingDensityCurve(); });
  connect(saveQuadButton_, &QPushButton::clicked, this, [this] { didPressSaveQuad(); });
  connect(dtpOpenBiteUtility_, &QPushButton::clicked, this, [this] { showOpenBiteTest(); });
}

void QuadEditorViewController::showEvent(QShowEvent* event) {
  // Covers a window that was made without instantiateForSegue(); one that is already loaded skips
  // this.
  if (!viewLoaded_) viewDidLoad();
  QWidget::showEvent(event);
  // window() is the top-level widget, which is a different one when the editor is embedded, so the
  // title has to be set there as well.
  if (isSCDN && window()) window()->setWindowTitle("Starter Curve Setup");
}

// One-time set-up after the mode is known. The flag is raised first, and later calls, such as the
// one from showEvent(), return at once.
void QuadEditorViewController::viewDidLoad() {
  if (viewLoaded_) return;
  viewLoaded_ = true;
  setUpLimitSlider();
  inkChannelSelectionMenu_->clear();
  // These groups need a curve, a running edit or a certain mode. quadEditorDidLoad() brings back
  // the save options and, outside starter mode, the channel menu; the others appear with their
  // mode or edit.
  for (QWidget* w : {inkChannelSelectionStackView_, saveOptionsVStackView_, static_cast<QWidget*>(dtpOpenBiteUtility_),
                     SCDNStarterCurveStackView_, static_cast<QWidget*>(quadCurveEditor_), editInkChannelButtonsStackView_})
    w->hide();
  // Assigned after setUpLimitSlider(), so placing the knobs there cannot call
  // limitSliderDidChange().
  levelsSlider_->onControlChanged = [this](RangeSlider&) { limitSliderDidChange(); };
  levelsStackView_->setVisible(levelsDisclosureButton_->isChecked());
  // There is no model yet, so this leaves the limit controls empty and disabled.
  writeLimitFields();
  // Comes last because starter mode hides the limit controls that may just have been made visible.
  configureMode();
}

void QuadEditorViewController::configureMode() {
  if (isSCDN) {
    setUpStarterCurveMode();
    setWindowTitle("Starter Curve Setup");
  } else {
    saveQuadButton_->setEnabled(true);
    blockingDensityLabel_->setText("Black Ink Level");
  }
}

// Swaps file opening, limits and the channel menu for the two starter menus. The menus are filled
// from lists that the constructor took from StarterCurveTable.
void QuadEditorViewController::setUpStarterCurveMode() {
  inkChannelSelectionStackView_->hide();
  openQuadFileStackView_->hide();
  levelsStackView_->hide();
  levelsDisclosureButton_->hide();
  SCDNStarterCurveStackView_->show();
  const QSignalBlocker a(printerModelPopupMenu_), b(processCurvePopupMenu_);
  printerModelPopupMenu_->clear();
  for (const auto& m : printerModelList) printerModelPopupMenu_->addItem(qs(m));
  processCurvePopupMenu_->clear();
  for (const auto& p : processList) processCurvePopupMenu_->addItem(qs(p));
  // Nothing is loaded until the user picks, so nothing shows as picked.
  printerModelPopupMenu_->setPlaceholderText("Select a printer model\u2026");
  processCurvePopupMenu_->setPlaceholderText("Select a process\u2026");
  // A combo box makes the first item added to it current, so the index goes back to -1 after
  // filling; the placeholder text shows only then.
  printerModelPopupMenu_->setCurrentIndex(-1);
  processCurvePopupMenu_->setCurrentIndex(-1);
  // Setting the message alone repaints nothing, hence the update() that follows.
  quadGraph_->emptyStateMessage = "Select a printer model or process setting to show ink graphs.";
  quadGraph_->update();
}

// ---- opening ---------------------------------------------------------------

bool QuadEditorViewController::openFile(const fs::path& file) {
  // Accepts components only and reports whether one was loaded. A .quad file gives false here,
  // while a drop or the Open panel takes both kinds.
  if (isEditingInkChannel || !isVLNC(file)) return false;
  return loadComponentFile(file);
}

void QuadEditorViewController::dropFiles(const std::vector<fs::path>& files) {
  // Exactly one file is loaded. With several, none is picked: they are only logged and the current
  // curve stays.
  if (files.size() != 1) {
    for (const auto& file : files) curveFilesLog().notice("dropped url: file://" + file.string());
    return;
  }
  // A load would replace the model under the running edit, and Accept would then put the drawn
  // channel into a different curve.
  if (isEditingInkChannel) return;
  // Whatever is not a .vlnc goes to the quad reader, which turns away text that yields no complete
  // set of channels.
  if (isVLNC(files.front()))
    loadComponentFile(files.front());
  else
    loadQuadFile(files.front());
}

void QuadEditorViewController::didPressOpenQuadFile() {
  if (isEditingInkChannel) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Select a .quad or VLN Component (.vlnc) file";
  request.allowedTypes = {"quad", "vlnc"};
  const auto response = services.panelPresenter().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  const fs::path file = response.paths.front();
  if (isVLNC(file))
    loadComponentFile(file);
  else
    loadQuadFile(file);
}

// Reads, decodes, parses and checks the file before it touches the window, so each failure ends in
// an alert with the earlier curve, name and mode still in place.
void QuadEditorViewController::loadQuadFile(const fs::path& file) {
  const std::string name = file.filename().string();
  std::optional<std::string> text;
  try {
    // With an error code the test returns false where it would otherwise throw, so a missing file
    // or a folder simply leaves the text unset.
    std::error_code error;
    if (fs::is_regular_file(file, error)) {
      const auto bytes = platform::readFile(file);
      // An empty file leaves the text unset as well and gets the same alert as an unreadable one.
      if (!bytes.empty()) text = decodeText(bytes);
    }
  } catch (const platform::Error&) {
    text.reset();
  }
  if (!text) {
    showCannotOpenAlert("Quad", "Could not read \u201C" + name + "\u201D. Make sure the file is still there, then try again.",
                        services);
    return;
  }
  auto document = std::make_shared<QuadDataFile>();
  document->rawQuadData = QuadDataFile::linesOfText(*text);
  document->fileName = name;
  document->parseQuadData(document->rawQuadData);
  // A file that yields no complete set of channels would leave the window
  // with a model that cannot recompute; the earlier curve stays instead.
  if (!isCompleteCurveSet(document->inputQuadCurveArray) ||
      document->inkList.size() != document->inputQuadCurveArray->size()) {
    showNotAQuadCurveAlert(name, services);
    return;
  }
  // Without this saveCurve() would still see the earlier component and write a .vlnc after a .quad
  // was opened.
  leaveComponentMode();
  // More than display: suggestedCurveName() derives the name for saving from this label's text.
  quadFileNameLabel_->setText(qs(name));
  makeModel(std::move(document));
  // Noted at the very end, so a file that could not be used does not get into the recent list.
  platform::RecentDocuments::shared().noteNewRecentDocument(file);
}

// The component's counterpart to loadQuadFile(), with the same rule that the window changes only
// after all checks have passed. Returns true when the curves are loaded, and false after an alert.
bool QuadEditorViewController::loadComponentFile(const fs::path& file) {
  const std::string name = file.filename().string();
  std::optional<VLNInkComponent> codable;
  try {
    std::error_code error;
    if (fs::is_regular_file(file, error)) {
      const auto bytes = platform::readFile(file);
      // Malformed or empty JSON makes parse() throw an exception derived from std::exception,
      // which the handler below turns into the alert.
      codable = VLNInkComponent::fromJSON(nlohmann::json::parse(bytes.begin(), bytes.end()));
    }
  } catch (const std::exception&) {
    codable.reset();
  }
  if (!codable) {
    showCannotOpenAlert("VLN Component", "Could not read quad curves from \u201C" + name + "\u201D.", services);
    return false;
  }
  // The component is named after its file: "Warm.vlnc" becomes "Warm".
  VLN_InkComponent component(file.stem().string(), *codable);
  if (!isCompleteCurveSet(component.curveArray)) {
    showCannotOpenAlert("VLN Component", "\u201C" + name + "\u201D does not contain a complete set of quad curves.",
                        services);
    return false;
  }
  auto document = std::make_shared<QuadDataFile>();
  // Input and output both start as the component's curves, so the document has an output even
  // before a recompute writes one.
  document->inputQuadCurveArray = component.curveArray;
  document->outputQuadCurveArray = component.curveArray;
  // A component without ink labels is accepted and gets an empty list, whereas a .quad file must
  // bring one label for each channel.
  document->inkList = component.inkList.value_or(std::vector<std::string>{});
  document->fileName = name;
  document->quadNotes = component.notes;
  // Moved only after the document has copied the curves, labels and notes out of it. The stored
  // component is the base that saveComponent() later merges the edited curves into.
  loadedComponent = std::move(component);
  loadedComponentURL = file;
  quadFileNameLabel_->setText(qs(name));
  makeModel(std::move(document));
  enterComponentMode();
  platform::RecentDocuments::shared().noteNewRecentDocument(file);
  return true;
}

void QuadEditorViewController::enterComponentMode() {
  // The title is remembered only the first time. A second component opened in a row would
  // otherwise store "Save Component" as the title to go back to.
  if (!defaultSaveButtonTitle) defaultSaveButtonTitle = saveQuadButton_->text().toStdString();
  saveQuadButton_->setText("Save Component");
  // Saving a component installs nothing, so the box is cleared and locked. leaveComponentMode()
  // unlocks it again but does not restore an earlier tick.
  autoInstallQuadCurve_->setChecked(false);
  autoInstallQuadCurve_->setEnabled(false);
}

void QuadEditorViewController::leaveComponentMode() {
  // Does nothing when no component is open, so loadQuadFile() can call it each time.
  if (!loadedComponent) return;
  loadedComponent.reset();
  loadedComponentURL.reset();
  autoInstallQuadCurve_->setEnabled(true);
  if (defaultSaveButtonTitle) saveQuadButton_->setText(qs(*defaultSaveButtonTitle));
}

// Replaces the model with one for the given document. Boosts, scale and gamma are carried over
// from the controls to the model; smoothing, limits and white point go the other way, from model
// to controls. One recompute() at the end then works with all the settings in place.
void QuadEditorViewController::makeModel(std::shared_ptr<QuadDataFile> document) {
  const bool boostAll = boostAllCheckbox_->isChecked();
  // Read from the field, which keeps a typed fraction that the whole-number slider rounds away.
  // Text that does not parse counts as 0.
  const double b = platform::parseDouble(blackInkBoostTextField_->text().toStdString()).value_or(0);
  const double t = totalInkBoostValue();
  const double g = gammaSliderValue();
  // The old model goes first: it must not report into the new curve.
  model_.reset();
  model_ = std::make_unique<QuadEditorModel>(std::move(document), reports_);
  showNewModelsOwnSettings();
  // The model's gamma runs opposite to the control: 1 stays 1, 1.2 becomes 0.8, and the control's
  // ends 0.2 and 1.8 change places.
  model_->gamma = 2 - g;
  model_->mainBoost = b;
  // Percent to factor: 10 gives 1.1, and -50 gives 0.5.
  model_->mainScale = 1 + t / 100;
  model_->boostAll = boostAll;
  model_->boostYellow = !boostAll && !isGravure;
  model_->recompute();
}

// Reads a shipped curve without alerts: null means that it could not be read or is not UTF-8. A
// text that parses to no curves still comes back as a document, so callers have to look at its
// curve arrays themselves.
std::shared_ptr<QuadDataFile> QuadEditorViewController::readBundledQuad(const fs::path& file) const {
  std::string text;
  try {
    const auto bytes = platform::readFile(file);
    text.assign(bytes.begin(), bytes.end());
  } catch (const platform::Error&) {
    return nullptr;
  }
  // Shipped curves are UTF-8; anything else is not one of ours.
  if (!platform::isValidUTF8(text)) return nullptr;
  auto document = std::make_shared<QuadDataFile>();
  document->rawQuadData = QuadDataFile::linesOfText(text);
  document->fileName = file.filename().string();
  document->parseQuadData(document->rawQuadData);
  return document;
}

// ---- what the model reports -------------------------------------------------

void QuadEditorViewController::showReadout(const Curves& curves, bool isP700) {
  // The number is kept besides the label text, because saveCurve() puts it into the notes and the
  // file name of a starter curve.
  blackReadout_ = blackReadout(curves, isP700);
  blackInkLimitLabel_->setText(qs(formatted(blackReadout_)));
}

void QuadEditorViewController::showGraph(const Curves& curves) {
  // The graph keeps its old picture when given no channels at all. One channel without points does
  // clear it, and the empty-state message can show.
  quadGraph_->quadCurve = curves.empty() ? Curves{{}} : curves;
  quadGraph_->drawCurves();
}

// Fits the window to a newly loaded curve: channel menu, graph labels, the comparison curves,
// readout and save options.
void QuadEditorViewController::quadEditorDidLoad(const Curves& curves, const std::vector<std::string>& inkList) {
  if (!isSCDN) {
    inkChannelSelectionMenu_->clear();
    for (const auto& ink : inkList) inkChannelSelectionMenu_->addItem(qs(ink));
    // The pop-up names the channel a choice edits: the first, until another is chosen.
    inkChannelSelectionMenu_->setCurrentIndex(inkList.empty() ? -1 : 0);
    saveBlockingDensityButton_->hide();
    inkChannelSelectionStackView_->show();
  }
  quadGraph_->inkList = inkList;
  // Kept as the unedited state to compare with. The graph does not draw it while showOGCurves is
  // false.
  quadGraph_->ogQuadCurve = curves;
  quadGraph_->showOGCurves = false;
  showGraph(curves);
  showReadout(curves, false);
  saveOptionsVStackView_->show();
  // Clearing the box from code does not run its handler. It has to be clear for the recomputed
  // curves to show, since quadEditorDidUpdate() holds them back while it is ticked.
  saveInkLimitTestCheckbox_->setChecked(false);
}

void QuadEditorViewController::quadEditorDidUpdate(const Curves& curves) {
  // A ticked box means that the graph shows the test curve. New results then change neither graph
  // nor readout; unticking fetches them from the document.
  if (!saveInkLimitTestCheckbox_->isChecked()) {
    quadGraph_->quadCurve = curves;
    // model_ is null while makeModel() is swapping models, so a report in that span counts as not
    // P700.
    showReadout(curves, model_ && model_->isP700);
  }
  quadGraph_->drawCurves();
}

// Curves computed off the model's own recompute become its output.
void QuadEditorViewController::storeOutput(const Curves& curves) {
  if (!model_) return;
  // Two copies have to agree: channel edits start from the model's output, while saving and
  // unticking the test curve read the document's.
  model_->outputQuadCurve = curves;
  if (model_->quadData) model_->quadData->outputQuadCurveArray = curves;
}

// Takes in curves that the model has scaled by itself, and makes the total ink controls show the
// factor it used: a scale of 1.08 puts the slider at 8.
void QuadEditorViewController::quadEditorDidScale(const Curves& curves, double scale) {
  quadGraph_->quadCurve = curves;
  showReadout(curves, model_ && model_->isP700);
  {
    // Unblocked, the slider's handler would write its rounded percentage back to the model and
    // recompute over the curves just received.
    const QSignalBlocker block(totalInkBoostSlider_);
    // The clamp keeps the rounded number within what an int can hold. The slider then limits it to
    // its own -50 to 50, while the field shows the full percentage.
    totalInkBoostSlider_->setValue(int(std::lround(std::clamp((scale - 1) * 100, -1e6, 1e6))));
  }
  totalInkBoostTextField_->setText(qs(formatted((scale - 1) * 100)));
  storeOutput(curves);
  quadGraph_->drawCurves();
}

void QuadEditorViewController::quadEditorDidUpdateAsync(const Curves& curves) {
  quadEditorDidUpdate(curves);
  storeOutput(curves);
}

// The value is remembered even when no curve is loaded; with a model it is applied at once.
void QuadEditorViewController::openBiteLimitDidChange(double blackEnd) {
  openBiteTargetDensity = blackEnd;
  if (model_) model_->setInkLimit(blackEnd);
}

// ---- whole-curve adjustments ------------------------------------------------

double QuadEditorViewController::gammaSliderValue() const { return gammaSlider_->value() / kGammaSteps; }
double QuadEditorViewController::totalInkBoostValue() const { return totalInkBoostSlider_->value(); }
// Shifts the slider's 0 to 100 to a boost of -50 to 50: 65 gives 15, and the middle, 50, gives 0.
double QuadEditorViewController::blackInkBoostValue() const { return blackInkBoostSlider_->value() - 50; }

void QuadEditorViewController::recompute() {
  // Does nothing before a curve is loaded, so handlers may call it at any time.
  if (model_) model_->recompute();
}

// Works out both flags from the one checkbox. Ticked gives boostAll and no separate yellow;
// unticked gives boostYellow, except in photogravure mode, where both are off.
void QuadEditorViewController::applyBoostFlags() {
  if (!model_) return;
  model_->boostAll = boostAllCheckbox_->isChecked();
  model_->boostYellow = !boostAllCheckbox_->isChecked() && !isGravure;
}

void QuadEditorViewController::didChangeZeroWhitePointCheckbox() {
  if (!model_) return;
  model_->zeroFirstQuad = zeroWhitePointCheckbox_->isChecked();
  recompute();
}

void QuadEditorViewController::didUpdateTotalInkBoostSlider() {
  if (isEditingInkChannel) return;
  // The field follows the slider even without a model, so the two agree when makeModel() reads the
  // controls.
  totalInkBoostTextField_->setText(qs(formatted(totalInkBoostValue())));
  if (!model_) return;
  model_->mainScale = 1 + totalInkBoostValue() / 100;
  recompute();
}

// A typed number outside the slider's range is taken as the nearest end, and
// one that is not a number puts the field back: the model only ever sees
// values its sliders can give.
void QuadEditorViewController::didUpdateTotalInkBoostTextField() {
  if (isEditingInkChannel) return;
  const auto v = typedNumber(totalInkBoostTextField_);
  // 80 typed becomes 50, and so a factor of 1.5. Without a number the slider's value is put back.
  const double value = v ? std::clamp(*v, double(totalInkBoostSlider_->minimum()), double(totalInkBoostSlider_->maximum()))
                         : totalInkBoostValue();
  totalInkBoostTextField_->setText(qs(formatted(value)));
  {
    // Without the block the slider's handler would replace the typed number by a whole one. As it
    // is, 2.5 moves the slider to 3 while the field keeps 2.5 and the model gets 1.025.
    const QSignalBlocker block(totalInkBoostSlider_);
    totalInkBoostSlider_->setValue(int(std::lround(value)));
  }
  // Unreadable text has only put the field back; no setting changed, so there is nothing to
  // recompute.
  if (!v || !model_) return;
  model_->mainScale = 1 + value / 100;
  recompute();
}

void QuadEditorViewController::didUpdateBlackInkBoostSlider() {
  if (isEditingInkChannel) return;
  blackInkBoostTextField_->setText(qs(formatted(blackInkBoostValue())));
  if (!model_) return;
  model_->mainBoost = blackInkBoostValue();
  // boostYellow depends on isGravure, which a starter choice can change, so the flags are worked
  // out again along with the boost.
  applyBoostFlags();
  recompute();
}

void QuadEditorViewController::didUpdateBlackInkBoostTextField() {
  if (isEditingInkChannel) return;
  const auto v = typedNumber(blackInkBoostTextField_);
  // Clamped on the field's own scale, since the slider's ends are 0 and 100 and not -50 and 50.
  const double value = v ? std::clamp(*v, -50.0, 50.0) : blackInkBoostValue();
  blackInkBoostTextField_->setText(qs(formatted(value)));
  {
    const QSignalBlocker block(blackInkBoostSlider_);
    // Back to the slider's scale: a boost of 12.5 puts it at 63, while the model gets the exact
    // 12.5.
    blackInkBoostSlider_->setValue(int(std::lround(value + 50)));
  }
  if (!v || !model_) return;
  model_->mainBoost = value;
  applyBoostFlags();
  recompute();
}

void QuadEditorViewController::didChangeBoostAllCheckbox() {
  if (!model_) return;
  applyBoostFlags();
  recompute();
}

void QuadEditorViewController::didUpdateSmoothingSlider() {
  if (isEditingInkChannel) return;
  const int value = curveSmoothingSlider_->value();
  curveSmoothingTextField_->setText(QString::number(value));
  if (!model_) return;
  model_->mainSmoothing = value;
  recompute();
}

void QuadEditorViewController::didUpdateSmoothingTextField() {
  if (isEditingInkChannel) return;
  const auto v = typedNumber(curveSmoothingTextField_);
  // Smoothing is a whole number, so a fraction is cut off and not rounded: 7.9 gives 7, -3 gives 0
  // and 60 gives 40. Both steps run on doubles before the cast, because a huge typed number would
  // not fit an int.
  const int value = v ? int(std::clamp(std::trunc(*v), double(curveSmoothingSlider_->minimum()),
                                       double(curveSmoothingSlider_->maximum())))
                      : curveSmoothingSlider_->value();
  curveSmoothingTextField_->setText(QString::number(value));
  {
    const QSignalBlocker block(curveSmoothingSlider_);
    curveSmoothingSlider_->setValue(value);
  }
  if (!v || !model_) return;
  model_->mainSmoothing = value;
  recompute();
}

void QuadEditorViewController::didUpdateGammaSlider() {
  if (isEditingInkChannel) return;
  gammaTextField_->setText(qs(formatted(gammaSliderValue())));
  if (!model_) return;
  model_->gamma = 2 - gammaSliderValue();
  recompute();
}

void QuadEditorViewController::didUpdateGammaTextField() {
  if (isEditingInkChannel) return;
  const auto v = typedNumber(gammaTextField_);
  // The slider's ends are in hundredths, so they are divided down first: 3 typed gives 1.8, and 0
  // gives 0.2.
  const double value =
      v ? std::clamp(*v, gammaSlider_->minimum() / kGammaSteps, gammaSlider_->maximum() / kGammaSteps) : gammaSliderValue();
  gammaTextField_->setText(qs(formatted(value)));
  {
    const QSignalBlocker block(gammaSlider_);
    gammaSlider_->setValue(int(std::lround(value * kGammaSteps)));
  }
  if (!v || !model_) return;
  // The model gets the typed value, not the slider's: 0.456 puts the slider at 46 but the model's
  // gamma at 1.544.
  model_->gamma = 2 - value;
  recompute();
}

// ---- limits -----------------------------------------------------------------

void QuadEditorViewController::setUpLimitSlider() {
  levelsSlider_->setKnobStyle(RangeSlider::RangeSliderKnobStyle::square);
  // The slider works in fractions from 0 to 1. Fields and model use other units, converted in
  // writeLimitFields() and limitSliderDidChange().
  levelsSlider_->setMaxValue(1);
  levelsSlider_->setMinValue(0);
  levelsSlider_->setStart(0);
  levelsSlider_->update();
  levelsSlider_->setEnd(1);
  levelsSlider_->update();
}

// Writes both limit fields from the knobs, as ink percent or as levels. The knobs are the source,
// so a call also undoes typed text that was not accepted.
void QuadEditorViewController::writeLimitFields() {
  const bool pigment = displayAsPigment_->isChecked();
  lowLimitUnitLabel_->setText(pigment ? "%" : "level");
  highLimitUnitLabel_->setText(pigment ? "%" : "level");
  // Without a curve there is no band to limit: the controls wait, empty.
  const bool loaded = model_ != nullptr;
  for (QWidget* control : std::initializer_list<QWidget*>{levelsSlider_, lowLimitTextField_, highLimitTextField_})
    control->setEnabled(loaded);
  if (!loaded) {
    lowLimitTextField_->clear();
    highLimitTextField_->clear();
    return;
  }
  lowLimitTextField_->setText(qs(formatted(limitFieldValue(levelsSlider_->start(), pigment))));
  highLimitTextField_->setText(qs(formatted(limitFieldValue(levelsSlider_->end(), pigment))));
}

// An empty reason clears the text and hides the label, so the note takes up no room when there is
// nothing to explain.
void QuadEditorViewController::showLimitNote(const std::string& reason) {
  limitNoteLabel_->setText(qs(reason));
  limitNoteLabel_->setVisible(!reason.empty());
}

void QuadEditorViewController::limitSliderDidChange() {
  // The band has changed, so a refusal that referred to the old one no longer applies.
  showLimitNote();
  writeLimitFields();
  // The model takes limits on a scale of 0 to 255: knobs at 0.2 and 1 give 51 and 255.
  if (model_) model_->setLimits(levelsSlider_->start() * 255, levelsSlider_->end() * 255);
}

void QuadEditorViewController::didEditLowLimitTextField() { didEditLimitTextField(true); }
void QuadEditorViewController::didEditHighLimitTextField() { didEditLimitTextField(false); }

// Turns a typed limit into a knob position. The text becomes a fraction, the fraction is checked
// against the other limit, and then the knob moves or the user is told why not.
void QuadEditorViewController::didEditLimitTextField(bool low) {
  const auto typed = typedNumber(low ? lowLimitTextField_ : highLimitTextField_);
  const auto fraction = typed ? limitFractionFromField(*typed, displayAsPigment_->isChecked()) : std::nullopt;
  // Not a number, or one that gives no fraction in the current unit: the field goes back to the
  // limit in force, without a note.
  if (!fraction) {
    writeLimitFields();
    return;
  }
  const double min = levelsSlider_->minValue();
  // Positions are taken relative to the slider's range and converted back below. With the range 0
  // to 1 from setUpLimitSlider() nothing changes: 0.25 stays 0.25.
  const double span = levelsSlider_->maxValue() - min;
  const auto old = levelsSlider_->selection();
  // The other field's text goes along, so a refusal can quote that limit as the user sees it.
  const QLineEdit* other = low ? highLimitTextField_ : lowLimitTextField_;
  const TypedLimit typedBand = bandAfterTypedLimit({old.start, old.end}, low, (*fraction - min) / span,
                                                   displayAsPigment_->isChecked(), other->text().toStdString());
  if (typedBand.refusal) {
    // The refused number disappears from the field, and the note explains why.
    writeLimitFields();
    showLimitNote(*typedBand.refusal);
    return;
  }
  if (low)
    levelsSlider_->setStart(min + typedBand.band.start * span);
  else
    levelsSlider_->setEnd(min + typedBand.band.end * span);
  levelsSlider_->update();
  // Typed limits take the same way as dragged ones from here on: the note is cleared, both fields
  // are rewritten and the model is told.
  limitSliderDidChange();
}

// Changes only how the limits read; the knobs and the model keep their values.
void QuadEditorViewController::didUpdateDisplayAsPigment() {
  // A reason names the other limit in the form it was typed in.
  showLimitNote();
  writeLimitFields();
}

void QuadEditorViewController::didToggleLevelsDisclosureButton() {
  levelsDisclosureButton_->setArrowType(levelsDisclosureButton_->isChecked() ? Qt::DownArrow : Qt::RightArrow);
  levelsStackView_->setVisible(levelsDisclosureButton_->isChecked());
}

// ---- editing one channel ----------------------------------------------------

void QuadEditorViewController::setGlobalControlsEnabled(bool enabled) {
  for (QSlider* s : {blackInkBoostSlider_, totalInkBoostSlider_, gammaSlider_}) s->setEnabled(enabled);
  // The fields become read-only and not disabled, so their numbers can still be selected and
  // copied.
  for (QLineEdit* f : {blackInkBoostTextField_, totalInkBoostTextField_, gammaTextField_}) f->setReadOnly(!enabled);
}

// Starts editing the chosen channel: it takes a copy of the values, swaps the graph for the
// channel editor and locks saving and the boost and gamma controls. Choosing another channel while
// an edit is open starts over with that one; what was drawn before was never given to the model.
void QuadEditorViewController::didSelectInkChannel() {
  if (!model_ || !model_->outputQuadCurve) return;
  const int index = inkChannelSelectionMenu_->currentIndex();
  if (index < 0) return;
  currentlyEditingCurveIndex = index;
  if (std::size_t(index) >= model_->outputQuadCurve->size()) return;
  // Taken from the output and not the input, so the user draws on the curve as shown, with the
  // current adjustments in it.
  preEditChannelData = (*model_->outputQuadCurve)[std::size_t(index)];
  quadGraph_->hide();
  quadCurveEditor_->show();
  globalCurveControlsStackView_->hide();
  editInkChannelButtonsStackView_->show();
  // The points are laid out in the editor's size, so it is laid out first.
  if (dropView_->layout()) dropView_->layout()->activate();
  quadCurveEditor_->originalCurveValues = quadCurveEditor_->load(*preEditChannelData);
  quadCurveEditor_->beginEdit(*preEditChannelData);
  // A new edit starts on the first point, not where the last one ended.
  quadCurveEditor_->editingCurrentPoint = 0;
  // A channel that yields no points gets a default point, since front() needs at least one
  // element.
  quadCurveEditor_->activePoint =
      quadCurveEditor_->inputCurveValues.empty() ? QPointF() : quadCurveEditor_->inputCurveValues.front();
  quadCurveEditor_->showOriginalCurve = true;
  const CurveColor color = inkLineColor(inkChannelSelectionMenu_->itemText(index).toStdString());
  quadCurveEditor_->lineColor = QColor::fromRgbF(float(color.rgb.red), float(color.rgb.green), float(color.rgb.blue));
  quadCurveEditor_->update();
  saveQuadButton_->setEnabled(false);
  setGlobalControlsEnabled(false);
  // From here on the handlers that check this flag return early, until endChannelEdit() clears it.
  isEditingInkChannel = true;
}

// Smooth and Zero work on the editor's points only; the model hears of them when the edit is
// accepted.
void QuadEditorViewController::didPressSmoothInkChannel() { quadCurveEditor_->smoothControlPoints(); }
void QuadEditorViewController::didPressZeroInkChannel() { quadCurveEditor_->zeroControlPoints(); }

void QuadEditorViewController::didAcceptInkChannelEdit() {
  if (!model_) return;
  globalCurveControlsStackView_->show();
  editInkChannelButtonsStackView_->hide();
  // Comes before the two questions below, so that an edit still in progress counts towards the
  // drawing.
  quadCurveEditor_->commitEdits();
  // Points as they were loaded are no drawing: the channel keeps its values.
  const bool drawn = !quadCurveEditor_->isUnmoved();
  // An untouched channel becomes an empty list, which the next step skips. Resampling it from its
  // points could change values the user never moved.
  const std::vector<double> channel = drawn ? quadCurveEditor_->drawnValues() : std::vector<double>{};
  // The controls go to rest only when the model took the channel. Otherwise they keep showing the
  // adjustments that are still applied.
  if (!channel.empty() && model_->acceptDrawnChannel(currentlyEditingCurveIndex, channel)) showNeutralAdjustments();
  // Drawn from the model in either case, so the graph shows what would be saved and not the
  // editor's points.
  showGraph(model_->outputQuadCurve.value_or(Curves{}));
  saveQuadButton_->setEnabled(true);
  preEditChannelData.reset();
  endChannelEdit();
}

// The adjustments went into the curve: their controls show them at rest.
void QuadEditorViewController::showNeutralAdjustments() {
  {
    const QSignalBlocker a(totalInkBoostSlider_), b(blackInkBoostSlider_), c(curveSmoothingSlider_), d(gammaSlider_);
    totalInkBoostSlider_->setValue(0);
    // The middle of this slider, which reads as a boost of 0.
    blackInkBoostSlider_->setValue(50);
    curveSmoothingSlider_->setValue(0);
    gammaSlider_->setValue(int(kGammaSteps));
  }
  totalInkBoostTextField_->setText("0");
  blackInkBoostTextField_->setText("0");
  curveSmoothingTextField_->setText("0");
  gammaTextField_->setText(qs(formatted(1)));
  // The model already has the full band; the knobs only follow it.
  showFullLimitBand();
}

// A new model keeps its own limits, smoothing and zeroed white point rather
// than reading their controls, so the controls follow it.
void QuadEditorViewController::showNewModelsOwnSettings() {
  {
    // makeModel() calls this before it has set gamma and boosts. With signals on, the handlers
    // would recompute the new model with half of its settings.
    const QSignalBlocker a(curveSmoothingSlider_), b(zeroWhitePointCheckbox_);
    curveSmoothingSlider_->setValue(model_->mainSmoothing);
    zeroWhitePointCheckbox_->setChecked(model_->zeroFirstQuad);
  }
  curveSmoothingTextField_->setText(QString::number(model_->mainSmoothing));
  showFullLimitBand();
}

void QuadEditorViewController::showFullLimitBand() {
  // The slider reports through this function object and not through a Qt signal, so a signal
  // blocker would not silence it. It is taken out while the knobs move, so that
  // limitSliderDidChange() does not write to the model, and then put back.
  auto changed = std::exchange(levelsSlider_->onControlChanged, nullptr);
  levelsSlider_->setStart(levelsSlider_->minValue());
  levelsSlider_->setEnd(levelsSlider_->maxValue());
  levelsSlider_->onControlChanged = std::move(changed);
  levelsSlider_->update();
  showLimitNote();
  // model_ is already set when makeModel() gets here, so this also enables the limit controls for
  // the first curve.
  writeLimitFields();
}

void QuadEditorViewController::didCancelInkChannelEdit() {
  // The edit never reached the model: its input stays as it was, so the
  // adjustments are not applied to the shown channel a second time.
  if (preEditChannelData && model_) {
    // The model's output still holds the channel as it was, so drawing it is all that undoing
    // takes.
    showGraph(model_->outputQuadCurve.value_or(Curves{}));
    preEditChannelData.reset();
  }
  // Also restores the controls the edit hid.
  globalCurveControlsStackView_->show();
  editInkChannelButtonsStackView_->hide();
  saveQuadButton_->setEnabled(true);
  endChannelEdit();
}

// The common end of accepting and cancelling: it brings the graph back and clears the flag, which
// lets loading, saving and adjustments through again. The channel menu returns only outside
// starter mode.
void QuadEditorViewController::endChannelEdit() {
  quadCurveEditor_->hide();
  quadGraph_->show();
  isEditingInkChannel = false;
  setGlobalControlsEnabled(true);
  if (!isSCDN) inkChannelSelectionStackView_->show();
  quadGraph_->drawCurves();
}

// ---- starter curves ---------------------------------------------------------

void QuadEditorViewController::didChangePrinterModelSelection() {
  printerModel = printerModelPopupMenu_->currentText().toStdString();
  // Hidden, not removed: the item indices pick the suggested name.
  if (auto* list = qobject_cast<QListView*>(processCurvePopupMenu_->view()))
    list->setRowHidden(5, printerModel == "P700/P900");
  loadStarterCurve(printerModel, process);
  showStarterChoice();
}

// Loads the curve for the new process together with the printer model chosen so far.
void QuadEditorViewController::didChangeProcessSelection() {
  process = processCurvePopupMenu_->currentText().toStdString();
  loadStarterCurve(printerModel, process);
  showStarterChoice();
  // A ticked test-curve box locks these controls; a new process choice unlocks them.
  setGlobalControlsEnabled(true);
  recompute();
}

// The first pick loads with the other pop-up's default; both then name what
// the curve was looked up with.
void QuadEditorViewController::showStarterChoice() {
  // The menus are set from the stored names. A name that is not in its menu gives index -1, which
  // shows nothing as picked.
  const QSignalBlocker a(printerModelPopupMenu_), b(processCurvePopupMenu_);
  printerModelPopupMenu_->setCurrentIndex(printerModelPopupMenu_->findText(qs(printerModel)));
  processCurvePopupMenu_->setCurrentIndex(processCurvePopupMenu_->findText(qs(process)));
}

// Looks up the starter curve and its test curve and loads the former. The mode is set up before
// loading, because makeModel() reads isGravure to decide on the yellow boost.
void QuadEditorViewController::loadStarterCurve(const std::string& model, const std::string& chosenProcess) {
  // Cleared for each choice; setUpOpenBiteMode() raises it again for photogravure.
  useOpenBite = false;
  const auto choice = StarterCurveTable::lookUp(model, chosenProcess);
  if (choice.testCurve) {
    blockingCurveFileName = *choice.testCurve;
    if (choice.photogravure) {
      // In photogravure one file serves both purposes: as the test curve to save and as the curve
      // of the open-bite window.
      openBiteFileName = *choice.testCurve;
      setUpOpenBiteMode();
    } else {
      setUpBlockingDensityMode();
    }
  }
  if (const auto file = StarterCurveTable::resource(resourceFolder, choice.starterCurve)) {
    loadQuadFile(*file);
    recompute();
    return;
  }
  // A single channel without points wipes the previous picture, so the message about the missing
  // curve has room to show.
  quadGraph_->quadCurve = Curves{{}};
  quadGraph_->emptyStateMessage = qs("Starter curve \"" + choice.starterCurve +
                                     "\" is missing from this app. Please report this.");
  quadGraph_->drawCurves();
  quadGraph_->update();
}

// Switches labels and buttons to photogravure. The caller has already set openBiteFileName, which
// showOpenBiteTest() needs.
void QuadEditorViewController::setUpOpenBiteMode() {
  useOpenBite = true;
  isGravure = true;
  dtpOpenBiteUtility_->show();
  saveInkLimitTestCheckbox_->setText("Save DTP Open Bite Curve");
  blockingDensityLabel_->setText("Maximum Black Percentage");
}

// The counterpart for the other processes. Clearing openBiteFileName makes showOpenBiteTest()
// return null; useOpenBite needs no change here, as loadStarterCurve() has cleared it.
void QuadEditorViewController::setUpBlockingDensityMode() {
  saveInkLimitTestCheckbox_->setText("Save Blocking Density Curve");
  openBiteFileName.reset();
  isGravure = false;
  dtpOpenBiteUtility_->hide();
  blockingDensityLabel_->setText("White Point Blocking Density");
}

// Null has two causes: no test curve belongs to the choice, which stays silent, or its file is
// missing or unreadable, which shows an alert. Callers can simply stop on null.
std::shared_ptr<QuadDataFile> QuadEditorViewController::readTestCurve() {
  if (!blockingCurveFileName) return nullptr;
  const auto file = StarterCurveTable::resource(resourceFolder, *blockingCurveFileName);
  auto test = file ? readBundledQuad(*file) : nullptr;
  if (!test) showMissingTestCurve(*blockingCurveFileName);
  return test;
}

void QuadEditorViewController::showMissingTestCurve(const std::string& name) {
  showQuadToolAlert("Test curve \"" + name + "\" is missing from this app. Please report this.", "",
                    platform::AlertStyle::warning, services);
}

// Switches the graph between the test curve and the working curve. Adjustments are locked while
// the test curve shows, since they do not affect it.
void QuadEditorViewController::didSelectSaveBlockingDensityCurve() {
  if (saveInkLimitTestCheckbox_->isChecked()) {
    setGlobalControlsEnabled(false);
    const auto test = readTestCurve();
    if (!test) return;
    Curves curves;
    // A test file without channels falls back to the model's current output, so the graph does not
    // go blank.
    if (test->inputQuadCurveArray && !test->inputQuadCurveArray->empty())
      curves = *test->inputQuadCurveArray;
    else if (model_ && model_->outputQuadCurve)
      curves = *model_->outputQuadCurve;
    // Changes the graph only; the black readout goes on describing the working curve.
    showGraph(curves);
  } else {
    setGlobalControlsEnabled(true);
    // Borrowed from the model for the length of this call. With no document or no output, an empty
    // set clears the graph.
    const auto* document = model_ ? model_->quadData.get() : nullptr;
    showGraph(document && document->outputQuadCurveArray ? *document->outputQuadCurveArray : Curves{});
  }
}

// Opens the test window on a freshly read curve and returns it. Null means that the current
// process has no open-bite curve or, after an alert, that the curve is missing or incomplete.
VLNOpenBiteTestViewController* QuadEditorViewController::showOpenBiteTest() {
  if (!openBiteFileName) return nullptr;
  const auto file = StarterCurveTable::resource(resourceFolder, *openBiteFileName);
  auto document = file ? readBundledQuad(*file) : nullptr;
  if (!document || !isCompleteCurveSet(document->inputQuadCurveArray)) {
    showMissingTestCurve(*openBiteFileName);
    return nullptr;
  }
  // At most one test window exists: an earlier one is deleted, as the new one starts from its own
  // document.
  if (openBiteWindow_) delete openBiteWindow_.data();
  openBiteWindow_ = new VLNOpenBiteTestViewController(std::move(document), openBite_, this);
  // Made here with its test curve rather than by the registry, it still is that segue's scene.
  openBiteWindow_->setProperty(platform::SceneRegistry::sceneProperty,
                               QString("%1/%2").arg(VLNOpenBiteTestViewController::segueIdentifier,
                                                    VLNOpenBiteTestViewController::controllerIdentifier));
  // Makes it a window of its own rather than a part of the editor. It comes before show(), because
  // changing window flags hides a widget that is already visible.
  openBiteWindow_->setWindowFlag(Qt::Window);
  openBiteWindow_->show();
  return openBiteWindow_;
}

// ---- saving -----------------------------------------------------------------

std::string QuadEditorViewController::suggestedCurveName() const {
  // The menu position picks the name, so the process list has to keep the order that
  // StarterCurveTable::suggestedName() expects.
  if (isSCDN) return StarterCurveTable::suggestedName(processCurvePopupMenu_->currentIndex());
  // The file's name without ".quad", made one the save panel accepts.
  return suggestedQuadFileName(quadFileNameLabel_->text().toStdString(), "-Edit");
}

void QuadEditorViewController::didPressSaveQuad() {
  if (isEditingInkChannel) return;
  saveCurve();
}

// Turns curves into .quad text and offers to save it. makeQuadText() returns either a problem or
// the text, so no save panel opens for curves that cannot be written; a document without ink
// labels is left alone.
void QuadEditorViewController::presentQuad(QuadDataFile& document, const Curves& curves, const std::string& name) {
  if (document.inkList.empty()) return;
  const auto result = document.makeQuadText(curves.empty() ? Curves{{}} : curves);
  if (const auto* problem = std::get_if<QuadSaveProblem>(&result)) {
    QuadDataFile::showSaveProblem(*problem, services.alerts);
    return;
  }
  document.presentSavePanel(std::get<QuadText>(result).text, name, services);
}

// Picks one of three ways to save: the shipped test curve in starter mode with its box ticked, a
// component outside starter mode when one is open, and the model's document in the remaining
// cases.
void QuadEditorViewController::saveCurve() {
  if (isSCDN && saveInkLimitTestCheckbox_->isChecked()) {
    const auto test = readTestCurve();
    if (!test) return;
    // A test curve is marked for installation whatever the install checkbox says.
    test->autoInstall = true;
    // A shipped test curve is saved as it ships.
    if (!test->outputQuadCurveArray) test->outputQuadCurveArray = test->inputQuadCurveArray;
    if (!test->outputQuadCurveArray || test->inkList.empty()) return;
    presentQuad(*test, *test->outputQuadCurveArray, suggestedCurveName() + "_BlockingDensityTest");
    return;
  }
  if (!isSCDN && loadedComponent) {
    saveComponent();
    return;
  }
  if (!model_ || !model_->quadData) return;
  QuadDataFile& document = *model_->quadData;
  std::string name = suggestedCurveName();
  if (isSCDN) {
    // The fields, not the sliders: they hold the typed fractions.
    document.quadNotes = starterCurveNotes(process, blackReadout_,
                                           typedNumber(totalInkBoostTextField_).value_or(totalInkBoostValue()),
                                           boostAllCheckbox_->isChecked(),
                                           typedNumber(blackInkBoostTextField_).value_or(blackInkBoostValue()));
    // The readout goes into the name in hundredths: 0.42 adds "-K42".
    name += "-K" + std::to_string(std::lround(blackReadout_ * 100));
  }
  document.autoInstall = autoInstallQuadCurve_->isChecked();
  presentQuad(document, document.outputQuadCurveArray.value_or(Curves{}), name);
}

void QuadEditorViewController::saveComponent() {
  if (!loadedComponent || !model_ || !model_->quadData) return;
  const auto& output = model_->quadData->outputQuadCurveArray;
  if (!output || output->empty()) return;
  // Merged and turned into text now, before the panel is queued, so the file holds the curves as
  // they were when the button was pressed.
  const VLN_InkComponent component = editedComponent(*loadedComponent, model_->quadData->inkList, *output);
  const auto text = componentFileText(component);
  if (!text) return;
  // The opened file's name comes first, so "Warm.vlnc" leads to the suggestion "Warm-edit"; the
  // component's own name serves only without a file.
  const std::string stem = loadedComponentURL ? loadedComponentURL->stem().string() : component.name;
  // The panel runs on the next turn, as a sheet would, and only while the
  // window is open.
  platform::mainQueue().async([window = QPointer<QuadEditorViewController>(this), text = *text, stem] {
    if (!window) return;
    platform::FilePanelRequest request;
    request.kind = platform::FilePanelKind::save;
    request.canCreateDirectories = true;
    request.allowedTypes = {"vlnc"};
    request.suggestedName = stem + "-edit";
    const auto response = window->services.panelPresenter().runModal(request);
    // Checked a second time because events still run while the panel is open, and the window may
    // have been closed in the meantime.
    if (!window || !response.confirmed || response.paths.empty()) return;
    window->writeComponent(response.paths.front(), text);
  });
}

void QuadEditorViewController::writeComponent(const fs::path& file, const std::string& text) {
  try {
    platform::writeFileAtomically(file, text);
  } catch (const platform::Error& error) {
    // After a failed write the file is neither listed as recent nor revealed.
    showQuadToolAlert("Could not save component", error.what(), platform::AlertStyle::warning, services);
    return;
  }
  // loadedComponentURL still points to the opened file, so a later save is again named after that
  // one.
  platform::RecentDocuments::shared().noteNewRecentDocument(file);
  services.desktopServices().revealFile(file);
}

}  // namespace app
