#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"

#include "VelinorApp/CurveEditors/CurveFileText.hpp"
#include "VelinorApp/CurveEditors/LabPlot.hpp"
#include "VelinorApp/CurveEditors/ui/FWLabView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "VelinorApp/CurveFiles/InkComponentSaveManager.hpp"
#include "VelinorApp/CurveFiles/LinearizationExports.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCubeLUT.hpp"
#include "VelinorApp/CurveFiles/gutenprintInkXML.hpp"
#include "VelinorApp/CurveFiles/ui/QtProcessProfileSavePanel.hpp"
#include "VelinorApp/CurveMath/QuadInverting.hpp"
#include "VelinorApp/CurveMath/QuadSmoothing.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationSaving.hpp"
#include "VelinorApp/MeasurementWindows/LinearizationSegues.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementDataFileProcessor.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/ui/InkSampleViewPanelController.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"
#include "VelinorApp/SorvaneRIP/SorvaneRIPProfileSaver.hpp"
#include "VelinorApp/SorvaneRIP/ui/SorvaneRIPSavePanelPresenter.hpp"
#include "VelinorApp/Store/SDNProcessFileBuilder.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/DropOverlay.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/Menu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "platform/ui/Workspace.hpp"
#include "shared/formats/SDNProcessFile.hpp"
#include "shared/formats/SorvaneChromeProfileLibrary.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

namespace app {

namespace fs = std::filesystem;
using shared::CIELab;
using Channels = std::vector<std::vector<double>>;

namespace {

// The drag-and-drop trace lines go to the system log as they are, not
// through the window's categories.
void dndTrace(const std::string& line) { platform::SystemLog(VLNLog::logSubsystem, "DND").notice(line); }

// These strings tie the menu items to this window: installRefineMenuItems stores them, and
// respondsTo and perform compare against them. All three must use the same text.
constexpr const char* loadSelector = "loadCorrectionToRefine:";
constexpr const char* clearSelector = "clearCorrectionToRefine:";

std::vector<CIELab> orEmpty(const std::optional<std::vector<CIELab>>& list) { return list.value_or(std::vector<CIELab>{}); }

// Trims zeros only behind a decimal point, so 100 with no decimals stays "100". With two decimals,
// 12.50 becomes "12.5", 100.00 becomes "100", and -0.001 prints as "-0.00", is cut to "-0" and
// ends as "0".
std::string formatNumber(double value, int digits) {
  std::string text = platform::formatC("%.*f", digits, value);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

// Reads a decimal number and cuts it toward zero, so "3.9" gives 3. Text that is no number gives
// none, and so do infinity and NaN, which must not reach the cast to int.
std::optional<int> integerOf(const QString& text) {
  const auto value = platform::parseDouble(text.trimmed().toStdString());
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return static_cast<int>(*value);
}

std::string lowerExtension(const fs::path& file) { return platform::FileDrag::lowercasedExtension(file); }

platform::WindowSpec windowSpec() {
  return {v3LinearizationViewController::sceneName, v3LinearizationViewController::identifier, QSize(1180, 760),
          "LinearizationWindow", "Linearization", false};
}

// Numbers start at 1 and go up by one for each delegate. Unlike an address, which a later delegate
// may get again, a number does not come back, so a late report cannot pass for one of the current
// delegate.
std::uint64_t nextReportsSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// The tag is stored as the pop-up item's data and turned into an export type on saving, so the
// order of the list can change without changing what an item does.
struct ExportItem {
  int tag;
  const char* title;
};

// The scene's item titles; tag 13 is appended by the window itself.
constexpr ExportItem exportItems[] = {
    {0, "Linearized Quad (.quad)"},
    {1, "Linearized Quad, Installed into QuadToneRIP"},
    {2, "Correction Curve (.acv)"},
    {3, "Correction Curve (.cube)"},
    {4, "Measured Soft Proof Curve (.acv)"},
    {5, "Measured Soft Proof (.cube)"},
    {6, "Target Soft Proof Curve (.acv)"},
    {7, "Target Soft Proof (.cube)"},
    {8, "Measurement Data File (.txt)"},
    {9, "Gutenprint Ink Curves (.xml)"},
    {10, "Ink Component (.vlnc)"},
    {11, "Gray Ramp ICC Profile"},
    {12, "SorvaneDN Process File (.sdn)"},
    {14, "Measured Soft Proof ICC Profile"},
    {15, "Target Soft Proof ICC Profile"},
    {16, "Digital Negative Process ICC Profile"},
};

// A name longer than its field shows from its start, not its end; the
// tooltip holds all of it.
void showFileName(QLineEdit* field, const std::string& name) {
  field->setText(QString::fromStdString(name));
  field->setCursorPosition(0);
  field->setToolTip(QString::fromStdString(name));
}

}  // namespace

// The model's delegate: one per model, owned by the window. Reports hop to
// the main queue and reach the window only while it lives and this is still
// its model's delegate.
class v3LinearizationViewController::Reports : public LinearizationDelegate {
 public:
  // Takes a weak copy of the window's life_ marker. The marker expires when the window's
  // destructor resets it, which tells a queued report whether the window pointer may still be
  // used.
  explicit Reports(v3LinearizationViewController* window)
      : window_(window), life_(window->life_), serial_(nextReportsSerial()) {}
  std::uint64_t serial() const { return serial_; }

  void showLinearizedQuad(const Channels& channels) override {
    deliver([channels](v3LinearizationViewController& w) { w.showLinearizedQuadNow(channels); });
  }
  void refreshLabView() override {
    deliver([](v3LinearizationViewController& w) { w.refreshLabViewNow(); });
  }

 private:
  template <class F>
  void deliver(F body) {
    // Everything is captured by value and not through this, because the delegate may be gone when
    // the block runs. The life check comes first: the window pointer must not be followed once the
    // marker has expired. The serial check then drops reports of a model that has since been
    // replaced.
    platform::mainQueue().async([window = window_, life = life_, serial = serial_, body = std::move(body)] {
      if (life.expired() || !window->reports_ || window->reports_->serial() != serial) return;
      body(*window);
    });
  }
  v3LinearizationViewController* window_;
  std::weak_ptr<int> life_;
  std::uint64_t serial_;
};

namespace {

// The Lab plot's edits: a point moved by hand becomes the measurement list.
class LabEdits : public FWLabViewDelegate {
 public:
  // Keeps a plain pointer to the window, which owns this delegate and is also the parent of the
  // plot that calls it.
  explicit LabEdits(v3LinearizationViewController* window) : window_(window) {}
  void labViewDidEditMeasurements(const std::vector<CIELab>& measurements, bool endPointChanged) override {
    // A moved end point asks setMeasurements to rebuild the target and the Dmax as well; a point
    // in between changes neither.
    window_->setMeasurements(measurements, endPointChanged);
  }
  void labViewDidHighlightPoint(int) override {}

 private:
  v3LinearizationViewController* window_;
};

}  // namespace

// The factory is kept by the registry, so each request builds a new window. The menu action goes
// through the local windowSpec, which uses the same scene name and identifier.
void v3LinearizationViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<v3LinearizationViewController>(); });
  platform::MenuItem item;
  item.title = "Linearization…";
  item.action = [] { platform::WindowLauncher::show<v3LinearizationViewController>(windowSpec()); };
  platform::MainMenu::shared().installWindowItem(std::move(item), true);
  // The "Linearization" file-open destination is the launch's.
}

// The controls are built first because the later steps write to them: updateRefinementStatus, for
// one, sets the text of a label made in buildControls. The drop overlay is created after the
// controls, so it is stacked above them.
v3LinearizationViewController::v3LinearizationViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("Linearization");
  setWindowTitle("Linearization");
  colorSamplePanel_ = std::make_unique<InkSampleViewPanelController>();
  buildControls();

  observeNotifications();

  installRefineMenuItems();
  updateRefinementStatus();

  overlay_ = new platform::DropOverlay(this);
  overlay_->operationFor = [this](const QMimeData& data) { return dropOperation(data); };
  overlay_->handleDrop = [this](const QMimeData& data) { return handleDrop(data); };
  overlay_->setActive = [this](bool active) { setOverlayActive(active); };
  dndTrace("[DND] viewDidLoad - drag and drop setup complete. overlay hidden: false");
}

v3LinearizationViewController::~v3LinearizationViewController() {
  // Reset before anything else, so that a report already waiting on the main queue finds the
  // marker expired and leaves the window alone.
  life_.reset();
  tokens_.clear();
  // A build still queued finds no delegate once reports_ goes.
  reports_.reset();
}

void v3LinearizationViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The table is filled from the model each time the window is shown, so it matches whatever was
  // loaded while the window was hidden.
  reloadTable();
}

void v3LinearizationViewController::setPresenters(platform::AlertPresenter* alerts,
                                                  platform::FilePanelPresenter* panels) {
  alertPresenter_ = alerts;
  panelPresenter_ = panels;
}

// The observers and the sample panel both got their center when they were made, so a new center
// means registering again and building a new panel. The presenters are different: they are looked
// up at each use.
void v3LinearizationViewController::setNotificationCenter(platform::NotificationCenter* center) {
  center_ = center;
  observeNotifications();
  colorSamplePanel_ = std::make_unique<InkSampleViewPanelController>(center);
}

void v3LinearizationViewController::observeNotifications() {
  // The old tokens go first. Without this, a change of center would leave the window holding
  // registrations with both the old and the new one.
  tokens_.clear();
  tokens_.push_back(center().addObserver(NotificationNames::updatedV2ManualCurveControl,
                                         [this](const platform::Notification& n) { updateManualCurve(n); }));
  tokens_.push_back(center().addObserver(NotificationNames::cacheManualCurvePoints, [this](const platform::Notification& n) {
    cacheManualCurveControlPoints(n);
  }));
}

platform::AlertPresenter& v3LinearizationViewController::alerts() const {
  // A null presenter means the application's own. It is decided at every call, so a presenter set
  // after construction takes effect at once.
  return alertPresenter_ ? *alertPresenter_ : platform::defaultAlertPresenter();
}

platform::FilePanelPresenter& v3LinearizationViewController::panels() const {
  return panelPresenter_ ? *panelPresenter_ : platform::defaultFilePanelPresenter();
}

platform::NotificationCenter& v3LinearizationViewController::center() const {
  return center_ ? *center_ : platform::NotificationCenter::defaultCenter();
}

CurveFilesServices v3LinearizationViewController::curveFilesServices() const {
  // Passes the pointers on as they are, null included, so that the file code chooses its defaults
  // by the same rule as this window.
  CurveFilesServices services;
  services.alerts = alertPresenter_;
  services.panels = panelPresenter_;
  services.notifications = center_;
  return services;
}

platform::AlertResponse v3LinearizationViewController::showAlert(bool informational, const std::string& title,
                                                                 const std::string& text,
                                                                 std::vector<std::string> buttons) {
  // Blocks until the user answers. The response gives the button's position in the list passed in,
  // starting at 0; callers compare against that position, so reordering a list of titles changes
  // what an answer means.
  platform::AlertRequest request;
  request.messageText = title;
  request.informativeText = text;
  request.style = informational ? platform::AlertStyle::informational : platform::AlertStyle::warning;
  request.buttons = std::move(buttons);
  return alerts().runModal(request);
}

