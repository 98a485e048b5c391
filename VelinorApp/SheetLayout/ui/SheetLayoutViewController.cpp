/*
 * Builds and runs the print layout window: an image list, the sheet in the middle and a side panel
 * of printer, placement and inspector controls. The constructor makes the widgets;
 * loadViewIfNeeded connects them, restores paper and printer and fills them from the model, so it
 * has to run before the window is used. User actions change the sheet view's model or printInfo,
 * and the refresh methods then copy the result back into the controls. Rendering goes through one
 * run at a time, held by renderRun_, and callbacks that may arrive late reach the controller
 * through alive_.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include <QCoreApplication>

#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/Printers/PrinterStatusCache.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/NotifyingPopUpButton.hpp"
#include "VelinorApp/SheetOutput/PrinterPaperChanges.hpp"
#include "VelinorApp/SheetOutput/ui/ImageQueueTableView.hpp"
#include "VelinorApp/SheetOutput/ui/SheetSavePanel.hpp"
#include "VelinorApp/SheetRendering/SheetOutputLog.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Sheets/PaperMemory.hpp"
#include "VelinorApp/Store/MediaPresetStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "platform/core/Text.hpp"
#include "platform/print/Printers.hpp"
#include "platform/ui/CloseQuery.hpp"
#include "platform/ui/ElidedText.hpp"
#include "platform/ui/FlowLayout.hpp"
#include "platform/ui/PreferredWidth.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SymbolImages.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace app {

// Hook that supplies the integration domain. integrationDomain() calls it once per controller and
// remembers the answer, so it has to be set before a controller loads its view; left empty, the
// controller works without a domain.
SheetLayoutViewController::DomainFactory SheetLayoutViewController::domainFactory;
// Hook that opens the image editor. While it is empty, editImage returns without opening anything.
std::function<void(SheetLayoutViewController&, SheetLayoutViewController::ImageEditorRequest)>
    SheetLayoutViewController::imageEditorOpener;
// Decides from a file's path whether it is a test chart. While it is empty, applyTestChartDefaults
// leaves the colour mode alone.
std::function<bool(const std::filesystem::path&)> SheetLayoutViewController::isTestChart;
std::function<std::optional<std::filesystem::path>()> SheetLayoutViewController::testChartFolder;
// Takes a file name without its extension, not a path: applyTestChartDefaults passes the stem, so
// for "inks.tif" it receives "inks".
std::function<bool(const std::string&)> SheetLayoutViewController::isInkSeparationChart;

namespace {

// The side panel asks for its whole height, so a window on a tall screen
// opens tall enough to show it without its scroll bar.
class WholeHeightScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // Keeps the width QScrollArea suggests and replaces the height, which Qt would otherwise cap at
  // a multiple of the font height. A content height of 900 with a frame of 1 gives 900 + 2 = 902.
  // Without a content widget the usual hint stands.
  QSize sizeHint() const override {
    QSize hint = QScrollArea::sizeHint();
    if (widget() != nullptr) hint.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
    return hint;
  }
};

}  // namespace

// A single PrintInfo for the whole process, made on the first call and returned by reference. The
// constructor initialises printInfo from it.
platform::PrintInfo& SheetLayoutViewController::sharedPrintInfo() {
  static platform::PrintInfo info;
  return info;
}

// Leaves the window built but mostly unconnected; loadViewIfNeeded does the wiring. alive_ is a
// shared pointer to a pointer to this controller. Late callbacks hold it weakly and go on only if
// it still locks and the inner pointer is not null.
SheetLayoutViewController::SheetLayoutViewController(QWidget* parent)
    : QWidget(parent),
      printInfo(sharedPrintInfo()),
      cache_(std::make_shared<SourceImageCache>(1600)),
      renderQueue_("com.marlecourt.vln.sheetrender", platform::QoS::userInitiated),
      alive_(std::make_shared<SheetLayoutViewController*>(this)) {
  setObjectName("SheetLayoutViewController");
  buildControls();
  // A quit (a logout's SIGTERM too) ends the process without unwinding the
  // render thread: stop the render and let it remove its raster first.
  if (auto* application = QCoreApplication::instance())
    connect(application, &QCoreApplication::aboutToQuit, this, [this] {
      renderRun_.cancel();
      // The empty block returns only after the work queued ahead of it is done, which makes this a
      // wait for the render that was just told to stop.
      renderQueue_.sync([] {});
    });
}

// Teardown runs in a fixed order. alive_ is emptied first, so a callback that still manages to
// lock it finds null; then the render is stopped and waited for; then the model's links back are
// cut. The child widgets are deleted later, by QWidget's destructor, when this class's own members
// are already gone.
SheetLayoutViewController::~SheetLayoutViewController() {
  *alive_ = nullptr;
  releasePrintMenuItem();
  // A running render uses this controller's renderer: stop it at its next
  // check and wait, so the renderer outlives it.
  renderRun_.cancel();
  renderQueue_.sync([] {});
  if (sheetView_) {
    // The sheet view is a child widget and outlives this destructor's body, so its model must stop
    // calling a delegate that is being destroyed.
    sheetView_->model().delegate = nullptr;
    sheetView_->model().imagesDecoded = nullptr;
  }
  // Children torn down after this point must not reach the controller.
  for (auto* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void SheetLayoutViewController::registerScene() {
  // The scene factory loads the view before handing the controller over, because in a freshly
  // constructed one the toolbar, inspector and sheet controls have no handlers yet.
  platform::SceneRegistry::shared().registerScene(sceneName, controllerIdentifier, [] {
    auto controller = std::make_unique<SheetLayoutViewController>();
    controller->loadViewIfNeeded();
    return controller;
  });
}

platform::UndoManager* SheetLayoutViewController::undoManager() { return &undo_; }

// MARK: controls

QCheckBox* SheetLayoutViewController::checkbox(const char* name, const char* title) {
  // The controller is only the first parent: adding the box to a group's layout moves it under
  // that group. setControlVisible depends on this, since it looks for the form layout on the
  // control's parent.
  auto* box = new QCheckBox(QString::fromUtf8(title), this);
  box->setObjectName(name);
  return box;
}

QLineEdit* SheetLayoutViewController::field(const char* name) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setMaximumWidth(80);
  return edit;
}

// Lays out three columns: the image table, the sheet with its tool row and status line, and the
// scrolling side panel. The handlers for the toolbar, inspector and sheet boxes are connected
// later, in connectActions, so starting values set here run none of them.
void SheetLayoutViewController::buildControls() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);

  // The table and the side panel give up width down to their minimum on a
  // small screen.
  imageQueueTableView = new ImageQueueTableView(this);
  imageQueueTableView->setObjectName("imageQueueTableView");
  // Narrowest: a row's thumbnail and its two buttons whole, beside the
  // list's frame and scroll bar.
  const int rowButtons = QPushButton(QString::fromUtf8("Assign Profile\u2026")).sizeHint().width() +
                         QPushButton("Edit").sizeHint().width();
  // With buttons of 180 together, a frame of 1 and a scroll bar of 16, this is 36 + 180 + 12 + 4 +
  // 2 + 16 + 8 = 258. The preferred width below is then 280. Buttons of 220 would bring the sum to
  // 298, and the larger value wins, so the preferred width does not fall below the minimum.
  const int narrowest = 36 + rowButtons + 2 * 6 + 2 * 2 + 2 * imageQueueTableView->frameWidth() +
                        imageQueueTableView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
  imageQueueTableView->setMinimumWidth(narrowest);
  root->addWidget(new platform::PreferredWidth(imageQueueTableView, std::max(280, narrowest), this));

  auto* centre = new QVBoxLayout;
  // The tool row wraps between its groups, never inside one.
  auto* toolbar = new platform::FlowLayout;
  // The group that button() fills. It is null until startGroup() has run, so a startGroup() call
  // must come before the first control that is added to a group.
  QHBoxLayout* group = nullptr;
  auto startGroup = [&] {
    auto* box = new QWidget(this);
    group = new QHBoxLayout(box);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    toolbar->addWidget(box);
  };
  auto button = [&](QPushButton*& b, const char* name, const char* tip) {
    b = new QPushButton(this);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(tip));
    b->setFixedWidth(36);
    group->addWidget(b);
  };
  startGroup();
  button(rotateButton, "rotateButton", "Rotate 90° Clockwise");
  button(centerButton, "centerButton", "Center in Printable Area");
  button(centerHorizontalButton, "centerHorizontalButton", "Center Horizontally");
  button(centerVerticalButton, "centerVerticalButton", "Center Vertically");
  button(duplicateButton, "duplicateButton", "Duplicate");
  button(deleteButton, "deleteButton", "Delete");
  startGroup();
  exportTileButton = new QPushButton("Export Tile…", this);
  exportTileButton->setObjectName("exportTileButton");
  group->addWidget(exportTileButton);
  saveSheetButton = new QPushButton("Save Sheet…", this);
  saveSheetButton->setObjectName("saveSheetButton");
  group->addWidget(saveSheetButton);
  toolbar->addSpacing(12);
  previewModeSegmentedControl =
      new SegmentedControl({"Original", "Negative", "Corrected", "Softproof"}, this);
  previewModeSegmentedControl->setObjectName("previewModeSegmentedControl");
  previewModeSegmentedControl->setSelectedSegment(0);
  toolbar->addWidget(previewModeSegmentedControl);
  toolbar->addSpacing(12);
  startGroup();
  zoomControl = new SegmentedControl({"Fit", "Print Size", "Actual Pixels"}, this);
  zoomControl->setObjectName("zoomControl");
  zoomControl->setSelectedSegment(0);
  group->addWidget(zoomControl);
  eyedropperCheckbox = checkbox("eyedropperCheckbox", "Eyedropper");
  group->addWidget(eyedropperCheckbox);
  centre->addLayout(toolbar);

  sheetScroll_ = new QScrollArea(this);
  sheetScroll_->setObjectName("sheetScrollView");
  sheetScroll_->setWidgetResizable(false);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns and
  // deletes it.
  sheetView_ = new SheetView;
  sheetScroll_->setWidget(sheetView_);
  centre->addWidget(sheetScroll_, 1);
  statusLabel = new QLabel(this);
  statusLabel->setObjectName("statusLabel");
  statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusLabel->setWordWrap(true);
  centre->addWidget(statusLabel);
  root->addLayout(centre, 1);

  auto* sideContent = new QWidget;
  auto* side = new QVBoxLayout(sideContent);
  auto* printing = new QGroupBox("Printer", sideContent);
  auto* printingForm = new QFormLayout(printing);
  // Kept under its own type long enough to connect the menu signals. They tell
  // printerStatusDidRefresh when the list is open, so that it can hold back a rebuild until the
  // list closes.
  auto* printers = new NotifyingPopUpButton(printing);
  connect(printers, &NotifyingPopUpButton::menuWillOpen, this, &SheetLayoutViewController::printerMenuWillOpen);
  connect(printers, &NotifyingPopUpButton::menuDidClose, this, &SheetLayoutViewController::printerMenuDidClose);
  printerPopUp = printers;
  printerPopUp->setObjectName("printerPopUp");
  platform::ElidedText::elideCurrentItem(printerPopUp);
  printingForm->addRow("Printer:", printerPopUp);
  buildPaperControls(printingForm);
  mediaPresetPopUp = new QComboBox(printing);
  mediaPresetPopUp->setObjectName("mediaPresetPopUp");
  platform::ElidedText::elideCurrentItem(mediaPresetPopUp);
  printingForm->addRow("Preset:", mediaPresetPopUp);
  outputModeControl = new SegmentedControl({"Positive", "Negative"}, printing);
  outputModeControl->setObjectName("outputModeControl");
  printingForm->addRow("Output:", outputModeControl);
  auto* domainRow = new QHBoxLayout;
  correctionDomainControl = new SegmentedControl({"Positive", "Negative"}, printing);
  correctionDomainControl->setObjectName("correctionDomainControl");
  correctionDomainLabel = new QLabel(printing);
  correctionDomainLabel->setObjectName("correctionDomainLabel");
  domainRow->addWidget(correctionDomainControl);
  domainRow->addWidget(correctionDomainLabel);
  printingForm->addRow("Curve side:", domainRow);
  // The labels run Negative, Positive, the reverse of the Output and Curve side controls: segment
  // 1 means positive here and negative there. The handlers in connectActions rely on this
  // difference, so reordering the labels means changing them too.
  processKindControl = new SegmentedControl({"Negative", "Positive"}, printing);
  processKindControl->setObjectName("processKindControl");
  printingForm->addRow("Process:", processKindControl);
  colorModePopUp = new QComboBox(printing);
  colorModePopUp->setObjectName("colorModePopUp");
  platform::ElidedText::elideCurrentItem(colorModePopUp);
  printingForm->addRow("Color:", colorModePopUp);
  colorIntentPopUp = new QComboBox(printing);
  colorIntentPopUp->setObjectName("colorIntentPopUp");
  printingForm->addRow("Intent:", colorIntentPopUp);
  colorBPCCheckbox = checkbox("colorBPCCheckbox", "Black Point Compensation");
  gamutWarningCheckbox = checkbox("gamutWarningCheckbox", "Gamut Warning");
  bitDepthCheckbox = checkbox("bitDepthCheckbox", "16-bit Output");
  // The doubled ampersand shows as a single one; on its own, Qt would take it as the marker of a
  // keyboard shortcut.
  advancedBWCheckbox = checkbox("advancedBWCheckbox", "Advanced B&&W");
  calibrationModeCheckbox = checkbox("calibrationModeCheckbox", "Calibration Mode");
  for (auto* box : {colorBPCCheckbox, gamutWarningCheckbox, bitDepthCheckbox, advancedBWCheckbox, calibrationModeCheckbox})
    printingForm->addRow(box);
  printButton = new QPushButton(printing);
  printButton->setObjectName("printButton");
  printingForm->addRow(printButton);
  buildPrintingControls(printingForm, printing);
  side->addWidget(printing);

  auto* placement = new QGroupBox("New Images", sideContent);
  auto* placementForm = new QFormLayout(placement);
  newImagePlacementPopUp = new QComboBox(placement);
  newImagePlacementPopUp->setObjectName("newImagePlacementPopUp");
  placementForm->addRow("Size:", newImagePlacementPopUp);
  fixedPlacementPPIField = field("fixedPlacementPPIField");
  placementForm->addRow("PPI:", fixedPlacementPPIField);
  side->addWidget(placement);

  auto* inspector = new QGroupBox("Image", sideContent);
  auto* grid = new QFormLayout(inspector);
  unitsControl = new SegmentedControl({"in", "cm"}, inspector);
  unitsControl->setObjectName("unitsControl");
  unitsControl->setSelectedSegment(0);
  grid->addRow("Units:", unitsControl);
  // Makes two fields in one form row and stores them through the references, so a and b are the
  // controller's own members and must be different ones for each call.
  auto pair = [&](const char* label, QLineEdit*& a, const char* an, QLineEdit*& b, const char* bn) {
    auto* row = new QHBoxLayout;
    a = field(an);
    b = field(bn);
    row->addWidget(a);
    row->addWidget(b);
    grid->addRow(label, row);
  };
  pair("Size (W × H):", widthField, "widthField", heightField, "heightField");
  pair("Scale % / PPI:", scaleField, "scaleField", ppiField, "ppiField");
  pair("Left / Right:", leftField, "leftField", rightField, "rightField");
  pair("Top / Bottom:", topField, "topField", bottomField, "bottomField");
  pair("Margin T / B:", marginTopField, "marginTopField", marginBottomField, "marginBottomField");
  pair("Margin L / R:", marginLeftField, "marginLeftField", marginRightField, "marginRightField");
  equalMarginsCheckbox = checkbox("equalMarginsCheckbox", "Equal Margins");
  grid->addRow(equalMarginsCheckbox);
  markStyleControl = new SegmentedControl({"None", "Crosshair", "Line"}, inspector);
  markStyleControl->setObjectName("markStyleControl");
  grid->addRow("Trim Marks:", markStyleControl);
  side->addWidget(inspector);

  auto* extras = new QGroupBox("Sheet", sideContent);
  extrasStackView = extras;
  auto* extrasLayout = new QVBoxLayout(extras);
  blackBordersCheckbox = checkbox("blackBordersCheckbox", "Black Borders");
  registrationMarksCheckbox = checkbox("registrationMarksCheckbox", "Registration Marks");
  perImageLabelsCheckbox = checkbox("perImageLabelsCheckbox", "Profile Labels");
  clippingWarningCheckbox = checkbox("clippingWarningCheckbox", "Clipping Warning");
  // Checked before connectActions joins the box to the model, so this line does not write
  // showClippingWarning. Box and sheet agree at the start only if the model's own initial value is
  // on as well.
  clippingWarningCheckbox->setChecked(true);
  rulerGuidesCheckbox = checkbox("rulerGuidesCheckbox", "Rulers and Guides");
  for (auto* box : {blackBordersCheckbox, registrationMarksCheckbox, perImageLabelsCheckbox, clippingWarningCheckbox,
                    rulerGuidesCheckbox})
    extrasLayout->addWidget(box);
  side->addWidget(extras);
  side->addStretch();
  auto* sideScroll = new WholeHeightScrollArea(this);
  sideScroll->setObjectName("sidePanelScroll");
  sideScroll->setWidget(sideContent);
  sideScroll->setWidgetResizable(true);
  // Narrowest: the panel's controls whole beside its vertical scroll bar;
  // it scrolls only up and down.
  sideScroll->setMinimumWidth(sideContent->minimumSizeHint().width() +
                              sideScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sideScroll->setFrameShape(QFrame::NoFrame);
  root->addWidget(new platform::PreferredWidth(sideScroll, 330, this));
  resize(1280, 820);
}

// Joins the controls to the model. Toolbar buttons go through perform() by selector, so a command
// named by the same selector elsewhere runs the same code. It has to run just once, because a
// second call would connect the handlers again and run them twice; the early return in
// loadViewIfNeeded sees to that.
void SheetLayoutViewController::connectActions() {
  auto send = [this](QPushButton* b, const char* selector) {
    const std::string name = selector;
    connect(b, &QPushButton::clicked, this, [this, name] { perform(name); });
  };
  send(rotateButton, "rotateSelectedClockwise:");
  send(centerButton, "centerInPrintableArea:");
  send(centerHorizontalButton, "centerHorizontally:");
  send(centerVerticalButton, "centerVertically:");
  send(duplicateButton, "duplicateSelected:");
  send(deleteButton, "deleteSelected:");
  auto& view = sheetView_->model();
  connect(previewModeSegmentedControl, &SegmentedControl::activated, this, &SheetLayoutViewController::previewModeChanged);
  // Segment 1 is print size and segment 2 actual pixels; any other number falls back to fitting
  // the sheet in the window. The view's frame is worked out again at once, because it depends on
  // the zoom.
  connect(zoomControl, &SegmentedControl::activated, this, [this](int segment) {
    sheetView_->model().zoomMode = segment == 2   ? SheetZoomMode::actualPixels
                                   : segment == 1 ? SheetZoomMode::printSize
                                                  : SheetZoomMode::fit;
    sheetView_->updateFrameSize();
  });
  // The inspector's texts are worked out from the unit, so they are refreshed at once, while the
  // stored margins do not change. At 72 points to the unit, a margin of 36 reads 0.5.
  connect(unitsControl, &SegmentedControl::activated, this, [this](int segment) {
    sheetView_->model().units = segment == 1 ? SheetUnits::metric : SheetUnits::imperial;
    refreshInspector();
    sheetView_->update();
  });
  connect(eyedropperCheckbox, &QCheckBox::toggled, this,
          [this](bool) { sheetView_->setEyedropperEnabled(eyedropperCheckbox->checkState() == Qt::Checked); });
  // Wraps a check box handler so that the sheet is redrawn after the change. toggled also fires
  // when code calls setChecked with a new value, so syncOutputModeControls runs these handlers too
  // whenever it changes one of the boxes.
  auto toggle = [&](QCheckBox* box, std::function<void(bool)> apply) {
    connect(box, &QCheckBox::toggled, this, [this, box, apply] {
      apply(box->checkState() == Qt::Checked);
      sheetView_->update();
    });
  };
  toggle(rulerGuidesCheckbox, [&view](bool on) { view.showRulerGuides = on; });
  toggle(clippingWarningCheckbox, [&view](bool on) { view.showClippingWarning = on; });
  // The box stands for a width: on writes 0.25 and off writes 0. In the other direction,
  // syncOutputModeControls checks it for a width above 0.
  toggle(blackBordersCheckbox,
         [&view](bool on) { view.mutateDocument([on](SheetDocument& d) { d.layout.borderInches = on ? 0.25 : 0; }); });
  toggle(registrationMarksCheckbox,
         [&view](bool on) { view.mutateDocument([on](SheetDocument& d) { d.layout.showRegistrationMarks = on; }); });
  toggle(perImageLabelsCheckbox,
         [&view](bool on) { view.mutateDocument([on](SheetDocument& d) { d.layout.showProfileLabels = on; }); });
  // Goes through applyOutputMode instead of writing the layout itself, since that also tells the
  // domain, takes on the correction curve and drops the old previews. Segment 0 is positive
  // output, segment 1 negative film.
  connect(outputModeControl, &SegmentedControl::activated, this, [this](int segment) {
    if (!SorvaneFeatureSet::current().qtrIntegration) return;
    applyOutputMode(segment == 0 ? SheetOutputMode::qtrPositive : SheetOutputMode::negativeFilm);
  });
  connect(newImagePlacementPopUp, qOverload<int>(&QComboBox::activated), this,
          &SheetLayoutViewController::didChangeNewImagePlacement);
  connect(fixedPlacementPPIField, &QLineEdit::editingFinished, this,
          &SheetLayoutViewController::didChangeFixedPlacementPPI);
  // editingFinished fires on Return and also when the focus leaves the field, with or without a
  // change. positionFieldChanged sorts out the cases without one by comparing with the text last
  // shown.
  for (auto* f : {widthField, heightField, scaleField, ppiField, leftField, rightField, topField, bottomField})
    connect(f, &QLineEdit::editingFinished, this, [this, f] { positionFieldChanged(f); });
  for (auto* f : {marginTopField, marginLeftField, marginBottomField, marginRightField})
    connect(f, &QLineEdit::editingFinished, this, [this, f] { marginFieldChanged(f); });
  // Checking the box spreads one value over the four margins: the one last typed into a margin
  // field, or the top value of equalMarginSeed when none has been typed. If lastEditedMarginPoints
  // is 18, the margins all become 18. Unchecking leaves them as they are.
  connect(equalMarginsCheckbox, &QCheckBox::toggled, this, [this] {
    if (equalMarginsCheckbox->checkState() != Qt::Checked) return;
    auto& model = sheetView_->model();
    const double value = state_.lastEditedMarginPoints.value_or(equalMarginSeed(model).top);
    applyMarginValue(model, MarginEdge::all, value);
    refreshMarginFields();
  });
  connect(markStyleControl, &SegmentedControl::activated, this, [this](int index) {
    applyMarkStyle(sheetView_->model(), index == 1   ? TrimMarkStyle::crosshair
                                        : index == 2 ? TrimMarkStyle::line
                                                     : TrimMarkStyle::none);
    updateStatusLine();
  });
  connect(correctionDomainControl, &SegmentedControl::activated, this, [this](int segment) {
    applyCorrectionDomain(sheetView_->model(), segment != 0 ? CorrectionDomain::negative : CorrectionDomain::positive);
    sheetView_->update();
    updateStatusLine();
  });
  connect(processKindControl, &SegmentedControl::activated, this, [this](int segment) {
    applyProcessKind(sheetView_->model(), segment == 1 ? ProcessKind::positive : ProcessKind::negative);
    sheetView_->update();
    updateStatusLine();
  });
  // clicked, not toggled: it fires for the user but not for setChecked, so
  // updateCalibrationModeControl can set the box without raising the confirmation or switching the
  // mode a second time.
  connect(calibrationModeCheckbox, &QCheckBox::clicked, this, &SheetLayoutViewController::calibrationModeChanged);
  connect(exportTileButton, &QPushButton::clicked, this, [this] { perform("exportSelectedTile:"); });
  connect(saveSheetButton, &QPushButton::clicked, this, [this] { perform("saveSheet:"); });
  connect(imageQueueTableView, &QListWidget::itemSelectionChanged, this,
          &SheetLayoutViewController::tableSelectionChanged);
  connect(mediaPresetPopUp, qOverload<int>(&QComboBox::activated), this, &SheetLayoutViewController::mediaPresetSelected);
  // The drag, drop and menu hooks are members of ImageQueueTableView, so the cast has to succeed
  // for them to be set. They capture this controller and must not be called after it is gone.
  if (auto* table = qobject_cast<ImageQueueTableView*>(imageQueueTableView)) {
    table->validateDrop = [this](const QMimeData& data, bool own) { return validateImageQueueDrop(data, own); };
    table->acceptDrop = [this](const QMimeData& data, int row, bool own) { return acceptImageQueueDrop(data, row, own); };
    table->rowData = [this](const std::vector<int>& rows) { return imageQueueRowData(rows); };
    table->menuNeedsUpdate = [this](QMenu& menu, int row) { imageQueueMenuNeedsUpdate(menu, row); };
  }
  connectPrintingActions();
}

// Runs each time the widget is shown, so the close filter is installed only when the host window
// differs from the one already guarded. A window that is active by now sends no further
// WindowActivate, hence the direct claim of the print menu item.
void SheetLayoutViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  observeWindowKeyState();
  if (isActiveWindow()) claimPrintMenuItem();
  // The window asks before it closes with a sheet on it.
  if (QWidget* w = window(); w && w != this && closeGuardedWindow_ != w) {
    closeGuardedWindow_ = w;
    w->installEventFilter(this);
  }
}

// Watches the host window and the image table. Close requests are handled first, because a refused
// one must stop here. An accepted one carries on to the activation checks, where a Close on the
// observed window still releases the print menu item.
bool SheetLayoutViewController::eventFilter(QObject* watched, QEvent* event) {
  // Quitting asks first and then closes without asking again.
  const bool closeAsked = event->type() == platform::CloseQuery::eventType() ||
                          (event->type() == QEvent::Close && !platform::CloseQuery::quitConfirmed());
  if (watched == closeGuardedWindow_.data() && closeAsked) {
    // Marks the time during which the close question is open. Afterwards any work left in
    // printAfterQuestion_ is taken out, which empties the member, so it runs at most once: it is
    // dropped if the window closes and started if the window stays.
    askingToClose_ = true;
    const bool closing = confirmClose();
    askingToClose_ = false;
    auto held = std::exchange(printAfterQuestion_, {});
    if (!closing) {
      // A zero timer starts the held work from the event loop, after this close event has been
      // dealt with, and not from inside the filter.
      if (held) QTimer::singleShot(0, this, std::move(held));
      // Both steps are needed: ignore() tells the sender that the close was refused, and returning
      // true keeps the event from reaching the window, which could accept it again.
      event->ignore();
      return true;
    }
  }
  if (watched == keyObservedWindow_.data()) {
    if (event->type() == QEvent::WindowActivate) claimPrintMenuItem();
    else if (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Close) releasePrintMenuItem();
  }
  if (watched == imageQueueTableView && event->type() == QEvent::KeyPress &&
      sheetView_->handleTableKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QWidget::eventFilter(watched, event);
}

namespace {

// Hides or shows a control together with the label of its form row.
void setControlVisible(QWidget* control, bool visible) {
  // The label is found through the form layout on the control's parent. A control without a label,
  // such as a check box added as a whole row, or one that sits in another kind of layout, is shown
  // or hidden by itself.
  if (!control) return;
  control->setVisible(visible);
  if (auto* form = control->parentWidget() ? qobject_cast<QFormLayout*>(control->parentWidget()->layout()) : nullptr)
    if (QWidget* label = form->labelForField(control)) label->setVisible(visible);
}

}  // namespace

// MARK: set-up

void SheetLayoutViewController::loadViewIfNeeded() {
  if (viewLoaded_) return;
  // Set before the steps below, because several of them call methods that return at once while
  // viewLoaded_ is false, among them syncLayoutWithPrintInfo, reloadImageQueue and
  // updateStatusLine. Setting it at the end would leave the window unfilled.
  viewLoaded_ = true;
  // 1–2
  setWindowTitle("Print Layout");
  sheetView_->model().setCache(cache_);
  sheetView_->model().delegate = this;
  sheetView_->setUndoManager(&undo_);
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  sheetView_->model().imagesDecoded = [weak](const std::vector<std::filesystem::path>& files) {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    auto* self = *alive;
    if (auto domain = self->integrationDomain()) domain->updateCalibrationStatus(files);
    // The order matters: applyTestChartDefaults can turn calibration mode on, and
    // warnAboutTaggedCalibrationImages returns at once unless that mode is on. Turned round, the
    // warning would be missed for the chart that switched the mode.
    self->applyTestChartDefaults(files);
    self->warnAboutTaggedCalibrationImages(files);
  };
  // 3
  // The theme's icon, else a word: a glyph the font may lack draws as a box.
  auto symbol = [](QPushButton* button, const std::vector<std::string>& names, const char* word) {
    platform::SymbolImages::applySymbol(button, names, QString::fromUtf8(word));
    if (button->icon().isNull()) {
      // Lifts the fixed width of 36 that buildControls gave the button. setFixedWidth sets both
      // the minimum and the maximum, so both are released; a word such as "Center Horizontally"
      // needs more room.
      button->setMinimumWidth(0);
      button->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  };
  symbol(rotateButton, {"rotate.right", "arrow.clockwise"}, "Rotate");
  symbol(centerButton, {"target", "scope", "smallcircle.fill.circle"}, "Center");
  symbol(centerHorizontalButton, {"align.horizontal.center", "arrow.left.and.right"}, "Center Horizontally");
  symbol(centerVerticalButton, {"align.vertical.center", "arrow.up.and.down"}, "Center Vertically");
  symbol(duplicateButton, {"plus.square.on.square"}, "Duplicate");
  symbol(deleteButton, {"minus"}, "Delete");
  // 4
  imageQueueTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sheetView_->alliedKeyView = imageQueueTableView;
  imageQueueTableView->installEventFilter(this);
  connectActions();
  // 5
  syncPlacementControls();
  // 6
  if (auto domain = integrationDomain()) domain->startObserving();
  // 7–9
  applyFeatureSet();
  applyMirrorDefaults();
  connectOutputSideActions();
  // A curve set before loading was kept in state_ but not applied, since adoptCorrectionCurve
  // returns while the view is not loaded. This call applies it.
  adoptCorrectionCurve();
  // 10
  if (auto paper = PaperMemory::lastUsed()) PaperMemory::apply(*paper, printInfo, true);
  // 11
  rebuildPrinterMenu();
  // A first launch: the printer the pop-up shows, else the server's default,
  // on its own paper.
  if (printInfo.printerName.empty()) {
    if (const auto first = firstListedPrinter()) printInfo.printerName = *first;
    else if (const auto fallback = platform::defaultPrinter()) printInfo.printerName = fallback->name;
    // With neither a listed nor a default printer the name stays empty, and there is no printer to
    // take paper from.
    if (!printInfo.printerName.empty()) {
      // The paper has to come from the printer just chosen. The pop-up was filled while the name
      // was still empty, so its selection is brought up to date afterwards.
      PrinterPaperChanges::takePrinterPaper(printInfo);
      selectCurrentPrinterItem();
    }
  }
  rebuildMediaPresetMenu();
  rebuildColorModeMenu();
  // Comes after printer and paper are settled, since it copies them into the document and passes
  // them to PaperMemory::record.
  syncLayoutWithPrintInfo();
  // 12
  if (state_.initialOutputMode) {
    // applyOutputMode left this request here because the view was not loaded at the time. It is
    // cleared before it is carried out, so it is applied once.
    const auto mode = *state_.initialOutputMode;
    state_.initialOutputMode.reset();
    applyOutputMode(mode);
  } else {
    syncOutputModeControls();
  }
  // 13
  reloadImageQueue();
  refreshInspector();
  updateStatusLine();
  // 14: files changed while the application was in the background are read again.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    // Passing false reads only the files that staleURLs picks out, so returning to the application
    // does not reload every image on the sheet.
    if (state == Qt::ApplicationActive) reloadImages(false);
  });
}

// Fits the window to the enabled features. Without negativeDomain the document itself is forced to
// positive output without mirroring, and not just the controls. The later checks hide controls,
// with setControlVisible taking the row labels along.
void SheetLayoutViewController::applyFeatureSet() {
  const auto& features = SorvaneFeatureSet::current();
  auto& view = sheetView_->model();
  if (!features.negativeDomain) {
    view.mutateDocument([](SheetDocument& d) {
      d.layout.outputMode = SheetOutputMode::positivePrint;
      d.layout.mirrorDefault = false;
      d.defaultProcessKind = ProcessKind::positive;
    });
    // Drops the two middle segments and keeps the first and last, so the soft proof moves from
    // segment 3 to segment 1. This is why other methods test segmentCount() before they read a
    // segment number. The check for 4 also keeps a second call from cutting the labels again.
    if (previewModeSegmentedControl->segmentCount() == 4) {
      const QString first = previewModeSegmentedControl->label(0).isEmpty() ? "Positive" : previewModeSegmentedControl->label(0);
      const QString last = previewModeSegmentedControl->label(3).isEmpty() ? "Softproof" : previewModeSegmentedControl->label(3);
      previewModeSegmentedControl->setLabels({first, last});
      previewModeSegmentedControl->setSelectedSegment(0);
    }
  }
  if (!integrationDomain()) setRowProfileControlsHidden(true);
  sheetView_->showsAssignProfile = features.negativeDomain || features.qtrIntegration;
  if (!features.qtrIntegration) setControlVisible(outputModeControl, false);
  if (!features.jobHistory) setControlVisible(mediaPresetPopUp, false);
  if (!features.batchQueue) setControlVisible(addToQueueButton, false);
  if (!features.pixelPathColor) {
    setControlVisible(colorModePopUp, false);
    setControlVisible(colorIntentPopUp, false);
    setControlVisible(colorBPCCheckbox, false);
  }
}

// Copies the stored mirror settings into the layout, then adds the Mirror Image box. The box is
// created once, so a repeated call only brings it up to date. Without negativeDomain it is not
// made here, and updateMirrorControl checks for null for that reason.
void SheetLayoutViewController::applyMirrorDefaults() {
  if (!SorvaneFeatureSet::current().negativeDomain) return;
  auto& defaults = platform::UserDefaults::standard();
  // A value of another type reads as absent and leaves the layout's own.
  const auto negatives = defaults.boolValue("SheetLayoutMirrorNegatives");
  const auto positives = defaults.boolValue("SheetLayoutMirrorPositives");
  sheetView_->model().mutateDocument([&](SheetDocument& d) {
    if (negatives) d.layout.mirrorDefault = *negatives;
    if (positives) d.layout.mirrorPositive = *positives;
  });
  if (!mirrorImagesCheckbox && extrasStackView) {
    mirrorImagesCheckbox = checkbox("mirrorImagesCheckbox", "Mirror Image");
    mirrorImagesCheckbox->setFont(blackBordersCheckbox->font());
    extrasStackView->layout()->addWidget(mirrorImagesCheckbox);
  }
  updateMirrorControl();
}

// Keeps the curve even when the view is not loaded yet; loadViewIfNeeded adopts it later. Passing
// nullopt stores that there is no curve.
void SheetLayoutViewController::setCorrectionCurve(std::optional<std::vector<double>> curve) {
  state_.correctionCurve = std::move(curve);
  adoptCorrectionCurve();
}

void SheetLayoutViewController::adoptCorrectionCurve() {
  if (!viewLoaded_) return;
  if (state_.adoptCorrectionCurve(sheetView_->model())) updateStatusLine();
}

// Asks the factory once and remembers the answer, null included. The flag is set before the call,
// so a factory that itself calls integrationDomain() gets null instead of starting an endless
// recursion. syncLayoutWithPrintInfo reads resolvedDomain_ directly and so relies on this method
// having run before it.
std::shared_ptr<SheetLayoutDomainIntegrating> SheetLayoutViewController::integrationDomain() {
  if (!domainResolved_) {
    domainResolved_ = true;
    if (domainFactory) resolvedDomain_ = domainFactory(*this);
  }
  return resolvedDomain_;
}

void SheetLayoutViewController::assignProfile(const std::optional<TileProfile>& profile,
                                              const std::optional<UUID>& imageID) {
  if (!imageID) return;
  SheetLayoutModel::assignProfile(sheetView_->model(), profile, imageID);
  reloadImageQueue();
  updateStatusLine();
}

// Shows the stored placement preferences. The pop-up is refilled only if its titles differ, and
// setCurrentIndex does not emit activated, so a refresh is not taken for a choice by the user and
// resizes nothing.
void SheetLayoutViewController::syncPlacementControls() {
  QStringList titles;
  for (auto mode : {NewImagePlacementMode::fitToPage, NewImagePlacementMode::actualSize,
                    NewImagePlacementMode::fixedResolution})
    titles << QString::fromStdString(title(mode));
  QStringList current;
  for (int i = 0; i < newImagePlacementPopUp->count(); ++i) current << newImagePlacementPopUp->itemText(i);
  if (current != titles) {
    newImagePlacementPopUp->clear();
    newImagePlacementPopUp->addItems(titles);
  }
  // Uses the mode's number as the row, so the order of the list above has to match the values of
  // NewImagePlacementMode. didChangeNewImagePlacement turns a row back into a mode on the same
  // footing.
  newImagePlacementPopUp->setCurrentIndex(static_cast<int>(NewImagePlacementPreference::mode()));
  if (newImagePlacementPopUp->toolTip().isEmpty())
    newImagePlacementPopUp->setToolTip(QString::fromUtf8(
        "The sizing rule. Fit to page: new images are sized to share the sheet, and Auto-Arrange re-grids everything "
        "to fit. Actual size / Fixed resolution: choosing it sets every image on the sheet to that size (100%, or the "
        "resolution you enter) and tiles them; images you then re-size by hand keep their size — Auto-Arrange only "
        "re-tiles, and reports anything that does not fit."));
  fixedPlacementPPIField->setText(
      QString::fromStdString(platform::shortestDescription(NewImagePlacementPreference::fixedPPI())));
  updateFixedPlacementControls();
}

void SheetLayoutViewController::updateFixedPlacementControls() {
  setControlVisible(fixedPlacementPPIField,
                    NewImagePlacementPreference::mode() == NewImagePlacementMode::fixedResolution);
}

// Stores the choice first, then resizes the images on the sheet only when the mode has really
// changed and is not fit to page. Picking fixed resolution while it is already chosen therefore
// leaves images sized by hand alone. A row that matches no mode is ignored.
void SheetLayoutViewController::didChangeNewImagePlacement(int index) {
  auto mode = newImagePlacementModeFromRaw(index);
  if (!mode) return;
  const auto previous = NewImagePlacementPreference::mode();
  NewImagePlacementPreference::setMode(*mode);
  updateFixedPlacementControls();
  if (*mode == previous || *mode == NewImagePlacementMode::fitToPage) return;
  sheetView_->model().applyPlacementSize();
}

void SheetLayoutViewController::didChangeFixedPlacementPPI() {
  const double value = fieldDoubleValue(fixedPlacementPPIField->text().toStdString());
  // Written as a negation so that NaN is refused along with zero and negative numbers.
  // syncPlacementControls then puts the stored resolution back into the field.
  if (!(value > 0)) {
    syncPlacementControls();
    return;
  }
  const double previous = NewImagePlacementPreference::fixedPPI();
  NewImagePlacementPreference::setFixedPPI(value);
  // The preference is stored in any case, but images are resized only in fixed-resolution mode and
  // for a real change. Going from 300 to 360 resizes them, while 300 to 300.00005 stays within the
  // tolerance. Leaving the field with the same number thus does not undo sizes set by hand.
  if (NewImagePlacementPreference::mode() == NewImagePlacementMode::fixedResolution &&
      std::abs(value - previous) > 0.0001)
    sheetView_->model().applyPlacementSize();
}

// MARK: delegate

void SheetLayoutViewController::reloadImageQueue() {
  if (!viewLoaded_ || !imageQueueTableView) return;
  // Marks selection signals raised during the refill as the program's own. The flag has to be
  // cleared again before syncTableSelection, which returns at once while it is set and would leave
  // the new rows without a selection.
  isSyncingSelection_ = true;
  fillImageQueueRows();
  isSyncingSelection_ = false;
  syncTableSelection();
}

void SheetLayoutViewController::syncTableSelection() {
  if (isSyncingSelection_ || !imageQueueTableView) return;
  isSyncingSelection_ = true;
  const auto& model = sheetView_->model();
  const auto& images = model.document().images;
  imageQueueTableView->clearSelection();
  // Row i of the table stands for image i of the document, so both have to be in the same order.
  // Both counts limit the loop, in case the table holds more or fewer rows than there are images.
  for (int i = 0; i < imageQueueTableView->count() && i < static_cast<int>(images.size()); ++i) {
    const auto& id = images[static_cast<std::size_t>(i)].id();
    imageQueueTableView->item(i)->setSelected(model.selectedIDs().contains(id));
    // With several images selected, it is the anchor that decides which row is scrolled into view.
    if (model.anchorID() == id) imageQueueTableView->scrollToItem(imageQueueTableView->item(i));
  }
  isSyncingSelection_ = false;
}

void SheetLayoutViewController::tableSelectionChanged() { syncSheetSelectionFromTable(); }

namespace {
// The text the inspector last put into a field.
constexpr const char* shownTextProperty = "velinorShownText";
}  // namespace

// Margins are refreshed even with nothing selected, since they then show the layout's defaults.
// The size and position fields have no such default, so they are emptied and disabled instead.
void SheetLayoutViewController::refreshInspector() {
  if (!viewLoaded_) return;
  refreshMarginFields();
  const std::vector<QLineEdit*> fields{widthField, heightField, scaleField, ppiField,
                                       topField,   rightField,  leftField,  bottomField};
  auto& model = sheetView_->model();
  if (model.selectedIDs().empty()) {
    for (auto* f : fields) {
      f->clear();
      f->setPlaceholderText({});
      f->setEnabled(false);
    }
    return;
  }
  for (auto* f : fields) f->setEnabled(true);
  const auto values = inspectorValues(model);
  auto show = [](QLineEdit* f, const std::vector<double>& list, int decimals) {
    const auto shown = commonValueText(list, decimals);
    f->setText(QString::fromStdString(shown.text));
    f->setPlaceholderText(shown.placeholder ? QString::fromStdString(*shown.placeholder) : QString());
    // Remembers the text as the field holds it. The shown value is rounded and can differ from the
    // stored one, so positionFieldChanged compares texts, not numbers, to tell whether the user
    // typed something.
    f->setProperty(shownTextProperty, f->text());
  };
  show(widthField, values.width, 2);
  show(heightField, values.height, 2);
  show(leftField, values.left, 2);
  show(rightField, values.right, 2);
  show(topField, values.top, 2);
  show(bottomField, values.bottom, 2);
  show(ppiField, values.ppi, 0);
  show(scaleField, values.scale, 1);
}

// Works from the selected images, or from the layout's default margins and mark style when none is
// selected. Both lists therefore hold at least one entry, which styles.front() below depends on.
void SheetLayoutViewController::refreshMarginFields() {
  if (!viewLoaded_) return;
  const auto& model = sheetView_->model();
  std::vector<MarginInsets> margins;
  std::vector<TrimMarkStyle> styles;
  for (auto i : model.selectedIndices()) {
    margins.push_back(model.document().images[i].margins);
    styles.push_back(model.document().images[i].markStyle);
  }
  if (margins.empty()) {
    margins.push_back(model.document().layout.defaultMargins);
    styles.push_back(model.document().layout.defaultMarkStyle);
  }
  // Margins are stored in points and shown in the current unit: with 72 points to the unit, 18
  // becomes 0.25. marginFieldChanged multiplies by the same factor on the way back, so the two
  // must stay in step.
  const double s = pointsPerUnit(model.units);
  auto show = [&](QLineEdit* f, double MarginInsets::*edge) {
    std::vector<double> values;
    for (const auto& m : margins) values.push_back(m.*edge / s);
    // The format keeps three significant digits, not three decimals: 0.123456 reads 0.123 and
    // 1.23456 reads 1.23.
    const auto shown = commonValueText(values, "%.3g");
    f->setText(QString::fromStdString(shown.text));
    f->setPlaceholderText(shown.placeholder ? QString::fromStdString(*shown.placeholder) : QString());
    f->setProperty(shownTextProperty, f->text());
  };
  show(marginTopField, &MarginInsets::top);
  show(marginLeftField, &MarginInsets::left);
  show(marginBottomField, &MarginInsets::bottom);
  show(marginRightField, &MarginInsets::right);
  const bool same = std::all_of(styles.begin(), styles.end(), [&](TrimMarkStyle t) { return t == styles.front(); });
  // Images with different mark styles pass -1 in place of a style, so that none of the styles is
  // claimed for the whole selection.
  markStyleControl->setSelectedSegment(same ? static_cast<int>(styles.front()) : -1);
}

// Finds which quantity the field stands for and hands its text to applyInspectorValue. The table
// holds member pointers and not widgets, so the one static copy works for any controller.
void SheetLayoutViewController::positionFieldChanged(QLineEdit* f) {
  static const std::vector<std::pair<QLineEdit* SheetLayoutViewController::*, InspectorField>> map{
      {&SheetLayoutViewController::widthField, InspectorField::width},
      {&SheetLayoutViewController::heightField, InspectorField::height},
      {&SheetLayoutViewController::scaleField, InspectorField::scale},
      {&SheetLayoutViewController::ppiField, InspectorField::ppi},
      {&SheetLayoutViewController::leftField, InspectorField::left},
      {&SheetLayoutViewController::rightField, InspectorField::right},
      {&SheetLayoutViewController::topField, InspectorField::top},
      {&SheetLayoutViewController::bottomField, InspectorField::bottom}};
  // Leaving a field (or typing back what it shows) is no edit: the rounded
  // value would move the image a little and make an undo step of nothing.
  if (f->text() == f->property(shownTextProperty).toString()) return;
  for (const auto& [member, kind] : map)
    if (this->*member == f) {
      if (applyInspectorValue(sheetView_->model(), kind, f->text().toStdString())) {
        sheetView_->update();
        refreshInspector();
      } else if (!sheetView_->model().selectedIDs().empty() && kind != InspectorField::scale &&
                 kind != InspectorField::ppi) {
        // A refused size or position is replaced by the value from the model, while a refused
        // scale or PPI entry is left in the field.
        refreshInspector();
      }
      return;
    }
}

void SheetLayoutViewController::marginFieldChanged(QLineEdit* f) {
  // As for the position fields: leaving a margin field untouched would
  // store the rounded value it shows.
  if (f->text() == f->property(shownTextProperty).toString()) return;
  // Checked before the text is turned into a number, so clearing a field does not set a margin.
  if (platform::trimWhitespaceAndNewlines(f->text().toStdString()).empty()) return;
  const double value = fieldDoubleValue(f->text().toStdString()) * pointsPerUnit(sheetView_->model().units);
  MarginEdge edge;
  // With Equal Margins on, typing in one field sets the four edges together, whichever field it
  // was. Typing 0.25 at 72 points to the unit applies 18 to all of them.
  if (equalMarginsCheckbox && equalMarginsCheckbox->checkState() == Qt::Checked) edge = MarginEdge::all;
  else if (f == marginTopField) edge = MarginEdge::top;
  else if (f == marginLeftField) edge = MarginEdge::left;
  else if (f == marginBottomField) edge = MarginEdge::bottom;
  else if (f == marginRightField) edge = MarginEdge::right;
  else return;
  // Kept in points, independent of the unit, so that checking Equal Margins later can spread this
  // value over the edges even after a switch of units.
  state_.lastEditedMarginPoints = value;
  applyMarginValue(sheetView_->model(), edge, value);
  sheetView_->update();
  refreshMarginFields();
}

// Adds to the status line instead of replacing it: "2 images" becomes "2 images · Sheet saved to"
// and the path. Nothing is added during a render, when the line shows progress, and the note lasts
// until updateStatusLine next rewrites the text.
void SheetLayoutViewController::appendStatusNote(const std::string& note) {
  if (state_.isRendering || !statusLabel) return;
  const QString text = statusLabel->text();
  statusLabel->setText(text.isEmpty() ? QString::fromStdString(note) : text + " · " + QString::fromStdString(note));
}

void SheetLayoutViewController::updateCorrectionDomainControl() {
  if (!correctionDomainLabel) return;
  const auto display = correctionDomainDisplay(sheetView_->model());
  correctionDomainLabel->setText(QString::fromStdString(display.label));
  // The chosen segment says it already; the label speaks only for a mixed selection.
  correctionDomainLabel->setHidden(display.segment >= 0 || display.label.empty());
  correctionDomainControl->setEnabled(display.enabled);
  // While the control is disabled it gets -1, so it does not seem to state a curve side that has
  // no bearing on the sheet.
  correctionDomainControl->setSelectedSegment(display.enabled ? display.segment : -1);
  if (processKindControl) processKindControl->setSelectedSegment(processKindSegment(sheetView_->model()));
}

void SheetLayoutViewController::updateMirrorControl() {
  if (!viewLoaded_ || !mirrorImagesCheckbox) return;
  const auto state = mirrorControlState(sheetView_->model().document().layout);
  mirrorImagesCheckbox->setEnabled(state.enabled);
  mirrorImagesCheckbox->setChecked(state.checked);
  mirrorImagesCheckbox->setToolTip(QString::fromStdString(state.toolTip));
}

// The common refresh after a change to the sheet or selection. The buttons and the curve side and
// preview controls are updated in any case. While a render runs or a sheet goes out, the method
// stops before the text, so progress messages are not overwritten.
void SheetLayoutViewController::updateStatusLine() {
  if (!viewLoaded_) return;
  updateCorrectionDomainControl();
  const auto& model = sheetView_->model();
  const bool hasImage = model.anchorImage() != nullptr;
  for (auto* b : {duplicateButton, deleteButton, exportTileButton, rotateButton, centerButton, centerHorizontalButton,
                  centerVerticalButton})
    b->setEnabled(hasImage);
  updatePreviewModeControl();
  if (state_.isRendering || sending_) return;
  auto domain = integrationDomain();
  const auto suffix = domain ? std::optional<std::string>(domain->statusSuffix()) : std::nullopt;
  statusLabel->setText(QString::fromStdString(SheetLayoutModel::statusText(model, domain != nullptr, suffix)));
  updatePrintButtonTitle();
  updateCalibrationModeControl();
  updateMirrorControl();
}

// MARK: output mode

void SheetLayoutViewController::applyOutputMode(SheetOutputMode mode) {
  if (!viewLoaded_) {
    state_.initialOutputMode = mode;
    return;
  }
  auto& model = sheetView_->model();
  // Read before the mode changes, because the correction curve is taken on only when negative film
  // is entered from another mode.
  const bool filmBefore = model.document().layout.outputMode == SheetOutputMode::negativeFilm;
  // A false result means there is nothing to carry further, so the domain is not told and the
  // previews stay.
  if (!state_.applyOutputMode(model, mode)) return;
  if (mode == SheetOutputMode::negativeFilm && !filmBefore) adoptCorrectionCurve();
  if (auto domain = integrationDomain()) domain->outputModeDidChange(mode);
  syncOutputModeControls();
  // Previews made for the old mode no longer fit, so they are dropped before the rows are rebuilt.
  model.resetPreviews();
  reloadImageQueue();
  updateStatusLine();
}

void SheetLayoutViewController::syncOutputModeControls() {
  if (!viewLoaded_) return;
  const auto& features = SorvaneFeatureSet::current();
  const auto& model = sheetView_->model();
  const bool positive = model.document().layout.isPositiveOutput();
  setControlVisible(outputModeControl, features.qtrIntegration);
  outputModeControl->setSelectedSegment(positive ? 0 : 1);
  extrasStackView->show();
  blackBordersCheckbox->setChecked(model.document().layout.borderInches > 0);
  registrationMarksCheckbox->setChecked(model.document().layout.showRegistrationMarks);
  const int mode = static_cast<int>(model.previewMode);
  // The mode's number serves as the segment only while the control has its full set of labels.
  // After applyFeatureSet has cut it to two, the numbers no longer match the segments, so the
  // selection is left alone.
  if (previewModeSegmentedControl->segmentCount() > 2 && mode < previewModeSegmentedControl->segmentCount())
    previewModeSegmentedControl->setSelectedSegment(mode);
  const bool negativeOnly = features.negativeDomain && !positive;
  setControlVisible(processKindControl, negativeOnly);
  updatePreviewModeControl();
  updateMirrorControl();
  updatePrintButtonTitle();
}

void SheetLayoutViewController::previewModeChanged(int segment) {
  auto& model = sheetView_->model();
  SheetPreviewMode mode;
  // With two segments, 1 is the soft proof. With four, the segment number is the mode's own
  // number, and a number that matches no mode becomes the original view.
  if (previewModeSegmentedControl->segmentCount() == 2)
    mode = segment == 1 ? SheetPreviewMode::finalSoftProof : SheetPreviewMode::original;
  else
    mode = sheetPreviewModeFromRaw(segment).value_or(SheetPreviewMode::original);
  // Positive output has no negative to preview, so a request for either negative view falls back
  // to the original.
  if (model.document().layout.isPositiveOutput() &&
      (mode == SheetPreviewMode::negative || mode == SheetPreviewMode::correctedNegative))
    mode = SheetPreviewMode::original;
  model.previewMode = mode;
  model.editedPreviewCache.clear();
  sheetView_->update();
}

void SheetLayoutViewController::updatePreviewModeControl() {
  if (!previewModeSegmentedControl) return;
  auto& model = sheetView_->model();
  const auto& doc = model.document();
  // Gathers the profiles in effect on the sheet, the default included, because one curve or one
  // set of ramps among them is enough to make a preview available. An empty sheet whose default
  // profile has a curve can thus still offer the corrected negative.
  std::vector<TileProfile> profiles;
  for (const auto& image : doc.images)
    if (auto p = doc.effectiveProfile(image)) profiles.push_back(*p);
  if (doc.defaultProfile) profiles.push_back(*doc.defaultProfile);
  const bool hasCurve = std::any_of(profiles.begin(), profiles.end(), [](const TileProfile& p) { return !p.curve.empty(); });
  const bool hasRamps = std::any_of(profiles.begin(), profiles.end(), [](const TileProfile& p) {
    return p.ramps && (!p.ramps->measured.empty() || !p.ramps->target.empty());
  });
  const bool unmanaged = doc.layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB;
  // The soft proof needs colour positive output or at least one profile with ramps. For unmanaged
  // output it is off, whatever the profiles hold.
  const bool softProof = !unmanaged && (doc.layout.isColorPositive() || hasRamps);
  bool reset = false;
  if (previewModeSegmentedControl->segmentCount() == 2) {
    previewModeSegmentedControl->setSegmentEnabled(1, softProof);
    reset = model.previewMode == SheetPreviewMode::finalSoftProof && !softProof;
  } else {
    const bool negative = !doc.layout.isPositiveOutput() && !unmanaged && SorvaneFeatureSet::current().negativeDomain;
    previewModeSegmentedControl->setSegmentEnabled(0, true);
    previewModeSegmentedControl->setSegmentEnabled(1, negative);
    previewModeSegmentedControl->setSegmentEnabled(2, negative && hasCurve);
    previewModeSegmentedControl->setSegmentEnabled(3, softProof);
    reset = (model.previewMode == SheetPreviewMode::negative && !negative) ||
            (model.previewMode == SheetPreviewMode::correctedNegative && !(negative && hasCurve)) ||
            (model.previewMode == SheetPreviewMode::finalSoftProof && !softProof);
  }
  // Taking away the last profile with a curve while the corrected negative is showing disables the
  // segment in use. The view then goes back to the original, with the cached previews cleared, so
  // that a disabled segment does not stay selected.
  if (reset) {
    model.previewMode = SheetPreviewMode::original;
    model.editedPreviewCache.clear();
    sheetView_->update();
    previewModeSegmentedControl->setSelectedSegment(0);
  }
}

// Stores the setting as well as applying it, since the loop reaches only the rows that exist now.
void SheetLayoutViewController::setRowProfileControlsHidden(bool hidden) {
  state_.rowProfileControlsHidden = hidden;
  for (auto& [id, row] : rowControllers_) row->setAssignProfileHidden(hidden);
}

void SheetLayoutViewController::updateCalibrationModeControl() {
  // setCalibrationMode(false) below can come back here through updateColorOptionControls and
  // updateStatusLine. The flag makes those inner calls return at once instead of going round
  // again.
  if (!viewLoaded_ || isSyncingRIPModes_) return;
  isSyncingRIPModes_ = true;
  auto& model = sheetView_->model();
  const PrinterDriverKind kind = PrinterDirectory::kind(printInfo.printerName);
  const bool grayscale = SheetLayoutModel::sheetHasGrayscaleImage(model);
  const auto& layout = model.document().layout;
  // Three conditions together: a driver that is not the standard kind, unmanaged colour or no
  // colour menu to choose it from, and output other than negative film. isHidden() is the right
  // question because isVisible() is also false in a window that has not been shown yet, when
  // nobody has hidden the menu.
  const bool offered = kind.kind != PrinterDriverKind::Kind::standard &&
                       (layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB || colorModePopUp->isHidden()) &&
                       layout.outputMode != SheetOutputMode::negativeFilm;
  // Off through the one road out, so the colour mode, the stashed extras
  // and the row controls come back with it.
  if (grayscale && layout.ripCalibration) setCalibrationMode(false);
  calibrationModeCheckbox->setVisible(offered);
  calibrationModeCheckbox->setEnabled(offered && !grayscale);
  calibrationModeCheckbox->setChecked(offered && !grayscale && model.document().layout.ripCalibration);
  calibrationModeCheckbox->setToolTip(QString::fromUtf8(
      grayscale ? "Not for a grayscale image: calibration mode prints each channel of an ink-separation target "
                  "straight to an ink. Print a grayscale image through the curve instead."
                : "Print an ink-separation or encoded-quad target in the RIP's calibration mode — raw channel data, "
                  "no curve, no color management."));
  // The driver kind separates the two boxes: Advanced B&W is shown for the standard kind,
  // calibration mode is offered only for the others.
  advancedBWCheckbox->setVisible(kind.kind == PrinterDriverKind::Kind::standard);
  isSyncingRIPModes_ = false;
}

// Brings the colour controls in line with the layout and the current printer. Call it after the
// colour menu is refilled or the colour mode, intent or printer changes; it ends up covering the
// calibration box as well.
void SheetLayoutViewController::updateColorOptionControls() {
  if (!colorModePopUp) return;
  const auto& layout = sheetView_->model().document().layout;
  const auto m = layout.pixelColorMode;
  int index = 0;
  // Three of the modes have fixed rows 0, 1 and 2, so colorModeMenu must keep those entries in
  // place. For an application-managed profile the row is found by comparing the path stored with
  // the entries.
  switch (m) {
    case PixelColorMode::grayGamma22: index = 0; break;
    case PixelColorMode::printerManagedRGB: index = 1; break;
    case PixelColorMode::unmanagedDeviceRGB: index = 2; break;
    case PixelColorMode::appManagedRGB: {
      index = 1;
      for (int i = 0; i < colorModePopUp->count(); ++i) {
        const QVariant path = colorModePopUp->itemData(i);
        if (layout.colorProfilePath ? path.toString().toStdString() == *layout.colorProfilePath : !path.isValid()) {
          index = i;
          break;
        }
      }
      if (colorModePopUp->count() == 0) index = 1;
      break;
    }
  }
  colorModePopUp->setCurrentIndex(index);
  colorIntentPopUp->setEnabled(m == PixelColorMode::appManagedRGB);
  gamutWarningCheckbox->setEnabled(m == PixelColorMode::appManagedRGB);
  bitDepthCheckbox->setEnabled(m != PixelColorMode::unmanagedDeviceRGB);
  // Shown unchecked for unmanaged output, even if the layout asks for 16 bits.
  bitDepthCheckbox->setChecked(m != PixelColorMode::unmanagedDeviceRGB && layout.use16BitOutput);
  const auto modes = MediaPresetCapture::colorModes(printInfo.printerName);
  const bool hasBW = modes.blackAndWhite.has_value();
  advancedBWCheckbox->setEnabled(m != PixelColorMode::unmanagedDeviceRGB && hasBW);
  advancedBWCheckbox->setChecked(m != PixelColorMode::unmanagedDeviceRGB && hasBW && layout.advancedBlackAndWhite);
  advancedBWCheckbox->setToolTip(QString::fromUtf8(
      hasBW ? "Print through the driver's Advanced B&W Photo mode (Print Tool's Epson ABW). With an ABW ICC profile "
              "chosen under Application Managed, the image is converted through the profile first, then handed to "
              "the driver's own mode."
            : "This printer's driver has no Advanced B&W mode."));
  updateCalibrationModeControl();
  colorIntentPopUp->setCurrentIndex(SheetLayoutMenus::intentPosition(layout.colorIntent));
  const auto intent = layout.colorIntent;
  colorBPCCheckbox->setEnabled(intent == SorvaneRenderingIntent::relativeColorimetric && m == PixelColorMode::appManagedRGB);
  // What the box shows follows from the intent: the layout's own choice for relative colorimetric,
  // off for absolute, on for the other two. It can be changed only in the first case, and then
  // only with application-managed colour, as the setEnabled call above requires.
  switch (intent) {
    case SorvaneRenderingIntent::relativeColorimetric:
      colorBPCCheckbox->setChecked(layout.blackPointCompensation);
      colorBPCCheckbox->setToolTip(QString::fromUtf8(
          "Scales the image's black to the paper's black instead of clipping everything darker than it. Leave it on "
          "unless you have a reason not to — off is how shadows block up."));
      break;
    case SorvaneRenderingIntent::absoluteColorimetric:
      colorBPCCheckbox->setChecked(false);
      colorBPCCheckbox->setToolTip(QString::fromUtf8(
          "Not available with Absolute Colorimetric: that intent reproduces measured values including the media "
          "black, so black point compensation would contradict it."));
      break;
    default: {
      colorBPCCheckbox->setChecked(true);
      const std::string title = intent == SorvaneRenderingIntent::perceptual ? "Perceptual" : "Saturation";
      colorBPCCheckbox->setToolTip(QString::fromStdString(
          "Built into this intent: " + title + " already scales black to the destination in the profile's own " +
          "tables, so there is nothing to switch here."));
    }
  }
}

// Reads image files again, the whole sheet's if all is true and otherwise only those that
// staleURLs reports. The reading ends in a callback, so the window may have gone by then, and the
// weak pointer is tested first.
void SheetLayoutViewController::reloadImages(bool all) {
  std::vector<std::filesystem::path> urls;
  // Lists a file once however often it is placed: an image that appears three times on the sheet
  // is read a single time and named once in the message.
  for (const auto& image : sheetView_->model().document().images)
    if (std::find(urls.begin(), urls.end(), image.sourceURL) == urls.end()) urls.push_back(image.sourceURL);
  if (!all) urls = cache_->staleURLs(urls);
  if (urls.empty()) return;
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  cache_->reload(urls, [weak, urls](const SourceImageCache::Entries& entries) {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    auto* self = *alive;
    // Previews built from the old contents go first, so that the rows and the sheet are drawn from
    // the new entries.
    self->sheetView_->model().resetPreviews();
    self->reloadImageQueue();
    std::vector<std::string> names;
    // A file without an entry in the result is left out of the message, so it does not claim a
    // reload that brought nothing.
    for (const auto& url : urls)
      if (entries.contains(url)) names.push_back(url.filename().string());
    if (auto message = SheetLayoutModel::reloadMessage(names)) self->statusLabel->setText(QString::fromStdString(*message));
  });
}

// MARK: menus

void SheetLayoutViewController::fillPopUp(QComboBox* popUp, const std::vector<LayoutMenuItem>& items) {
  // Clearing also drops the selection, so callers have to choose the current row again afterwards,
  // as the rebuild methods here do.
  popUp->clear();
  // Rows are disabled and given a font through the standard item model. If the pop-up has another
  // kind of model this is skipped, and headings would remain selectable.
  auto* model = qobject_cast<QStandardItemModel*>(popUp->model());
  for (const auto& entry : items) {
    if (entry.kind == LayoutMenuItem::Kind::separator) {
      popUp->insertSeparator(popUp->count());
      continue;
    }
    // Four spaces per level: an entry at indentation 1 starts after 4 spaces and its submenu
    // entries after 8.
    QString title = QString(entry.indentation * 4, ' ') + QString::fromStdString(entry.title);
    if (entry.detail) title += "  (" + QString::fromStdString(*entry.detail) + ")";
    popUp->addItem(title, entry.representedPath ? QVariant(QString::fromStdString(*entry.representedPath)) : QVariant());
    const int row = popUp->count() - 1;
    if (!entry.toolTip.empty()) popUp->setItemData(row, QString::fromStdString(entry.toolTip), Qt::ToolTipRole);
    // The tag has its own role, beside the path in the default data role. A tag of 0 is not
    // stored; reading it back gives an invalid QVariant, which converts to 0 as well.
    if (entry.tag) popUp->setItemData(row, entry.tag, Qt::UserRole + 1);
    // A pop-up has no submenus: the entries follow their parent, indented,
    // and carry its title and their own.
    for (const auto& child : entry.submenu) {
      popUp->addItem(QString((entry.indentation + 1) * 4, ' ') + QString::fromStdString(child.title));
      popUp->setItemData(popUp->count() - 1, QString::fromStdString(entry.title), submenuParentRole);
      popUp->setItemData(popUp->count() - 1, QString::fromStdString(child.title), submenuTitleRole);
    }
    // An entry with a submenu becomes a heading for the rows below it. The choice is made among
    // its children, so it cannot be picked itself.
    if (model && !entry.submenu.empty()) {
      QStandardItem* item = model->item(row);
      item->setFlags(item->flags() & ~Qt::ItemIsEnabled & ~Qt::ItemIsSelectable);
    }
    // row was taken before the children were added, so it still names the entry itself and not the
    // last child. The flags and the font go to the right row for that reason.
    if (model) {
      QStandardItem* item = model->item(row);
      if (!entry.enabled) item->setFlags(item->flags() & ~Qt::ItemIsEnabled & ~Qt::ItemIsSelectable);
      if (entry.kind == LayoutMenuItem::Kind::section) {
        QFont font = popUp->font();
        font.setBold(true);
        // A section heading is bold at 85 percent of the pop-up's size, so 10 points become 8.5;
        // an entry marked bold keeps the full size.
        if (!entry.bold) font.setPointSizeF(font.pointSizeF() * 0.85);
        item->setFont(font);
      }
    }
  }
}

// Fills the list at once with the printers known now, then asks for fresh status. The answer
// arrives at printerStatusDidRefresh, which builds the menu again or waits until it is closed.
void SheetLayoutViewController::rebuildPrinterMenu() {
  if (!printerPopUp) return;
  const bool quadOnly = SorvaneFeatureSet::current().quadPrintersOnly;
  const auto items = SheetLayoutMenus::printerMenu(PrinterDirectory::entries(quadOnly), printInfo.printerName, quadOnly);
  fillPopUp(printerPopUp, items);
  selectCurrentPrinterItem();
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  PrinterStatusCache::shared().refresh([weak] {
    auto alive = weak.lock();
    if (alive && *alive) (*alive)->printerStatusDidRefresh();
  });
}

void SheetLayoutViewController::printerStatusDidRefresh() {
  if (!viewLoaded_) return;
  // Refilling an open list would pull its rows away from under the pointer, so the rebuild is only
  // noted, and printerMenuDidClose makes up for it. Several refreshes during one opening lead to
  // one rebuild.
  if (isPrinterMenuOpen_) printerMenuNeedsRebuild_ = true;
  else rebuildPrinterMenu();
}

void SheetLayoutViewController::printerMenuWillOpen() { isPrinterMenuOpen_ = true; }

void SheetLayoutViewController::printerMenuDidClose() {
  isPrinterMenuOpen_ = false;
  if (printerMenuNeedsRebuild_) {
    printerMenuNeedsRebuild_ = false;
    rebuildPrinterMenu();
  }
}

void SheetLayoutViewController::rebuildMediaPresetMenu() {
  if (!mediaPresetPopUp) return;
  std::vector<std::string> names;
  try {
    // Without a database the list of names stays empty and the menu is built with its fixed
    // entries alone.
    if (auto database = SorvaneStore::shared().database())
      for (const auto& preset : MediaPresetStore(database).allPresets()) names.push_back(preset.name);
  } catch (const std::exception& error) {
    // The menu still offers saving; the reason goes to the log.
    names.clear();
    platform::SystemLog(VLNLog::logSubsystem, "SheetLayout")
        .error(std::string("Reading the media presets failed: ") + error.what());
  }
  fillPopUp(mediaPresetPopUp, SheetLayoutMenus::mediaPresetMenu(names));
  mediaPresetPopUp->setCurrentIndex(0);
}

namespace {
// One list for the whole process. An empty optional means not read yet, which differs from a list
// that was read and held no profiles; the second is not read again.
std::optional<std::vector<ICCProfileInfo>>& installedProfiles() {
  static std::optional<std::vector<ICCProfileInfo>> profiles;
  return profiles;
}
}  // namespace

// Reads the installed profiles on the first call and keeps them. The returned reference points
// into the shared list, so it must not be held across a call to forgetInstalledPrinterProfiles,
// which destroys that list.
const std::vector<ICCProfileInfo>& SheetLayoutViewController::installedPrinterProfiles() {
  auto& profiles = installedProfiles();
  if (!profiles) profiles = ICCProfileInfo::installedPrinterProfiles();
  return *profiles;
}

// Makes the next call to installedPrinterProfiles read the profiles again. A menu that is already
// built does not change until rebuildColorModeMenu runs.
void SheetLayoutViewController::forgetInstalledPrinterProfiles() { installedProfiles().reset(); }

void SheetLayoutViewController::rebuildColorModeMenu() {
  if (!colorModePopUp) return;
  fillPopUp(colorModePopUp, SheetLayoutMenus::colorModeMenu(installedPrinterProfiles(), printInfo.printerName,
                                                            sheetView_->model().document().layout.colorProfilePath));
  if (colorIntentPopUp) {
    colorIntentPopUp->clear();
    for (const auto& intent : SheetLayoutMenus::intents()) {
      colorIntentPopUp->addItem(QString::fromStdString(intent.title));
      colorIntentPopUp->setItemData(colorIntentPopUp->count() - 1, QString::fromStdString(intent.toolTip),
                                    Qt::ToolTipRole);
    }
  }
  updateColorOptionControls();
}

// Carries printInfo into the document, first paper and orientation, then the driver's colour
// settings, and at the end sends the layout's colour matching back to printInfo. It belongs after
// a change of printer, paper or ticket, as in loadViewIfNeeded and restoreJob. Before the view is
// loaded it does nothing.
void SheetLayoutViewController::syncLayoutWithPrintInfo() {
  if (!viewLoaded_) return;
  auto& model = sheetView_->model();
  model.mutateDocument([&](SheetDocument& d) {
    const auto& b = printInfo.imageablePageBounds;
    applyPaper(d, {printInfo.paperSize.width, printInfo.paperSize.height}, {b.x, b.y, b.width, b.height},
               printInfo.orientation == platform::PrintOrientation::landscape ? PaperOrientation::landscape
                                                                              : PaperOrientation::portrait);
  });
  sheetView_->updateFrameSize();
  rebuildPaperSizePopUp();
  refreshInspector();
  updateStatusLine();
  PaperMemory::record(printInfo);
  // Has to come before ColorModel is read below, since the repair may change that setting in
  // printInfo.
  MediaPresetCapture::repairColorModel(printInfo, printInfo.printerName);
  const auto modes = MediaPresetCapture::colorModes(printInfo.printerName);
  const auto colorModel = printInfo.textSetting("ColorModel");
  model.mutateDocument([&](SheetDocument& d) {
    // The flag is written only if the printer has such a mode. On one without it the document
    // keeps its value, so a detour over another printer does not lose the choice.
    if (modes.blackAndWhite) d.layout.advancedBlackAndWhite = colorModel == modes.blackAndWhite;
    // With a domain, calibration mode is the domain's to set, so it is read from ColorModel only
    // when there is none.
    if (!resolvedDomain_ && modes.calibration) d.layout.ripCalibration = colorModel == modes.calibration;
    if (auto bits = MediaPresetCapture::bitDepthOption(printInfo.printerName);
        bits && bits->colorModelOn && bits->colorModelOff) {
      // A ColorModel that matches neither of the two names leaves the 16-bit choice as it was.
      if (colorModel == bits->colorModelOn) d.layout.use16BitOutput = true;
      else if (colorModel == bits->colorModelOff) d.layout.use16BitOutput = false;
    }
  });
  const auto& layout = model.document().layout;
  // Unmanaged output is passed on in the same way as application-managed colour. In the call
  // below, Advanced B&W is left out for unmanaged output even if its flag is on.
  const bool appManaged =
      layout.pixelColorMode == PixelColorMode::appManagedRGB || layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB;
  MediaPresetCapture::applyColorMatching(
      appManaged, layout.advancedBlackAndWhite && layout.pixelColorMode != PixelColorMode::unmanagedDeviceRGB, printInfo);
  updateColorOptionControls();
  refreshPrintConditionsLabel();
}

// Works out the text that describes the current print settings and gives it to the model; an empty
// summary counts as no label. saveSheet takes its caption from the same label, so this has to run
// after settings change.
void SheetLayoutViewController::refreshPrintConditionsLabel() {
  auto& model = sheetView_->model();
  auto summary = PrintJobCapture::settingsSummary(model.document(), printInfo);
  if (summary && summary->empty()) summary.reset();
  model.setPrintConditionsLabel(summary);
}

void SheetLayoutViewController::presentWarning(const std::string& message, const std::string& informative) {
  platform::AlertRequest request;
  request.messageText = message;
  request.informativeText = informative;
  request.style = platform::AlertStyle::warning;
  request.buttons = {"OK"};
  platform::defaultAlertPresenter().runModal(request);
}

// MARK: actions

void SheetLayoutViewController::addImagesFromPanel() {
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Add images to the sheet";
  request.allowsMultipleSelection = true;
  request.allowedTypes = {"jpg", "jpeg", "tif", "tiff", "png", "psd"};
  const auto response = platform::defaultFilePanelPresenter().runModal(request);
  if (response.confirmed && !response.paths.empty()) sheetView_->model().addImages(response.paths, true);
}

bool SheetLayoutViewController::respondsTo(std::string_view selector) const {
  // perform handles the same selectors, so a new command goes into both places. Listed only here
  // it would be accepted and then do nothing; handled only there it would be reported as unknown.
  static const std::set<std::string_view> selectors{
      "addImages:",          "openDocument:",        "saveSheet:",             "cancelRender:",          "autoArrange:",         "duplicateSelected:",     "deleteSelected:",
      "rotateSelectedClockwise:", "centerInPrintableArea:", "centerHorizontally:", "centerVertically:",
      "delete:",             "reloadImages:",        "editSelected:",          "assignProfile:",
      "exportSelectedTile:", "runPageLayout:",       "printSheet:",            "print:",                 "addToQueue:",
      "configurePrintSettings:", "runUnmanagedColorTargetPrint:"};
  return selectors.contains(selector);
}

// Runs a command by its selector; an unknown one is ignored without a message. Whether the command
// is allowed at the moment is a separate question, answered by validate and not asked here.
void SheetLayoutViewController::perform(std::string_view selector) {
  auto& model = sheetView_->model();
  // File ▸ Open adds images while this window is in front.
  if (selector == "addImages:" || selector == "openDocument:") addImagesFromPanel();
  else if (selector == "saveSheet:") saveSheet();
  else if (selector == "printSheet:" || selector == "print:") printSheet();
  else if (selector == "addToQueue:") addToQueue();
  else if (selector == "configurePrintSettings:") configurePrintSettings();
  else if (selector == "runUnmanagedColorTargetPrint:") runUnmanagedColorTargetPrint();
  else if (selector == "cancelRender:") cancelRender();
  else if (selector == "autoArrange:") model.autoArrange(true, SheetViewModel::gutter);
  else if (selector == "duplicateSelected:") model.duplicateSelected();
  else if (selector == "deleteSelected:" || selector == "delete:") model.deleteSelected();
  else if (selector == "rotateSelectedClockwise:") model.rotateSelectedClockwise();
  else if (selector == "centerInPrintableArea:") model.centerSelected(true, true);
  else if (selector == "centerHorizontally:") model.centerSelected(true, false);
  else if (selector == "centerVertically:") model.centerSelected(false, true);
  else if (selector == "reloadImages:") reloadImages(true);
  else if (selector == "runPageLayout:") runPageLayout();
  else if (selector == "editSelected:") {
    if (model.anchorID()) editImage(*model.anchorID());
  } else if (selector == "exportSelectedTile:") {
    if (const PlacedImage* anchor = model.anchorImage())
      SheetEditedCopies::exportTile(renderer(), model.document(), *anchor, platform::defaultAlertPresenter(),
                                    platform::defaultFilePanelPresenter());
  } else if (selector == "assignProfile:") {
    showAnchorProfileMenu();
  }
}

SheetRenderer& SheetLayoutViewController::renderer() {
  // Made on first use and then kept, reading through the same image cache as the sheet.
  if (!renderer_) renderer_ = std::make_unique<SheetRenderer>(cache_, SheetRenderer::SourceDetail::full);
  return *renderer_;
}

// MARK: render, save and cancel

std::shared_ptr<platform::RenderCancellation> SheetLayoutViewController::beginRender(const std::string& title) {
  // Only one render may run at a time. A second request gets a warning and a null token, on which
  // the caller must give up. Otherwise the controls go into their rendering state, and the
  // returned token is what finishRender later takes to end this run.
  if (!renderRun_.begin()) {
    presentWarning("Still rendering", "The previous render is still in progress — try again when it finishes.");
    return nullptr;
  }
  state_.isRendering = true;
  if (statusLabel) statusLabel->setText(QString::fromStdString(title));
  beginRenderUI();
  return renderRun_.token();
}

void SheetLayoutViewController::renderProgressed(const std::string& text, double fraction) {
  // progress() can hold an update back by returning nothing, and then neither bar nor text
  // changes. The bar runs from 0 to 1000, so a fraction of 0.4567 is shown as 457.
  const auto value = renderRun_.progress(fraction);
  if (!value) return;
  if (auto* bar = renderProgressIndicator()) bar->setValue(static_cast<int>(std::lround(*value * 1000)));
  if (statusLabel) statusLabel->setText(QString::fromStdString(text));
}

// Ends the run and tells whether its result counts: false after a cancel, true otherwise. The
// controls are freed in both cases.
bool SheetLayoutViewController::finishRender(const std::shared_ptr<platform::RenderCancellation>& token,
                                             bool inPlace) {
  const auto ending = renderRun_.finish(token, inPlace);
  // Cleared before updateStatusLine is called, which would otherwise return early and leave the
  // last progress text standing.
  state_.isRendering = false;
  endRenderUI();
  if (ending == SheetRenderRun::Ending::cancelled) {
    if (statusLabel) statusLabel->setText("Render cancelled");
    sheetOutputLog().info("render cancelled by the user");
    return false;
  }
  updateStatusLine();
  return true;
}

QProgressBar* SheetLayoutViewController::renderProgressIndicator() {
  if (fallbackProgressBar_) return fallbackProgressBar_;
  // The bar goes on the scroll area's parent, over the lower edge of the sheet area, so it does
  // not scroll with the sheet. For an area 600 wide it is 596 wide, set in by 2 on each side.
  QWidget* holder = sheetScroll_ ? sheetScroll_->parentWidget() : nullptr;
  if (!holder) return nullptr;
  auto* bar = new QProgressBar(holder);
  bar->setObjectName("renderProgressBar");
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setMaximumHeight(8);
  const QRect area = sheetScroll_->geometry();
  bar->setGeometry(area.left() + 2, area.bottom() - 2 - 8, area.width() - 4, 8);
  bar->hide();
  fallbackProgressBar_ = bar;
  return bar;
}

QProgressBar* SheetLayoutViewController::renderActivitySpinner() {
  if (fallbackSpinner_) return fallbackSpinner_;
  QWidget* holder = sheetScroll_ ? sheetScroll_->parentWidget() : nullptr;
  if (!holder) return nullptr;
  auto* spinner = new QProgressBar(holder);
  spinner->setObjectName("renderSpinner");
  spinner->setRange(0, 0);  // busy
  spinner->setTextVisible(false);
  spinner->resize(48, 12);
  // 24 and 6 are half of the spinner's 48 by 12, which puts its middle on the middle of the sheet
  // area.
  spinner->move(sheetScroll_->geometry().center() - QPoint(24, 6));
  spinner->hide();
  fallbackSpinner_ = spinner;
  return spinner;
}

QPushButton* SheetLayoutViewController::renderCancelControl() {
  if (fallbackCancelButton_) return fallbackCancelButton_;
  // The button is placed 4 above the progress bar, so the bar is made first if need be. Without a
  // bar there is no button either.
  QProgressBar* bar = renderProgressIndicator();
  if (!bar || !bar->parentWidget()) return nullptr;
  auto* button = new QPushButton("Cancel", bar->parentWidget());
  button->setObjectName("cancelRenderButton");
  button->adjustSize();
  button->move(bar->x(), bar->y() - 4 - button->height());
  button->hide();
  connect(button, &QPushButton::clicked, this, &SheetLayoutViewController::cancelRender);
  fallbackCancelButton_ = button;
  return button;
}

void SheetLayoutViewController::beginRenderUI() {
  if (printButton) printButton->setEnabled(false);
  // Goes through validate, which asks renderRun_ whether a render is running. It therefore relies
  // on renderRun_.begin() having been called already, as beginRender does.
  if (saveSheetButton) saveSheetButton->setEnabled(validate("saveSheet:"));
  if (addToQueueButton) addToQueueButton->setEnabled(false);
  if (printTargetButton) printTargetButton->setEnabled(false);
  if (auto* spinner = renderActivitySpinner()) {
    spinner->show();
    // The indicators lie over the scroll area as its siblings and are in no layout, so they are
    // raised to be drawn on top of it.
    spinner->raise();
  }
  if (auto* bar = renderProgressIndicator()) {
    bar->setValue(0);
    bar->show();
    bar->raise();
    if (auto* cancel = renderCancelControl()) {
      cancel->setEnabled(true);
      cancel->show();
      cancel->raise();
    }
  }
}

void SheetLayoutViewController::endRenderUI() {
  if (fallbackProgressBar_) fallbackProgressBar_->hide();
  if (fallbackCancelButton_) fallbackCancelButton_->hide();
  if (fallbackSpinner_) fallbackSpinner_->hide();
  // The end of a render does not free the print and queue buttons while a sheet is still going
  // out. Saving depends on renders alone, so its button can come back earlier.
  if (printButton) printButton->setEnabled(!sending_);
  if (addToQueueButton) addToQueueButton->setEnabled(!sending_);
  if (printTargetButton) printTargetButton->setEnabled(!sending_);
  if (saveSheetButton) saveSheetButton->setEnabled(validate("saveSheet:"));
}

void SheetLayoutViewController::cancelRender() {
  // Only asks the render to stop. The controls stay in their rendering state until finishRender
  // runs, and disabling the button shows that the request has been taken. With nothing to cancel,
  // the status text is left alone.
  if (!renderRun_.cancel()) return;
  if (fallbackCancelButton_) fallbackCancelButton_->setEnabled(false);
  if (statusLabel) statusLabel->setText("Cancelling…");
}

void SheetLayoutViewController::saveSheet() {
  auto& model = sheetView_->model();
  if (model.document().images.empty()) {
    presentWarning("Nothing to save", "Add at least one image to the sheet first.");
    return;
  }
  // The format offered first depends on the layout's 16-bit setting, and the panel's answer
  // replaces it: the index the user ended on decides what is written, not this one.
  const int formatIndex = SheetSaveFormats::initialIndex(model.document().layout.use16BitOutput);
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::save;
  request.suggestedName = "VLN sheet";
  request.allowedTypes = SheetSaveFormats::allowedTypes(formatIndex);
  request.canCreateDirectories = true;
  const auto answer = runSheetSavePanel(platform::defaultFilePanelPresenter(), request, formatIndex);
  const auto& response = answer.response;
  if (!response.confirmed || response.paths.empty()) return;
  const auto format = SheetSaveFormats::format(answer.formatIndex);
  const auto path = response.paths.front();
  // Read before the render starts, so the caption matches the sheet as it was when the user chose
  // to save.
  const auto caption = model.printConditionsLabel();
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  // The work function takes the document by value and captures plain values, not the controller.
  // The ending goes through the weak pointer, because the window may be gone by then.
  startRender<SheetSaveOutcome>(
      "Rendering sheet…",
      [format, path, caption](SheetRenderer& renderer, SheetDocument document,
                              const SheetRenderer::Progress& progress) {
        return saveSheetFile(renderer, std::move(document), format, path, caption, progress);
      },
      [weak, path](SheetSaveOutcome outcome) {
        auto alive = weak.lock();
        if (!alive || !*alive) return;
        // Without a temporary folder nothing was written anywhere.
        const auto& why = (*alive)->renderer().lastFailure();
        // A failure is reported with the renderer's own reason if it has one, and otherwise as a
        // problem with the location. An outcome that is neither failed nor written passes without
        // a message.
        if (outcome == SheetSaveOutcome::failed)
          (*alive)->presentWarning("Save failed", why ? "Could not render the sheet. " + *why
                                                      : "Could not write the sheet to that location.");
        else if (outcome == SheetSaveOutcome::written)
          (*alive)->appendStatusNote("Sheet saved to " + path.string());
      },
      [](const SheetSaveOutcome& outcome) { return outcome == SheetSaveOutcome::written; });
}

bool SheetLayoutViewController::confirmClose() {
  // A false answer keeps the window open: eventFilter then refuses the close event.
  return SheetEditedCopies::confirmClose(renderer(), sheetView_->model().document(), platform::defaultAlertPresenter(),
                                         platform::defaultFilePanelPresenter());
}

void SheetLayoutViewController::editImage(const UUID& imageID) {
  auto& model = sheetView_->model();
  // An image outside the selection becomes the selection; one that is already part of it leaves a
  // larger selection as it is.
  if (!model.selectedIDs().contains(imageID)) model.setSelection({imageID}, imageID);
  const auto& images = model.document().images;
  auto it = std::find_if(images.begin(), images.end(), [&](const PlacedImage& i) { return i.id() == imageID; });
  if (it == images.end()) return;
  auto entry = cache_->cachedEntry(it->sourceURL);
  // The editor works on the whole preview, which the cache may have let go.
  if (entry && entry->previewReduced) entry = cache_->entry(it->sourceURL);
  if (!entry || !imageEditorOpener) return;
  const auto profile = model.document().effectiveProfile(*it);
  // Shared with the callback below, so the session lives as long as the editor keeps that callback
  // and spans several rounds of edits. When applyEdits returns false, nothing is redrawn.
  auto session = std::make_shared<ImageEditSession>(model, imageID);
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  ImageEditorRequest request{entry->preview, it->edits, profile ? profile->ramps : std::nullopt,
                             [weak, session](const ImageEdits& edits) {
                               auto alive = weak.lock();
                               if (!alive || !*alive) return;
                               auto* self = *alive;
                               if (!session->applyEdits(self->sheetView_->model(), edits)) return;
                               self->sheetView_->update();
                               self->updateStatusLine();
                             }};
  imageEditorOpener(*this, std::move(request));
}

// MARK: calibration mode

void SheetLayoutViewController::calibrationModeChanged(bool on) {
  // The box has already changed when this runs, so a refused confirmation has to uncheck it again.
  // setChecked does not emit clicked, so that does not lead back here.
  if (on) {
    if (confirmCalibrationMode()) setCalibrationMode(true);
    else calibrationModeCheckbox->setChecked(false);
  } else {
    setCalibrationMode(false);
  }
}

bool SheetLayoutViewController::confirmCalibrationMode() {
  auto& defaults = platform::UserDefaults::standard();
  // A missing setting and a stored false both compare unequal to true, so the question is asked in
  // either case.
  if (defaults.boolValue("SuppressCalibrationModeWarning") == true) return true;
  platform::AlertRequest alert;
  alert.messageText = "Calibration Mode prints raw ink data.";
  alert.informativeText =
      "The image on the sheet must be an UNMANAGED ink-separation target: no embedded profile, no correction, no "
      "curve. The RIP's calibration mode sends each channel straight to an ink — an ordinary photograph printed this "
      "way is wasted paper.";
  const auto notes = SheetLayoutModel::embeddedProfileNotes(sheetView_->model());
  if (!notes.empty()) {
    alert.informativeText += "\n\nOn the sheet now with an embedded profile: ";
    // Puts a comma before every note but the first: two notes A and B are added as "A, B".
    for (std::size_t i = 0; i < notes.size(); ++i) alert.informativeText += (i ? ", " : "") + notes[i];
  }
  alert.buttons = {"Turn On Calibration Mode", "Cancel"};
  alert.checkBoxTitle = "Don't show this again";
  const auto response = platform::defaultAlertPresenter().runModal(alert);
  if (response.checkBoxOn) defaults.setBool("SuppressCalibrationModeWarning", true);
  // Button 0 is the first in the list, the one that turns the mode on; any other answer counts as
  // a refusal.
  return response.buttonIndex == 0;
}

void SheetLayoutViewController::setCalibrationMode(bool on) {
  auto& model = sheetView_->model();
  // With a domain the change is handed over to it, and the lines after the return serve windows
  // without one. Positive output is set first, so that the domain switches calibration on with the
  // output mode already in place.
  if (auto domain = integrationDomain()) {
    if (on && model.document().layout.outputMode != SheetOutputMode::qtrPositive)
      applyOutputMode(SheetOutputMode::qtrPositive);
    domain->setCalibrationMode(on);
    return;
  }
  model.mutateDocument([on](SheetDocument& d) {
    d.layout.ripCalibration = on;
    if (on) d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB;
  });
  // The printer settings have to follow the layout flag. syncLayoutWithPrintInfo later works out
  // ripCalibration from printInfo's ColorModel where the printer offers that mode, and would read
  // back the old state if only the layout had changed.
  MediaPresetCapture::applyCalibrationMode(on, printInfo, printInfo.printerName);
  updateColorOptionControls();
  refreshPrintConditionsLabel();
  sheetView_->update();
  updateStatusLine();
}

void SheetLayoutViewController::applyTestChartDefaults(const std::vector<std::filesystem::path>& files) {
  if (!SorvaneFeatureSet::current().chartsPrintUnmanaged || !isTestChart) return;
  auto& model = sheetView_->model();
  if (model.document().layout.pixelColorMode == PixelColorMode::unmanagedDeviceRGB) return;
  // One chart among the new files is enough to switch the whole sheet, because the colour mode
  // belongs to the layout and not to a single image.
  auto chart = std::find_if(files.begin(), files.end(), [](const std::filesystem::path& f) { return isTestChart(f); });
  if (chart == files.end()) return;
  model.mutateDocument([](SheetDocument& d) { d.layout.pixelColorMode = PixelColorMode::unmanagedDeviceRGB; });
  updateColorOptionControls();
  refreshPrintConditionsLabel();
  sheetView_->update();
  updateStatusLine();
  // Written after updateStatusLine, which would otherwise replace it with the usual text.
  statusLabel->setText(QString::fromStdString("\u201C" + chart->stem().string() + "\u201D is a test chart — " +
                                              "Color Management set to Off (No Color Management) so it prints raw "
                                              "device values"));
  if (integrationDomain()) return;
  // Calibration mode is considered only if it is not on already, the driver is not the standard
  // kind and the hook for ink-separation charts is set. The last test also protects the call
  // below, as an empty std::function throws when called.
  if (model.document().layout.ripCalibration ||
      PrinterDirectory::kind(printInfo.printerName).kind == PrinterDriverKind::Kind::standard || !isInkSeparationChart)
    return;
  // Starts at the first test chart, since the files before it have already failed that test. For a
  // photo, a grey chart and an ink target in that order, the search begins at the grey chart,
  // finds the ink target and turns calibration mode on.
  for (auto it = chart; it != files.end(); ++it)
    if (isInkSeparationChart(it->stem().string())) {
      setCalibrationMode(true);
      statusLabel->setText(QString::fromStdString(
          "\u201C" + it->stem().string() + "\u201D is an ink-separation target — " +
          "Calibration Mode on (unmanaged; prints in the RIP's calibration mode with no curve)"));
      return;
    }
}

void SheetLayoutViewController::warnAboutTaggedCalibrationImages(const std::vector<std::filesystem::path>& files) {
  if (!sheetView_->model().document().layout.ripCalibration) return;
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.boolValue("SuppressCalibrationTaggedImageWarning") == true) return;
  std::vector<std::string> lines;
  // Looks only at entries that are in the cache, so a file without one is passed over and not read
  // just for the warning. With no embedded profile found there is no alert.
  for (const auto& file : files)
    if (auto entry = cache_->cachedEntry(file); entry && entry->embeddedProfileName)
      lines.push_back(file.filename().string() + " (" + *entry->embeddedProfileName + ")");
  if (lines.empty()) return;
  platform::AlertRequest alert;
  alert.messageText = lines.size() == 1 ? "This image carries an embedded profile." : "These images carry embedded profiles.";
  alert.informativeText =
      "Calibration Mode is on, and a calibration target should be untagged. An embedded profile suggests this is not "
      "a raw ink-separation target, or that it was re-saved through a color-managed app. Check the file before "
      "printing.\n";
  for (const auto& line : lines) alert.informativeText += "\n" + line;
  alert.buttons = {"OK"};
  alert.checkBoxTitle = "Don't show this again";
  if (platform::defaultAlertPresenter().runModal(alert).checkBoxOn)
    defaults.setBool("SuppressCalibrationTaggedImageWarning", true);
}

bool SheetLayoutViewController::validate(std::string_view selector) const {
  // One print operation at a time: none while a render runs or a sheet goes out.
  if (selector == "printSheet:" || selector == "print:" || selector == "addToQueue:" ||
      selector == "runUnmanagedColorTargetPrint:")
    return !renderRun_.isRendering() && !sending_;
  // Saving is held back only by a running render, so it stays possible while a sheet goes out to
  // the printer.
  if (selector == "saveSheet:") return !renderRun_.isRendering();
  if (selector == "delete:" || selector == "deleteSelected:") return !sheetView_->model().selectedIDs().empty();
  // Selectors without a rule above are allowed, unknown ones included; respondsTo is what tells
  // whether a command exists at all.
  return true;
}

}  // namespace app
