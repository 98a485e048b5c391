/*
 * Lets the user load measurements, assign an ink and curve type to each row, and tune limits,
 * overlaps and curve weights. An edit goes from a control through its handler to the session;
 * results come back from the manager through the Reports delegate, which calls the show and
 * refresh methods on the main thread. Code that writes to a control blocks its signals, so a
 * report is not taken for a user's edit and sent back. The delegate is attached at the end of
 * construction, when the widgets exist, and detached in the destructor.
 */
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"

#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/MeasurementWindows/CustomCurveCreationMenus.hpp"
#include "VelinorApp/MeasurementWindows/MeasurementFileLoading.hpp"
#include "VelinorApp/MeasurementWindows/ui/MeasuredPatchGridWindowController.hpp"
#include "VelinorApp/MeasurementWindows/ui/MultiCIELabGraph.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneWindow.hpp"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Sliders keep tenths, so a limit of 62.5 stands as it is.
constexpr double sliderScale = 10;
// The headings and the row controls both use these widths, so a change here moves them together
// and keeps the columns in line.
constexpr int menuWidth = 160;
constexpr int typeMenuWidth = 140;
constexpr int fieldWidth = 52;

double sliderNumber(const QSlider* slider) { return slider->value() / sliderScale; }

// Writes without emitting valueChanged, so the handlers do not take it for an edit. NaN and
// infinity become 0 before the conversion to int, which is undefined for NaN. With a range of 0 to
// 1000, 62.54 is stored as 625 and reads back as 62.5, while 130 is held at 1000 and reads back as
// 100.
void setSliderNumber(QSlider* slider, double value) {
  const QSignalBlocker block(slider);
  const double scaled = std::isfinite(value) ? std::round(value * sliderScale) : 0.0;
  slider->setValue(int(std::clamp(scaled, double(slider->minimum()), double(slider->maximum()))));
}

// The text keeps one decimal, so a number read back from the field is the rounded one: 33.333 is
// shown as 33.3.
void setFieldNumber(QLineEdit* field, double value) {
  const QSignalBlocker block(field);
  field->setText(QString::fromStdString(platform::formatC("%.1f", value)));
}

// A new channel starts at its own ink limit (short of full ink where its ink
// turns back).
void showLimit(QSlider* slider, QLineEdit* field, const std::shared_ptr<v2InkChannelSettings>& channel) {
  // A null channel shows 100, the value the limit controls are built with.
  const double limit = channel ? channel->limit : 100;
  setSliderNumber(slider, limit);
  setFieldNumber(field, limit);
}

double fieldNumber(const QLineEdit* field) { return rowFieldNumber(field->text().toStdString()); }

// A maximum of 100 gives the range 0 to 1000, one step per tenth. Callers connect their handlers
// after this returns, so the initial value does not reach the session.
QSlider* slider(QWidget* parent, const QString& name, double maximum, double initial) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(0, int(maximum * sliderScale));
  s->setValue(int(initial * sliderScale));
  s->setMinimumWidth(90);
  return s;
}

QLineEdit* field(QWidget* parent, const QString& name, double initial) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(name);
  f->setFixedWidth(fieldWidth);
  f->setAlignment(Qt::AlignRight);
  setFieldNumber(f, initial);
  return f;
}

// findText() looks for the whole title, case included, and gives -1 when it is absent. Index -1
// clears the selection, which rowSelection() reads as not used.
void selectTitle(QComboBox* popup, const std::string& title) {
  const QSignalBlocker block(popup);
  popup->setCurrentIndex(popup->findText(QString::fromStdString(title)));
}

// Keeps the pop-up's order, so a position found in this list can be used directly as an index in
// the pop-up.
std::vector<std::string> titlesOf(const QComboBox* popup) {
  std::vector<std::string> titles;
  for (int i = 0; i < popup->count(); ++i) titles.push_back(popup->itemText(i).toStdString());
  return titles;
}

// Adding the first item to an empty combo box selects it, so a refilled menu ends on its first
// title. The blocker keeps both the clearing and that selection from the handlers.
void fill(QComboBox* popup, const std::vector<std::string>& items) {
  const QSignalBlocker block(popup);
  popup->clear();
  for (const auto& item : items) popup->addItem(QString::fromStdString(item));
}

}  // namespace

