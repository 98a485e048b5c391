/*
 * Keeps the editor's controls, the ImageEditorModel and the rendered preview in step. A control
 * writes its new value into the model, editsDidChange reports it through onChange and redraws, and
 * commit then turns the state into an undo step unless the mouse is still dragging. Going the
 * other way, showEditsInControls loads a set of edits into the model and moves the sliders with
 * their signals blocked, so that nothing echoes back. An event filter on the whole application
 * records the latest mouse press, move or release, and that record decides whether a change
 * belongs to a drag.
 */
#include "VelinorApp/Negatives/ui/ImageEditorViewController.hpp"

#include "VelinorApp/CurveEditors/ui/LevelsSlider.hpp"
#include "VelinorApp/Negatives/ui/HoldToPreviewButton.hpp"
#include "VelinorApp/Negatives/ui/ImageEditorPreviewView.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/Negatives/ui/ToneCurveEditorView.hpp"
#include "VelinorApp/Sheets/ui/EyedropperBadgeView.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/UndoManager.hpp"
#include "platform/ui/YUpCanvas.hpp"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// QSlider holds whole numbers, so each tone range is spread over positions 0 to 1000 and one
// position is a thousandth of the range.
constexpr int sliderSteps = 1000;

// The default branch answers for shadows and also for a field that has no slider, so call this
// only with keys of sliders_.
ImageEditorModel::Range rangeOf(ImageEditorModel::Field field) {
  using F = ImageEditorModel::Field;
  switch (field) {
    case F::brightness: return ImageEditorModel::brightnessRange;
    case F::contrast: return ImageEditorModel::contrastRange;
    case F::highlights: return ImageEditorModel::highlightsRange;
    default: return ImageEditorModel::shadowsRange;
  }
}

// Returns a reference into the model so that controlChanged can assign through it. As in rangeOf,
// a field without a slider would land on shadows.
double& sliderValue(ImageEditorModel& model, ImageEditorModel::Field field) {
  using F = ImageEditorModel::Field;
  switch (field) {
    case F::brightness: return model.brightness;
    case F::contrast: return model.contrast;
    case F::highlights: return model.highlights;
    default: return model.shadows;
  }
}

// Maps a value to the nearest slider position. With a range of -1 to 1, the value 0.5 gives 1.5 /
// 2 * 1000 = 750. The range must not have equal ends, since its width is the divisor.
int sliderPosition(ImageEditorModel::Range r, double v) {
  return static_cast<int>(std::lround((r.limited(v) - r.minimum) / (r.maximum - r.minimum) * sliderSteps));
}

}  // namespace

void ImageEditorViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, identifier,
                                                  [] { return std::make_unique<ImageEditorViewController>(); });
}

