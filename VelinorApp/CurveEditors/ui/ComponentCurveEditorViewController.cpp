/*
 * Edits the ink curves of a profile's components and passes the profile to the saver. One
 * component at a time is held in a QuadEditorModel; the controls change its settings and recompute
 * it, and its report leads to refreshAfterModelUpdate, which redraws the graph or the channel
 * editor. commitModelToComponent writes the model back to the profile before another component is
 * selected, all are graphed or a save starts. originalCurves keeps the loaded curves for resets
 * and comparison. The profile must be set before loadView runs, and the first show event selects
 * the first component.
 */
#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"

#include "VelinorApp/CurveEditors/CurveColors.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveEditorView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Text.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace app {

// The model's reports reach the window on the next main-queue turn, and
// only while the window lives.
class ComponentCurveEditorViewController::Reports : public QuadEditorDelegate {
 public:
  explicit Reports(ComponentCurveEditorViewController* window) : window_(window) {}
  void quadEditorDidLoad(const Curves&, const std::vector<std::string>&) override {}
  void quadEditorDidUpdate(const Curves&) override {
    // The job captures a copy of the QPointer, not the Reports object, so it can run after either
    // is gone; the pointer is then null and nothing is refreshed.
    platform::mainQueue().async([window = window_] {
      if (window) window->refreshAfterModelUpdate();
    });
  }

 private:
  QPointer<ComponentCurveEditorViewController> window_;
};

namespace {

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(name);
  return b;
}

QCheckBox* checkBox(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QCheckBox(title, parent);
  b->setObjectName(name);
  return b;
}

// A missing box counts as unchecked.
bool isOn(const QCheckBox* box) { return box && box->isChecked(); }

}  // namespace