// The builder's delegate. It holds the window only while the window lives and
// touches it on the main thread alone.
class v2CustomCurveCreationViewController::Reports : public CustomCurveCreationDelegate,
                                                     public std::enable_shared_from_this<Reports> {
 public:
  // Has to be created through a shared_ptr, because the queued reports take weak_from_this().
  // Being weak, they do not keep this object alive while they wait.
  explicit Reports(v2CustomCurveCreationViewController* w) : window(w) {}
  // Main thread only.
  v2CustomCurveCreationViewController* window;

  void showQuadCurves(const std::vector<std::vector<double>>& curves) override {
    // Always a later turn: the builder may have been entered from the main
    // thread, and a background run must not touch a view.
    platform::mainQueue().async([self = weak_from_this(), curves] {
      // Both checks are needed: the object may be gone, or another owner may still hold it after
      // the window has cleared its pointer.
      if (auto reports = self.lock(); reports && reports->window) reports->window->showQuadCurves(curves);
    });
  }
  // The closures here and below copy the list, since the reference holds only for the call and the
  // body may run in a later turn. The settings behind the channel pointers stay shared.
  void showInkChannels(const Channels& channels) override {
    onMain([channels](auto& w) { w.showInkChannels(channels); });
  }
  void refreshInkRows(const Channels& channels, std::size_t fromRow) override {
    onMain([channels, fromRow](auto& w) { w.refreshInkRows(channels, fromRow); });
  }
  void applyClassifiedRows(const Classification& rows, std::size_t fromRow) override {
    onMain([rows, fromRow](auto& w) { w.applyChannelAssignments(rows, fromRow); });
  }
  void selectInkTypes(const Classification& rows, InksetType inkset) override {
    onMain([rows, inkset](auto& w) { w.showCurveTypeAssignments(rows, inkset); });
  }
  void showLabGroups(const std::vector<Channels>& groups) override {
    onMain([groups](auto& w) { w.showLabGroups(groups); });
  }

 private:
  // The loading operations run inside the window's own action on the main
  // thread and report at once; from any other thread the report waits for
  // the main queue.
  template <class F>
  void onMain(F body) {
    // On the main thread the body runs before the caller goes on, so the controls are up to date
    // when the report returns. showQuadCurves() is queued even then, and so lands after direct
    // reports made in the same turn.
    if (platform::mainQueue().isCurrent()) {
      if (window) body(*window);
      return;
    }
    platform::mainQueue().async([self = weak_from_this(), body] {
      if (auto reports = self.lock(); reports && reports->window) body(*reports->window);
    });
  }
};

// Uses the same sceneName and identifier as registerScene(), so that the launcher's request and
// the registered factory name one scene.
platform::WindowSpec v2CustomCurveCreationViewController::windowSpec() {
  return {sceneName, identifier, QSize(1180, 860), "CustomCurveCreationWindow", "Custom Curve Creation", false};
}