// --- Controls ---------------------------------------------------------------

void v3LinearizationViewController::buildControls() {
  // Gives a widget the object name it can be looked up by and returns it as a plain QWidget, so
  // the typed members are assigned before this is called.
  auto named = [](QWidget* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  auto button = [&](const char* title, const char* name, auto handler) {
    auto* b = new QPushButton(title, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };

  auto* root = new QHBoxLayout(this);

  // Left: measurement, table and the list operations.
  auto* left = new QVBoxLayout;
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(button("Open Measurements…", "openMeasurementsButton", [this] { openMeasurementsButton(); }));
  measurementFileNameTextField_ = new QLineEdit(this);
  named(measurementFileNameTextField_, "measurementFileNameTextField");
  measurementFileNameTextField_->setReadOnly(true);
  measurementFileNameTextField_->setPlaceholderText("No measurement");
  fileRow->addWidget(measurementFileNameTextField_, 1);
  left->addLayout(fileRow);

  originalMeasurementsTableView_ = new QTableWidget(0, 4, this);
  named(originalMeasurementsTableView_, "ogMeasurementTableView");
  originalMeasurementsTableView_->setHorizontalHeaderLabels({"Step", "L*", "a*", "b*"});
  originalMeasurementsTableView_->verticalHeader()->setVisible(false);
  originalMeasurementsTableView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  originalMeasurementsTableView_->setMinimumWidth(280);
  // itemChanged also fires when the program writes a cell, so reloadTable raises reloadingTable_
  // to keep its own writes from being taken as edits. Text that does not parse is discarded by
  // reloading the table, which puts the model's number back.
  connect(originalMeasurementsTableView_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (reloadingTable_ || !item) return;
    const auto value = platform::parseDouble(item->text().trimmed().toStdString());
    if (!value) {
      reloadTable();
      return;
    }
    editMeasurement(item->row(), item->column(), *value);
  });
  left->addWidget(originalMeasurementsTableView_, 1);

  auto* dmaxRow = new QHBoxLayout;
  dmaxRow->addWidget(new QLabel("Dmax:", this));
  // Nothing measured yet: no density to show (a loaded empty list shows 0).
  dMaxLabel_ = new QLabel("\u2014", this);
  named(dMaxLabel_, "dMaxLabel");
  dmaxRow->addWidget(dMaxLabel_, 1);
  left->addLayout(dmaxRow);

  auto* listRow = new QHBoxLayout;
  listRow->addWidget(button("Pivot", "pivotMeasurementsButton", [this] { pivotMeasurements(); }));
  listRow->addWidget(button("Sort", "sortMeasurementsButton", [this] { sortMeasurements(); }));
  listRow->addWidget(button("Revert", "revertMeasurementsButton", [this] { revertMeasurements(); }));
  left->addLayout(listRow);
  auto* targetRow = new QHBoxLayout;
  targetRow->addWidget(button("Patch Grid…", "showMeasuredPatchGridButton", [this] { showMeasuredPatchGrid(); }));
  targetRow->addWidget(
      button("Read Target…", "openCalibrationTargetButton", [this] { openCalibrationTargetMeasurements(); }));
  targetRow->addWidget(button("Reference…", "chooseChartReferenceButton", [this] { chooseChartReferenceFile(); }));
  left->addLayout(targetRow);
  root->addLayout(left, 0);

  // Middle: the Lab plot and the curve controls.
  auto* middle = new QVBoxLayout;
  labView_ = new FWLabView(this);
  labView_->setObjectName("labView");
  labView_->setMinimumSize(360, 260);
  labDelegate_ = std::make_shared<LabEdits>(this);
  labView_->delegate = labDelegate_;
  middle->addWidget(labView_, 1);

  auto* controls = new QGridLayout;
  int row = 0;
  controls->addWidget(new QLabel("Curve type:", this), row, 0);
  curveTypeSelectionMenu_ = new QComboBox(this);
  named(curveTypeSelectionMenu_, "curveTypeSelectionMenu");
  // The number beside each title is the item's data, which didSelectCurveType hands to
  // curveTypeFlags. The titles and their order may change, but the numbers must keep their
  // meaning.
  curveTypeSelectionMenu_->addItem("Linear", 0);
  curveTypeSelectionMenu_->addItem("Perceptual", 1);
  curveTypeSelectionMenu_->addItem("SCTV", 2);
  curveTypeSelectionMenu_->addItem("Manual Curve", 3);
  curveTypeSelectionMenu_->addItem("Gamma 2.2 Relative", 4);
  // activated is sent for a choice by the user and not for setCurrentIndex, so showModel can put
  // the menu back on Linear without starting another build.
  connect(curveTypeSelectionMenu_, &QComboBox::activated, this, [this] { didSelectCurveType(); });
  controls->addWidget(curveTypeSelectionMenu_, row, 1, 1, 2);
  usePositiveGravureCheckBox_ = new QCheckBox("Positive (gravure)", this);
  named(usePositiveGravureCheckBox_, "usePositiveGravureCheckBox");
  connect(usePositiveGravureCheckBox_, &QCheckBox::clicked, this, [this] { didChangeCorrectionType(); });
  controls->addWidget(usePositiveGravureCheckBox_, row, 3);
  ++row;
  controls->addWidget(button("Manual Curve\u2026", "showManualCurveButton", [this] { showManualCurveDialog(); }), row, 1);
  controls->addWidget(button("Image Preview\u2026", "showImagePreviewButton",
                             [this] { showDestination("ImagePreviewViewController", "ImagePreviewViewController"); }),
                      row, 2);
  controls->addWidget(button("Digital Negative\u2026", "showDigitalNegativeButton",
                             [this] { showDestination("DigitalNegativeViewController", "DigitalNegativeViewController"); }),
                      row, 3);
  ++row;

  // Slider and field are passed as references to the member pointers and filled in here. The
  // shared row counter moves on with each call, so the order of the calls is the order on screen.
  auto sliderRow = [&](const char* title, QSlider*& slider, QLineEdit*& field, const char* sliderName,
                       const char* fieldName, int minimum, int maximum) {
    controls->addWidget(new QLabel(title, this), row, 0);
    slider = new QSlider(Qt::Horizontal, this);
    named(slider, sliderName);
    slider->setRange(minimum, maximum);
    controls->addWidget(slider, row, 1, 1, 2);
    field = new QLineEdit(this);
    named(field, fieldName);
    field->setMaximumWidth(60);
    controls->addWidget(field, row, 3);
    ++row;
  };
  sliderRow("Smoothing:", mainSmoothingSlider_, mainSmoothingTextField_, "mainSmoothingSlider",
            "mainSmoothingTextField", 0, 5);
  sliderRow("Spline smoothing:", splineSmoothingSlider_, splineSmoothingTextField_, "splineSmoothingSlider",
            "splineSmoothingTextField", 1, maximumSplineFactor);
  sliderRow(".quad smoothing:", quadSmoothingSlider_, quadSmoothingTextField_, "quadSmoothingSlider",
            "quadSmoothingTextField", 0, 100);
  // The starting values are set before the signals are connected, so they do not count as edits
  // and start no smoothing.
  mainSmoothingSlider_->setValue(1);
  mainSmoothingTextField_->setText("1");
  splineSmoothingSlider_->setValue(1);
  splineSmoothingTextField_->setText("1");
  quadSmoothingTextField_->setText("0");
  connect(mainSmoothingSlider_, &QSlider::valueChanged, this, [this](int v) {
    if (mainSmoothingSlider_->signalsBlocked()) return;
    didUpdateMainSmoothing(v, true);
  });
  // An entry that is no number is ignored and the model keeps its smoothing. A fraction is cut, so
  // "2.7" is used as 2.
  connect(mainSmoothingTextField_, &QLineEdit::editingFinished, this, [this] {
    if (auto v = integerOf(mainSmoothingTextField_->text())) didUpdateMainSmoothing(*v, false);
  });
  connect(splineSmoothingSlider_, &QSlider::valueChanged, this, [this] { didUpdateSplineSmoothingSlider(); });
  connect(splineSmoothingTextField_, &QLineEdit::editingFinished, this, [this] { didUpdateSplineSmoothingTextField(); });
  connect(quadSmoothingSlider_, &QSlider::valueChanged, this, [this](int v) {
    if (quadSmoothingSlider_->signalsBlocked()) return;
    didUpdateQuadSmoothing(v, true);
  });
  // The typed value stays a double, unlike in the two fields above: 7.8 goes to
  // quadSmoothingWindow as it is, while the slider is placed at 7.
  connect(quadSmoothingTextField_, &QLineEdit::editingFinished, this, [this] {
    const auto v = platform::parseDouble(quadSmoothingTextField_->text().trimmed().toStdString());
    if (v && std::isfinite(*v)) didUpdateQuadSmoothing(*v, false);
  });
  middle->addLayout(controls);

  refinementStatusLabel_ = new QLabel(this);
  named(refinementStatusLabel_, "refinementStatusLabel");
  middle->addWidget(refinementStatusLabel_);

  auto* saveRow = new QHBoxLayout;
  exportTypePopUpMenu_ = new QComboBox(this);
  named(exportTypePopUpMenu_, "exportTypePopUpMenu");
  for (const auto& item : exportItems) exportTypePopUpMenu_->addItem(item.title, item.tag);
  // The ink component entry is hidden in the list and not removed, so its tag can still be found
  // and the save switch keeps its case for it.
  if (exportTypePopUpMenu_->findData(10) >= 0) {
    if (auto* list = qobject_cast<QListView*>(exportTypePopUpMenu_->view()))
      list->setRowHidden(exportTypePopUpMenu_->findData(10), true);
  }
  // Added only if the list does not hold the tag yet, so adding it to exportItems as well would
  // not show it twice.
  if (exportTypePopUpMenu_->findData(static_cast<int>(LinearizationExportType::chromeProfile)) < 0)
    exportTypePopUpMenu_->addItem(chromeProfileExportTitle, static_cast<int>(LinearizationExportType::chromeProfile));
  // Starts on tag 12, the process file. The index is looked up by tag, because position and tag
  // differ once the list skips a number.
  exportTypePopUpMenu_->setCurrentIndex(exportTypePopUpMenu_->findData(12));
  connect(exportTypePopUpMenu_, &QComboBox::activated, this, [this] { didSelectExportFileType(); });
  saveRow->addWidget(exportTypePopUpMenu_, 1);
  saveRow->addWidget(button("Save", "saveButton", [this] { didPressSave(); }));
  saveRow->addWidget(button("Ink Samples…", "showSampleViewPanelButton", [this] { showSampleViewPanelButtonPressed(); }));
  middle->addLayout(saveRow);
  root->addLayout(middle, 1);

  // Right: the .quad curve.
  auto* right = new QVBoxLayout;
  auto* quadRow = new QHBoxLayout;
  quadRow->addWidget(button("Open Curve…", "openQuadFileButton", [this] { openQuadFileButton(); }));
  quadFileNameTextField_ = new QLineEdit(this);
  named(quadFileNameTextField_, "quadFileNameTextField");
  quadFileNameTextField_->setReadOnly(true);
  quadFileNameTextField_->setPlaceholderText("No .quad curve");
  quadRow->addWidget(quadFileNameTextField_, 1);
  right->addLayout(quadRow);
  quadCurveGraph_ = new QuadCurveGraph(this);
  named(quadCurveGraph_, "quadCurveGraph");
  quadCurveGraph_->emptyStateMessage = "Open a .quad curve to see it linearized";
  quadCurveGraph_->setMinimumSize(320, 260);
  right->addWidget(quadCurveGraph_, 1);
  auto* quadButtons = new QHBoxLayout;
  invertQuadCheckBox_ = new QCheckBox("Invert", this);
  named(invertQuadCheckBox_, "invertQuadCheckbox");
  connect(invertQuadCheckBox_, &QCheckBox::clicked, this, [this] { didUpdateInvertQuadCheckbox(); });
  quadButtons->addWidget(invertQuadCheckBox_);
  showOriginalQuadGraphButton_ = button("Show Original Curves", "showOriginalQuadGraphButton", [this] {
    showOriginalQuadButton();
  });
  quadButtons->addWidget(showOriginalQuadGraphButton_);
  quadButtons->addStretch(1);
  right->addLayout(quadButtons);
  quadNotesTextView_ = new QPlainTextEdit(this);
  named(quadNotesTextView_, "quadNotesTextView");
  quadNotesTextView_->setPlaceholderText("Notes of the .quad curve");
  quadNotesTextView_->setMaximumHeight(110);
  right->addWidget(quadNotesTextView_);
  root->addLayout(right, 1);
}

// --- Opening ----------------------------------------------------------------

std::set<std::string> v3LinearizationViewController::handledExtensions() const {
  // The list has to agree with openFile, which sends quad and sch to loadQuad and treats the rest
  // as measurements.
  return {"txt", "csv", "ti3", "quad", "sch"};
}

bool v3LinearizationViewController::openFile(const fs::path& file) {
  const std::string extension = lowerExtension(file);
  if (extension == "quad") {
    auto quad = readQuadFile(file, curveFilesServices());
    if (!quad) return false;
    loadQuad(quad);
    return true;
  }
  if (extension == "sch") {
    // The decoder throws on bytes it cannot use. Here that becomes a plain false for the caller,
    // while openChromeProfile, used by the button, explains it in an alert.
    try {
      const auto bytes = platform::readFile(file);
      const auto profile = shared::SorvaneChromeProfile::decode(bytes);
      const auto text = profile.quadToneRIPText();
      // A profile can decode well and still have no text to give, so this is checked apart from
      // the exceptions.
      if (!text) return false;
      auto quad = std::make_shared<QuadDataFile>();
      quad->rawQuadData = QuadDataFile::linesOfText(*text);
      quad->fileName = file.stem().string();
      loadQuad(quad);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  return openMeasurementFile(file);
}

bool v3LinearizationViewController::openMeasurementFile(const fs::path& path) {
  // Stays in scope for the whole call because the same file can be parsed more than once: first to
  // see whether it is a calibration target, then again when the model is made.
  const MeasurementAlerts::OneFailureAlertPerFile oneAlert;
  const auto file = loadMeasurementFile(path, measurementAlerts());
  if (!file) return false;
  // If the user accepts the offer, the file has been dealt with as a calibration target and must
  // not be loaded a second time as an ordinary chart.
  if (offerCalibrationTargetReading(*file)) return true;
  loadMeasurements(*file);
  askHowToGroupMeasurements(*file);
  return true;
}

// The overloads that take a path only read the file and pass it on. A file that cannot be read
// ends here, after loadMeasurementFile has been given the alerts to report through.
bool v3LinearizationViewController::offerCalibrationTargetReading(const fs::path& file) {
  const auto measurement = loadMeasurementFile(file, measurementAlerts());
  return measurement && offerCalibrationTargetReading(*measurement);
}

void v3LinearizationViewController::loadMeasurements(const fs::path& file) {
  if (const auto measurement = loadMeasurementFile(file, measurementAlerts())) loadMeasurements(*measurement);
}

void v3LinearizationViewController::askHowToGroupMeasurements(const fs::path& file) {
  if (const auto measurement = loadMeasurementFile(file, measurementAlerts()))
    askHowToGroupMeasurements(*measurement);
}

void v3LinearizationViewController::openMeasurementsButton() {
  const MeasurementAlerts::OneFailureAlertPerFile oneAlert;
  // From here the steps are those of openMeasurementFile, in the same order: offer the target
  // reading, load, then ask about grouping. A change to one belongs in the other too.
  const auto file = chooseMeasurementFile(&panels(), measurementAlerts());
  if (!file) return;
  if (offerCalibrationTargetReading(*file)) return;
  loadMeasurements(*file);
  askHowToGroupMeasurements(*file);
}

// Builds a model without making it the window's. The delegate is left in pendingReports_, and the
// caller must move it out and pass it to adoptModel along with the model; until then its reports
// fail the serial check.
std::shared_ptr<SingleChannelLinearizationModel> v3LinearizationViewController::makeModel(
    const MeasurementFile& file, shared::MeasurementDataUsage usage) {
  auto reports = std::make_shared<Reports>(this);
  const auto type = wantedCorrectionType(usePositiveGravureCheckBox_->isChecked());
  // Copied into a local so that the factory below captures the presenter and not the window.
  platform::AlertPresenter* presenter = alertPresenter_;
  auto model = SingleChannelLinearizationModel::fromMeasurementFile(
      file, type, reports, usage,
      [presenter] { return std::make_shared<MeasurementDataFileProcessor>(MeasurementAlerts(presenter)); });
  // The reports live as long as the model is the window's; a model that is
  // not adopted reports to nobody.
  pendingReports_ = reports;
  return model;
}

// Model and delegate change together. Replacing reports_ is also what silences the previous model:
// anything it still has queued carries the old serial and is dropped.
void v3LinearizationViewController::adoptModel(std::shared_ptr<SingleChannelLinearizationModel> model,
                                               std::shared_ptr<Reports> reports) {
  model_ = std::move(model);
  reports_ = std::move(reports);
}

void v3LinearizationViewController::loadMeasurements(const MeasurementFile& file) {
  auto model = makeModel(file, shared::MeasurementDataUsage::Correction);
  auto reports = std::move(pendingReports_);
  // A file can be opened and still give no readings. This is tested before the window changes, so
  // a failed load leaves the model, the plot and the table as they were.
  const bool read = model->withLock([](SingleChannelLinearizationModel& m) {
    return m.rawMeasurements && !m.rawMeasurements->empty();
  });
  // The reader has said why; the earlier measurement stays on screen.
  if (!read) return;

  bool hasBase = false;
  model->withLock([&](SingleChannelLinearizationModel& m) {
    if (model_) {
      model_->withLock([&](SingleChannelLinearizationModel& old) {
        m.inputQuadValues = old.inputQuadValues;
        m.baseCorrectionCurve = old.baseCorrectionCurve;
        m.baseCorrectionName = old.baseCorrectionName;
        m.iteration = old.iteration;
      });
    }
    // A correction picked before any measurement was open waits in pendingBaseCorrection_ and is
    // used if the old model brought none. The call takes this model's lock again while it is held,
    // so it relies on withLock being re-entrant.
    if (!m.baseCorrectionCurve) applyPendingBaseCorrection(m);
    hasBase = m.baseCorrectionCurve.has_value();
    if (hasBase) m.linearTargetNeedsUpdate = true;
  });
  // Adopted before the build is scheduled, because reports of a delegate that is not yet the
  // window's are thrown away.
  adoptModel(model, std::move(reports));
  // The first build was queued before the base came over.
  if (hasBase) model->scheduleSetupCorrectionCurve();
  updateRefinementStatus();
  showModel(file, true);
}

// Brings the window in line with the model. Without a file the name shown is kept; without
// resetCurveType the menu keeps its choice, which suits a regrouping of the same measurement,
// while a new model starts on Linear.
void v3LinearizationViewController::showModel(const std::optional<MeasurementFile>& file, bool resetCurveType) {
  if (!model_) return;
  const auto raw = feedLabViewFromModel();
  if (resetCurveType) curveTypeSelectionMenu_->setCurrentIndex(0);
  setDmax(maximumDensity(orEmpty(raw)));
  reloadTable();
  if (file) showFileName(measurementFileNameTextField_, file->filename.value_or(""));
  setMainSmoothingRange(raw ? std::optional<std::size_t>(raw->size()) : std::nullopt, true);
}

// Needs a model. The lists are copied under the lock and the plot is fed after it is released, so
// a build on another thread is not held up by drawing. The return value keeps "no list" apart from
// "empty list", which the smoothing range depends on.
std::optional<std::vector<CIELab>> v3LinearizationViewController::feedLabViewFromModel() {
  std::optional<std::vector<CIELab>> raw;
  std::vector<CIELab> smoothed, linear, target;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    raw = m.rawMeasurements;
    smoothed = orEmpty(m.smoothedMeasurements);
    linear = m.linearCIELab;
    target = m.targetCIELab;
  });
  labView_->setLabMeasurements(orEmpty(raw));
  labView_->smoothedLab = makeLabValuePairs(smoothed);
  labView_->linearLab = makeLabValuePairs(linear);
  labView_->targetLab = makeLabValuePairs(target);
  labView_->update();
  return raw;
}

// Needs a model. Redraws the smoothed line from what the model holds at this moment; a build that
// is still queued brings its own refresh later.
void v3LinearizationViewController::showSmoothedFromModel() {
  labView_->smoothedLab = makeLabValuePairs(
      model_->withLock([](SingleChannelLinearizationModel& m) { return orEmpty(m.smoothedMeasurements); }));
  labView_->update();
}

void v3LinearizationViewController::setMainSmoothingRange(const std::optional<std::size_t>& count, bool setValue) {
  const auto range = mainSmoothingRange(count);
  // Lowering the maximum can move the slider, and setValue moves it too. With signals blocked,
  // neither is taken for a user's change, which would start another smoothing build.
  QSignalBlocker block(mainSmoothingSlider_);
  mainSmoothingSlider_->setMaximum(range.maximum);
  if (!setValue) return;
  mainSmoothingSlider_->setValue(static_cast<int>(range.value));
  mainSmoothingTextField_->setText(QString::number(range.text));
}

// Three decimals with trailing zeros cut, so 1.850 is shown as 1.85.
void v3LinearizationViewController::setDmax(double value) {
  // A last patch of L* 0 has no finite density.
  dMaxLabel_->setText(std::isfinite(value) ? QString::fromStdString(formatNumber(value, 3)) : QString("\u221E"));
}

void v3LinearizationViewController::reloadTable() {
  std::vector<CIELab> list;
  if (model_) list = model_->withLock([](SingleChannelLinearizationModel& m) { return orEmpty(m.rawMeasurements); });
  // Raised around the whole fill, because setText, setTextAlignment and setFlags can each send
  // itemChanged, and the handler would write the rounded text back into the model as an edit.
  reloadingTable_ = true;
  auto* table = originalMeasurementsTableView_;
  // Shrinking the table deletes the surplus rows with their items, and growing it leaves empty
  // cells that the loop fills. Items already there are reused. Without a model the list is empty
  // and the table is cleared.
  table->setRowCount(static_cast<int>(list.size()));
  for (std::size_t r = 0; r < list.size(); ++r) {
    const double values[4] = {stepPercent(r, list.size()), list[r].L, list[r].a, list[r].b};
    for (int c = 0; c < 4; ++c) {
      auto* item = table->item(static_cast<int>(r), c);
      if (!item) {
        item = new QTableWidgetItem;
        table->setItem(static_cast<int>(r), c, item);
      }
      item->setText(QString::fromStdString(formatNumber(values[c], 2)));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The step column is calculated from the row's position, so it can be selected but not
      // edited. L, a and b accept input.
      item->setFlags(c == 0 ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                            : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
    }
  }
  reloadingTable_ = false;
}

// --- Curves -----------------------------------------------------------------

void v3LinearizationViewController::openQuadFileButton() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Choose a .quad or .sch file to open";
  request.allowedTypes = {"quad", "sch"};
  const auto response = panels().runModal(request);
  // A cancelled panel, or one confirmed without a path, changes nothing.
  if (!response.confirmed || response.paths.empty()) return;
  const auto& file = response.paths.front();
  if (lowerExtension(file) == "sch")
    openChromeProfile(file);
  else
    openQuadFile(file);
}

void v3LinearizationViewController::openChromeProfile(const fs::path& file) {
  // Stays empty both when decoding throws and when the profile has no curves to offer, so one
  // alert covers the two cases.
  std::optional<std::string> text;
  try {
    text = shared::SorvaneChromeProfile::decode(platform::readFile(file)).quadToneRIPText();
  } catch (const std::exception&) {
    text.reset();
  }
  if (!text) {
    showAlert(false, "No quad in this profile",
              "\u201c" + file.filename().string() +
                  "\u201d carries no grayscale curves the linearization screen can open \u2014 a correction-only "
                  "preset, or a cmyk profile.",
              {"OK"});
    return;
  }
  auto quad = std::make_shared<QuadDataFile>();
  quad->rawQuadData = QuadDataFile::linesOfText(*text);
  quad->fileName = file.stem().string();
  loadQuad(quad);
  platform::RecentDocuments::shared().noteNewRecentDocument(file);
}

void v3LinearizationViewController::openQuadFile(const fs::path& file) {
  // Reading throws and decoding may give no text; both end in the same alert, and the .quad
  // already open stays.
  std::optional<std::string> text;
  try {
    text = decodeText(platform::readFile(file));
  } catch (const std::exception&) {
    text.reset();
  }
  if (!text) {
    showCannotOpenAlert("Quad",
                        "Could not read \u201c" + file.filename().string() +
                            "\u201d. Make sure the file is still there, then try again.",
                        curveFilesServices());
    return;
  }
  auto quad = std::make_shared<QuadDataFile>();
  quad->rawQuadData = QuadDataFile::linesOfText(*text);
  std::string name = file.filename().string();
  // Removes each ".quad" in the name, not just the last one, searching again after every cut:
  // "Night.quad" becomes "Night" and "Night.quad.quad" does too.
  for (auto at = name.find(".quad"); at != std::string::npos; at = name.find(".quad")) name.erase(at, 5);
  quad->fileName = name;
  loadQuad(quad);
}

void v3LinearizationViewController::loadQuad(std::shared_ptr<QuadDataFile> quad) {
  if (!quad) return;
  // Parsing fills in the curves, ink list, notes and printer information that the lines below
  // read, so it has to come first. The callers set only the raw lines and the file name.
  quad->parseQuadData(quad->rawQuadData);
  const auto channels = quad->inputQuadCurveArray.value_or(QuadCurves{});
  // Without channels there is nothing to linearize; the window stays as it was.
  if (channels.empty()) {
    showCannotOpenAlert("Quad",
                        "\u201c" + quad->fileName + "\u201d holds no ink curves the linearization screen can use.",
                        curveFilesServices());
    return;
  }
  // Set only once the channels are known to be there, so a rejected file does not replace the one
  // that saving works on.
  quadData_ = quad;
  if (!model_) {
    auto reports = std::make_shared<Reports>(this);
    auto model = SingleChannelLinearizationModel::standIn(channels, CorrectionCurveType::positve, reports);
    adoptModel(model, std::move(reports));
    const auto raw = feedLabViewFromModel();
    reloadTable();
    // Only the slider's limit is adapted here; its value and the text field are not set.
    setMainSmoothingRange(orEmpty(raw).size(), false);
  }
  showFileName(quadFileNameTextField_, quad->fileName);
  quadNotesTextView_->setPlainText(
      QString::fromStdString(notesWithoutHeaderEcho(quad->quadNotes.value_or(""), quad->printerInfo)));
  // The graph gets the channels as they were read, for the comparison curves, and the model gets
  // them as input. The linearized result arrives later through showLinearizedQuad.
  model_->withLock([&](SingleChannelLinearizationModel& m) { m.inputQuadValues = channels; });
  quadCurveGraph_->inkList = quad->inkList;
  quadCurveGraph_->ogQuadCurve = channels;
  model_->scheduleUpdateLinearization();
}

// --- Model reports ------------------------------------------------------------

void v3LinearizationViewController::showLinearizedQuadNow(const Channels& channels) {
  quadCurveGraph_->quadCurve = channels;
  quadCurveGraph_->drawCurves();
}

// Runs on the main queue for each finished build. refreshOutput is called before the values are
// read, so the copies below are current. With no correction curve the posted list is empty, which
// observers have to accept.
void v3LinearizationViewController::refreshLabViewNow() {
  if (!model_) return;
  model_->refreshOutput();
  std::vector<CIELab> smoothed, linear, target;
  std::vector<double> correction;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    smoothed = orEmpty(m.smoothedMeasurements);
    linear = m.linearCIELab;
    target = m.targetCIELab;
    if (m.correctionCurve && m.correctionCurve->correctionCurveArray) correction = *m.correctionCurve->correctionCurveArray;
  });
  labView_->smoothedLab = makeLabValuePairs(smoothed);
  labView_->linearLab = makeLabValuePairs(linear);
  labView_->targetLab = makeLabValuePairs(target);
  labView_->update();
  center().post(NotificationNames::didUpdateCorrectionCurve, correction);
  // Order matters to the receivers: the measured ramp comes first and the target ramp second, as
  // in the panel and the Digital Negative window.
  center().post(NotificationNames::updatedColorInkArrays,
                std::vector<std::vector<CIELab>>{inkArrayRamp(smoothed), inkArrayRamp(target)});
  // The linearized channels follow every refresh.
  model_->scheduleUpdateLinearization();
}