ComponentCurveEditorViewController::ComponentCurveEditorViewController()
    : reports_(std::make_shared<Reports>(this)),
      componentMenu_(new QComboBox(this)),
      channelMenu_(new QComboBox(this)),
      quadGraph_(new QuadCurveGraph(this)),
      curveEditor_(new QuadCurveEditorView(this)),
      editChannelButtonsStackView_(new QWidget(this)),
      editGlobalButtonsStackView_(new QWidget(this)),
      showOriginalCheckbox_(checkBox("Show Original", "showOriginalCheckbox", this)),
      showInkSumCheckbox_(checkBox("Show Ink Sum", "showInkSumCheckbox", this)),
      graphAllCheckbox_(checkBox("Graph All Components", "graphAllCheckbox", this)),
      blackBoostSlider_(new QSlider(Qt::Horizontal, this)),
      boostAllInksCheckbox_(checkBox("Boost All Inks", "boostAllInksCheckbox", this)),
      smoothingControl_(new QSpinBox(this)),
      saveAsPopup_(new QComboBox(this)),
      stepControl_(new QComboBox(this)),
      stepSizeStackView_(new QWidget(this)),
      smoothButton_(button("Smooth", "smoothButton", this)),
      zeroButton_(button("Zero", "zeroButton", this)),
      acceptButton_(button("Accept", "acceptButton", this)),
      resetButton_(button("Reset", "resetButton", this)),
      saveButton_(button("Save", "saveButton", this)) {
  setObjectName(controllerIdentifier);
  setWindowTitle("Component Curve Editor");
  componentMenu_->setObjectName("componentMenu");
  channelMenu_->setObjectName("channelMenu");
  blackBoostSlider_->setObjectName("blackBoostSlider");
  smoothingControl_->setObjectName("smoothingControl");
  saveAsPopup_->setObjectName("saveAsPopup");
  stepControl_->setObjectName("stepControl");
  editChannelButtonsStackView_->setObjectName("editChannelButtonsStackView");
  editGlobalButtonsStackView_->setObjectName("editGlobalButtonsStackView");
  stepSizeStackView_->setObjectName("stepSizeStackView");
  blackBoostSlider_->setRange(0, 100);
  // The middle, 50, means no boost. The starting values are set before the signals are connected,
  // so they do not run the handlers.
  blackBoostSlider_->setValue(50);
  smoothingControl_->setRange(0, 40);
  stepControl_->addItems({"21 Steps", "51 Steps"});
  componentMenu_->setContextMenuPolicy(Qt::CustomContextMenu);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Component:", this));
  top->addWidget(componentMenu_, 1);
  top->addWidget(new QLabel("Channel:", this));
  top->addWidget(channelMenu_, 1);
  layout->addLayout(top);
  layout->addWidget(quadGraph_, 1);
  layout->addWidget(curveEditor_, 1);

  auto* channelRow = new QHBoxLayout(editChannelButtonsStackView_);
  channelRow->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : {static_cast<QWidget*>(smoothButton_), static_cast<QWidget*>(zeroButton_),
                     static_cast<QWidget*>(resetButton_), static_cast<QWidget*>(acceptButton_)})
    channelRow->addWidget(w);
  layout->addWidget(editChannelButtonsStackView_);

  auto* globalRow = new QHBoxLayout(editGlobalButtonsStackView_);
  globalRow->setContentsMargins(0, 0, 0, 0);
  globalRow->addWidget(new QLabel("Black Boost:", this));
  globalRow->addWidget(blackBoostSlider_, 1);
  globalRow->addWidget(boostAllInksCheckbox_);
  globalRow->addWidget(new QLabel("Smoothing:", this));
  globalRow->addWidget(smoothingControl_);
  layout->addWidget(editGlobalButtonsStackView_);

  auto* display = new QHBoxLayout;
  display->addWidget(showOriginalCheckbox_);
  display->addWidget(showInkSumCheckbox_);
  display->addWidget(graphAllCheckbox_);
  display->addStretch(1);
  layout->addLayout(display);

  auto* saveRow = new QHBoxLayout;
  saveRow->addWidget(new QLabel("Save As:", this));
  saveRow->addWidget(saveAsPopup_);
  auto* stepRow = new QHBoxLayout(stepSizeStackView_);
  stepRow->setContentsMargins(0, 0, 0, 0);
  stepRow->addWidget(stepControl_);
  saveRow->addWidget(stepSizeStackView_);
  saveRow->addStretch(1);
  saveRow->addWidget(saveButton_);
  layout->addLayout(saveRow);
  resize(720, 620);
  // The window starts in graph mode. refreshGraph and showChannel swap the graph and its global
  // controls for the channel editor and its buttons, so one pair is hidden while the other shows.
  curveEditor_->hide();
  editChannelButtonsStackView_->hide();

  // activated comes only from a choice by the user, so setting these two menus in code does not
  // call the handlers. The value, toggle and index signals below also fire on changes made in
  // code, which is why some setters are wrapped in a QSignalBlocker.
  connect(componentMenu_, &QComboBox::activated, this, [this] { didSelectComponent(); });
  connect(componentMenu_, &QWidget::customContextMenuRequested, this, [this](QPoint at) { componentRightClicked(at); });
  connect(channelMenu_, &QComboBox::activated, this, [this] { didSelectChannel(); });
  connect(smoothButton_, &QPushButton::clicked, this, [this] { didPressSmooth(); });
  connect(zeroButton_, &QPushButton::clicked, this, [this] { didPressZero(); });
  connect(acceptButton_, &QPushButton::clicked, this, [this] { didAcceptChannelEdit(); });
  connect(resetButton_, &QPushButton::clicked, this, [this] { didResetChannel(); });
  connect(blackBoostSlider_, &QSlider::valueChanged, this, [this] { applyBlackBoost(); });
  connect(boostAllInksCheckbox_, &QCheckBox::toggled, this, [this] { applyBlackBoost(); });
  connect(smoothingControl_, &QSpinBox::valueChanged, this, [this] { didChangeSmoothing(); });
  connect(showOriginalCheckbox_, &QCheckBox::toggled, this, [this] { didToggleShowOriginal(); });
  connect(showInkSumCheckbox_, &QCheckBox::toggled, this, [this] { didToggleShowInkSum(); });
  connect(graphAllCheckbox_, &QCheckBox::toggled, this, [this] { didToggleGraphAll(); });
  connect(saveAsPopup_, &QComboBox::currentIndexChanged, this, [this] { didChangeSaveAs(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { didPressSave(); });
}

ComponentCurveEditorViewController::~ComponentCurveEditorViewController() = default;

void ComponentCurveEditorViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, controllerIdentifier,
                                                  [] { return std::make_unique<ComponentCurveEditorViewController>(); });
}