ImageEditorViewController::ImageEditorViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("ImageEditorViewController");
  setWindowTitle("Edit Image");

  auto* root = new QHBoxLayout(this);
  previewImageView_ = new ImageEditorPreviewView(this);
  root->addWidget(previewImageView_, 1);

  auto* side = new QVBoxLayout;
  root->addLayout(side);
  auto* top = new QHBoxLayout;
  modeControl_ = new SegmentedControl({"Edited", "Soft Proof"}, this);
  modeControl_->setObjectName("modeControl");
  top->addWidget(modeControl_);
  top->addStretch();
  beforeAfterButton_ = new HoldToPreviewButton("Before", this);
  beforeAfterButton_->setObjectName("beforeAfterButton");
  beforeAfterButton_->setToolTip("Hold to see the image without the adjustments");
  top->addWidget(beforeAfterButton_);
  side->addLayout(top);

  auto* tones = new QGroupBox("Tone", this);
  auto* grid = new QGridLayout(tones);
  const struct {
    Field field;
    const char* title;
    const char* sliderName;
    const char* fieldName;
  } rows[] = {{Field::brightness, "Brightness", "brightnessSlider", "brightnessSliderTextField"},
              {Field::contrast, "Contrast", "contrastSlider", "contrastSliderTextField"},
              {Field::highlights, "Highlights", "highlightsSlider", "highlightSliderTextField"},
              {Field::shadows, "Shadows", "shadowsSlider", "shadowSliderTextField"}};
  int row = 0;
  // Each pass builds one grid row and files the slider and the text field under the same Field
  // key. That shared key is how a typed value later finds its slider.
  for (const auto& r : rows) {
    auto* s = new QSlider(Qt::Horizontal, tones);
    s->setObjectName(r.sliderName);
    s->setRange(0, sliderSteps);
    auto* f = new QLineEdit(tones);
    f->setObjectName(r.fieldName);
    f->setFixedWidth(56);
    f->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(r.title, tones), row, 0);
    grid->addWidget(s, row, 1);
    grid->addWidget(f, row, 2);
    sliders_[r.field] = s;
    fields_[r.field] = f;
    connect(s, &QSlider::valueChanged, this, [this, s] { controlChanged(s); });
    s->installEventFilter(this);
    ++row;
  }
  side->addWidget(tones);

  auto* levels = new QGroupBox("Levels", this);
  auto* levelsGrid = new QGridLayout(levels);
  levelsSlider_ = new LevelsSlider(levels);
  levelsSlider_->setObjectName("levelsSlider");
  levelsSlider_->setMinimumHeight(24);
  levelsGrid->addWidget(levelsSlider_, 0, 0, 1, 6);
  const auto addField = [&](Field field, const char* name, const char* title, int r, int c) {
    auto* f = new QLineEdit(levels);
    f->setObjectName(name);
    f->setFixedWidth(48);
    f->setAlignment(Qt::AlignRight);
    levelsGrid->addWidget(new QLabel(title, levels), r, c);
    levelsGrid->addWidget(f, r, c + 1);
    fields_[field] = f;
  };
  addField(Field::inputBlack, "inputBlacklLevelsTextField", "Input:", 1, 0);
  addField(Field::gamma, "gammaTextField", "Gamma:", 1, 2);
  addField(Field::inputWhite, "inputWhiteLevelsTextField", "", 1, 4);
  addField(Field::outputBlack, "outputBlackLevelsTextField", "Output:", 2, 0);
  addField(Field::outputWhite, "outputWhiteLevelsTextField", "", 2, 4);
  side->addWidget(levels);

  auto* curveBox = new QGroupBox("Tone Curve", this);
  auto* curveLayout = new QGridLayout(curveBox);
  // The view gets a pointer to the curve inside model_, so a change made through the model needs
  // only an update() to show here.
  curveEditor_ = new ToneCurveEditorView(curveBox, &model_.curve);
  curveEditor_->setFixedSize(220, 220);
  curveLayout->addWidget(curveEditor_, 0, 0, 1, 4, Qt::AlignHCenter);
  const auto addCurveField = [&](Field field, const char* name, const char* title, int c) {
    auto* f = new QLineEdit(curveBox);
    f->setObjectName(name);
    f->setFixedWidth(48);
    f->setAlignment(Qt::AlignRight);
    curveLayout->addWidget(new QLabel(title, curveBox), 1, c);
    curveLayout->addWidget(f, 1, c + 1);
    fields_[field] = f;
  };
  addCurveField(Field::curveInput, "toneCurveInputTextField", "Input:", 0);
  addCurveField(Field::curveOutput, "toneCurveOutputTextField", "Output:", 2);
  side->addWidget(curveBox);
  side->addStretch();

  auto* buttons = new QHBoxLayout;
  auto* resetButton = new QPushButton("Reset", this);
  resetButton->setObjectName("resetButton");
  auto* doneButton = new QPushButton("Done", this);
  doneButton->setObjectName("doneButton");
  doneButton->setDefault(true);
  buttons->addWidget(resetButton);
  buttons->addStretch();
  buttons->addWidget(doneButton);
  side->addLayout(buttons);

  // The tone, levels and curve groups have all filled fields_ by now, so one loop connects them; a
  // text field added to the map after this point would not react to typing.
  for (auto& [field, edit] : fields_) {
    const Field f = field;
    connect(edit, &QLineEdit::editingFinished, this, [this, f] { editTextFieldChanged(f); });
  }
  connect(resetButton, &QPushButton::clicked, this, [this] { reset(); });
  connect(doneButton, &QPushButton::clicked, this, [this] { window()->close(); });
  connect(modeControl_, &SegmentedControl::activated, this, [this](int index) {
    model_.mode = index;
    updatePreview();
  });

  // Tracking the pointer over the preview: the readout and the badge.
  previewImageView_->onMouseMoved = [this](QPointF at) { readout(at); };
  previewImageView_->onMouseExited = [this] { eyedropperBadge_->hide(); };
  // The two callbacks above look up the badge when they run, not when they are set, so it can be
  // created after them.
  eyedropperBadge_ = new EyedropperBadgeView(previewImageView_);

  // Callbacks hold the controller through a guarded pointer: a closed window
  // is never reached.
  QPointer<ImageEditorViewController> self(this);
  // onChange hears of each step of a drag, while the commit after it is held back until the button
  // is up.
  model_.curve.onChange = [self](const std::vector<Point>&) {
    if (!self) return;
    self->editsDidChange();
    self->commitUnlessDragging();
  };
  // Selecting a point alters no edits, so only the text fields are refreshed, which also enables
  // or disables the curve's input and output fields.
  model_.curve.onSelectionChange = [self](std::optional<int>) {
    if (self) self->refreshFields();
  };
  levelsSlider_->onChange = [self](LevelsSlider& s) {
    if (!self) return;
    self->model_.black = s.black();
    self->model_.white = s.white();
    self->model_.gamma = s.gamma();
    // Cleared on each report and set again only while the slider still carries a threshold
    // preview, so the first report without one brings the normal picture back.
    self->model_.threshold.reset();
    if (s.thresholdPreview)
      self->model_.threshold = ImageEditorModel::Threshold{
          s.thresholdPreview->kind == LevelsThresholdPreview::Kind::whitePoint, s.thresholdPreview->value};
    self->editsDidChange();
    self->commitUnlessDragging();
  };
  beforeAfterButton_->onPressedChange = [self](bool pressed) {
    if (self) self->setShowingBefore(pressed);
  };

  // Installed on the application because a drag may start on the levels slider or the curve view
  // as well as on a tone slider, and midDrag has to know about all of them.
  qApp->installEventFilter(this);
  loaded_ = true;
  viewLoadedSteps();
}