void v3LinearizationViewController::updateManualCurve(const platform::Notification& notification) {
  // The cast gives null if the notification carries another type, so a foreign or empty payload is
  // ignored and does not throw.
  const auto* curve = std::any_cast<std::vector<double>>(&notification.object);
  if (!curve || curve->empty() || !model_) return;
  // The drawn curve is resampled before it replaces the correction. The target is read afterwards
  // because it may follow from the new correction, and the channels are scheduled last so that
  // they use it.
  model_->applyCorrectionCurve(resampledManualCurve(*curve));
  labView_->targetLab = makeLabValuePairs(
      model_->withLock([](SingleChannelLinearizationModel& m) { return m.targetCIELab; }));
  labView_->update();
  model_->scheduleUpdateLinearization();
}

void v3LinearizationViewController::cacheManualCurveControlPoints(const platform::Notification& notification) {
  // Kept apart from the model, so the points the user drew are still there the next time the
  // manual curve dialog opens.
  if (const auto* points = std::any_cast<std::vector<QPointF>>(&notification.object)) cachedManualCurveInputs_ = *points;
}

// Called before the destination is shown. The tests below are independent of each other, so a
// destination that implements more than one interface is filled through each of them.
void v3LinearizationViewController::prepareForSegue(QWidget* destination) {
  if (auto* manual = qobject_cast<v2ManualCurveViewController*>(destination)) {
    // The dialog gets the control points to edit and the curve they last gave. Without a model the
    // curve is empty.
    manual->cachedControlPoints = cachedManualCurveInputs_;
    manual->outputCurve = model_ ? model_->withLock([](SingleChannelLinearizationModel& m) { return m.manualCurve; })
                                 : std::vector<double>{};
  }
  // Stays without a value when there is no correction. The preview is then given an empty list,
  // while the Digital Negative receiver is told that there is none.
  std::optional<std::vector<double>> correction;
  std::vector<CIELab> smoothed, target;
  if (model_) {
    model_->withLock([&](SingleChannelLinearizationModel& m) {
      if (m.correctionCurve && m.correctionCurve->correctionCurveArray) correction = m.correctionCurve->correctionCurveArray;
      smoothed = orEmpty(m.smoothedMeasurements);
      target = m.targetCIELab;
    });
  }
  if (auto* preview = dynamic_cast<ImagePreviewDestination*>(destination)) {
    // An empty ramp is not passed on, so the preview keeps what it had. Ramps that exist are
    // reduced to 21 entries first.
    if (!smoothed.empty()) preview->setOriginalMeasurements(reducedTo21Entries(smoothed));
    if (!target.empty()) preview->setCorrectedMeasurements(reducedTo21Entries(target));
    preview->setCorrectionCurve(correction.value_or(std::vector<double>{}));
  }
  if (auto* receiver = dynamic_cast<DigitalNegativeCurveReceiver*>(destination)) {
    receiver->setCorrectionCurve(correction);
    receiver->setCurveName("Linearization curve");
    // Without the ramps the proofs would show the unedited image until the next refresh.
    receiver->setColorRamps({inkArrayRamp(smoothed), inkArrayRamp(target)});
  }
}

