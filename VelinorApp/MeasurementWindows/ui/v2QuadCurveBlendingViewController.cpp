/*
 * Builds the blending window and hands its input to a CurveBlendingSession, which does the
 * calculation. A loaded component goes into one of three slots. Moving or typing a point changes
 * the three-curve control, which reports its curves back through the Control delegate; the session
 * takes them in and refreshViews copies its graph, swatches and button states into the widgets.
 * The session learns of a moved point through that report, so code that moves one must also make
 * the control report. Alerts raised by the session go through the services the window holds at
 * that moment, and the delegate is cut off when the window is destroyed.
 */
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"

#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/CurveEditors/ui/MultiCurveControlView.hpp"
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/Sheets.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace app {

namespace {

// Leaves the click unconnected. The constructor wires the buttons one by one, except the two mode
// segments, which report through their QButtonGroup.
QPushButton* button(const QString& title, const char* name, QWidget* parent) {
  auto* b = new QPushButton(title, parent);
  b->setObjectName(name);
  return b;
}

// Relies on the pop-up having a QStandardItemModel, which is what a plain QComboBox creates. With
// another model, or an item number outside the list, nothing changes.
void setItemEnabled(QComboBox* popup, int item, bool enabled) {
  if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
    if (auto* entry = model->item(item)) entry->setEnabled(enabled);
}

const char* curveSetTitle(CurveSet set) {
  switch (set) {
    case CurveSet::c1: return "C1";
    case CurveSet::c2: return "C2";
    case CurveSet::c3: return "C3";
  }
  // Reached only by a value outside the three enumerators; the function must still return a title
  // then.
  return "C1";
}

}  // namespace

// The blend model reports through whatever presenter the window has now.
class v2QuadCurveBlendingViewController::Alerts : public platform::AlertPresenter {
 public:
  // Keeps a reference to the window's services instead of a copy, so presenters set later through
  // setServices are used for the next alert. The services must therefore outlive this object.
  explicit Alerts(const CurveFilesServices& services) : services_(services) {}
  platform::AlertResponse runModal(const platform::AlertRequest& request) override {
    return services_.alertPresenter().runModal(request);
  }

 private:
  const CurveFilesServices& services_;
};

// The control's delegate: held weakly by the control, it reaches the window
// only while the window lives. Main thread.
class v2QuadCurveBlendingViewController::Control : public MultiCurveControlDelegate {
 public:
  // The window pointer is public because the window's destructor sets it to null; each report
  // checks it before calling through.
  explicit Control(v2QuadCurveBlendingViewController* w) : window(w) {}
  v2QuadCurveBlendingViewController* window;
  void multiCurveControlDidChange(const std::vector<double>& c1, const std::vector<double>& c2,
                                  const std::vector<double>& c3) override {
    if (window) window->multiCurveControlDidChange(c1, c2, c3);
  }
  void showInputValue(double value) override {
    if (window) window->showInputValue(value);
  }
  void showOutputValue(double value) override {
    if (window) window->showOutputValue(value);
  }
};

platform::WindowSpec v2QuadCurveBlendingViewController::windowSpec() {
  return {sceneName, identifier, QSize(980, 640), "CurveBlendingWindow", "Curve Blending", false};
}

// Registers a factory, so a window is built when the scene is asked for and not at registration.
// The menu item shows the window under the same scene name and identifier, through windowSpec.
void v2QuadCurveBlendingViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(
      sceneName, identifier, [] { return std::make_unique<v2QuadCurveBlendingViewController>(); });
  platform::MenuItem item;
  item.title = "Curve Blending…";
  item.action = [] { platform::WindowLauncher::show<v2QuadCurveBlendingViewController>(windowSpec()); };
  platform::MainMenu::shared().installWindowItem(std::move(item), false);
}