ImageEditorViewController::~ImageEditorViewController() {
  // Taken off first, so that events raised while the widgets are torn down no longer pass through
  // this object.
  qApp->removeEventFilter(this);
  // The curve view draws the model, which goes before the child widgets do.
  delete curveEditor_;
}

// Sets committedEdits directly instead of calling commit(), so the starting edits become the
// baseline that later undo steps return to and need no step of their own.
void ImageEditorViewController::viewLoadedSteps() {
  updateModeControl();
  model_.committedEdits = model_.initialEdits;
  showEditsInControls(model_.initialEdits);
  updatePreview();
}

void ImageEditorViewController::setSourcePreview(std::optional<platform::Image> image) {
  model_.setSource(std::move(image));
  if (loaded_) viewLoadedSteps();
}

void ImageEditorViewController::setInitialEdits(const ImageEdits& edits) {
  model_.initialEdits = edits;
  if (loaded_) viewLoadedSteps();
}

// One missing ramp is passed on as an empty vector; only when both are missing are the ramps
// cleared. The mode control is updated before the preview because it may change model_.mode.
void ImageEditorViewController::setColorRamps(std::optional<std::vector<shared::CIELab>> measured,
                                             std::optional<std::vector<shared::CIELab>> target) {
  std::optional<ImageEditorModel::Ramps> ramps;
  if (measured || target)
    ramps = ImageEditorModel::Ramps{measured.value_or(std::vector<shared::CIELab>{}),
                                    target.value_or(std::vector<shared::CIELab>{})};
  model_.setColorRamps(std::move(ramps));
  updateModeControl();
  updatePreview();
}