// The caller owns the returned window and shows it; null means the scene could not be created.
std::unique_ptr<ComponentCurveEditorViewController> ComponentCurveEditorViewController::present(
    std::shared_ptr<VLN_Profile> profile) {
  auto window = platform::SceneRegistry::shared().instantiateAs<ComponentCurveEditorViewController>(sceneName,
                                                                                                   controllerIdentifier);
  if (!window) return nullptr;
  window->profile = std::move(profile);
  window->loadView();
  return window;
}

void ComponentCurveEditorViewController::loadView() {
  componentMenu_->clear();
  originalCurves.clear();
  if (profile) {
    for (const auto& component : profile->inkComponents) {
      componentMenu_->addItem(QString::fromStdString(component ? component->name : std::string()));
      // A component that is null or has no curves still gets an empty entry, so one index fits the
      // menu, the profile and originalCurves.
      originalCurves.push_back(component && component->curveArray ? *component->curveArray
                                                                   : std::vector<std::vector<double>>{});
    }
  }
  // Without the blocker, clearing and filling the popup would run didChangeSaveAs on half-built
  // contents; updateStepSize is called once at the end instead.
  const QSignalBlocker block(saveAsPopup_);
  saveAsPopup_->clear();
  saveAsPopup_->addItems({"Individual .quad files", "Individual .vlnc files", "Combined .vln + encoded quad"});
  saveAsPopup_->setCurrentIndex(2);
  updateStepSize();
}

void ComponentCurveEditorViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the window is reopened; the flag keeps the component chosen by
  // then from being replaced by the first.
  if (!didLoadFirstComponent && profile && !profile->inkComponents.empty()) {
    didLoadFirstComponent = true;
    selectComponent(0);
  }
}

ComponentSaveMode ComponentCurveEditorViewController::saveMode() const {
  return componentSaveMode(saveAsPopup_ ? saveAsPopup_->currentIndex() : -1);
}

void ComponentCurveEditorViewController::updateStepSize() {
  stepSizeStackView_->setVisible(saveMode() == ComponentSaveMode::combinedProfile);
}

// Replaces the model, so edits in the old one are lost unless they were committed before. Input
// and output start as the same curves, and the component counts as unedited.
void ComponentCurveEditorViewController::makeModel(const std::vector<std::vector<double>>& curves,
                                                   const std::vector<std::string>& inkList) {
  auto document = std::make_shared<QuadDataFile>();
  document->inputQuadCurveArray = curves;
  document->outputQuadCurveArray = curves;
  document->inkList = inkList;
  model_ = std::make_unique<QuadEditorModel>(document, reports_);
  componentEdited_ = false;
}

void ComponentCurveEditorViewController::commitModelToComponent() {
  if (!model_ || !model_->outputQuadCurve || !profile) return;
  // componentIndex must still name the component the model was made from, since the curves are
  // written to that place in the profile.
  if (componentIndex < 0 || std::size_t(componentIndex) >= profile->inkComponents.size()) return;
  // Merely showing a component leaves its curves as they were.
  if (!componentEdited_) return;
  auto& component = profile->inkComponents[std::size_t(componentIndex)];
  if (!component) return;
  // Tells capCurves whether a boost is in effect: at 70 the boost is 20 and this is true, at 50 it
  // is false.
  const bool byBoost = blackBoostSlider_ && blackBoostSlider_->value() != 50;
  auto capped = capCurves(*model_->outputQuadCurve, component->inkList.value_or(std::vector<std::string>{}), byBoost);
  // Each commit replaces the component's record of capped channels. When nothing was capped the
  // old entry is erased, so the saver does not receive channels from an earlier state.
  if (capped.capped.empty())
    cappedChannels.erase(componentIndex);
  else
    cappedChannels[componentIndex] = std::move(capped.capped);
  component->curveArray = std::move(capped.curves);
}