// The controller is filled before the window takes ownership of it, so its first appearance
// already shows the current curve. An identifier the registry cannot supply does nothing.
void v3LinearizationViewController::showDestination(const char* scene, const char* identifier) {
  auto controller = platform::SceneRegistry::shared().instantiate(scene, identifier);
  if (!controller) return;
  prepareForSegue(controller.get());
  auto* window = new platform::SceneWindow(std::move(controller));
  window->bringToFront();
}

void v3LinearizationViewController::showManualCurveDialog() {
  auto dialog = platform::SceneRegistry::shared().instantiateAs<v2ManualCurveViewController>(
      v2ManualCurveViewController::sceneName, v2ManualCurveViewController::controllerIdentifier);
  if (!dialog) return;
  prepareForSegue(dialog.get());
  // Ownership moves from the typed pointer to a QWidget pointer that the window takes. After
  // release, dialog is empty and must not be used.
  auto* window = new platform::SceneWindow(std::unique_ptr<QWidget>(dialog.release()));
  window->setWindowTitle("Manual Curve");
  window->bringToFront();
}

// Only the Gutenprint export needs a folder, and it is asked for when the item is chosen, not on
// saving. Choosing the item again asks again, and cancelling that panel clears the earlier folder.
void v3LinearizationViewController::didSelectExportFileType() {
  if (exportTypePopUpMenu_->currentData().toInt() == static_cast<int>(LinearizationExportType::gutenprintCurves))
    userSelectedFolderURL_ = chooseExportFolder();
}

