/*
 * Builds the scan window and joins three parts: the controls, the sample area that posts readings
 * and corner clicks as notifications, and the session that holds the image, transformations,
 * measurements and calibration. Loading, transforming and calibrating share one path: the main
 * queue sets isProcessing, a global queue renders, and the main queue hands the result to the
 * session, the sampler and the view in one step, so that all three describe the same image.
 * Questions go through alert(), whose callback carries the index of the chosen button, so a flow
 * such as corner picking or calibration continues in that callback rather than after the call.
 */
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/ScannedTarget/ui/SampleAreaView.hpp"
#include "VelinorApp/Sheets/ui/DescendantControl.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/SymbolImages.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "shared/measurement/LabDataToString.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

namespace app {

using platform::AlertStyle;
using shared::SampleMode;

namespace {
// Wait between recording a corner or calibration reading and asking about it. The click handler
// returns first, so the new mark or measured value can be painted before the dialog opens.
constexpr auto confirmationDelay = std::chrono::milliseconds(300);

// The Qt parent owns the button, so callers keep the raw pointer without deleting it.
QPushButton* button(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(name);
  return b;
}

platform::WindowSpec windowSpec() {
  return {ScannedTargetViewController::sceneName, ScannedTargetViewController::identifier, QSize(1100, 720),
          "ScannedTargetWindow", "Scanned Target", false};
}
}  // namespace

// Opens two ways to the same window: the registry builds a controller for a scene name and
// identifier, and the menu item launches one through a spec that carries the same two names.
// Change the constants, not one of the uses, or the two ways part.
void ScannedTargetViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<ScannedTargetViewController>(); });
  platform::MenuItem item;
  item.title = "Scanned Target…";
  item.action = [] { platform::WindowLauncher::show<ScannedTargetViewController>(windowSpec()); };
  platform::MainMenu::shared().installWindowItem(std::move(item), true);
}

// The same list also feeds the open panel and the drop filter, so all three ways in offer the same
// file types.
std::set<std::string> ScannedTargetViewController::handledExtensions() const {
  const auto& known = imageFileExtensions();
  return {known.begin(), known.end()};
}

// True means the request was taken, not that the image loaded: loading goes on in the background
// and reports its own failure in an alert.
bool ScannedTargetViewController::openFile(const std::filesystem::path& file) {
  openImage(file);
  return true;
}