// Segment 1 is "Soft Proof" and needs toning. If toning goes away while it is selected, the mode
// falls back to 0, "Edited", and the control is set last so that it shows the mode that remains.
void ImageEditorViewController::updateModeControl() {
  modeControl_->setSegmentEnabled(1, model_.toningAvailable());
  if (model_.mode == 1 && !model_.toningAvailable()) model_.mode = 0;
  modeControl_->setSelectedSegment(model_.mode);
}

// Only watches: each event is handed on to QWidget::eventFilter and none is swallowed here.
bool ImageEditorViewController::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, event);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  lastInputType_ = type;
  // buttons() gives the state after the event, so a left press counts as held and the release of
  // that button does not.
  lastInputLeftHeld_ = (mouse->buttons() & Qt::LeftButton) != 0;
  // A slider moved by a click on its track reports while pressed only.
  if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
    for (auto& [field, s] : sliders_)
      if (watched == s) {
        // The filter sees the release before the slider does, so the commit is queued to run once
        // the slider has handled it. It is needed because the value changes during the press were
        // not committed, and the release itself may change no value.
        QPointer<ImageEditorViewController> self(this);
        QMetaObject::invokeMethod(this, [self] {
          if (self) self->commit(self->model_.currentEdits(), "Adjust Image");
        }, Qt::QueuedConnection);
      }
  return QWidget::eventFilter(watched, event);
}

// A move with no button down is plain hovering and gives false, as does a release. A slider moved
// by the arrow keys after either one is therefore committed at once.
bool ImageEditorViewController::midDrag() const {
  return (lastInputType_ == QEvent::MouseButtonPress || lastInputType_ == QEvent::MouseMove) && lastInputLeftHeld_;
}

void ImageEditorViewController::commitUnlessDragging() {
  if (!midDrag()) commit(model_.currentEdits(), "Adjust Image");
}

QSlider* ImageEditorViewController::slider(Field field) const {
  const auto it = sliders_.find(field);
  return it == sliders_.end() ? nullptr : it->second;
}

// Reverses sliderPosition: with a range of -1 to 1, position 750 gives -1 + 2 * 750 / 1000 = 0.5.
// The model must hold the value before editsDidChange runs, because the report and the preview
// both read it from there.
void ImageEditorViewController::controlChanged(QSlider* s) {
  for (auto& [field, candidate] : sliders_)
    if (candidate == s) {
      const auto r = rangeOf(field);
      sliderValue(model_, field) = r.minimum + (r.maximum - r.minimum) * s->value() / sliderSteps;
    }
  editsDidChange();
  commitUnlessDragging();
}

void ImageEditorViewController::editTextFieldChanged(Field field) {
  QLineEdit* edit = fields_.at(field);
  const auto value = platform::parseDouble(edit->text().trimmed().toStdString());
  if (!value || !model_.applyTypedValue(field, *value)) {
    refreshFields();  // a non-number or a non-finite value is refused
    return;
  }
  // Committed: the field shows the value taken, and Undo goes to the steps.
  edit->setModified(false);
  if (auto* s = slider(field)) {
    // Without the block the rounded position would overwrite the typed value through
    // controlChanged. With a range of -1 to 1, a typed 0.3333 sits at position 667, which reads
    // back as 0.334.
    const QSignalBlocker block(s);
    s->setValue(sliderPosition(rangeOf(field), sliderValue(model_, field)));
  }
  levelsSlider_->setValues(model_.black, model_.white, model_.gamma);
  curveEditor_->update();
  editsDidChange();
  // Commits without asking midDrag. Clicking another control also ends the editing, and the mouse
  // button is then still down, so the entry could miss its undo step.
  commit(model_.currentEdits(), "Adjust Image");
}

// Changes only what is displayed; the edits, onChange and the undo steps are left alone.
void ImageEditorViewController::setShowingBefore(bool on) {
  model_.showingBefore = on;
  updatePreview();
}

// Expects the model to hold the new value already. The "before" view is switched off first, as the
// preview drawn below would otherwise leave out the change just made.
void ImageEditorViewController::editsDidChange() {
  if (model_.showingBefore) {
    model_.showingBefore = false;
    beforeAfterButton_->setDown(false);
  }
  if (onChange) onChange(model_.currentEdits());
  updatePreview();
  refreshFields();
}