void v3LinearizationViewController::showMeasuredPatchGrid() {
  std::vector<shared::LocatedLabSample> samples;
  if (model_) samples = model_->withLock([](SingleChannelLinearizationModel& m) { return m.rawLocatedSamples; });
  if (samples.empty()) {
    // A .quad alone makes a stand-in model: no measurement was opened either.
    const bool opened = model_ && !model_->withLock([](SingleChannelLinearizationModel& m) { return m.isStandIn; });
    // Two different messages: a measurement was opened but its patches have no known places, or no
    // measurement was opened at all.
    if (opened) measurementAlerts().showMeasurementDataAlertBox();
    else measurementAlerts().showNothingLoadedAlert();
    return;
  }
  MeasuredPatchGridWindowController::shared().show(samples, measurementFileNameTextField_->text().toStdString(),
                                                   "Measured Patches", this);
}

void v3LinearizationViewController::didChangeCorrectionType() {
  if (!model_ || model_->withLock([](SingleChannelLinearizationModel& m) { return m.isStandIn; })) return;
  const auto type = wantedCorrectionType(usePositiveGravureCheckBox_->isChecked());
  // Only the type is changed under the lock. The curve follows from the scheduled build, and until
  // that is done the old curve is still in the model.
  model_->withLock([&](SingleChannelLinearizationModel& m) { m.correctionCurveType = type; });
  model_->scheduleSetupCorrectionCurve();
}

// --- Table and list edits -----------------------------------------------------

void v3LinearizationViewController::editMeasurement(int row, int column, double value) {
  // Column 0 is the calculated step, and 1 to 3 are L, a and b.
  if (column < 1 || column > 3 || !model_) return;
  std::vector<CIELab> list;
  bool isLast = false;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    // A row the model no longer has leaves the list empty, and the check after the lock then ends
    // the edit without touching the views.
    if (!m.rawMeasurements || row < 0 || static_cast<std::size_t>(row) >= m.rawMeasurements->size()) return;
    auto& entry = (*m.rawMeasurements)[static_cast<std::size_t>(row)];
    (column == 1 ? entry.L : column == 2 ? entry.a : entry.b) = value;
    // With 21 rows the last is row 20, since 20 + 1 equals 21.
    isLast = static_cast<std::size_t>(row) + 1 == m.rawMeasurements->size();
    // The first and last rows are the ends the linear target runs between, so changing one of them
    // makes the target out of date. Rows in between leave it as it is.
    if (isLast || row == 0) m.linearTargetNeedsUpdate = true;
    list = *m.rawMeasurements;
  });
  if (list.empty()) return;
  // The maximum density is shown for the last patch, so other rows do not affect the label.
  if (isLast) setDmax(maximumDensity(list));
  // Must follow the write above and come before the smoothed line is redrawn, since it works from
  // the stored measurements.
  model_->recomputeDensities();
  labView_->setLabMeasurements(list);
  showSmoothedFromModel();
}

// Takes a whole list, from the plot or from pivot and sort, and makes it the model's. updateTarget
// says that an end point may have changed, so the target and the Dmax need renewing.
void v3LinearizationViewController::setMeasurements(const std::vector<CIELab>& list, bool updateTarget) {
  if (updateTarget) {
    if (model_) model_->withLock([](SingleChannelLinearizationModel& m) { m.linearTargetNeedsUpdate = true; });
    setDmax(maximumDensity(list));
  }
  // Starts as the given list so that the plot has something to show without a model. With one it
  // is read back after the densities are recomputed, so plot and model show the same values.
  std::vector<CIELab> shown = list;
  std::vector<CIELab> smoothed;
  if (model_) {
    model_->withLock([&](SingleChannelLinearizationModel& m) { m.rawMeasurements = list; });
    // Called outside withLock, between the write and the read: it needs the new list in place, and
    // the smoothed values read below come after it.
    model_->recomputeDensities();
    model_->withLock([&](SingleChannelLinearizationModel& m) {
      shown = orEmpty(m.rawMeasurements);
      smoothed = orEmpty(m.smoothedMeasurements);
    });
  }
  reloadTable();
  labView_->setLabMeasurements(shown);
  labView_->smoothedLab = makeLabValuePairs(smoothed);
  labView_->update();
}

void v3LinearizationViewController::pivotMeasurements() {
  if (!model_) {
    // Without a model there are no readings, so the label shows 0 and the table is emptied.
    setDmax(0);
    reloadTable();
    return;
  }
  // Works on a copy and returns a new list; the model changes when setMeasurements stores it.
  // Turning the list round swaps its ends, hence the request to update the target.
  const auto pivoted = SingleChannelLinearizationModel::pivotMeasurements(
      model_->withLock([](SingleChannelLinearizationModel& m) { return m.rawMeasurements; }));
  if (pivoted.empty()) return;
  setMeasurements(pivoted, true);
}

void v3LinearizationViewController::sortMeasurements() {
  if (!model_) {
    setDmax(0);
    reloadTable();
    return;
  }
  // Sorts in the model itself. The sorted list then goes through setMeasurements all the same,
  // because sorting can put other patches at the ends and the views have to follow.
  model_->sortMeasurements();
  const auto list = model_->withLock([](SingleChannelLinearizationModel& m) { return orEmpty(m.rawMeasurements); });
  if (list.empty()) return;
  setMeasurements(list, true);
}

void v3LinearizationViewController::revertMeasurements() {
  std::vector<CIELab> original;
  if (model_) {
    model_->revertMeasurements();
    original = model_->withLock([](SingleChannelLinearizationModel& m) {
      // Marked while the lock is held and before the build is scheduled, so the build finds the
      // request. The restored list may end in other patches than the edited one.
      m.linearTargetNeedsUpdate = true;
      return orEmpty(m.originalMeasurements);
    });
    model_->scheduleSetupCorrectionCurve();
  }
  // Without a model the list is still empty and this clears the plot.
  labView_->replaceLabMeasurements(original);
  reloadTable();
}

// --- Refinement, curve type, smoothing ------------------------------------------

void v3LinearizationViewController::installRefineMenuItems() {
  // The File menu is shared by the whole application, so the items are looked for by selector
  // first. Opening a second window then adds nothing.
  auto file = platform::MainMenu::shared().menu("File");
  if (!file) return;
  bool hasLoad = false, hasClear = false;
  for (const auto& item : file->items()) {
    hasLoad = hasLoad || item->selector == loadSelector;
    hasClear = hasClear || item->selector == clearSelector;
  }
  // Above Close Window and Quit: on Linux Quit ends the File menu.
  const auto before = [&] {
    // Gives the place of the first of the two titles, or the end of the menu. For Open, Save,
    // Close Window, Quit it returns 2; after the first insertion it is worked out again and
    // returns 3, so Stop Refining comes below Refine Existing Correction.
    for (std::size_t i = 0; i < file->items().size(); ++i)
      if (file->items()[i]->title == "Close Window" || file->items()[i]->title == "Quit") return i;
    return file->items().size();
  };
  // Only this window works on a correction to refine; other windows' File
  // menus go without the items.
  const std::string owner = std::string(sceneName) + "/" + identifier;
  if (!hasLoad) {
    platform::MenuItem item;
    item.title = "Refine Existing Correction\u2026";
    item.selector = loadSelector;
    item.ownerScene = owner;
    file->insertItem(std::move(item), before());
  }
  if (!hasClear) {
    platform::MenuItem item;
    item.title = "Stop Refining";
    item.selector = clearSelector;
    item.ownerScene = owner;
    file->insertItem(std::move(item), before());
  }
  // Listeners are told only if an item was really added.
  if (!hasLoad || !hasClear) platform::MainMenu::shared().notifyChanged();
}

bool v3LinearizationViewController::respondsTo(std::string_view selector) const {
  // Compares the text and not the pointers, since one side is a string_view. A selector added here
  // also needs its branch in perform.
  return selector == loadSelector || selector == clearSelector;
}

void v3LinearizationViewController::perform(std::string_view selector) {
  if (selector == loadSelector) loadCorrectionToRefine();
  if (selector == clearSelector) clearCorrectionToRefine();
}

void v3LinearizationViewController::loadCorrectionToRefine() {
  const auto file = chooseFile("sdn", curveFilesServices());
  if (!file) return;
  std::optional<shared::SDNProcessFile> process;
  try {
    process = shared::SDNProcessFile::decode(platform::readFile(*file));
  } catch (const std::exception&) {
    process.reset();
  }
  // A curve needs at least two points to be refined against. An undecodable file, one without a
  // curve and one with a single point all get the same message.
  if (!process || !process->correctionCurveArray || process->correctionCurveArray->size() < 2) {
    showAlert(false, "No Correction in That File", "That .sdn does not carry a correction curve to refine against.");
    return;
  }
  PendingBaseCorrection pending;
  pending.curve = *process->correctionCurveArray;
  // The process's own name is preferred, and the file name without its extension stands in when
  // there is none.
  pending.name = process->processName.value_or(file->stem().string());
  pending.iteration = static_cast<int>(process->iterationOrFirst());
  // Kept even when a model is open, so that the choice is still there for a measurement loaded
  // later.
  pendingBaseCorrection_ = pending;
  if (model_) {
    model_->withLock([&](SingleChannelLinearizationModel& m) {
      m.baseCorrectionCurve = pending.curve;
      m.baseCorrectionName = pending.name;
      // The file's iteration is the one already done, so the work on top of it counts one higher:
      // refining iteration 1 makes this iteration 2.
      m.iteration = pending.iteration + 1;
      m.linearTargetNeedsUpdate = true;
    });
    model_->scheduleSetupCorrectionCurve();
  }
  updateRefinementStatus();
}

void v3LinearizationViewController::clearCorrectionToRefine() {
  // Both places have to be cleared. If the pending correction stayed, the next measurement would
  // pick it up again in loadMeasurements.
  pendingBaseCorrection_.reset();
  if (model_) {
    model_->withLock([](SingleChannelLinearizationModel& m) {
      m.baseCorrectionCurve.reset();
      m.baseCorrectionName.reset();
      m.iteration = 1;
      m.linearTargetNeedsUpdate = true;
    });
    model_->scheduleSetupCorrectionCurve();
  }
  updateRefinementStatus();
}

// Used on a new model before it is adopted. The iteration is raised here as in
// loadCorrectionToRefine, so a pending iteration 2 gives 3 whichever way the correction arrives.
void v3LinearizationViewController::applyPendingBaseCorrection(SingleChannelLinearizationModel& model) {
  if (!pendingBaseCorrection_) return;
  model.withLock([&](SingleChannelLinearizationModel& m) {
    m.baseCorrectionCurve = pendingBaseCorrection_->curve;
    m.baseCorrectionName = pendingBaseCorrection_->name;
    m.iteration = pendingBaseCorrection_->iteration + 1;
  });
}

// Builds the status from the model and the pending correction together, because either can exist
// without the other. Call it after a change to one of them; nothing updates the label by itself.
void v3LinearizationViewController::updateRefinementStatus() {
  std::optional<std::string> baseName;
  bool hasBase = false;
  int iteration = 1;
  if (model_) {
    model_->withLock([&](SingleChannelLinearizationModel& m) {
      baseName = m.baseCorrectionName;
      hasBase = m.baseCorrectionCurve.has_value();
      iteration = m.iteration;
    });
  }
  refinementStatusLabel_->setText(
      QString::fromStdString(refinementStatus(baseName, hasBase, iteration, pendingBaseCorrection_)));
}