// Builds the widgets first, then connects them, then registers the observers. The two calls at the
// end need finished controls: one writes to the calibration label and buttons, the other looks up
// the transform buttons by their action strings.
ScannedTargetViewController::ScannedTargetViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("ScannedTargetViewController");
  auto* layout = new QHBoxLayout(this);
  sampleArea_ = new SampleAreaView(this);
  layout->addWidget(sampleArea_, 1);
  auto* side = new QVBoxLayout;
  layout->addLayout(side);

  auto* transforms = new QHBoxLayout;
  auto* open = button("Open…", "openDocument", this);
  auto* ccw = button("", "rotate90CCW", this);
  auto* cw = button("", "rotate90CW", this);
  auto* flipH = button("", "flipHorizontal", this);
  auto* flipV = button("", "flipVertical", this);
  ccw->setToolTip("Rotate 90° counter-clockwise");
  cw->setToolTip("Rotate 90° clockwise");
  flipH->setToolTip("Flip horizontally");
  flipV->setToolTip("Flip vertically");
  // These strings are the keys by which applySymbols finds the buttons. The buttons have no title,
  // so a string changed here but not there leaves a button blank.
  setControlAction(ccw, "rotate90CCW:");
  setControlAction(cw, "rotate90CW:");
  setControlAction(flipH, "flipHorizontal:");
  setControlAction(flipV, "flipVertical:");
  for (auto* b : {open, ccw, cw, flipH, flipV}) transforms->addWidget(b);
  side->addLayout(transforms);
  auto* fine = new QHBoxLayout;
  fineRotation_ = new QDoubleSpinBox(this);
  fineRotation_->setObjectName("fineRotationTextField");
  fineRotation_->setRange(-180, 180);
  fineRotation_->setDecimals(2);
  fineRotation_->setSingleStep(0.1);
  // With tracking off, valueChanged waits until the entry is finished. Otherwise typing 12.5 would
  // ask for a render at 1 and at 12 on the way.
  fineRotation_->setKeyboardTracking(false);
  fine->addWidget(new QLabel("Rotation:", this));
  fine->addWidget(fineRotation_);
  auto* reset = button("Reset", "resetTransformations", this);
  auto* deSkew = button("Four Corners…", "startDeSkew", this);
  fine->addWidget(reset);
  fine->addWidget(deSkew);
  side->addLayout(fine);

  sampleModePopUp_ = new QComboBox(this);
  sampleModePopUp_->setObjectName("sampleModePopUp");
  // sampleModeChanged and chooseGrid work with these positions: 0 is the eyedropper, 1 the
  // rectangle, 2 the grid. Reordering the items means changing both.
  sampleModePopUp_->addItems({"Eyedropper", "Rectangle", "Chart Grid"});
  side->addWidget(sampleModePopUp_);
  // The grid's counts, shown while the grid is the sampling mode.
  gridFields_ = new QWidget(this);
  gridFields_->setObjectName("AutoMeasureSampleSizeStackView");
  auto* gridRow = new QHBoxLayout(gridFields_);
  gridRow->setContentsMargins(0, 0, 0, 0);
  // Each count runs from 1 to the cell limit on its own, so the fields cannot rule out a pair that
  // is too large together; applyGridCounts checks the pair. Tracking is off so that typing 21 does
  // not first apply a count of 2.
  const auto countField = [this](const char* name) {
    auto* field = new QSpinBox(gridFields_);
    field->setObjectName(name);
    field->setRange(1, ChartGrid::maximumCells);
    field->setKeyboardTracking(false);
    return field;
  };
  chartSizeRowLabel_ = countField("chartSizeRowLabel");
  chartSizeColumnLabel_ = countField("chartSizeColumnLabel");
  nPatchesLabel_ = new QLabel(gridFields_);
  nPatchesLabel_->setObjectName("nPatchesLabel");
  gridRow->addWidget(new QLabel("Rows:", gridFields_));
  gridRow->addWidget(chartSizeRowLabel_);
  gridRow->addWidget(new QLabel("Columns:", gridFields_));
  gridRow->addWidget(chartSizeColumnLabel_);
  gridRow->addWidget(new QLabel("Patches:", gridFields_));
  gridRow->addWidget(nPatchesLabel_);
  gridRow->addStretch(1);
  // Hidden until chooseGrid accepts a size; sampleModeChanged hides it again when another mode is
  // picked.
  gridFields_->hide();
  side->addWidget(gridFields_);

  // The last reading: its R, G, B (0 to 1), L*, a*, b* and its colour.
  auto* readouts = new QGridLayout;
  const char* rgbNames[] = {"sampledR", "sampledG", "sampledB"};
  const char* labNames[] = {"sampledLabL", "sampledLabA", "sampledLabB"};
  const char* rgbTitles[] = {"R:", "G:", "B:"};
  const char* labTitles[] = {"L*:", "a*:", "b*:"};
  // Each channel takes two grid columns, title then value: for i = 1, "G:" sits in column 2 and
  // its value in column 3. Three channels fill columns 0 to 5, which is why the colour well goes
  // in column 6 and spans both rows.
  for (int i = 0; i < 3; ++i) {
    sampledRGB_[i] = new QLabel(this);
    sampledRGB_[i]->setObjectName(rgbNames[i]);
    sampledLab_[i] = new QLabel(this);
    sampledLab_[i]->setObjectName(labNames[i]);
    for (auto* field : {sampledRGB_[i], sampledLab_[i]}) {
      field->setMinimumWidth(60);
      field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    readouts->addWidget(new QLabel(rgbTitles[i], this), 0, 2 * i);
    readouts->addWidget(sampledRGB_[i], 0, 2 * i + 1);
    readouts->addWidget(new QLabel(labTitles[i], this), 1, 2 * i);
    readouts->addWidget(sampledLab_[i], 1, 2 * i + 1);
  }
  sampledColorWell_ = new QLabel(this);
  sampledColorWell_->setObjectName("sampledColorWell");
  sampledColorWell_->setFixedSize(40, 40);
  // A label does not paint its palette's window colour unless this is on, and updateReadouts
  // colours the well through that palette entry.
  sampledColorWell_->setAutoFillBackground(true);
  sampledColorWell_->setFrameShape(QFrame::Box);
  readouts->addWidget(sampledColorWell_, 0, 6, 2, 1);
  side->addLayout(readouts);

  table_ = new QTableWidget(0, 4, this);
  table_->setObjectName("ogMeasurementTableView");
  table_->setHorizontalHeaderLabels({"Step", "L*", "a*", "b*"});
  table_->verticalHeader()->hide();
  // The table is a picture of session_.measurements, rewritten whole by reloadTable; an edit made
  // in a cell would not reach the list and would be lost at the next reload.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  side->addWidget(table_, 1);
  auto* listButtons = new QHBoxLayout;
  auto* clear = button("Clear", "clearMeasurements", this);
  auto* save = button("Save Measurements…", "saveMeasurements", this);
  listButtons->addWidget(clear);
  listButtons->addWidget(save);
  side->addLayout(listButtons);

  auto* calibration = new QGroupBox("Scan Calibration", this);
  auto* form = new QFormLayout(calibration);
  calibrationStatusLabel_ = new QLabel(calibration);
  calibrationStatusLabel_->setObjectName("calibrationStatusLabel");
  form->addRow(calibrationStatusLabel_);
  const char* knownNames[] = {"knownWhiteLabL", "knownMidLabL", "knownBlackLabL"};
  const char* measuredNames[] = {"measuredWhiteLabel", "measuredMidLabel", "measuredBlackLabel"};
  const char* rows[] = {"White L*:", "Mid L*:", "Black L*:"};
  const char* defaults[] = {"95", "50", "10"};
  // The rows run white, mid, black. Measured labels are later picked by casting a
  // ScanCalibration::Patch to int, so this order must match the values of that enum.
  for (int i = 0; i < 3; ++i) {
    auto* row = new QHBoxLayout;
    knownL_[i] = new QLineEdit(defaults[i], calibration);
    knownL_[i]->setObjectName(knownNames[i]);
    // Starts with the same text as the known value; startCalibration clears it once real readings
    // are about to come in.
    measuredL_[i] = new QLabel(defaults[i], calibration);
    measuredL_[i]->setObjectName(measuredNames[i]);
    measuredL_[i]->setMinimumWidth(50);
    row->addWidget(knownL_[i]);
    row->addWidget(measuredL_[i]);
    form->addRow(rows[i], row);
  }
  auto* calButtons = new QHBoxLayout;
  calibrateButton_ = button("Calibrate…", "calibrateButton", calibration);
  resetCalibrationButton_ = button("Reset Calibration", "resetCalibrationButton", calibration);
  saveCalibratedImageButton_ = button("Save Corrected Scan…", "saveCalibratedImageButton", calibration);
  for (auto* b : {calibrateButton_, resetCalibrationButton_, saveCalibratedImageButton_}) calButtons->addWidget(b);
  form->addRow(calButtons);
  side->addWidget(calibration);

  connect(open, &QPushButton::clicked, this, [this] { openDocument(); });
  // The four transform buttons share a pattern: change one value in the session, then have the
  // whole set rendered afresh.
  connect(cw, &QPushButton::clicked, this, [this] {
    session_.transformations.rotationAngle = rotatedClockwise(session_.transformations.rotationAngle);
    applyTransformations();
  });
  connect(ccw, &QPushButton::clicked, this, [this] {
    session_.transformations.rotationAngle = rotatedCounterClockwise(session_.transformations.rotationAngle);
    applyTransformations();
  });
  connect(flipH, &QPushButton::clicked, this, [this] {
    session_.transformations.isFlippedHorizontal = !session_.transformations.isFlippedHorizontal;
    applyTransformations();
  });
  connect(flipV, &QPushButton::clicked, this, [this] {
    session_.transformations.isFlippedVertical = !session_.transformations.isFlippedVertical;
    applyTransformations();
  });
  connect(fineRotation_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    // Ends the round when the box already agrees with the session, so no render is started for an
    // unchanged angle.
    if (value == session_.transformations.rotationAngle) return;
    if (session_.setRotationAngle(value)) applyTransformations();
    // If the session refuses the angle, this puts the box back to the angle still in use.
    updateTransformControls();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    session_.resetTransformations();
    applyTransformations();
  });
  connect(deSkew, &QPushButton::clicked, this, [this] { startDeSkew(); });
  // activated comes from the user's choice alone, so the setCurrentIndex calls in chooseGrid do
  // not re-enter this. It also comes when the current item is picked again, so choosing Chart Grid
  // a second time reopens the size question.
  connect(sampleModePopUp_, &QComboBox::activated, this, [this](int index) { sampleModeChanged(index); });
  connect(chartSizeRowLabel_, &QSpinBox::valueChanged, this, [this](int rows) { chartRowsChanged(rows); });
  connect(chartSizeColumnLabel_, &QSpinBox::valueChanged, this, [this](int columns) { chartColumnsChanged(columns); });
  // The view stores this callback, so it holds a QPointer and does nothing once the window is
  // gone.
  sampleArea_->configureImageDrop(imageFileExtensions(), [guard = QPointer(this)](const std::filesystem::path& file) {
    if (guard) guard->openImage(file);
  });
  connect(sampleArea_, &SampleAreaView::gridRequested, this, [this] { runGridConfirmation(); });
  // Clears the list, the markers and the drawn rectangle. The last readout and the grid size stay,
  // so sampling can start again with the same layout.
  connect(clear, &QPushButton::clicked, this, [this] {
    session_.measurements.clear();
    reloadTable();
    sampleArea_->clearMarkers();
    sampleArea_->model.clearRectangle();
  });
  connect(save, &QPushButton::clicked, this, [this] { saveMeasurements(); });
  connect(calibrateButton_, &QPushButton::clicked, this, [this] { startCalibration(); });
  connect(resetCalibrationButton_, &QPushButton::clicked, this, [this] {
    alert(ScanCalibration::resetAlert, AlertStyle::warning, [this](std::size_t i) {
      if (i == 0) cancelCalibration();
    });
  });
  connect(saveCalibratedImageButton_, &QPushButton::clicked, this, [this] { saveCalibratedImage(); });

  // Only this window's view is heard; the tokens end the observers with the window.
  auto& center = platform::NotificationCenter::defaultCenter();
  // The pointer form of any_cast gives null when the object has another type, where the reference
  // form would throw. The sender must have been stored as exactly SampleAreaView* to match.
  const auto mine = [this](const platform::Notification& n) {
    const auto* view = std::any_cast<SampleAreaView*>(&n.object);
    return view && *view == sampleArea_;
  };
  observers_.push_back(center.addObserver(SampleAreaView::patchSampleUpdated, [this, mine](const auto& n) {
    if (mine(n)) handlePatchSample(n);
  }));
  observers_.push_back(center.addObserver(SampleAreaView::eyedropperLiveReadout, [this, mine](const auto& n) {
    // count comes first because at() throws on a missing key. A null pointer passed to any_cast
    // yields null, so a missing entry and one of the wrong type both end at the check below.
    const auto* sample = std::any_cast<shared::ColorSample>(n.userInfo.count("colorInfo") ? &n.userInfo.at("colorInfo") : nullptr);
    if (!mine(n) || !sample) return;
    // A live reading refreshes the readouts and goes no further: lab is there to receive the
    // conversion and is then dropped, so moving the pointer adds nothing to the list.
    shared::CIELab lab;
    updateReadouts(*sample, lab);
  }));
  observers_.push_back(center.addObserver(SampleAreaView::eyedropperSampleTaken, [this, mine](const auto& n) {
    const auto* sample = std::any_cast<shared::ColorSample>(n.userInfo.count("colorInfo") ? &n.userInfo.at("colorInfo") : nullptr);
    if (!mine(n) || !sample) return;
    // A colour that cannot be converted to Lab adds no row. The labels are not touched here; they
    // follow the live readings.
    if (const auto lab = shared::LabValueConvertion(*sample).cielab) session_.addMeasurement(*lab);
    reloadTable();
  }));
  observers_.push_back(center.addObserver(SampleAreaView::perspectiveCornerClicked, [this, mine](const auto& n) {
    if (mine(n)) handleCornerClick(n);
  }));
  observers_.push_back(center.addObserver(SampleAreaView::deSkewEscapePressed, [this, mine](const auto& n) {
    // Escape matters while corners are being picked; otherwise no question is asked. Picking goes
    // on unless the first button is chosen.
    if (!mine(n) || !session_.deSkew.isSelecting()) return;
    alert(DeSkewSelection::escapeAlert, AlertStyle::warning, [this](std::size_t i) {
      if (i != 0) return;
      // Undoes what startDeSkew set, the session's selection, the model's flag and the view's
      // mode, and takes away the overlay drawn for the corners.
      session_.deSkew.cancel();
      sampleArea_->model.isInDeSkewMode = false;
      sampleArea_->setSampleMode(SampleMode::manual);
      sampleArea_->perspectiveOverlayPoints.reset();
      sampleArea_->update();
    });
  }));
  observers_.push_back(center.addObserver(SampleAreaView::calibrationEscapePressed, [this, mine](const auto& n) {
    if (!mine(n)) return;
    alert(ScanCalibration::escapeAlert, AlertStyle::warning, [this](std::size_t i) {
      if (i == 0) cancelCalibration();
    });
  }));
  // Sets the first visibility of the calibration buttons; without it Calibrate and Reset would
  // both show from the start.
  updateCalibrationStatus();
  applySymbols();
}