// Each call registers its own reverse. Going from A to B registers commit(A); when undo runs that,
// it registers commit(B) in turn. If the model returns no earlier edits, no step is made.
void ImageEditorViewController::commit(const ImageEdits& edits, const std::string& actionName) {
  const auto old = model_.commit(edits);
  if (!old) return;
  if (auto* undo = platform::undoManagerFor(this)) {
    QPointer<ImageEditorViewController> self(this);
    const ImageEdits previous = *old;
    undo->registerUndo(this, [self, previous, actionName] {
      if (self) self->commit(previous, actionName);
    });
    undo->setActionName(actionName);
  }
  // A commit that came from a control stops here, since editsDidChange has already reported and
  // drawn those edits. An undo step goes on, because the model still holds the state being undone.
  if (model_.currentEdits() == edits) return;
  showEditsInControls(edits);
  if (onChange) onChange(edits);
  updatePreview();
  refreshFields();
}

// Goes back to default ImageEdits, not to the initialEdits the window was opened with. The commit
// has its own action name, and undoing it restores the edits from before.
void ImageEditorViewController::reset() {
  showEditsInControls(ImageEdits{});
  editsDidChange();
  commit(model_.currentEdits(), "Reset Adjustments");
}

// The model is filled first because the slider positions are read back from it. Unblocked sliders
// would call controlChanged, rounding the values and committing as they move.
void ImageEditorViewController::showEditsInControls(const ImageEdits& edits) {
  model_.showEdits(edits);
  for (auto& [field, s] : sliders_) {
    const QSignalBlocker block(s);
    s->setValue(sliderPosition(rangeOf(field), sliderValue(model_, field)));
  }
  levelsSlider_->setValues(model_.black, model_.white, model_.gamma);
  levelsSlider_->update();
  curveEditor_->update();
  refreshFields();
}

void ImageEditorViewController::refreshFields() {
  for (auto& [field, edit] : fields_) {
    // Both conditions are needed: a field that has focus but no typed change still follows the
    // sliders.
    if (edit->hasFocus() && edit->isModified()) continue;  // the user is typing there
    edit->setText(QString::fromStdString(model_.fieldText(field)));
    edit->setModified(false);
  }
  // Input and output describe the selected curve point, so without a selection there is nothing
  // for them to edit.
  const bool selected = model_.curve.selectedValue().has_value();
  fields_.at(Field::curveInput)->setEnabled(selected);
  fields_.at(Field::curveOutput)->setEnabled(selected);
}

// Tries the threshold picture first and falls back to the normal one if it cannot be drawn. If
// neither can, the view keeps the picture it already has.
void ImageEditorViewController::updatePreview() {
  if (!model_.sourcePreview) return;
  const auto show = [this](const std::optional<platform::Image>& image) {
    if (!image) return false;
    const platform::Rect extent = image->extent();
    // A bitmap needs a finite, non-empty size, so such an image counts as not drawn.
    if (extent.isInfinite() || extent.isEmpty()) return false;
    try {
      previewImageView_->setImage(platform::BitmapImage::take(ciContext_.render(*image, platform::PixelFormat::rgba8)));
      return true;
    } catch (const platform::Error&) {
      return false;
    }
  };
  if (model_.threshold && show(model_.thresholdPreview())) return;
  show(model_.normalPreview());
}

// The model is asked with the converted point, while the badge is placed at the original widget
// point. No text from the model means there is nothing to read there, and the badge is hidden.
void ImageEditorViewController::readout(QPointF at) {
  const auto up = platform::YUpCanvas::fromWidget(at, previewImageView_->height());
  const Rect bounds{0, 0, double(previewImageView_->width()), double(previewImageView_->height())};
  const auto text = model_.readout({up.x(), up.y()}, bounds, ciContext_);
  if (!text) {
    eyedropperBadge_->hide();
    return;
  }
  eyedropperBadge_->show(QString::fromStdString(*text), at, previewImageView_);
}

}  // namespace app