// Members are initialised in the order of their declaration: services_ first, then alerts_, which
// refers to it, then session_, which is given *alerts_. Reordering the declarations in the header
// would hand out references to objects not yet built.
v2QuadCurveBlendingViewController::v2QuadCurveBlendingViewController(QWidget* parent)
    : QWidget(parent),
      alerts_(std::make_unique<Alerts>(services_)),
      session_(std::make_unique<CurveBlendingSession>(*alerts_)),
      control_(std::make_shared<Control>(this)) {
  setObjectName("v2QuadCurveBlendingViewController");
  auto* layout = new QHBoxLayout(this);

  auto* left = new QVBoxLayout();
  quadGraph_ = new QuadCurveGraph(this);
  quadGraph_->setObjectName("quadGraph");
  quadGraph_->setMinimumSize(480, 360);
  left->addWidget(quadGraph_, 1);
  colorSampleView_ = new ColorSampleView(this);
  colorSampleView_->setObjectName("colorSampleView");
  colorSampleView_->setFixedHeight(24);
  left->addWidget(colorSampleView_);
  auto* files = new QHBoxLayout();
  auto* loadButton = button("Load Component…", "loadQuadButton", this);
  saveButton_ = button("Save .quad…", "saveButton", this);
  saveComponentButton_ = button("Save Component…", "saveComponentButton", this);
  files->addWidget(loadButton);
  for (int tag = 1; tag <= 3; ++tag) {
    // The array is indexed from 0 and the buttons are numbered from 1, so "Clear 2" sits at index
    // 1 and its click calls clearComponent(2). The temporary name string lives until the call
    // ends, and setObjectName takes its own copy.
    clearButtons_[std::size_t(tag - 1)] =
        button(QString("Clear %1").arg(tag), QString("clearComponent%1").arg(tag).toUtf8().constData(), this);
    files->addWidget(clearButtons_[std::size_t(tag - 1)]);
    connect(clearButtons_[std::size_t(tag - 1)], &QPushButton::clicked, this, [this, tag] { clearComponent(tag); });
  }
  files->addStretch(1);
  files->addWidget(saveButton_);
  files->addWidget(saveComponentButton_);
  left->addLayout(files);
  layout->addLayout(left, 3);

  auto* right = new QVBoxLayout();
  auto* curveLine = new QHBoxLayout();
  curveLine->addWidget(new QLabel("Edit:", this));
  componentSelectionPopupButton_ = new QComboBox(this);
  componentSelectionPopupButton_->setObjectName("componentSelectionPopupButton");
  componentSelectionPopupButton_->addItems({"Curve One", "Curve Two", "Curve Three"});
  curveLine->addWidget(componentSelectionPopupButton_, 1);
  right->addLayout(curveLine);
  blendControlView_ = new MultiCurveControlView(this, QSize(300, 300));
  blendControlView_->setObjectName("blendControlView");
  blendControlView_->setMinimumSize(300, 300);
  right->addWidget(blendControlView_, 1);
  auto* values = new QHBoxLayout();
  values->addWidget(new QLabel("Input:", this));
  inputValueTextField_ = new QLineEdit(this);
  inputValueTextField_->setObjectName("inputValueTextField");
  values->addWidget(inputValueTextField_);
  values->addWidget(new QLabel("Output:", this));
  outputValueTextField_ = new QLineEdit(this);
  outputValueTextField_->setObjectName("outputValueTextField");
  values->addWidget(outputValueTextField_);
  right->addLayout(values);
  auto* modes = new QHBoxLayout();
  auto* group = new QButtonGroup(this);
  const char* segmentTitles[] = {"Balanced", "Additive"};
  for (int segment = 0; segment < 2; ++segment) {
    auto* b = button(segmentTitles[segment], segment ? "additiveSegment" : "balancedSegment", this);
    b->setCheckable(true);
    // The segment number becomes the button's id in the group, 0 for Balanced and 1 for Additive,
    // and idClicked passes it to didChangeBlendMode. The group also keeps one of the two checked
    // at a time.
    group->addButton(b, segment);
    modes->addWidget(b);
    blendModeSegments_[std::size_t(segment)] = b;
  }
  blendModeSegments_[0]->setChecked(true);
  scaleAllCheckBox_ = new QCheckBox("Scale All", this);
  scaleAllCheckBox_->setObjectName("scaleAllCheckBox");
  modes->addWidget(scaleAllCheckBox_);
  modes->addStretch(1);
  auto* resetButton = button("Reset Curve…", "resetCurrentCurve", this);
  modes->addWidget(resetButton);
  right->addLayout(modes);
  layout->addLayout(right, 2);

  connect(inputValueTextField_, &QLineEdit::editingFinished, this, [this] { didChangeInputTextFieldValue(); });
  connect(outputValueTextField_, &QLineEdit::editingFinished, this, [this] { didChangeOutputTextFieldValue(); });
  connect(loadButton, &QPushButton::clicked, this, [this] { didPressLoadQuadButton(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { didPressSaveButton(); });
  connect(saveComponentButton_, &QPushButton::clicked, this, [this] { didPressSaveComponentButton(); });
  connect(componentSelectionPopupButton_, &QComboBox::currentIndexChanged, this,
          [this] { didChangeComponentSelection(); });
  // idClicked comes from a click and not from setChecked, so ticking Balanced above does not run
  // the mode change during construction.
  connect(group, &QButtonGroup::idClicked, this, [this](int segment) { didChangeBlendMode(segment); });
  connect(scaleAllCheckBox_, &QCheckBox::toggled, this, [this] { scaleAllModeChanged(); });
  connect(resetButton, &QPushButton::clicked, this, [this] { resetCurrentCurve(); });

  // What the view does once loaded.
  setItemEnabled(componentSelectionPopupButton_, 1, false);
  // Curve Two and Curve Three start greyed out, and refreshViews enables them when the session
  // marks them selectable. Curve One is left enabled throughout.
  setItemEnabled(componentSelectionPopupButton_, 2, false);
  saveButton_->setEnabled(false);
  saveComponentButton_->setEnabled(false);
  // The control holds its delegate weakly, so control_ must stay a member of the window; a local
  // pointer would expire at the end of the constructor and the reports would stop.
  blendControlView_->delegate = control_;
  colorSampleView_->delegate = std::make_shared<ColorSampleViewDelegate>();
  colorSampleView_->colorSamples = session_->colorSamples;
}

// Runs before the members and child widgets are destroyed, so a report the control sends while it
// is being torn down no longer reaches the window.
v2QuadCurveBlendingViewController::~v2QuadCurveBlendingViewController() { control_->window = nullptr; }

// Copies results and computes none, so the session has to be updated first. The loop covers items
// 1 and 2; item 0, Curve One, keeps its enabled state.
void v2QuadCurveBlendingViewController::refreshViews() {
  quadGraph_->inkList = session_->graphInkList;
  quadGraph_->quadCurve = session_->graphQuadCurve;
  quadGraph_->drawCurves();
  colorSampleView_->colorSamples = session_->colorSamples;
  colorSampleView_->update();
  saveButton_->setEnabled(session_->saveButtonsEnabled);
  saveComponentButton_->setEnabled(session_->saveButtonsEnabled);
  for (int item = 1; item < 3; ++item)
    setItemEnabled(componentSelectionPopupButton_, item, session_->curveSelectable[std::size_t(item)]);
}

void v2QuadCurveBlendingViewController::multiCurveControlDidChange(const std::vector<double>& c1,
                                                                   const std::vector<double>& c2,
                                                                   const std::vector<double>& c3) {
  // The session must take the curves in before the refresh, because refreshViews reads the graph
  // and swatches the session derives from them.
  session_->multiCurveControlDidChange(c1, c2, c3);
  refreshViews();
}

void v2QuadCurveBlendingViewController::showInputValue(double value) {
  // The control is the source of this value, so the field is written with its signals blocked and
  // the write does not announce itself as a change. One decimal is shown: 33.333 becomes 33.3.
  const QSignalBlocker block(inputValueTextField_);
  inputValueTextField_->setText(QString::fromStdString(platform::formatC("%.1f", value)));
}

void v2QuadCurveBlendingViewController::showOutputValue(double value) {
  const QSignalBlocker block(outputValueTextField_);
  outputValueTextField_->setText(QString::fromStdString(platform::formatC("%.1f", value)));
}

void v2QuadCurveBlendingViewController::didPressLoadQuadButton() {
  const auto component = chooseComponentOrQuadFile(services_);
  if (!component) return;
  // While the session has no need to ask, the component goes straight into slot 1.
  if (!session_->needsSlotQuestion()) {
    loadComponent(*component, 1);
    return;
  }
  platform::AlertRequest question;
  question.style = platform::AlertStyle::informational;
  question.messageText = "Load as...";
  question.buttons = {"Curve One", "Curve Two", "Curve Three", "Cancel"};
  const auto answer = services_.alertPresenter().runModal(question).buttonIndex;
  // Button numbers start at 0 and slots at 1: "Curve Two" is button 1 and loads slot 2. Cancel is
  // button 3 and fails the test, so the chosen file is dropped.
  if (answer < 3) loadComponent(*component, int(answer) + 1);
}

void v2QuadCurveBlendingViewController::loadComponent(const VLN_InkComponent& component, int slot) {
  session_->store(slot, component);
  refreshViews();
}

void v2QuadCurveBlendingViewController::clearComponent(int tag) { session_->clearComponent(tag); }

void v2QuadCurveBlendingViewController::didChangeComponentSelection() {
  // The pop-up's index doubles as the raw value of the curve set. An index that names no set
  // leaves the control on the curve it was editing.
  if (const auto set = curveSetFromRawValue(componentSelectionPopupButton_->currentIndex()))
    blendControlView_->selectCurveSet(*set);
}

// The control and the session each keep their own copy of the mode, so both have to be told;
// otherwise the drawn curves and the blend would follow different rules.
void v2QuadCurveBlendingViewController::didChangeBlendMode(int segment) {
  if (segment == 0) {
    blendControlView_->additiveMode = false;
    blendControlView_->updateOutputCurve();
    session_->setAdditiveMode(false);
  } else {
    blendControlView_->additiveMode = true;
    session_->setAdditiveMode(true);
  }
}

void v2QuadCurveBlendingViewController::scaleAllModeChanged() {
  blendControlView_->scaleAll = scaleAllCheckBox_->isChecked();
  // Flattening happens when the box is ticked and not when it is cleared, so unticking does not
  // bring the earlier curve shape back.
  if (blendControlView_->scaleAll) blendControlView_->flattenActiveCurve();
  blendControlView_->update();
}

void v2QuadCurveBlendingViewController::resetCurrentCurve() {
  // The set is read once, before the question. If another curve is picked before the answer comes,
  // the reset still applies to the curve named in the alert.
  const CurveSet set = blendControlView_->activeCurveSet;
  platform::AlertRequest request;
  request.style = platform::AlertStyle::warning;
  request.messageText = std::string("Reset ") + curveSetTitle(set) + " Blend Curve?";
  request.informativeText = "This will reset the blend percentage curve to default.";
  request.buttons = {"Reset", "Cancel"};
  // The answer may arrive after the window has gone. QPointer turns null in that case and the
  // callback does nothing.
  QPointer<v2QuadCurveBlendingViewController> self(this);
  platform::Sheets::beginAlert(services_.alertPresenter(), request, window(),
                               [self, set](platform::AlertResponse response) {
                                 if (self && response.buttonIndex == 0) self->blendControlView_->resetCurveSet(set);
                               });
}

void v2QuadCurveBlendingViewController::didChangeInputTextFieldValue() { typedPosition(inputValueTextField_, true); }

void v2QuadCurveBlendingViewController::didChangeOutputTextFieldValue() {
  typedPosition(outputValueTextField_, false);
}

// Shared by both fields. The control works in fractions and the fields in percent, so an active
// point at 0.456 is shown as 45.6. A rejected entry is first replaced with the active point's
// present value, if there is one, and then explained in an alert.
void v2QuadCurveBlendingViewController::typedPosition(QLineEdit* field, bool input) {
  if (const auto fraction = CurveBlendingSession::typedFraction(field->text().toStdString())) {
    if (input) blendControlView_->setActivePointInput(*fraction);
    else blendControlView_->setActivePointOutput(*fraction);
    // The setters only move the point; the blend, the views and the saves
    // follow once the curves are reported.
    blendControlView_->updateOutputCurve();
    return;
  }
  if (const auto active = blendControlView_->activePointFraction()) {
    const QSignalBlocker block(field);
    field->setText(QString::fromStdString(platform::formatC("%.1f", (input ? active->first : active->second) * 100)));
  }
  platform::AlertRequest request;
  request.style = platform::AlertStyle::warning;
  request.messageText = input ? "Invalid Input Value" : "Invalid Output Value";
  request.informativeText =
      input ? "Input value must be between 0 and 100." : "Output value must be between 0 and 100.";
  request.buttons = {"OK"};
  services_.alertPresenter().runModal(request);
}

void v2QuadCurveBlendingViewController::didPressSaveButton() {
  const auto save = session_->quadSave();
  if (!save) return;
  // The text is either a finished .quad or the reason it could not be made. The reason is shown
  // and no save panel opens.
  if (const auto* problem = std::get_if<QuadSaveProblem>(&save->text)) {
    QuadDataFile::showSaveProblemAlert(*problem, services_.alerts);
    return;
  }
  save->file->presentSavePanel(std::get<QuadText>(save->text).text, std::string(CurveBlendingSession::quadSaveName),
                               services_);
}

void v2QuadCurveBlendingViewController::didPressSaveComponentButton() {
  auto manager = session_->componentSave();
  if (!manager) return;
  // Stored before save is called, so the manager is owned by the window while it works. When the
  // session returns no manager, the one from the previous save is kept.
  activeComponentSave_ = manager;
  activeComponentSave_->save(services_);
}

}  // namespace app