// Gives the four untitled transform buttons their pictures. Each entry ties an action string from
// the constructor to symbol names and a text glyph passed as the fallback.
void ScannedTargetViewController::applySymbols() {
  struct Symbol {
    const char* action;
    std::vector<std::string> names;
    const char* fallback;
  };
  const Symbol symbols[] = {
      {"flipHorizontal:", {"arrow.left.and.right.righttriangle.left.righttriangle.right.fill", "arrow.left.and.right"}, "⇆"},
      {"flipVertical:", {"arrow.up.and.down.righttriangle.up.righttriangle.down.fill", "arrow.up.and.down"}, "⇅"},
      {"rotate90CCW:", {"rotate.left", "arrow.counterclockwise"}, "⟲"},
      {"rotate90CW:", {"rotate.right", "arrow.clockwise"}, "⟳"},
  };
  for (const auto& symbol : symbols)
    platform::SymbolImages::applySymbol(descendantControl(this, symbol.action), symbol.names,
                                        QString::fromUtf8(symbol.fallback));
}

// Null selects the platform's default presenter, decided anew at each dialog. A presenter given
// here is used by reference later, so it must live as long as this window can open a dialog.
void ScannedTargetViewController::setPresenters(platform::AlertPresenter* alerts, platform::FilePanelPresenter* panels) {
  alerts_ = alerts;
  panels_ = panels;
}