void v2CustomCurveCreationViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(
      sceneName, identifier, [] { return std::make_unique<v2CustomCurveCreationViewController>(); });
  platform::MenuItem item;
  item.title = "Custom Curve Creation…";
  item.action = [] { platform::WindowLauncher::show<v2CustomCurveCreationViewController>(windowSpec()); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

// The order matters: row controls get their first values before their handlers are connected, the
// menus are filled with signals blocked, and the manager learns of the delegate last. A report
// therefore cannot meet a widget pointer that is still unset.
v2CustomCurveCreationViewController::v2CustomCurveCreationViewController(QWidget* parent)
    : QWidget(parent), reports_(std::make_shared<Reports>(this)) {
  setObjectName("v2CustomCurveCreationViewController");
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout();
  auto* printerLabel = new QLabel("Printer:", this);
  printModelPopupMenu_ = new QComboBox(this);
  printModelPopupMenu_->setObjectName("printModelPopupMenu");
  auto* inksetLabel = new QLabel("Inkset:", this);
  inksetTypePopupMenu_ = new QComboBox(this);
  inksetTypePopupMenu_->setObjectName("inksetTypePopupMenu");
  exportModePopup_ = new QComboBox(this);
  exportModePopup_->setObjectName("exportModePopup");
  auto* openButton = new QPushButton("Open Measurements…", this);
  openButton->setObjectName("openMeasurementData");
  auto* patchesButton = new QPushButton("Measured Patches", this);
  patchesButton->setObjectName("showMeasuredPatchGrid");
  auto* saveButton = new QPushButton("Save", this);
  saveButton->setObjectName("saveCurves");
  for (QWidget* w : std::initializer_list<QWidget*>{printerLabel, printModelPopupMenu_, inksetLabel,
                                                    inksetTypePopupMenu_, exportModePopup_})
    top->addWidget(w);
  top->addStretch(1);
  top->addWidget(openButton);
  top->addWidget(patchesButton);
  top->addWidget(saveButton);
  layout->addLayout(top);

  auto* graphs = new QHBoxLayout();
  multiCIELabGraph_ = new MultiCIELabGraph(this);
  // Low enough that the window and its title bar fit a laptop screen.
  multiCIELabGraph_->setMinimumSize(420, 280);
  quadGraph_ = new QuadCurveGraph(this);
  quadGraph_->setObjectName("quadGraph");
  quadGraph_->setMinimumSize(420, 280);
  graphs->addWidget(multiCIELabGraph_, 1);
  graphs->addWidget(quadGraph_, 1);
  layout->addLayout(graphs, 1);

  // The headings share the rows' layout, so each stands over its control.
  auto* headings = new QHBoxLayout();
  headings->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, int> titles[] = {{"Ink", menuWidth}, {"Curve", typeMenuWidth},
                                                {"Limit", 0},       {"Starting Overlap", 0},
                                                {"Ending Overlap", 0}};
  for (const auto& [title, width] : titles) {
    auto* heading = new QLabel(title, this);
    if (width > 0) {
      heading->setFixedWidth(width);
      headings->addWidget(heading);
    } else {
      // Width 0 marks a slider column. The heading stretches as the slider does, and a fixed gap
      // of one field plus one layout spacing stands where the row has its number field.
      headings->addWidget(heading, 1);
      headings->addSpacing(fieldWidth + headings->spacing());
    }
  }
  layout->addLayout(headings);
  auto* grid = new QGridLayout();
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  buildRows(grid, 0);
  layout->addLayout(grid);

  auto* percents = new QGridLayout();
  const char* percentTitles[] = {"Gray Curve 1 %", "Gray Curve 2 %", "Toner Curve 1 %", "Toner Curve 2 %",
                                 "Toner Curve 3 %"};
  for (int tag = 0; tag < 5; ++tag) {
    const int line = tag < 2 ? 0 : 1;
    const int column = (tag < 2 ? tag : tag - 2) * 3;
    percents->addWidget(new QLabel(percentTitles[tag], this), line, column);
    // These object names count from 1 while the tags count from 0, so tag 0 is
    // curve1PercentSlider. The row names in buildRows() count from 0.
    percentSliders_[std::size_t(tag)] = slider(this, QString("curve%1PercentSlider").arg(tag + 1), 100, 100);
    percents->addWidget(percentSliders_[std::size_t(tag)], line, column + 1);
    connect(percentSliders_[std::size_t(tag)], &QSlider::valueChanged, this, [this, tag] { curvePercentDidChange(tag); });
    // Only the gray curves get a number field, so handlers must check that the tag is below 2
    // before they use percentFields_.
    if (tag < 2) {
      percentFields_[std::size_t(tag)] = field(this, QString("curve%1PercentTextField").arg(tag + 1), 100);
      percents->addWidget(percentFields_[std::size_t(tag)], line, column + 2);
      connect(percentFields_[std::size_t(tag)], &QLineEdit::editingFinished, this,
              [this, tag] { curvePercentTextFieldDidChange(tag); });
    }
  }
  partitionShapeToggle_ = new QCheckBox("Hermite Partitions", this);
  partitionShapeToggle_->setObjectName("partitionShapeToggle");
  autoLimitButton_ = new QPushButton("Auto Limits", this);
  autoLimitButton_->setObjectName("autoLimitButton");
  // Column 9 holds no widget and takes the spare width, which pushes the toggle and the button to
  // the right edge.
  percents->setColumnStretch(9, 1);
  percents->addWidget(partitionShapeToggle_, 0, 10);
  percents->addWidget(autoLimitButton_, 1, 10);
  layout->addLayout(percents);

  connect(openButton, &QPushButton::clicked, this, [this] { openMeasurementData(); });
  connect(patchesButton, &QPushButton::clicked, this, [this] { showMeasuredPatchGrid(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { saveCurves(); });
  connect(printModelPopupMenu_, &QComboBox::currentIndexChanged, this, [this] { didChangePrinterModel(); });
  connect(partitionShapeToggle_, &QCheckBox::toggled, this, [this] { partitionShapeToggleDidChange(); });
  connect(autoLimitButton_, &QPushButton::clicked, this, [this] { autoLimitButtonPressed(); });

  // What the view does once loaded.
  fill(printModelPopupMenu_, printerModel_.supportedPrinters);
  // The supported names stand here until a printer is chosen; updateInksetMenu() then replaces
  // them with the items for that model.
  fill(inksetTypePopupMenu_, supportedInksets_.inksetNames);
  {
    // With signals blocked didChangePrinterModel() does not run, so the ink menus are filled by
    // hand below. Index 3 and the model passed there have to name the same printer; keep them
    // together when the printer list changes.
    const QSignalBlocker block(printModelPopupMenu_);
    printModelPopupMenu_->setCurrentIndex(3);
  }
  updateInkChannelMenus(PrinterModelType::P800);
  session_.model->withManager([&](v2CustomCurveCreationManager& m) {
    // The curves of this window are built for the digital-negative side.
    m.correctionCurveType = CorrectionCurveType::negative;
    m.delegate = reports_;
  });
  exportModePopup_->hide();
}

// The pointer is cleared first, so a report still waiting in the queue finds no window and does
// nothing. Queued reports run on the main thread, as this does, so none can be halfway through a
// view at that moment.
v2CustomCurveCreationViewController::~v2CustomCurveCreationViewController() {
  reports_->window = nullptr;
  session_.model->withManager([](v2CustomCurveCreationManager& m) { m.delegate.reset(); });
}

// Builds all the rows once; later reports only show, hide and refill them. Each lambda captures
// its own copy of tag, which is the row's index in rows_, and the connections come last so that
// the starting values stay silent.
void v2CustomCurveCreationViewController::buildRows(QGridLayout* grid, int firstLine) {
  for (std::size_t n = 0; n < maximumInkRows; ++n) {
    InkRow& row = rows_[n];
    const int tag = int(n);
    // One widget per row stands for the row's stack view: hiding it hides the row.
    row.stackView = new QWidget(this);
    row.stackView->setObjectName(QString("ink%1SettingHStackView").arg(n));
    auto* line = new QHBoxLayout(row.stackView);
    line->setContentsMargins(0, 0, 0, 0);
    row.channelMenu = new QComboBox(row.stackView);
    row.channelMenu->setObjectName(QString("ink%1ChannelMenu").arg(n));
    row.channelMenu->setFixedWidth(menuWidth);
    row.typeMenu = new QComboBox(row.stackView);
    row.typeMenu->setObjectName(QString("ink%1TypeMenu").arg(n));
    row.typeMenu->setFixedWidth(typeMenuWidth);
    fill(row.typeMenu, curveTypeMenuTitles());
    // Chosen by title and not by position, so the order of curveTypeMenuTitles() may change
    // without touching this.
    row.typeMenu->setCurrentIndex(row.typeMenu->findText("Not Used"));
    row.limitSlider = slider(row.stackView, QString("ink%1LimitSlider").arg(n), 100, 100);
    row.limitLabel = field(row.stackView, QString("ink%1LimitLabel").arg(n), 100);
    row.startingOverlapSlider = slider(row.stackView, QString("ink%1StartingOverlapSlider").arg(n), 100, 0);
    row.startingOverlapLabel = field(row.stackView, QString("ink%1StartingOverlapLabel").arg(n), 0);
    row.endingOverlapSlider = slider(row.stackView, QString("ink%1EndingOverlapSlider").arg(n), 100, 0);
    row.endingOverlapLabel = field(row.stackView, QString("ink%1EndingOverlapLabel").arg(n), 0);
    line->addWidget(row.channelMenu);
    line->addWidget(row.typeMenu);
    // Only the sliders stretch. The menus and fields keep their fixed widths, which the heading
    // layout counts on.
    for (QWidget* w : std::initializer_list<QWidget*>{row.limitSlider, row.limitLabel, row.startingOverlapSlider,
                                                      row.startingOverlapLabel, row.endingOverlapSlider,
                                                      row.endingOverlapLabel})
      line->addWidget(w, qobject_cast<QSlider*>(w) ? 1 : 0);
    grid->addWidget(row.stackView, firstLine + tag, 0);

    connect(row.channelMenu, &QComboBox::currentIndexChanged, this, [this, tag] { inkChannelDidChange(tag); });
    connect(row.typeMenu, &QComboBox::currentIndexChanged, this, [this, tag] { inkTypeDidChange(tag); });
    // A slider reports while it is being dragged. A field reports only when Enter is pressed or
    // the focus leaves it, so a half-typed number is not taken as a limit.
    connect(row.limitSlider, &QSlider::valueChanged, this, [this, tag] { inkLimitSliderDidChange(tag); });
    connect(row.limitLabel, &QLineEdit::editingFinished, this, [this, tag] { inkLimitLabelDidChange(tag); });
    connect(row.startingOverlapSlider, &QSlider::valueChanged, this,
            [this, tag] { inkStartingOverlapSliderDidChange(tag); });
    connect(row.startingOverlapLabel, &QLineEdit::editingFinished, this,
            [this, tag] { inkStartingOverlapLabelDidChange(tag); });
    connect(row.endingOverlapSlider, &QSlider::valueChanged, this,
            [this, tag] { inkEndingOverlapSliderDidChange(tag); });
    connect(row.endingOverlapLabel, &QLineEdit::editingFinished, this,
            [this, tag] { inkEndingOverlapLabelDidChange(tag); });
  }
}

// Keeps plain pointers, so both presenters must outlive this window and the editors that
// saveCurves() passes them to. A null alert presenter makes alerts() fall back to the default one.
void v2CustomCurveCreationViewController::setPresenters(platform::AlertPresenter* alerts,
                                                        platform::FilePanelPresenter* panels) {
  alerts_ = alerts;
  panels_ = panels;
}

platform::AlertPresenter& v2CustomCurveCreationViewController::alerts() const {
  return alerts_ ? *alerts_ : platform::defaultAlertPresenter();
}

void v2CustomCurveCreationViewController::alert(const std::string& message, const std::string& informative) {
  platform::AlertRequest request;
  request.style = platform::AlertStyle::warning;
  request.messageText = message;
  request.informativeText = informative;
  alerts().runModal(request);
}

// Loading.

void v2CustomCurveCreationViewController::openMeasurementData() {
  const MeasurementAlerts measurementAlerts(alerts_);
  if (const auto file = chooseMeasurementFile(panels_, measurementAlerts)) loadChannels(*file);
}

// Reads the file, reviews its strips and asks the user before replace() or addToExisting() is
// called, so a failed read, a refusal or a cancelled question leaves the loaded channels in place.
// The notes come last because they speak of data that has been taken in.
void v2CustomCurveCreationViewController::loadChannels(const MeasurementFile& file) {
  auto pending = CustomCurveCreationSession::readMeasurement(file, MeasurementAlerts(alerts_));
  if (!pending) return;
  const auto strips = session_.reviewStrips(*pending);
  if (strips.refusal) return alert("Measurement Not Loaded", *strips.refusal);
  // A value here means the session turned the measurement down; the number goes into the alert
  // text.
  std::optional<std::size_t> refused;
  bool replaced = true;
  if (!session_.hasChannels()) {
    refused = session_.replace(*pending);
  } else {
    platform::AlertRequest question;
    question.style = platform::AlertStyle::informational;
    question.messageText = "Measurement Data Already Loaded";
    question.informativeText = CustomCurveCreationSession::loadQuestionText(*pending);
    question.buttons = {"Replace", "Add To Existing", "Cancel"};
    // The index follows the order of question.buttons: 0 replaces, 1 adds, and any other answer
    // counts as Cancel. Reordering the buttons means changing the tests below.
    const auto answer = alerts().runModal(question).buttonIndex;
    if (answer == 0) refused = session_.replace(*pending);
    else if (answer == 1) refused = session_.addToExisting(*pending), replaced = false;
    else return;
  }
  if (refused) return alert("Too Many Channels", CustomCurveCreationSession::tooManyChannelsText(*refused));
  if (strips.note) alert("Strips Without Ink", *strips.note);
  if (strips.readingNote) alert("Noisy Readings", *strips.readingNote);
  // The ink placement is looked at only after a replacement, not after channels were added to
  // existing ones.
  if (const auto placement = replaced ? session_.inkPlacementNote() : std::nullopt)
    alert(placement->title, placement->text);
}

void v2CustomCurveCreationViewController::showMeasuredPatchGrid() {
  if (session_.rawLocatedSamples.empty()) {
    // The file name tells the two empty cases apart: with one, a measurement was loaded but has no
    // located samples; without one, nothing was loaded.
    if (session_.rawMeasurementFileName) MeasurementAlerts(alerts_).showMeasurementDataAlertBox();
    else MeasurementAlerts(alerts_).showNothingLoadedAlert();
    return;
  }
  MeasuredPatchGridWindowController::shared().show(session_.rawLocatedSamples, session_.rawMeasurementFileName,
                                                   "Measured Patches", this);
}

void v2CustomCurveCreationViewController::didChangePrinterModel() {
  // A pop-up without a selection has index -1 and no title to map to a printer model.
  if (printModelPopupMenu_->currentIndex() < 0) return;
  const PrinterModelType model = printerModelTypeForMenuTitle(printModelPopupMenu_->currentText().toStdString());
  // The model is set first, because updateInkListForPrinterModel() takes no argument and has to
  // find it in the manager. The lambda borrows the local by reference, so it must finish before
  // this method returns.
  session_.model->withManager([&](v2CustomCurveCreationManager& m) {
    m.printerModel = model;
    m.updateInkListForPrinterModel();
  });
  updateInkChannelMenus(model);
  updateInksetMenu(model);
}

// Refilling puts each row back on the menu's first item, and inkChannelDidChange() does not run
// for it.
void v2CustomCurveCreationViewController::updateInkChannelMenus(PrinterModelType model) {
  const auto items = inkChannelMenuItems(model);
  for (auto& row : rows_) fill(row.channelMenu, items);
}

void v2CustomCurveCreationViewController::updateInksetMenu(PrinterModelType model) {
  fill(inksetTypePopupMenu_, inksetMenuItems(model, supportedInksets_));
}

// Without a profile nothing is opened. Otherwise the editor gets a new VLN_Profile copied from the
// result, in a window modal to this one.
void v2CustomCurveCreationViewController::saveCurves() {
  const auto profile = session_.model->makeInkProfile();
  if (!profile) {
    alert("No Curve Data", "Generate curves before saving.");
    return;
  }
  auto editor = ComponentCurveEditorViewController::present(std::make_shared<VLN_Profile>(*profile));
  if (!editor) {
    alert("Editor Unavailable",
          "The Component Curve Editor scene (ComponentCurveEditor.storyboard) has not been added to the project yet.");
    return;
  }
  // The services are set before the move below, after which editor no longer holds the scene.
  editor->services.alerts = alerts_;
  editor->services.panels = panels_;
  auto* sheet = new platform::SceneWindow(std::move(editor), window());
  // Qt::Window makes even a child widget a window of its own, and window modality blocks its
  // parent windows rather than the whole application. Qt applies a modality change only to a
  // hidden window, so this comes before bringToFront().
  sheet->setWindowFlag(Qt::Window, true);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setWindowTitle("Component Curve Editor");
  sheet->bringToFront();
}

// Reports of the builder.

void v2CustomCurveCreationViewController::showQuadCurves(const std::vector<std::vector<double>>& curves) {
  // Curves and names are both assigned before drawCurves(). The names are read from the session in
  // this turn; they do not travel with the queued curves.
  quadGraph_->quadCurve = curves;
  quadGraph_->inkList = session_.currentInkNameList();
  quadGraph_->drawCurves();
}

void v2CustomCurveCreationViewController::showLabChannels(const CustomCurveCreationDelegate::Channels& channels) {
  // The graph takes a list of groups, so a single channel list goes in as one group.
  // showLabGroups() passes several.
  multiCIELabGraph_->inkChannelSettings = {channels};
  multiCIELabGraph_->update();
}

void v2CustomCurveCreationViewController::showLabGroups(
    const std::vector<CustomCurveCreationDelegate::Channels>& groups) {
  multiCIELabGraph_->inkChannelSettings = groups;
  multiCIELabGraph_->update();
}

// Hides all rows, then shows one per channel from the top. Channels beyond the last row get no
// controls but still reach the Lab graph. The type menus keep their selection here, unlike in
// refreshInkRows().
void v2CustomCurveCreationViewController::showInkChannels(const CustomCurveCreationDelegate::Channels& channels) {
  for (auto& row : rows_) row.stackView->hide();
  for (std::size_t i = 0; i < channels.size() && i < rows_.size(); ++i) {
    InkRow& row = rows_[i];
    row.stackView->show();
    // A null channel or one without an ink name asks for "Not Used". If the menu lacks that title
    // the selection is cleared, which rowSelection() reads the same way.
    selectTitle(row.channelMenu, channels[i] && channels[i]->inkName ? *channels[i]->inkName : "Not Used");
    showLimit(row.limitSlider, row.limitLabel, channels[i]);
    row.endingOverlapSlider->setEnabled(true);
    row.endingOverlapLabel->setEnabled(true);
  }
  showLabChannels(channels);
}

// Rows before fromRow keep what the user set there. With 6 channels and fromRow 4, only rows 4 and
// 5 are shown, refilled and set back to an unused type, while the graph is redrawn from all 6
// channels.
void v2CustomCurveCreationViewController::refreshInkRows(const CustomCurveCreationDelegate::Channels& channels,
                                                         std::size_t fromRow) {
  for (std::size_t i = fromRow; i < channels.size() && i < rows_.size(); ++i) {
    InkRow& row = rows_[i];
    row.stackView->show();
    selectTitle(row.channelMenu, channels[i] && channels[i]->inkName ? *channels[i]->inkName : "Not Used");
    selectTitle(row.typeMenu, "Not Used");
    showLimit(row.limitSlider, row.limitLabel, channels[i]);
    row.endingOverlapSlider->setEnabled(true);
    row.endingOverlapLabel->setEnabled(true);
  }
  showLabChannels(channels);
}

void v2CustomCurveCreationViewController::applyChannelAssignments(
    const CustomCurveCreationDelegate::Classification& rows, std::size_t fromRow) {
  // Entry k belongs to row fromRow + k: with fromRow 4, entries 0 and 1 go to rows 4 and 5.
  // Entries past the last row are dropped.
  for (std::size_t k = 0; k < rows.size() && fromRow + k < rows_.size(); ++k) {
    const InkRow& row = rows_[fromRow + k];
    // An empty name leaves the row's ink as it stands; the type is set either way.
    if (!rows[k].first.empty()) selectTitle(row.channelMenu, rows[k].first);
    selectTypeItem(rows[k].second, row.typeMenu);
  }
}

void v2CustomCurveCreationViewController::showCurveTypeAssignments(
    const CustomCurveCreationDelegate::Classification& rows, InksetType inkset) {
  // These entries start at row 0 and change only the types; the ink names in them are not used.
  for (std::size_t i = 0; i < rows.size() && i < rows_.size(); ++i) selectTypeItem(rows[i].second, rows_[i].typeMenu);
  // Only a dual inkset moves the inkset menu; for the others it keeps its selection.
  if (inkset != InksetType::Dual) return;
  if (const auto item = dualInksetItem(titlesOf(inksetTypePopupMenu_))) {
    const QSignalBlocker block(inksetTypePopupMenu_);
    inksetTypePopupMenu_->setCurrentIndex(int(*item));
  }
}

void v2CustomCurveCreationViewController::selectTypeItem(CurveType type, QComboBox* popup) {
  // A title the pop-up lacks leaves it without a selection.
  selectTitle(popup, typeTitleToSelect(type, titlesOf(popup)));
}

// Rows.

std::pair<std::string, CurveType> v2CustomCurveCreationViewController::rowSelection(std::size_t row) const {
  // A menu with no selection has index -1. Name and type are checked separately, so a row can have
  // an ink without a type or the reverse.
  const InkRow& r = rows_[row];
  const std::string name = r.channelMenu->currentIndex() < 0 ? "Not Used" : r.channelMenu->currentText().toStdString();
  const CurveType type = r.typeMenu->currentIndex() < 0 ? CurveType::NotUsed
                                                       : curveTypeForMenuTitle(r.typeMenu->currentText().toStdString());
  return {name, type};
}

// Runs for the user's own choice, since reports select titles with signals blocked. The row's
// current type goes along with the new ink name.
void v2CustomCurveCreationViewController::inkChannelDidChange(int tag) {
  if (tag < 0 || std::size_t(tag) >= rows_.size()) return;
  const auto [name, role] = rowSelection(std::size_t(tag));
  session_.inkChannelDidChange(std::size_t(tag), name, role);
}

void v2CustomCurveCreationViewController::inkTypeDidChange(int tag) {
  if (tag < 0 || std::size_t(tag) >= rows_.size()) return;
  session_.inkTypeDidChange(std::size_t(tag), rowSelection(std::size_t(tag)).second);
}

// Copies the edited control of one row into its partner and returns the number. The member
// pointers pick the pair, so the limit and both overlaps share this code. A typed number is
// returned as parsed: 130 puts the slider at 100 but returns 130. An empty result means the tag
// names no row, so callers that get a value may index rows_ with it.
std::optional<double> v2CustomCurveCreationViewController::mirrorRowEdit(int tag, QSlider* InkRow::*slider,
                                                                          QLineEdit* InkRow::*field,
                                                                          bool fromSlider) {
  if (tag < 0 || std::size_t(tag) >= rows_.size()) return std::nullopt;
  const InkRow& row = rows_[std::size_t(tag)];
  if (fromSlider) {
    const double v = sliderNumber(row.*slider);
    setFieldNumber(row.*field, v);
    return v;
  }
  const double v = fieldNumber(row.*field);
  setSliderNumber(row.*slider, v);
  return v;
}

void v2CustomCurveCreationViewController::limitDidChange(int tag, bool fromSlider) {
  auto v = mirrorRowEdit(tag, &InkRow::limitSlider, &InkRow::limitLabel, fromSlider);
  if (!v) return;
  // A typed limit goes no further than the slider: 0 … 100 % of full ink.
  if (!fromSlider) {
    const InkRow& row = rows_[std::size_t(tag)];
    // A parsed 130 becomes 100, the field is rewritten as 100.0 and the session gets 100. A parsed
    // 62.54 is in range, so it goes on unrounded and the text stays, while the slider stands at
    // 62.5.
    const double kept = std::clamp(*v, 0.0, 100.0);
    if (kept != *v) setFieldNumber(row.limitLabel, kept);
    v = kept;
  }
  const auto [name, role] = rowSelection(std::size_t(tag));
  session_.setInkLimit(*v, name, role);
}

// The session takes both overlaps in one call, so an edit of one sends the other along. If 20 is
// entered as the starting overlap while the ending slider holds 150, the session gets 20 and 15.
void v2CustomCurveCreationViewController::overlapDidChange(int tag, bool starting, bool fromSlider) {
  const auto v = starting ? mirrorRowEdit(tag, &InkRow::startingOverlapSlider, &InkRow::startingOverlapLabel, fromSlider)
                          : mirrorRowEdit(tag, &InkRow::endingOverlapSlider, &InkRow::endingOverlapLabel, fromSlider);
  if (!v) return;
  const InkRow& row = rows_[std::size_t(tag)];
  // The other overlap is read from its slider.
  const double s = starting ? *v : sliderNumber(row.startingOverlapSlider);
  const double e = starting ? sliderNumber(row.endingOverlapSlider) : *v;
  const auto [name, role] = rowSelection(std::size_t(tag));
  session_.setOverlaps(s, e, name, role);
}

void v2CustomCurveCreationViewController::inkLimitSliderDidChange(int tag) { limitDidChange(tag, true); }
void v2CustomCurveCreationViewController::inkLimitLabelDidChange(int tag) { limitDidChange(tag, false); }
// In these four calls the first flag picks the starting or the ending overlap, and the second
// tells whether the slider or the field was edited.
void v2CustomCurveCreationViewController::inkStartingOverlapSliderDidChange(int tag) {
  overlapDidChange(tag, true, true);
}
void v2CustomCurveCreationViewController::inkStartingOverlapLabelDidChange(int tag) {
  overlapDidChange(tag, true, false);
}
void v2CustomCurveCreationViewController::inkEndingOverlapSliderDidChange(int tag) {
  overlapDidChange(tag, false, true);
}
void v2CustomCurveCreationViewController::inkEndingOverlapLabelDidChange(int tag) {
  overlapDidChange(tag, false, false);
}

// The session has to set its limits first, because the refresh reads them back from it.
void v2CustomCurveCreationViewController::autoLimitButtonPressed() {
  session_.applyAutomaticInkLimits();
  refreshLimitControls();
}

// Writes with signals blocked, so a limit rounded to tenths for display is not sent back to the
// session in place of the exact one.
void v2CustomCurveCreationViewController::refreshLimitControls() {
  for (std::size_t n = 0; n < rows_.size(); ++n) {
    // isHidden() speaks of the row itself. isVisible() would also be false for a row in use while
    // the window is off the screen.
    if (rows_[n].stackView->isHidden()) continue;
    const auto [name, role] = rowSelection(n);
    // Limits are looked up by ink name and type, so a row lacking either has nothing to ask for.
    // Where the session knows no limit, the controls stay as they are.
    if (role == CurveType::NotUsed || name == "Not Used") continue;
    if (const auto limit = session_.inkLimit(name, role)) {
      setSliderNumber(rows_[n].limitSlider, *limit);
      setFieldNumber(rows_[n].limitLabel, *limit);
    }
  }
}

void v2CustomCurveCreationViewController::partitionShapeToggleDidChange() {
  session_.setUsePartitionHermite(partitionShapeToggle_->isChecked());
}

// The session's answer, not the slider's number, goes into the field. No answer leaves the field
// alone, and tags 2 to 4 have none to update.
void v2CustomCurveCreationViewController::curvePercentDidChange(int tag) {
  if (tag < 0 || tag > 4) return;
  const auto v = session_.setCurvePercent(tag, sliderNumber(percentSliders_[std::size_t(tag)]));
  if (!v) return;
  if (tag < 2) setFieldNumber(percentFields_[std::size_t(tag)], *v);
}

void v2CustomCurveCreationViewController::curvePercentTextFieldDidChange(int tag) {
  if (tag < 0 || tag > 1) return;
  QLineEdit* field = percentFields_[std::size_t(tag)];
  const double typed = fieldNumber(field);
  const auto v = session_.setCurvePercent(tag, typed);
  if (!v) return;
  // The field shows the weight that was set, not one beyond 100 %.
  if (*v != typed) setFieldNumber(field, *v);
  // The slider follows with its signals blocked; otherwise curvePercentDidChange() would run and
  // set the same weight again, rounded to tenths.
  setSliderNumber(percentSliders_[std::size_t(tag)], *v);
}

}  // namespace app