void v3LinearizationViewController::didSelectCurveType() {
  if (!model_) return;
  // The four flags are written together, so the choice just made replaces the earlier one
  // completely and no old flag stays set. The target depends on them and is marked for renewal.
  const auto flags = curveTypeFlags(curveTypeSelectionMenu_->currentData().toInt());
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    m.usePerceptualRendering = flags.usePerceptualRendering;
    m.useSCTV = flags.useSCTV;
    m.useManualCurve = flags.useManualCurve;
    m.useGamma22Relative = flags.useGamma22Relative;
    m.linearTargetNeedsUpdate = true;
  });
  model_->scheduleSetupCorrectionCurve();
}

// Needs a model. The averaging window and the rescaling factor are always stored as a pair, so a
// change to one control sends the present value of the other along with it.
void v3LinearizationViewController::updateModelSmoothing(int window) {
  const double factor = rescalingFactor_;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    m.needsSmoothing = true;
    m.avgWindowSize = window;
    m.desampleFactor = factor;
  });
  model_->scheduleSetupCorrectionCurve();
}

// fromSlider names the control that was used, and the other one is brought in line. The slider is
// moved with its signals blocked; otherwise its handler would run this again for the same change.
void v3LinearizationViewController::didUpdateMainSmoothing(int value, bool fromSlider) {
  if (!model_) return;
  if (fromSlider) {
    mainSmoothingTextField_->setText(QString::number(value));
  } else {
    QSignalBlocker block(mainSmoothingSlider_);
    mainSmoothingSlider_->setValue(value);
  }
  updateModelSmoothing(value);
  // Shows what is ready now. The build just scheduled reports through refreshLabView when it is
  // done.
  showSmoothedFromModel();
}

// A value above maximumSplineFactor is refused before the factor, the model or the slider is
// touched, so the earlier smoothing stays in force.
void v3LinearizationViewController::didUpdateSplineSmoothingTextField() {
  if (!model_) return;
  const auto value = integerOf(splineSmoothingTextField_->text());
  if (!value) return;
  // No lower bound: the smoothing treats every factor below 3 alike.
  if (*value > maximumSplineFactor) {
    showAlert(true, "Warning: Max value is 16", "Enter a smoothing setting between 2 and 16");
    return;
  }
  rescalingFactor_ = *value;
  updateModelSmoothing(mainSmoothingSlider_->value());
  {
    // The blocker's scope ends with the slider update. Without it the slider's handler would store
    // the factor again and schedule a second build.
    QSignalBlocker block(splineSmoothingSlider_);
    splineSmoothingSlider_->setValue(*value);
  }
  showSmoothedFromModel();
}

// The way back from slider to field. Setting the field's text does not send editingFinished, so no
// blocker is needed on this side.
void v3LinearizationViewController::didUpdateSplineSmoothingSlider() {
  if (!model_ || splineSmoothingSlider_->signalsBlocked()) return;
  rescalingFactor_ = splineSmoothingSlider_->value();
  updateModelSmoothing(mainSmoothingSlider_->value());
  showSmoothedFromModel();
  splineSmoothingTextField_->setText(QString::number(splineSmoothingSlider_->value()));
}

// Needs a model. What is drawn is also stored as quadToSave, which the .quad, ink component,
// Gutenprint and .sch exports read, so the files match the graph.
void v3LinearizationViewController::showQuadChannels(const Channels& channels) {
  model_->withLock([&](SingleChannelLinearizationModel& m) { m.quadToSave = channels; });
  quadCurveGraph_->quadCurve = channels;
  quadCurveGraph_->drawCurves();
}

// The two controls are brought in line even when no model is open yet. The smoothing below then
// starts from the linearized channels and not from the last smoothed ones, so moving the slider
// back and forth does not add up.
void v3LinearizationViewController::didUpdateQuadSmoothing(double value, bool fromSlider) {
  if (fromSlider) {
    quadSmoothingTextField_->setText(QString::number(static_cast<int>(value)));
  } else {
    QSignalBlocker block(quadSmoothingSlider_);
    quadSmoothingSlider_->setValue(static_cast<int>(value));
  }
  if (!model_) return;
  const auto linearized = model_->withLock([](SingleChannelLinearizationModel& m) { return m.outputQuadValues; });
  if (!linearized) return;
  const int window = quadSmoothingWindow(value);
  // A window below the minimum means no smoothing, and the channels go through as they are.
  smoothedQuadValues_ = window < minimumQuadSmoothingWindow ? *linearized : QuadSmoothing(*linearized, window).smooth();
  showQuadChannels(smoothedQuadValues_);
}

// Starts from the linearized channels each time and not from those on screen, so an inversion is
// never applied on top of another.
void v3LinearizationViewController::didUpdateInvertQuadCheckbox() {
  if (!model_) return;
  const auto linearized = model_->withLock([](SingleChannelLinearizationModel& m) { return m.outputQuadValues; });
  if (!linearized) return;
  // Unticking shows the channels as linearized again.
  showQuadChannels(invertQuadCheckBox_->isChecked() ? *QuadInverting(*linearized).output : *linearized);
}

void v3LinearizationViewController::showOriginalQuadButton() {
  // The button's state flips on every click, as a toggle button's would; it
  // is kept here so the button does not look pressed while the curves hide.
  originalQuadButtonOn_ = !originalQuadButtonOn_;
  // The flag set means that the original curves are hidden. The button's text names what the next
  // click will do, not the present state.
  if (originalQuadButtonOn_) {
    quadCurveGraph_->showOGCurves = false;
    showOriginalQuadGraphButton_->setText("Show Original Curves");
  } else {
    quadCurveGraph_->showOGCurves = true;
    showOriginalQuadGraphButton_->setText("Hide Original Curves");
  }
  quadCurveGraph_->drawCurves();
}

void v3LinearizationViewController::showSampleViewPanelButtonPressed() {
  // The panel opens even if there is nothing to show in it. The ramps are sent when both are
  // there, since the panel gets them as a pair.
  colorSamplePanel_->showOver(this);
  if (!model_) return;
  std::vector<CIELab> smoothed, target;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    smoothed = orEmpty(m.smoothedMeasurements);
    target = m.targetCIELab;
  });
  if (!smoothed.empty() && !target.empty()) colorSamplePanel_->showRamps({inkArrayRamp(smoothed), inkArrayRamp(target)});
}

// --- Drops --------------------------------------------------------------------

Qt::DropAction v3LinearizationViewController::dropOperation(const QMimeData& data) const {
  // Runs while files are dragged over the window, so it looks only at names and file types and
  // opens nothing. Folders are left out, and one accepted file among the rest is enough to allow
  // the drop.
  static const std::vector<std::string> accepted{"quad", "txt", "ti3", "csv"};
  const auto files = platform::FileDrag::files(&data);
  std::vector<fs::path> regular;
  std::error_code ec;
  for (const auto& f : files)
    if (!fs::is_directory(f, ec)) regular.push_back(f);
  const auto op = platform::FileDrag::anyAccepted(regular, accepted) ? Qt::CopyAction : Qt::IgnoreAction;
  dndTrace(std::string("[DND Overlay] draggingUpdated -> op: ") + (op == Qt::CopyAction ? "1" : "0"));
  return op;
}

bool v3LinearizationViewController::handleDrop(const QMimeData& data) {
  const auto files = platform::FileDrag::files(&data);
  std::string types;
  for (const auto& format : data.formats()) types += (types.empty() ? "" : ", ") + format.toStdString();
  dndTrace("[DND Overlay] performDragOperation - pasteboard types: [" + types + "]");
  // Set once any file has been taken. One bad file in a group therefore does not make the whole
  // drop count as refused.
  bool processedAny = false;
  std::error_code ec;
  for (const auto& file : files) {
    if (fs::is_directory(file, ec)) continue;
    const std::string extension = lowerExtension(file);
    if (extension == "quad") {
      if (auto quad = readQuadFile(file, curveFilesServices())) {
        loadQuad(quad);
        processedAny = true;
      }
    } else if (extension == "txt" || extension == "ti3" || extension == "csv") {
      // The call stands on the left of the "or" on purpose. The other way round, a file after the
      // first success would be skipped, because || stops at the first true.
      processedAny = openMeasurementFile(file) || processedAny;
    }
  }
  dndTrace(std::string("[DND Overlay] performDragOperation - processedAny: ") +
                      (processedAny ? "true" : "false"));
  return processedAny;
}

// Writes a trace line and changes nothing else in the window.
void v3LinearizationViewController::setOverlayActive(bool active) {
  dndTrace(active ? "[DND Overlay] draggingEntered" : "[DND Overlay] concludeDragOperation");
}

// --- Calibration target -------------------------------------------------------

bool v3LinearizationViewController::readCalibrationTarget(const MeasurementFile& file, bool reportingFailures) {
  // Tries the file with a reader of its own before a model is built, so a file that does not fit
  // leaves the window unchanged. reportingFailures is true when the user asked for this reading
  // and false after an offer, where the same file has already been matched.
  auto reader = MeasurementDataFileProcessor::readAsCalibrationTarget(file);
  if (!reader) {
    if (reportingFailures)
      showAlert(false, "This kind of file cannot be read as a calibration target",
                "Reading the target means matching every patch to its place on the sheet, and this file's format "
                "does not record where each reading came from.\n\nMeasure the target with a spectrophotometer, or "
                "sample a scan or photograph of it with the Scanned Target Measurement Tool.");
    return false;
  }
  // The decoding results read below are filled in by this call.
  reader->parser->processMeasurements();
  // A file that could not be read at all is reported with that reason. The grouping error further
  // down is for files that were readable but did not match the target.
  if (!reader->decoding->calibrationTargetRamps && reader->data->unreadableReason) {
    if (reportingFailures)
      measurementAlerts().showUnreadableFileAlert(file.filename.value_or("The file"), *reader->data->unreadableReason);
    return false;
  }
  if (!reader->decoding->calibrationTargetRamps) {
    if (reportingFailures)
      showAlert(false, "Not a calibration target measurement",
                reader->decoding->calibrationTargetGroupingError.value_or(
                    "This measurement could not be matched to the calibration target."));
    return false;
  }
  auto model = makeModel(file, shared::MeasurementDataUsage::SorvaneDN86x3);
  auto reports = std::move(pendingReports_);
  // The model reads the file again by itself, so its result is checked too. This also makes the
  // dereference of the ramps at the end of the method valid.
  const bool usable = model->withLock([](SingleChannelLinearizationModel& m) {
    return m.calibrationTargetRamps && m.rawMeasurements && !m.rawMeasurements->empty();
  });
  if (!usable) {
    showAlert(false, "Could not read the calibration target",
              "The measurement was recognised but could not be turned into a ramp.");
    return false;
  }
  // The channels of the open .quad move to the new model, so the graph can be linearized with the
  // new curve. The other fields of the old model are not copied here.
  if (model_) {
    const auto channels = model_->withLock([](SingleChannelLinearizationModel& m) { return m.inputQuadValues; });
    model->withLock([&](SingleChannelLinearizationModel& m) { m.inputQuadValues = channels; });
  }
  adoptModel(model, std::move(reports));
  // The three steps depend on adoption: the status line and showModel both read model_, and the
  // report should appear over a window that already shows the new ramp.
  updateRefinementStatus();
  showModel(file, true);
  showCalibrationTargetReport(*model->withLock([](SingleChannelLinearizationModel& m) { return m.calibrationTargetRamps; }));
  return true;
}