void ComponentCurveEditorViewController::selectComponent(int index) {
  // Comes before componentIndex changes; otherwise the edits of component 0 would be written into
  // component 1 when the user moves there.
  commitModelToComponent();
  if (!profile || index < 0 || std::size_t(index) >= profile->inkComponents.size()) return;
  componentIndex = index;
  const auto& component = profile->inkComponents[std::size_t(index)];
  const auto curves = component && component->curveArray ? *component->curveArray : std::vector<std::vector<double>>{};
  const auto inks = component && component->inkList ? *component->inkList : std::vector<std::string>{};
  makeModel(curves, inks);
  model_->recompute();
  {
    // A valueChanged signal here would run applyBlackBoost, which marks the component as edited
    // though it has only been shown.
    const QSignalBlocker block(blackBoostSlider_);
    blackBoostSlider_->setValue(50);
  }
  channelMenu_->clear();
  // Row 0 stands for no channel, so the ink at position i is in row i + 1.
  channelMenu_->addItem("Select Channel");
  for (const auto& ink : inks) channelMenu_->addItem(QString::fromStdString(ink));
  channelMenu_->setCurrentIndex(0);
  channelIndex = 0;
  // Draws at once; the report of the recompute above arrives only on a later turn of the main
  // queue.
  refreshGraph();
}

void ComponentCurveEditorViewController::didSelectComponent() { selectComponent(componentMenu_->currentIndex()); }

void ComponentCurveEditorViewController::refreshGraph() {
  std::vector<std::vector<double>> curves, originals;
  if (isOn(graphAllCheckbox_)) {
    // The sum is read from the profile, so the open component's edits have to be written there
    // first.
    commitModelToComponent();
    std::vector<std::vector<std::vector<double>>> sets;
    if (profile)
      for (const auto& component : profile->inkComponents)
        sets.push_back(component && component->curveArray ? *component->curveArray : std::vector<std::vector<double>>{});
    curves = summedCurves(sets);
    originals = summedCurves(originalCurves);
  } else {
    if (!model_ || !model_->outputQuadCurve) return;
    curves = *model_->outputQuadCurve;
    originals = model_->originalQuadCurve.value_or(std::vector<std::vector<double>>{});
  }
  quadGraph_->quadCurve = curves;
  // In both modes the labels come from the component in the model, also when the curves are sums
  // over all components.
  quadGraph_->inkList = model_ && model_->quadData ? model_->quadData->inkList : std::vector<std::string>{};
  quadGraph_->ogQuadCurve = originals;
  quadGraph_->showOGCurves = isOn(showOriginalCheckbox_);
  quadGraph_->showTotalInkLoad = isOn(showInkSumCheckbox_);
  // Computed from the curves being drawn: the ink sum of one component, or of all of them when
  // they are graphed together.
  quadGraph_->totalInkLoad = inkSumPercent(curves);
  quadGraph_->drawCurves();
  quadGraph_->show();
  editGlobalButtonsStackView_->show();
  curveEditor_->hide();
  editChannelButtonsStackView_->hide();
}