// The one place that guards alert callbacks. The sheet may outlive the window, and done is then
// dropped, which is why callers can capture a plain this. The index passed to done is the position
// in a.buttons: with OK and Cancel, 0 is OK and 1 is Cancel.
void ScannedTargetViewController::alert(const ScannedTargetAlert& a, AlertStyle style,
                                        std::function<void(std::size_t)> done) {
  platform::AlertRequest request;
  request.messageText = a.messageText;
  request.informativeText = a.informativeText;
  request.style = style;
  request.buttons = a.buttons;
  platform::Sheets::beginAlert(alerts_ ? *alerts_ : platform::defaultAlertPresenter(), request, window(),
                               [guard = QPointer(this), done](platform::AlertResponse r) {
                                 // done is empty for alerts that merely inform, and calling an
                                 // empty std::function would throw.
                                 if (guard && done) done(r.buttonIndex);
                               });
}

void ScannedTargetViewController::showError(const std::string& text) {
  alert({"Error", text, {"OK"}}, AlertStyle::warning);
}

void ScannedTargetViewController::openDocument() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Open an image file";
  request.allowedTypes = imageFileExtensions();
  request.canCreateDirectories = true;
  platform::Sheets::beginPanel(panels_ ? *panels_ : platform::defaultFilePanelPresenter(), request, window(),
                               [guard = QPointer(this)](platform::FilePanelResponse r) {
                                 // A cancelled panel or an empty choice changes nothing; of
                                 // several paths the first is opened.
                                 if (guard && r.confirmed && !r.paths.empty()) guard->openImage(r.paths.front());
                               });
}

// Takes a scan from the open panel, a drop or openFile, loads it in the background and swaps it in
// on the main queue. A file that fails to load ends in an error alert, with the earlier scan still
// in use.
void ScannedTargetViewController::openImage(const std::filesystem::path& file) {
  // One image job runs at a time. A request that arrives during another is dropped, not queued.
  if (session_.isProcessing) return;
  session_.isProcessing = true;
  // The previous scan stays in the view and the sampler until the new one
  // has loaded, so a failure leaves both on the same image.
  platform::DispatchQueue::global(platform::QoS::userInitiated).async([guard = QPointer(this), file] {
    // Held by a shared pointer so that handing the result to the main queue copies a pointer
    // rather than the image data.
    auto result = std::make_shared<std::variant<LoadedScan, std::string>>(loadScan(file));
    platform::mainQueue().async([guard, result] {
      // Checked on the main queue, where widgets are destroyed, so the window cannot vanish
      // between this test and the lines below.
      if (!guard) return;
      if (auto* error = std::get_if<std::string>(result.get())) {
        // The failure path never reaches adoptLoaded, so it must clear the flag itself or every
        // later load and transform would be turned away.
        guard->session_.isProcessing = false;
        guard->showError(*error);
        return;
      }
      auto& scan = std::get<LoadedScan>(*result);
      // The session adopts the scan first because the pixel size handed to the view below is read
      // from it.
      guard->session_.adoptLoaded(scan);
      guard->sampleArea_->clearMarkers();
      guard->sampleArea_->sampler.ciSampleImage = scan.workingImage;
      guard->sampleArea_->setDisplayImage(
          platform::BitmapImage::take(std::move(scan.displayBitmap)),
          {static_cast<double>(guard->session_.actualPixelWidth), static_cast<double>(guard->session_.actualPixelHeight)});
      guard->updateTransformControls();
      // A calibration in progress belongs to the previous scan, so its mode ends here. Other modes
      // carry over: with the eyedropper active, the new scan opens with the eyedropper active.
      if (guard->sampleArea_->model.sampleMode == SampleMode::calibration)
        guard->sampleArea_->setSampleMode(SampleMode::manual);
      guard->updateCalibrationStatus();
      guard->reloadTable();
      // Reached after a successful load, so files that failed do not enter the recent list. The
      // move above took the bitmap alone, so scan.url still holds its value.
      platform::RecentDocuments::shared().noteNewRecentDocument(scan.url);
    });
  });
}