bool v3LinearizationViewController::offerCalibrationTargetReading(const MeasurementFile& file) {
  auto reader = MeasurementDataFileProcessor::readAsCalibrationTarget(file);
  // An offer should not disturb anyone opening an ordinary chart, so a file that does not fit is
  // passed over here without a message.
  if (!reader) return false;
  reader->parser->processMeasurements();
  // A reference into the reader, which must stay alive while the question is put together.
  const auto& ramps = reader->decoding->calibrationTargetRamps;
  if (!ramps) return false;
  const auto answer = showAlert(
      true, "This looks like a VLN calibration target",
      calibrationTargetOfferText(ramps->table.entries.size(), ramps->mapping, ramps->centre.lab.size()),
      {"Read as Calibration Target", "Read as an Ordinary Chart"});
  if (answer.buttonIndex != 0) return false;
  readCalibrationTarget(file, false);
  // True means that the user chose the target reading, so the callers stop and do not load the
  // file as an ordinary chart as well.
  return true;
}

// Any warning turns the alert from informational into a warning and changes its title. The summary
// shown is the same text that Copy Report puts on the clipboard.
void v3LinearizationViewController::showCalibrationTargetReport(const shared::SorvaneDNTargetRamps& ramps) {
  const auto warnings = ramps.centre.quality.warnings.size();
  const std::string summary = ramps.summary();
  const auto answer = showAlert(warnings == 0, calibrationTargetReportTitle(ramps.centre.lab.size(), warnings),
                                summary, {"OK", "Copy Report"});
  if (answer.buttonIndex == 1) platform::Workspace::setClipboardText(summary);
}

namespace {

// Gives null without a model and also when the model's processor is of another type, so callers
// need one check for both.
std::shared_ptr<MeasurementDataFileProcessor> processorOf(const std::shared_ptr<SingleChannelLinearizationModel>& model) {
  if (!model) return nullptr;
  return std::dynamic_pointer_cast<MeasurementDataFileProcessor>(
      model->withLock([](SingleChannelLinearizationModel& m) { return m.measurementProcessor; }));
}

}  // namespace

void v3LinearizationViewController::askHowToGroupMeasurements(const MeasurementFile& file) {
  auto processor = processorOf(model_);
  // Most steps that follow are for files without device values; a file that says what was printed
  // leaves here without a question.
  if (!processor || !processor->requiresReferenceSelection) return;
  const auto answer = showAlert(
      true, "This measurement has no device values",
      "The file records what each patch measured, but not what was printed in it, and the pattern of the readings "
      "was not clear enough to work that out confidently.\n\nIf you still have the chart's reference file \u2014 the "
      "one you gave your measuring software \u2014 it says exactly what was printed in each patch.",
      {"Choose Reference File\u2026", "Group by Lightness", "Keep Current Grouping"});
  if (answer.buttonIndex == 0) {
    // The file goes along so that, if the chosen reference proves to be the calibration target,
    // the measurement can be read again as one.
    chooseReferenceFile(file);
  } else if (answer.buttonIndex == 1 && processor->requiresReferenceSelection) {
    // Grouping changes the processor's data only. The model has to load it again before the window
    // can show it, and the curve type chosen by the user is kept.
    processor->groupByLightness();
    model_->loadScannedMeasurements(*processor);
    showModel(file, false);
  }
}

void v3LinearizationViewController::chooseChartReferenceFile() {
  auto processor = processorOf(model_);
  if (processor && processor->requiresReferenceSelection) {
    // No file is at hand when this comes from the button, so switching to the calibration target
    // reading from there asks the user to open the measurement again.
    chooseReferenceFile(std::nullopt);
    return;
  }
  showAlert(true, "Nothing is waiting on a reference",
            "Load a measurement that has no device values first. A file that already says what was printed in each "
            "patch does not need one.");
}

void v3LinearizationViewController::openCalibrationTargetMeasurements() {
  // The user asked for a target reading directly, so each reason for failing is reported.
  if (const auto file = chooseMeasurementFile(&panels(), measurementAlerts())) readCalibrationTarget(*file, true);
}

void v3LinearizationViewController::chooseReferenceFile(const std::optional<MeasurementFile>& file) {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Choose the chart's reference file";
  request.message = "Pick the reference or chart-definition file for the chart you measured.";
  request.allowedTypes = shared::ChartReferenceFile::openableTypes();
  const auto response = panels().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  std::optional<shared::ChartReferenceFile> reference;
  try {
    // Loading throws with a text meant for the user, which the alert shows as it is. The
    // measurement keeps its present grouping.
    reference = shared::ChartReferenceFile::load(response.paths.front());
  } catch (const std::exception& error) {
    showAlert(false, "That is not a usable reference", error.what());
    return;
  }
  applyChartReference(*reference, response.paths.front().filename().string(), file);
}

void v3LinearizationViewController::applyChartReference(const shared::ChartReferenceFile& reference,
                                                        const std::string& fileName,
                                                        const std::optional<MeasurementFile>& file) {
  if (!model_) return;
  // Checked before the patch names are compared, because the calibration target can be applied as
  // a plain reference but has a better reading of its own.
  if (reference.isCalibrationTarget) {
    const auto answer = showAlert(
        true, "That is the VLN calibration target",
        "This measurement can be read as a calibration target instead, which matches all 324 patches to the printed "
        "sheet and reduces them to an 86-step ramp, keeping the border scale and top ramp as checks.\n\nUsing it as "
        "a plain reference would treat the sheet as one ramp of 131 unevenly spaced steps, which gives a wrong "
        "curve.",
        {"Read as Calibration Target", "Use as a Plain Reference Anyway"});
    if (answer.buttonIndex == 0) {
      if (file)
        readCalibrationTarget(*file, true);
      else
        showAlert(false, "Open the measurement again",
                  "Re-open the measurement file so it can be read as a calibration target.");
      return;
    }
  }
  auto processor = processorOf(model_);
  std::vector<shared::LocatedLabSample> samples;
  // Without a parser the list stays empty, so no patch can be matched and the method ends at the
  // next check.
  if (processor && processor->parser) samples = processor->parser->allLocatedSamples;
  const auto coverage = reference.coverage(samples);
  if (coverage.matched == 0) {
    showAlert(false, "This reference does not match the measurement",
              coverage.summary() +
                  "\n\nThe patch names in the two files do not correspond. This is probably the reference for a "
                  "different chart.");
    return;
  }
  // Some patches are named in both files and some are not. Cancel is button 0 here, and stopping
  // at this point leaves the grouping untouched.
  if (coverage.unmatched > 0) {
    const auto answer =
        showAlert(false, "This reference only partly matches", coverage.summary(), {"Cancel", "Use It Anyway"});
    if (answer.buttonIndex == 0) return;
  }
  // The processor is asked again after the alerts, since a reference may be applied only while the
  // file still waits for one.
  if (!processor || !processor->requiresReferenceSelection) return;
  // The order is fixed: the processor regroups with the device values, the model loads the result,
  // the window shows it, and only then is the number of steps read for the closing message.
  processor->applyChartReference(reference.deviceByName);
  model_->loadScannedMeasurements(*processor);
  showModel(file, false);
  const auto steps = model_->withLock([](SingleChannelLinearizationModel& m) {
    return m.rawMeasurements ? m.rawMeasurements->size() : std::size_t{0};
  });
  showAlert(true, "Reference applied", referenceAppliedText(reference, fileName, coverage, steps));
}

// --- Saving -------------------------------------------------------------------

bool v3LinearizationViewController::checkCorrectionTypeBeforeSaving() {
  if (!model_) return true;
  CorrectionCurveType modelType = CorrectionCurveType::negative;
  bool standIn = false;
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    modelType = m.correctionCurveType;
    standIn = m.isStandIn;
  });
  if (standIn) return true;
  const auto wanted = wantedCorrectionType(usePositiveGravureCheckBox_->isChecked());
  const auto mismatch = correctionTypeMismatch(modelType, wanted);
  if (!mismatch) return true;
  VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::linearization, mismatch->logLine);
  // The model is switched to the type on screen and rebuilt, but this save is stopped, because the
  // curve in the model is still the one for the old type. The user saves again after the alert.
  model_->withLock([&](SingleChannelLinearizationModel& m) { m.correctionCurveType = wanted; });
  model_->scheduleSetupCorrectionCurve();
  showAlert(false, correctionTypeMismatchTitle, mismatch->informativeText);
  return false;
}

void v3LinearizationViewController::didPressSave() {
  if (!checkCorrectionTypeBeforeSaving()) return;
  const auto type = exportType(exportTypePopUpMenu_->currentData().toInt());
  switch (type) {
    case LinearizationExportType::linearizedQuad:
    case LinearizationExportType::installedQuad:
      // Written for both .quad items, so choosing the plain save after an install turns the
      // installing off again.
      if (quadData_) quadData_->autoInstall = type == LinearizationExportType::installedQuad;
      saveLinearizedQuad();
      break;
    case LinearizationExportType::inkComponent: saveInkComponent(); break;
    case LinearizationExportType::gutenprintCurves: exportGutenprintCurves(); break;
    case LinearizationExportType::chromeProfile: saveChromeProfile(); break;
    case LinearizationExportType::processFile: saveProcessFile(); break;
    case LinearizationExportType::measurementDataFile: saveMeasurementDataFile(); break;
    // The remaining exports are built from one snapshot of the model and share saveModelExport.
    default: saveModelExport(type); break;
  }
}

bool v3LinearizationViewController::prepareLinearizedQuad() {
  if (!model_ || !quadData_) return false;
  const auto channels = model_->withLock([](SingleChannelLinearizationModel& m) { return m.quadToSave; });
  if (!channels || channels->empty()) return false;
  quadData_->outputQuadCurveArray = *channels;
  quadData_->quadNotes = linearizedQuadNotes(quadNotesTextView_->toPlainText().toStdString(),
                                             measurementFileNameTextField_->text().toStdString(),
                                             quadFileNameTextField_->text().toStdString());
  return true;
}

void v3LinearizationViewController::saveLinearizedQuad() {
  if (!prepareLinearizedQuad()) return;
  const auto suggested = suggestedQuadName(quadFileNameTextField_->text().toStdString());
  if (quadData_->inkList.empty()) return;
  const auto text = quadData_->makeQuadText(*quadData_->outputQuadCurveArray);
  // The text is either the finished .quad or a reason, and a reason ends the save before a panel
  // opens.
  if (const auto* problem = std::get_if<QuadSaveProblem>(&text)) {
    QuadDataFile::showSaveProblemAlert(*problem, &alerts());
    return;
  }
  quadData_->presentSavePanel(std::get<QuadText>(text).text, suggested, curveFilesServices());
}