void ComponentCurveEditorViewController::showChannel(int index, const std::string& title) {
  // index counts channels, not menu rows. An index outside the output leaves the views as they
  // are.
  if (!model_ || !model_->outputQuadCurve || index < 0 || std::size_t(index) >= model_->outputQuadCurve->size()) return;
  channelIndex = index;
  const auto& current = (*model_->outputQuadCurve)[std::size_t(index)];
  // Without an original for this channel the current curve stands in, so the comparison curve
  // matches the edited one.
  const auto& original = model_->originalQuadCurve && std::size_t(index) < model_->originalQuadCurve->size()
                             ? (*model_->originalQuadCurve)[std::size_t(index)]
                             : current;
  quadGraph_->hide();
  editGlobalButtonsStackView_->hide();
  curveEditor_->show();
  editChannelButtonsStackView_->show();
  // The points are laid out in the editor's size, so it is shown first.
  if (layout()) layout()->activate();
  // The original is loaded first and the current channel last, so that the editor is left holding
  // the channel to be edited.
  curveEditor_->originalCurveValues = curveEditor_->load(original);
  // What the editor draws is the channel itself until a point moves.
  curveEditor_->beginEdit(current);
  curveEditor_->showOriginalCurve = isOn(showOriginalCheckbox_);
  const CurveColor color = inkLineColor(title);
  curveEditor_->lineColor = QColor::fromRgbF(float(color.rgb.red), float(color.rgb.green), float(color.rgb.blue));
  curveEditor_->update();
}

void ComponentCurveEditorViewController::didSelectChannel() {
  // Row 0 returns to the graph; row 3 opens channel 2.
  const int k = channelMenu_->currentIndex();
  if (k <= 0)
    refreshGraph();
  else
    showChannel(k - 1, channelMenu_->itemText(k).toStdString());
}

void ComponentCurveEditorViewController::refreshAfterModelUpdate() {
  // The menu row decides which view is redrawn. With a channel open, its editor is filled again
  // from the model, which is how a channel reset becomes visible.
  if (channelMenu_->currentIndex() <= 0)
    refreshGraph();
  else
    showChannel(channelIndex, channelMenu_->currentText().toStdString());
}

void ComponentCurveEditorViewController::didAcceptChannelEdit() {
  if (!model_ || channelMenu_->currentIndex() < 1) return;
  // Pending edits are committed before isUnmoved and drawnValues are asked about the points.
  curveEditor_->commitEdits();
  // Points as they were loaded are no drawing: the channel stays as it is.
  // Otherwise the channel as the editor draws it, read at every step (with
  // no points left there is no drawing to take); drawn over the boosted,
  // smoothed curve, it is stored so those apply once.
  const std::vector<double> channel = curveEditor_->isUnmoved() ? std::vector<double>{} : curveEditor_->drawnValues();
  // Empty stands for both cases, unmoved points and no points; the model and the edited mark then
  // stay untouched, and the window still returns to the graph.
  if (!channel.empty()) {
    model_->acceptEditedChannel(channelIndex, channel);
    markEdited();
  }
  // Setting the row in code does not emit activated, so the index and the graph are updated by
  // hand.
  channelMenu_->setCurrentIndex(0);
  channelIndex = 0;
  refreshGraph();
}

// Unlike Accept, this leaves the channel open. The report of the recompute reloads the editor with
// the restored curve.
void ComponentCurveEditorViewController::didResetChannel() {
  if (!model_ || channelMenu_->currentIndex() < 1) return;
  model_->restoreInputChannel(channelIndex);
  markEdited();
  model_->recompute();
}

void ComponentCurveEditorViewController::didPressSmooth() {
  // Changes only the editor's points; the model takes them over when Accept is pressed. Zero works
  // the same way.
  if (channelMenu_->currentIndex() >= 1) curveEditor_->smoothControlPoints();
}

void ComponentCurveEditorViewController::didPressZero() {
  if (channelMenu_->currentIndex() >= 1) curveEditor_->zeroControlPoints();
}

void ComponentCurveEditorViewController::applyBlackBoost() {
  if (!model_) return;
  // Maps the slider's 0..100 to -50..50: 80 gives a boost of 30, and 20 gives -30.
  model_->mainBoost = blackBoostSlider_->value() - 50;
  model_->boostAll = isOn(boostAllInksCheckbox_);
  model_->boostYellow = false;
  markEdited();
  model_->recompute();
}

void ComponentCurveEditorViewController::didChangeSmoothing() {
  // No model exists until a component has been selected.
  if (!model_) return;
  model_->mainSmoothing = smoothingControl_->value();
  markEdited();
  model_->recompute();
}