// Renders from the untransformed source with the full set of transformations, not from the picture
// on screen. Going from 1.0 to 1.1 degrees turns the source by 1.1 rather than the shown image by
// another 0.1, so repeated changes do not resample an already resampled image.
void ScannedTargetViewController::applyTransformations() {
  // Placed before the early return so that the box follows the session even when no scan is
  // loaded.
  updateTransformControls();
  if (!session_.originalTransformImage || session_.isProcessing) return;
  session_.isProcessing = true;
  // Read before the job starts and carried through it. Any state past notStarted counts, a
  // completed calibration included, since its readings were taken from the image about to be
  // replaced.
  const bool calibrationStarted = session_.calibration.calibrationState() != CalibrationState::notStarted;
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([guard = QPointer(this), source = *session_.originalTransformImage, t = session_.transformations,
              calibrationStarted] {
        auto rendered = std::make_shared<TransformedImage>(app::applyTransformations(source, t));
        // Stays null when the display bitmap cannot be made. That carries the failure to the main
        // queue, since the exception must not leave the background job.
        std::shared_ptr<platform::Bitmap> shown;
        try {
          shown = std::make_shared<platform::Bitmap>(displayBitmap(rendered->image));
        } catch (const std::exception&) {
        }
        platform::mainQueue().async([guard, rendered, shown, calibrationStarted] {
          if (!guard) return;
          if (!shown) {  // nothing changes: view and sampler keep the image they share
            guard->session_.isProcessing = false;
            return;
          }
          guard->session_.adoptRendered(*rendered, calibrationStarted);
          guard->sampleArea_->sampler.ciSampleImage = rendered->image;
          // The rectangle was drawn over the old orientation and would mark another part of the
          // picture now.
          guard->sampleArea_->model.clearRectangle();
          // The size is read after adoptRendered because a transform can change it: a scan of 3000
          // by 2000 pixels turned by 90 degrees is 2000 by 3000.
          guard->sampleArea_->setDisplayImage(platform::BitmapImage::take(std::move(*shown)),
                                              {static_cast<double>(guard->session_.actualPixelWidth),
                                               static_cast<double>(guard->session_.actualPixelHeight)});
          if (calibrationStarted) guard->clearCalibrationControls();
        });
      });
}

// Signals are blocked because the box rounds to two decimals. An angle of 1.234 would show as
// 1.23, differ from the session in the valueChanged handler and be written back as a new angle.
void ScannedTargetViewController::updateTransformControls() {
  const QSignalBlocker block(fineRotation_);
  fineRotation_->setValue(session_.transformations.rotationAngle);
}