void v3LinearizationViewController::saveInkComponent() {
  if (!prepareLinearizedQuad()) return;
  // The component is made of the linearized .quad and the target ramp, which says what the inks
  // should look like after correction.
  InkComponentSaveManager manager(quadData_, model_->withLock([](SingleChannelLinearizationModel& m) { return m.targetCIELab; }));
  manager.save(curveFilesServices());
}

std::optional<fs::path> v3LinearizationViewController::chooseExportFolder() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::chooseFolder;
  request.prompt = "Select";
  request.message = "Please select a folder";
  request.canCreateDirectories = true;
  const auto response = panels().runModal(request);
  // Counts as no choice: a cancelled panel, anything but exactly one folder, and the root of the
  // file system, where the channel files should not be scattered.
  if (!response.confirmed || response.paths.size() != 1 || response.paths.front() == fs::path("/")) return std::nullopt;
  return response.paths.front();
}

void v3LinearizationViewController::exportGutenprintCurves() {
  // The folder comes from choosing the item in the export menu. If that panel was cancelled,
  // saving does nothing.
  if (!userSelectedFolderURL_) return;
  std::optional<Channels> channels;
  if (model_) channels = model_->withLock([](SingleChannelLinearizationModel& m) { return m.quadToSave; });
  if (!model_ || !channels || channels->empty() || !quadData_) {
    showAlert(false, "Can't export data",
              "Please make sure there is a measurement and quad file loaded and that there are no linearization "
              "errors, then try saving again.",
              {"OK"});
    return;
  }
  // Made before any channel file is written, so a problem with the .quad stops the export while
  // the folder is still unchanged.
  const auto text = quadData_->makeQuadText(*channels);
  if (const auto* problem = std::get_if<QuadSaveProblem>(&text)) {
    QuadDataFile::showSaveProblemAlert(*problem, &alerts());
    return;
  }
  const fs::path folder = *userSelectedFolderURL_;
  // The folder's own name is the base for the channel files, so an export into "Rag" is named
  // after Rag.
  if (const auto error =
          writeGutenprintChannelFiles(*channels, quadData_->inkList, folder, folder.filename().string()))
    showAlert(false, "can't save xml", *error, {"OK"});
  gutenprintInkXML::saveReferenceQuad(std::get<QuadText>(text).text, folder, curveFilesServices());
}

void v3LinearizationViewController::saveChromeProfile() {
  if (!model_) {
    measurementAlerts().showMeasurementDataAlertBox();
    return;
  }
  ChromeProfileSource source;
  source.baseName = processBaseName(measurementFileNameTextField_->text().toStdString());
  source.notesText = quadNotesTextView_->toPlainText().toStdString();
  source.created = std::chrono::system_clock::now();
  // Everything taken from the model is copied in one locked step, so curve, target and channels
  // belong to the same build.
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    source.correctionCurveType = m.correctionCurveType;
    if (m.correctionCurve) source.correctionCurve = m.correctionCurve->correctionCurveArray;
    source.refinesEarlierCorrection = m.baseCorrectionCurve.has_value();
    source.targetCIELab = m.targetCIELab;
    source.smoothedMeasurements = m.smoothedMeasurements;
    source.quadToSave = m.quadToSave.value_or(Channels{});
  });
  if (source.targetCIELab.empty()) {
    measurementAlerts().showMeasurementDataAlertBox();
    return;
  }
  if (quadData_) source.inkList = quadData_->inkList;
  const auto profile = makeChromeProfile(source);

  // With linearized channels the profile has inks, and goes through the saver that also handles
  // printer options and the library copy. Without them it is a correction alone and is written by
  // the shorter path below.
  if (!source.quadToSave.empty()) {
    SorvaneRIPProfileSaver::Request request;
    request.profile = profile;
    request.suggestedName = source.baseName;
    request.inkCodes = SorvaneRIPProfileSaver::inkCodes(profile);
    request.requiresPrinter = false;
    request.copyToLibrary = true;
    auto options = SorvaneRIPProfileSaver::makeOptions(request);
    // A presenter handed to the window replaces the panel with the extra options, so the save can
    // run without showing it.
    if (panelPresenter_) {
      SorvaneRIPProfileSaver::runSavePanel(request, options, *panelPresenter_, alerts());
    } else {
      // The panel carries the printer, resolution and install options.
      SorvaneRIPSavePanelPresenter savePanel(options);
      SorvaneRIPProfileSaver::runSavePanel(request, options, savePanel, alerts());
    }
    return;
  }

  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.allowedTypes = {"sch"};
  request.suggestedName = source.baseName;
  const auto response = panels().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  const auto url = response.paths.front();
  const auto bytes = shared::SorvaneChromeProfileLibrary::encode(profile);
  if (!bytes) return;
  try {
    platform::writeFileAtomically(url, *bytes);
  } catch (const std::exception& error) {
    platform::traceLine(std::string("SorvaneChromeProfile save failed: ") + error.what());
    showCouldNotSaveFile(curveFilesServices(), error.what());
    return;
  }
  platform::RecentDocuments::shared().noteNewRecentDocument(url);
  const auto library = shared::SorvaneChromeProfileLibrary::profilesFolder();
  // Skipped when the user saved inside the profiles folder already, where a second copy would be
  // the same profile twice.
  if (library && !isInsideFolder(url, *library)) shared::SorvaneChromeProfileLibrary::save(profile, url.stem().string());
}

void v3LinearizationViewController::saveProcessFile() {
  if (!model_) {
    measurementAlerts().showMeasurementDataAlertBox();
    return;
  }
  const std::string base = processBaseName(measurementFileNameTextField_->text().toStdString());
  // Built from a snapshot taken before the panel opens, so edits made by a build in the meantime
  // do not end up half in the file.
  const auto process = SDNProcessFileBuilder::make(model_->snapshot(), base);
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.allowedTypes = {"sdn"};
  request.suggestedName = base;
  const auto library = shared::SorvaneChromeProfileLibrary::profilesFolder();
  request.startFolder = library;
  const auto response = panels().runModal(request);
  if (!response.confirmed || response.paths.empty()) return;
  const auto url = response.paths.front();
  std::string reason;
  // Encoding can fail and gives its reason, which is shown; in that case no file is touched.
  const auto bytes = SDNProcessFileBuilder::jsonData(process, &reason);
  if (!bytes) {
    showCouldNotSaveFile(curveFilesServices(), reason);
    return;
  }
  // Writes the chosen file and a copy for the profiles folder, and reports the two results
  // separately.
  const auto result = writeDocumentWithLibraryCopy(*bytes, url, library);
  if (result.writeError) {
    platform::traceLine("SDN save failed: " + *result.writeError);
    showCouldNotSaveFile(curveFilesServices(), *result.writeError);
    return;
  }
  platform::RecentDocuments::shared().noteNewRecentDocument(url);
  // The user's own file has been written by now, so a failed library copy goes to the log and not
  // into an alert.
  if (result.libraryCopyError)
    VLNLog::shared().log(VLNLogLevel::error, VLNLogCategory::exportCategory,
                         "process file not copied into the profiles folder: " + *result.libraryCopyError);
}

void v3LinearizationViewController::saveMeasurementDataFile() {
  if (!model_) return;
  // Smoothed values may be missing or empty even with a model, for instance before a first build,
  // and there is nothing to write then.
  const bool hasSmoothed = model_->withLock([](SingleChannelLinearizationModel& m) {
    return m.smoothedMeasurements && !m.smoothedMeasurements->empty();
  });
  if (!hasSmoothed) return;
  model_->saveMeasurementsFile(measurementDataFileName(measurementFileNameTextField_->text().toStdString()), panels(),
                               alerts());
}

void v3LinearizationViewController::saveModelExport(LinearizationExportType type) {
  using T = LinearizationExportType;
  if (!model_) {
    // Without a model the process profile is the one export here that explains itself. The others
    // return quietly.
    if (type == T::processProfileICC)
      showAlert(true, "Nothing to build the profile from",
                "Open a measurement file first. The process profile is built from the measured response and the "
                "target ramp.");
    return;
  }
  LinearizationExportSnapshot snapshot;
  bool standIn = false;
  // Copied in one locked step and used after the lock is released, so the save panels do not hold
  // up a build while the user decides.
  model_->withLock([&](SingleChannelLinearizationModel& m) {
    snapshot.smoothedMeasurements = m.smoothedMeasurements;
    snapshot.targetCIELab = m.targetCIELab;
    if (m.correctionCurve) snapshot.correctionCurveArray = m.correctionCurve->correctionCurveArray;
    snapshot.correctionCurveType = m.correctionCurveType;
    standIn = m.isStandIn;
  });
  const bool hasCorrection = snapshot.correctionCurveArray && !snapshot.correctionCurveArray->empty();
  const bool hasSmoothed = snapshot.smoothedMeasurements && !snapshot.smoothedMeasurements->empty();
  const bool hasTarget = !snapshot.targetCIELab.empty();
  const std::string name = measurementFileNameTextField_->text().toStdString();
  const auto services = curveFilesServices();
  QtProcessProfileSavePanel qtPanel;
  // A panel set on the window comes first. If only a general panel presenter was given, no process
  // panel is used; otherwise the Qt panel above serves, which is declared before exports so that
  // it outlives it.
  ProcessProfileSavePanel* processPanel = processPanel_ ? processPanel_ : (panelPresenter_ ? nullptr : &qtPanel);
  const LinearizationExports exports(snapshot, services, processPanel);
  // Each kind checks only the data it is made from: correction curve, smoothed measurements or
  // target. If that is missing, no panel opens.
  switch (type) {
    case T::correctionACV:
      if (hasCorrection) exports.saveCorrectionACV();
      break;
    case T::correctionCube:
      if (hasCorrection) exports.saveCubeLUT();
      break;
    case T::measuredSoftProofACV:
      if (hasSmoothed) exports.saveMeasuredSoftProofACV();
      break;
    case T::measuredSoftProofCube:
      if (hasSmoothed) PhotoshopCubeLUT::makeSoftProofCube(*snapshot.smoothedMeasurements).presentSavePanel(services);
      break;
    case T::targetSoftProofACV:
      if (hasTarget) exports.saveTargetSoftProofACV();
      break;
    case T::targetSoftProofCube:
      if (hasTarget) PhotoshopCubeLUT::makeSoftProofCube(snapshot.targetCIELab).presentSavePanel(services);
      break;
    case T::grayRampICC:
      if (hasSmoothed) exports.saveICC(name);
      break;
    case T::measuredSoftProofICC:
      if (hasSmoothed) exports.saveSoftProofICC(SoftProofICCKind::measured, name);
      break;
    case T::finalSoftProofICC:
      if (hasTarget) exports.saveSoftProofICC(SoftProofICCKind::final, name);
      break;
    case T::processProfileICC:
      if (standIn || !hasSmoothed || !hasTarget) {
        showAlert(true, "Nothing to build the profile from",
                  "Open a measurement file first. The process profile is built from the measured response and the "
                  "target ramp.");
        return;
      }
      exports.saveDNProcessProfile(name);
      break;
    default: break;
  }
}

}  // namespace app