void ComponentCurveEditorViewController::didToggleShowOriginal() {
  // Both views get the setting though one of them is hidden, so it already holds when the user
  // switches between them.
  quadGraph_->showOGCurves = isOn(showOriginalCheckbox_);
  curveEditor_->showOriginalCurve = isOn(showOriginalCheckbox_);
  quadGraph_->drawCurves();
  curveEditor_->update();
}

void ComponentCurveEditorViewController::didToggleShowInkSum() {
  quadGraph_->showTotalInkLoad = isOn(showInkSumCheckbox_);
  quadGraph_->drawCurves();
}

void ComponentCurveEditorViewController::didToggleGraphAll() {
  // The graph of all components has no single channel to edit, so an open channel is left first.
  // Points not yet accepted are dropped.
  channelMenu_->setCurrentIndex(0);
  channelIndex = 0;
  refreshGraph();
}

void ComponentCurveEditorViewController::didChangeSaveAs() { updateStepSize(); }

void ComponentCurveEditorViewController::componentRightClicked(QPoint at) {
  // Deleted later, not at once, so Qt can finish any event still being handled for the old menu.
  if (contextMenu_) contextMenu_->deleteLater();
  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName("componentContextMenu");
  contextMenu_->addAction("Rename\u2026", this, [this] { renameSelectedComponent(); });
  contextMenu_->addAction("Reset", this, [this] { resetSelectedComponent(); });
  // popup returns immediately, so the menu has to outlive this call; the member keeps hold of it
  // for the next right click.
  contextMenu_->popup(componentMenu_->mapToGlobal(at));
}

void ComponentCurveEditorViewController::renameSelectedComponent() {
  // Rows and components share one index because loadView adds a row for each component, even a
  // null one.
  const int index = componentMenu_->currentIndex();
  if (!profile || index < 0 || std::size_t(index) >= profile->inkComponents.size()) return;
  auto& component = profile->inkComponents[std::size_t(index)];
  if (!component) return;
  platform::AlertRequest request;
  request.messageText = "Rename Component";
  request.informativeText = "This name is written into the VLN file.";
  request.style = platform::AlertStyle::informational;
  request.buttons = {"Rename", "Cancel"};
  request.textFields = {platform::AlertTextField{"", suggestedComponentName(*component)}};
  const auto response = services.alertPresenter().runModal(request);
  // Button 0 is "Rename". Any other answer, or one without a text value, keeps the old name.
  if (response.buttonIndex != 0 || response.textFieldValues.empty()) return;
  const std::string name = QString::fromStdString(response.textFieldValues.front()).trimmed().toStdString();
  // A name of spaces alone is empty after trimming and is ignored.
  if (name.empty()) return;
  component->name = name;
  componentMenu_->setItemText(index, QString::fromStdString(name));
}

void ComponentCurveEditorViewController::resetSelectedComponent() {
  const int index = componentMenu_->currentIndex();
  if (!profile || index < 0 || std::size_t(index) >= profile->inkComponents.size() ||
      std::size_t(index) >= originalCurves.size())
    return;
  auto& component = profile->inkComponents[std::size_t(index)];
  if (!component) return;
  component->curveArray = originalCurves[std::size_t(index)];
  // The record belonged to the curves just replaced.
  cappedChannels.erase(index);
  if (index == componentIndex) {
    // The model must go before selectComponent, whose first step is a commit: with the old model
    // still there, its edits would overwrite the curves just restored. Without one the commit
    // returns at once and a fresh model is made from them.
    model_.reset();
    selectComponent(index);
  }
}

void ComponentCurveEditorViewController::didPressSave() {
  // The saver reads the profile, so the open component's edits are written there first. Points
  // moved in the channel editor but not accepted are not part of the model and are not saved.
  commitModelToComponent();
  if (!profile) return;
  ComponentCurveSaver saver(*profile, cappedChannels, services);
  // Index 1 is "51 Steps"; the flag is false for "21 Steps".
  saver.save(saveMode(), stepControl_ && stepControl_->currentIndex() == 1);
}

}  // namespace app