// Rewrites every row from the list. Step is the list index, so the first reading is step 0. The
// table owns its items: setItem deletes the one it replaces, and lowering the row count deletes
// the surplus. Scrolling to the end keeps the newest reading in sight.
void ScannedTargetViewController::reloadTable() {
  table_->setRowCount(static_cast<int>(session_.measurements.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const auto& lab = session_.measurements[static_cast<std::size_t>(row)];
    const QString values[] = {QString::number(row), QString::fromStdString(platform::formatC("%.2f", lab.L)),
                              QString::fromStdString(platform::formatC("%.2f", lab.a)),
                              QString::fromStdString(platform::formatC("%.2f", lab.b))};
    for (int c = 0; c < 4; ++c) table_->setItem(row, c, new QTableWidgetItem(values[c]));
  }
  table_->scrollToBottom();
}

// lab is both input and output: a successful conversion overwrites it, a failed one leaves the
// caller's value, which is then the value shown. A sample with fewer than three channels leaves
// the labels as they were, but the caller still gets its Lab.
void ScannedTargetViewController::updateReadouts(const shared::ColorSample& sample, shared::CIELab& lab) {
  const auto converted = shared::LabValueConvertion(sample).cielab;
  if (converted) lab = *converted;
  const auto& rgb = sample.RGB;
  if (rgb.size() < 3) return;
  const double labValues[] = {lab.L, lab.a, lab.b};
  for (int i = 0; i < 3; ++i) {
    sampledRGB_[i]->setText(QString::fromStdString(platform::formatC("%.3f", rgb[static_cast<std::size_t>(i)])));
    sampledLab_[i]->setText(QString::fromStdString(platform::formatC("%.2f", labValues[i])));
  }
  QPalette palette = sampledColorWell_->palette();
  // The labels show the value as measured while the well needs 0 to 1: a red of 1.02 reads 1.020
  // but is painted as 1.0.
  palette.setColor(QPalette::Window, QColor::fromRgbF(static_cast<float>(std::clamp(rgb[0], 0.0, 1.0)),
                                                      static_cast<float>(std::clamp(rgb[1], 0.0, 1.0)),
                                                      static_cast<float>(std::clamp(rgb[2], 0.0, 1.0))));
  sampledColorWell_->setPalette(palette);
}

// Sends one patch reading to either the calibration or the measurement list, depending on the
// mode, after showing it in the readouts. A notification without a colour sample is ignored.
void ScannedTargetViewController::handlePatchSample(const platform::Notification& n) {
  const auto it = n.userInfo.find("colorInfo");
  const auto* sample = it == n.userInfo.end() ? nullptr : std::any_cast<shared::ColorSample>(&it->second);
  if (!sample) return;
  shared::CIELab lab;
  // Must come before both uses below, since this call fills in lab.
  updateReadouts(*sample, lab);
  if (sampleArea_->model.sampleMode == SampleMode::calibration) {
    const auto patch = session_.calibration.recordSample(*sample, lab);
    // The calibration took no sample, so there is nothing to confirm, and the reading does not
    // fall through to the list.
    if (!patch) return;
    measuredL_[static_cast<int>(*patch)]->setText(QString::fromStdString(ScanCalibration::measuredText(lab.L)));
    // The patch travels with the delayed call, so the question concerns the patch that was just
    // read. The guard covers a window closed during the wait.
    platform::mainQueue().asyncAfter(confirmationDelay, [guard = QPointer(this), p = *patch] {
      if (guard) guard->confirmCalibrationSample(p);
    });
    return;
  }
  session_.addMeasurement(lab);
  reloadTable();
}

// The first two choices take effect at once. The grid changes neither the mode nor its fields
// here, because it still needs a size and the question can be cancelled.
void ScannedTargetViewController::sampleModeChanged(int index) {
  if (index == 2) return chooseGrid();
  gridFields_->hide();
  sampleArea_->setSampleMode(index == 0 ? SampleMode::eyedropper : SampleMode::manual);
}

void ScannedTargetViewController::chooseGrid() {
  platform::AlertRequest request;
  request.style = AlertStyle::informational;
  request.messageText = "Set Chart Grid Size";
  request.informativeText = "Enter the number of rows and columns in the scanned target chart.";
  request.buttons = {"OK", "Cancel"};
  // Empty until a grid is set, so the placeholders show which count is which.
  const auto& grid = sampleArea_->grid;
  request.textFields = {{"e.g. 21", grid ? std::to_string(grid->rows) : "", "Rows:"},
                        {"e.g. 1", grid ? std::to_string(grid->columns) : "", "Columns:"}};
  platform::Sheets::beginAlert(
      alerts_ ? *alerts_ : platform::defaultAlertPresenter(), request, window(),
      [guard = QPointer(this)](platform::AlertResponse r) {
        if (!guard) return;
        auto* self = guard.data();
        const auto mode = self->sampleArea_->model.sampleMode;
        // The pop-up already shows Chart Grid at this point, though the mode has not changed. This
        // turns the active mode back into a position: cancelling from the eyedropper gives 0, from
        // an existing grid 2, and from any other mode 1.
        const int back = mode == SampleMode::eyedropper ? 0 : mode == SampleMode::automatic ? 2 : 1;
        if (r.buttonIndex != 0 || r.textFieldValues.size() != 2) return self->sampleModePopUp_->setCurrentIndex(back);
        const auto grid = ChartGrid::fromTexts(r.textFieldValues[0], r.textFieldValues[1]);
        // Two kinds of entry fail, counts that are too large together and text that is not a whole
        // number of at least 1, and textsExceedMaximum decides which message fits. The earlier
        // grid and mode stay.
        if (!grid) {
          self->sampleModePopUp_->setCurrentIndex(back);
          return self->showError(ChartGrid::textsExceedMaximum(r.textFieldValues[0], r.textFieldValues[1])
                                     ? ChartGrid::tooManyCellsText()
                                     : "Rows and columns must be whole numbers of at least 1.");
        }
        // The grid is in place before the mode turns automatic, so a drag in that mode finds a
        // size to work with.
        self->setGrid(*grid);
        self->gridFields_->show();
        self->sampleModePopUp_->setCurrentIndex(2);
        self->sampleArea_->setSampleMode(SampleMode::automatic);
      });
}

// Keeps the view's grid, the two count fields and the patch total in step; changes of the grid go
// through here. The blockers stop setValue from calling the count handlers, which would lead
// straight back to this method.
void ScannedTargetViewController::setGrid(const ChartGrid& grid) {
  sampleArea_->grid = grid;
  const QSignalBlocker rows(chartSizeRowLabel_), columns(chartSizeColumnLabel_);
  chartSizeRowLabel_->setValue(grid.rows);
  chartSizeColumnLabel_->setValue(grid.columns);
  nPatchesLabel_->setText(QString::number(grid.totalSamples()));
}

// The other count comes from the grid in use, with its field as the substitute while no grid is
// set. chartColumnsChanged mirrors this.
void ScannedTargetViewController::chartRowsChanged(int rows) {
  applyGridCounts(rows, sampleArea_->grid ? sampleArea_->grid->columns : chartSizeColumnLabel_->value());
}

void ScannedTargetViewController::chartColumnsChanged(int columns) {
  applyGridCounts(sampleArea_->grid ? sampleArea_->grid->rows : chartSizeRowLabel_->value(), columns);
}

// Accepts both counts or neither. When the pair is refused, the fields return to the stored grid:
// with 10 rows in use, a refused 500 turns back into 10. setGrid blocks signals, so this
// correction does not start another round.
void ScannedTargetViewController::applyGridCounts(int rows, int columns) {
  if (const auto grid = ChartGrid::fromCounts(rows, columns)) return setGrid(*grid);
  if (sampleArea_->grid) setGrid(*sampleArea_->grid);  // the field goes back to the count in use
  showError(ChartGrid::tooManyCellsText());
}

// Stands between the drag and the sampling: the view announces the rectangle, and sampleGrid runs
// after OK. Cancel takes no readings and leaves the rectangle drawn.
void ScannedTargetViewController::runGridConfirmation() {
  const auto& grid = sampleArea_->grid;
  if (!grid) {
    alert({"Can not get color values",
           "Please set the number of rows and columns in the scanned target before continueing", {"OK"}},
          AlertStyle::warning);
    // Without a size the rectangle cannot be divided, so it is removed and has to be drawn again.
    sampleArea_->model.clearRectangle();
    return;
  }
  alert({"", "Getting measurements for " + std::to_string(grid->totalSamples()) + " steps", {"OK", "Cancel"}},
        AlertStyle::informational, [this](std::size_t i) {
          if (i == 0) sampleArea_->sampleGrid();
        });
}

// Three pieces of state go together here: the session's selection, the view's mode and the model's
// flag. Every way out of corner picking must undo all three.
void ScannedTargetViewController::startDeSkew() {
  alert(DeSkewSelection::startedAlert, AlertStyle::informational);
  session_.deSkew.start();
  sampleArea_->setSampleMode(SampleMode::deSkew);
  sampleArea_->model.isInDeSkewMode = true;
}

void ScannedTargetViewController::handleCornerClick(const platform::Notification& n) {
  const auto it = n.userInfo.find("point");
  const auto* point = it == n.userInfo.end() ? nullptr : std::any_cast<platform::Point>(&it->second);
  // A click without a point, or one the selection does not take, leaves the overlay alone and asks
  // nothing.
  if (!point || !session_.deSkew.recordCorner(*point)) return;
  // The overlay gets the new corner before the question comes, so the user can judge its place on
  // the scan while answering.
  sampleArea_->perspectiveOverlayPoints = session_.deSkew.perspectiveCorners();
  sampleArea_->update();
  platform::mainQueue().asyncAfter(confirmationDelay, [guard = QPointer(this)] {
    if (guard) guard->confirmCorner();
  });
}

void ScannedTargetViewController::confirmCorner() {
  const auto dialog = session_.deSkew.confirmation();
  // The selection may have ended during the delay, so no dialog here means there is nothing left
  // to ask.
  if (!dialog) return;
  // Decides what the first button means. With one to three corners it goes on to the next corner;
  // with four it applies the correction. It is stored with the callback so that the answer is read
  // the way the question was put.
  const bool all = session_.deSkew.perspectiveCorners().size() >= 4;
  alert(*dialog, AlertStyle::informational, [this, all](std::size_t i) {
    auto& s = session_.deSkew;
    // Shared by the applied and the cancelled endings.
    const auto leave = [this] {
      sampleArea_->model.isInDeSkewMode = false;
      sampleArea_->setSampleMode(SampleMode::manual);
      sampleArea_->perspectiveOverlayPoints.reset();
    };
    if (!all && i == 0) s.continueSelection();
    else if (i == 1) s.redoCorner();
    else if (all && i == 0) {
      if (!session_.applyPerspectiveCorrection()) {
        showError("The four corners do not make a shape that can be straightened. Redo the corners.");
        // Returns before leave(), so the mode and the marked corners stay and the user can redo
        // them.
        return;
      }
      leave();
      // The corrected perspective becomes visible through an ordinary render, the same as for a
      // rotation or a flip.
      applyTransformations();
    } else {
      s.cancel();
      leave();
    }
    // After continuing or redoing, the overlay must match the corners that remain, for instance
    // without the one just withdrawn. Once selection has ended, leave() has already removed it.
    if (s.isSelecting()) sampleArea_->perspectiveOverlayPoints = s.perspectiveCorners();
    sampleArea_->update();
  });
}

// Refreshes the status text and colour at each step, but switches the buttons in the first and
// last states alone. In between they keep the starting layout, with Calibrate visible and saving
// disabled.
void ScannedTargetViewController::updateCalibrationStatus() {
  const auto status = session_.calibration.status();
  calibrationStatusLabel_->setText(QString::fromStdString(status.text));
  const char* color = status.color == ScanCalibration::StatusColor::red     ? "red"
                      : status.color == ScanCalibration::StatusColor::green ? "green"
                                                                            : "black";
  calibrationStatusLabel_->setStyleSheet(QString("color: %1").arg(color));
  const auto state = session_.calibration.calibrationState();
  if (state == CalibrationState::notStarted || state == CalibrationState::completed) {
    const bool done = state == CalibrationState::completed;
    calibrateButton_->setVisible(!done);
    resetCalibrationButton_->setVisible(done);
    saveCalibratedImageButton_->setEnabled(done);
  }
}

// Needs an image to read from and three usable known values, checked in that order. The measured
// labels are cleared after both checks, so a refused start leaves them as they were.
void ScannedTargetViewController::startCalibration() {
  if (!sampleArea_->sampler.ciSampleImage) return alert(ScanCalibration::noImageAlert, AlertStyle::warning);
  if (!session_.calibration.start(knownL_[0]->text().toStdString(), knownL_[1]->text().toStdString(),
                                  knownL_[2]->text().toStdString()))
    return alert(ScanCalibration::invalidTargetAlert, AlertStyle::warning);
  for (auto* label : measuredL_) label->clear();
  sampleArea_->setSampleMode(SampleMode::calibration);
  updateCalibrationStatus();
  alert(ScanCalibration::startedAlert, AlertStyle::informational);
}

// Asks whether to keep the reading just taken. The first button accepts it, and any other clears
// the way for a new one, with redo supplying the text for the label.
void ScannedTargetViewController::confirmCalibrationSample(ScanCalibration::Patch patch) {
  const auto dialog = session_.calibration.confirmation(patch);
  if (!dialog) return;
  alert(*dialog, AlertStyle::informational, [this, patch](std::size_t i) {
    if (i == 0) {
      // Black is the last patch, so accepting it leads to the correction instead of a next step.
      // The calibration is not advanced here, which lets a failed render return to this same
      // point.
      if (patch == ScanCalibration::Patch::black) return applyCalibration();
      session_.calibration.continueAfter(patch);
      return updateCalibrationStatus();
    }
    measuredL_[static_cast<int>(patch)]->setText(QString::fromStdString(session_.calibration.redo(patch)));
  });
}

// Turns the accepted readings into levels and renders the corrected scan in the background. The
// calibration counts as finished once the session adopts that image, not when the job starts.
void ScannedTargetViewController::applyCalibration() {
  if (!session_.sampleImage || session_.isProcessing) return;
  const auto levels = session_.calibration.levels();
  // levels() gives either the parameters or a message. On a message the mode and the readings stay
  // as they are.
  if (const auto* error = std::get_if<std::string>(&levels)) return showError(*error);
  session_.isProcessing = true;
  // Leaves calibration mode before the render, so that a patch drawn meanwhile is not recorded as
  // another calibration reading.
  sampleArea_->setSampleMode(SampleMode::manual);
  platform::DispatchQueue::global(platform::QoS::userInitiated)
      .async([guard = QPointer(this), image = *session_.sampleImage, l = std::get<platform::LevelsParameters>(levels)] {
        auto corrected = std::make_shared<platform::Image>(calibratedImage(image, l));
        std::shared_ptr<platform::Bitmap> shown;
        try {
          shown = std::make_shared<platform::Bitmap>(displayBitmap(*corrected));
        } catch (const std::exception&) {
        }
        platform::mainQueue().async([guard, corrected, shown] {
          if (!guard) return;
          auto* self = guard.data();
          if (!shown) {  // stays one step before Apply, the samples kept
            self->session_.isProcessing = false;
            self->sampleArea_->setSampleMode(SampleMode::calibration);
            return self->showError("Failed to render calibrated image");
          }
          self->session_.adoptCalibrated(*corrected);
          self->sampleArea_->sampler.ciSampleImage = *corrected;
          // Levels change colour values and not dimensions, so the size already in the model still
          // fits.
          self->sampleArea_->setDisplayImage(platform::BitmapImage::take(std::move(*shown)),
                                             self->sampleArea_->model.sampleImageSize);
          self->updateCalibrationStatus();
          // The raw self is enough here because alert() checks the window before it calls this.
          self->alert(ScanCalibration::appliedAlert, AlertStyle::informational, [self](std::size_t i) {
            if (i == 1) self->saveCalibratedImage();
          });
        });
      });
}

// Used after a cancel and after a transform that dropped a calibration. The mode changes only if
// it was calibration, so an active eyedropper survives a rotation.
void ScannedTargetViewController::clearCalibrationControls() {
  for (auto* label : measuredL_) label->clear();
  if (sampleArea_->model.sampleMode == SampleMode::calibration) sampleArea_->setSampleMode(SampleMode::manual);
  updateCalibrationStatus();
}

// When the session reports a change, its sample image goes back to the sampler and the view; when
// it does not, the mode and the controls alone are reset. Unlike the other renders, this one runs
// directly on the calling thread.
void ScannedTargetViewController::cancelCalibration() {
  if (session_.cancelCalibration()) {
    sampleArea_->sampler.ciSampleImage = session_.sampleImage;
    try {
      sampleArea_->setDisplayImage(platform::BitmapImage::take(displayBitmap(*session_.sampleImage)),
                                   sampleArea_->model.sampleImageSize);
    } catch (const std::exception&) {
    }
  }
  sampleArea_->setSampleMode(SampleMode::manual);
  clearCalibrationControls();
}

// Writes the list as text under a suggested name built from the scan's name and the grid's patch
// count, with 0 when no grid is set. An empty list, or one that gives no text, opens no panel.
void ScannedTargetViewController::saveMeasurements() {
  if (session_.measurements.empty()) return;
  const auto text = shared::LabDataToString(session_.measurements).labString;
  if (!text) return;
  SaveTextFile save;
  save.fileContentToWrite = *text;
  save.suggestedName = measurementFileName(session_.fileName, sampleArea_->grid ? sampleArea_->grid->totalSamples() : 0);
  save.services.alerts = alerts_;
  save.services.panels = panels_;
  // Posted to the main queue so that the next question opens after the save has finished its own
  // callback, and not at all if the window has closed by then.
  save.onSaved = [guard = QPointer(this)](const std::filesystem::path& file) {
    platform::mainQueue().async([guard, file] {
      if (guard) guard->offerOpeningInLinearizationWindow(file);
    });
  };
  save.run();
}

// Hands the saved list to a linearization window, preferring one that is already open and creating
// one otherwise. The file is captured by value, since the answer comes after this method has
// returned.
void ScannedTargetViewController::offerOpeningInLinearizationWindow(const std::filesystem::path& file) {
  alert({"Open in Linearization Screen?",
         "Would you like to open the saved measurement file in the single-channel linearization screen?",
         {"Open", "Cancel"}},
        AlertStyle::informational, [file](std::size_t i) {
          if (i != 0) return;
          // The list is read back as the linearization window reads files;
          // one that does not read ends the hand-over without a word.
          try {
            // The parsed file is not kept: this is a trial read, so that no window is opened or
            // changed for a list it could not use.
            if (!makeMeasurementFile(file, platform::readFile(file))) return;
          } catch (const std::exception&) {
            return;
          }
          MeasurementFileReceiver* receiver = nullptr;
          QWidget* receiverWidget = nullptr;
          for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<platform::SceneWindow*>(top);
            if (!window || !window->isVisible()) continue;
            // The receiver is an interface that the controller may or may not implement, so a
            // cross-cast finds it. The widget is kept beside it because bringing the window
            // forward needs a QWidget.
            if (auto* r = dynamic_cast<MeasurementFileReceiver*>(window->controller())) {
              receiver = r;
              receiverWidget = window->controller();
              break;
            }
          }
          if (!receiver) {
            auto controller = platform::SceneRegistry::shared().instantiate("v3LinearizationScene", "Linearization");
            receiver = dynamic_cast<MeasurementFileReceiver*>(controller.get());
            // Covers both an unknown scene, where the controller is null, and one that cannot take
            // measurements. Nothing has been shown yet, and the controller is released on return.
            if (!receiver) return;
            // Taken before the move below, after which controller is empty; the object itself
            // lives on in the new window, so both pointers stay valid.
            receiverWidget = controller.get();
            auto* window = new platform::SceneWindow(std::move(controller));
            window->bringToFront();
          }
          // The receiver may claim the file as a calibration target reading. If it does not, the
          // file is loaded first and the grouping question then concerns data already in place.
          if (!receiver->offerCalibrationTargetReading(file)) {
            receiver->loadMeasurements(file);
            receiver->askHowToGroupMeasurements(file);
          }
          if (auto* w = platform::SceneWindow::containing(receiverWidget)) w->bringToFront();
        });
}

// Reached from its button and from the alert shown after a calibration. Both pass the same check,
// so an uncorrected scan is not written under a name that says calibrated.
void ScannedTargetViewController::saveCalibratedImage() {
  if (!session_.canSaveCorrectedScan())
    return alert({"No Calibrated Image",
                  "Calibrate the scan to a Q-13 target first. Save Corrected Scan writes the corrected image, not the "
                  "original scan.",
                  {"OK"}},
                 AlertStyle::warning);
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.title = "Save Corrected Scan";
  request.allowedTypes = {"tif", "tiff", "png"};
  // A session name of scan1 suggests scan1-calibrated.tif, which keeps the default apart from the
  // original file.
  request.suggestedName = session_.fileName + "-calibrated.tif";
  platform::Sheets::beginPanel(
      panels_ ? *panels_ : platform::defaultFilePanelPresenter(), request, window(),
      [guard = QPointer(this), image = *session_.sampleImage](platform::FilePanelResponse r) {
        if (!guard || !r.confirmed || r.paths.empty()) return;
        // A returned text is the reason for failure. The file enters the recent list after a
        // successful write alone.
        if (const auto error = saveCorrectedScan(image, r.paths.front()))
          return guard->alert({"Could Not Save", *error, {"OK"}}, AlertStyle::warning);
        platform::RecentDocuments::shared().noteNewRecentDocument(r.paths.front());
      });
}

}  // namespace app
