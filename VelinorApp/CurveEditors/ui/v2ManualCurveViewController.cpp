/*
 * Couples the curve editor with the two percent fields, OK and Load ACV. Control points stay in
 * the editor in view pixels, the fields show percent, and the editor's width and height convert
 * between them. A move in the editor comes through Editing into the fields; a typed number goes
 * back through setActivePointFromFields into the points. Code here that changes the points ends
 * with pointsChanged, which has the editor recompute and broadcast.
 */
#include "VelinorApp/CurveEditors/ui/v2ManualCurveViewController.hpp"

#include "VelinorApp/CurveEditors/ManualCurvePoints.hpp"
#include "VelinorApp/CurveEditors/ui/OptionResetHover.hpp"
#include "VelinorApp/CurveEditors/ui/SharedFilePanels.hpp"
#include "VelinorApp/CurveEditors/ui/v2CurveEditorView.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

namespace {

// In pixels, so one pixel of the editor is a third of a percent.
constexpr int kEditorSide = 300;

QPointF toQt(CGPoint p) { return {p.x, p.y}; }

// setActivePointFromFields reads this text back for the field that did not send, so that value
// takes part rounded to one decimal: y = 100 of 300 shows as 33.3.
QString percentText(double value) { return QString::fromStdString(platform::formatC("%.1f", value)); }

}  // namespace

// The editor tells this object, which the dialog owns; the editor holds it
// weakly, so a closed dialog is never called.
class v2ManualCurveViewController::Editing : public ManualCurveEditorDelegate {
 public:
  explicit Editing(v2ManualCurveViewController* dialog) : dialog_(dialog) {}
  void curveEditorDidMovePoint(double x, double y) override { dialog_->manualCurveEditorDidMovePoint(x, y); }

 private:
  v2ManualCurveViewController* dialog_;
};

// The editor gets the same centre as the dialog, so its broadcasts and the post in reset() reach
// the same observers. The delegate is not set here but in viewDidLoad, after the opener has filled
// the public fields.
v2ManualCurveViewController::v2ManualCurveViewController(QWidget* parent, platform::NotificationCenter* center,
                                                         CurveFilesServices services)
    : QWidget(parent),
      center_(center ? *center : platform::NotificationCenter::defaultCenter()),
      services_(std::move(services)),
      editing_(std::make_shared<Editing>(this)),
      curveEditor_(new v2CurveEditorView(this, &center_)),
      okButton_(new QPushButton("OK", this)),
      loadACVButton_(new QPushButton("Load ACV\u2026", this)),
      inputValueLabel_(new QLineEdit(this)),
      outputValueLabel_(new QLineEdit(this)) {
  setObjectName(controllerIdentifier);
  setWindowTitle("Manual Curve");
  // The fixed size applies at once, before any layout, so viewDidLoad can scale points by width()
  // and height() even when it is called before the first show.
  curveEditor_->setFixedSize(kEditorSide, kEditorSide);
  okButton_->setObjectName("okButton");
  okButton_->setDefault(true);
  loadACVButton_->setObjectName("loadACVButton");
  inputValueLabel_->setObjectName("inputValueLabel");
  outputValueLabel_->setObjectName("outputValueLabel");
  inputValueLabel_->setFixedWidth(70);
  outputValueLabel_->setFixedWidth(70);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(curveEditor_);
  auto* side = new QVBoxLayout;
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel("Input:", this), 0, 0);
  fields->addWidget(inputValueLabel_, 0, 1);
  fields->addWidget(new QLabel("Output:", this), 1, 0);
  fields->addWidget(outputValueLabel_, 1, 1);
  side->addLayout(fields);
  side->addStretch(1);
  side->addWidget(loadACVButton_);
  side->addWidget(okButton_);
  layout->addLayout(side);

  // It changes the button's title, and handleOKButton tells Reset from OK by that title alone.
  new OptionResetHover(okButton_);  // owned by the button
  connect(okButton_, &QPushButton::clicked, this, [this] { didPressOKButton(); });
  connect(loadACVButton_, &QPushButton::clicked, this, [this] { didPressLoadACV(); });
  // editingFinished comes on Return or on leaving the field, not on each keystroke, so a
  // half-typed number does not move the point.
  connect(inputValueLabel_, &QLineEdit::editingFinished, this, [this] { inputLabelDidChange(); });
  connect(outputValueLabel_, &QLineEdit::editingFinished, this, [this] { outputLabelDidChange(); });
}

// Members are destroyed before the QWidget base deletes its children, so editing_ is gone and the
// editor's weak delegate has expired by the time the editor itself is deleted.
v2ManualCurveViewController::~v2ManualCurveViewController() = default;

void v2ManualCurveViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(sceneName, controllerIdentifier,
                                                  [] { return std::make_unique<v2ManualCurveViewController>(); });
}

void v2ManualCurveViewController::viewDidLoad() {
  // showEvent comes here on each show; without this guard a second show would overwrite the user's
  // edits with cachedControlPoints.
  if (loaded_) return;
  loaded_ = true;
  // The editor broadcasts only while it has a delegate, so it is set before pointsChanged below.
  curveEditor_->delegate = editing_;
  curveEditor_->curveControlPoints = cachedControlPoints;
  // Cached points win. Only without them is a full 256-value curve that is not straight turned
  // back into points; a straight curve leaves the editor with no points from here.
  if (!isStraightManualCurve(outputCurve) && cachedControlPoints.empty() && outputCurve.size() == 256) {
    curveEditor_->curveControlPoints.clear();
    for (const CGPoint& p : fivePointsFromCurve(outputCurve, curveEditor_->width(), curveEditor_->height()))
      curveEditor_->curveControlPoints.push_back(toQt(p));
  }
  curveEditor_->pointsChanged();
}

void v2ManualCurveViewController::showEvent(QShowEvent* event) {
  viewDidLoad();
  QWidget::showEvent(event);
}

void v2ManualCurveViewController::manualCurveEditorDidMovePoint(double x, double y) {
  // With a 300 pixel side, x = 225 and y = 75 become 75.0 and 25.0 percent. setText does not emit
  // editingFinished, so filling the fields does not come back as typed input.
  currentInputValue = x / curveEditor_->width() * 100;
  currentOutputValue = y / curveEditor_->height() * 100;
  inputValueLabel_->setText(percentText(currentInputValue));
  outputValueLabel_->setText(percentText(currentOutputValue));
}

void v2ManualCurveViewController::didPressOKButton() { handleOKButton(okButton_); }

void v2ManualCurveViewController::handleOKButton(QPushButton* sender) {
  // A null sender counts as a plain OK and closes the whole top-level window, even if this widget
  // is only a part of it.
  if (sender != nullptr && sender->text() == OptionResetHover::resetTitle) {
    reset();
    return;
  }
  // The opener already has the last curve from the editor's broadcasts.
  window()->close();
}

void v2ManualCurveViewController::reset() {
  curveEditor_->curveControlPoints.clear();
  // The active point and both fields are emptied with the points, so none of them goes on showing
  // a point that was removed.
  curveEditor_->activePoint = QPointF(0, 0);
  curveEditor_->pointsChanged();
  currentInputValue = 0;
  currentOutputValue = 0;
  inputValueLabel_->setText("");
  outputValueLabel_->setText("");
  center_.post(v2CurveEditorView::notificationName, curveEditor_->outputCurveArray);
}

void v2ManualCurveViewController::inputLabelDidChange() { setActivePointFromFields(inputValueLabel_); }
void v2ManualCurveViewController::outputLabelDidChange() { setActivePointFromFields(outputValueLabel_); }

void v2ManualCurveViewController::setActivePointFromFields(QLineEdit* sender) {
  auto& points = curveEditor_->curveControlPoints;
  const int index = curveEditor_->currentIndex;
  // reset() and loadACVCurve() replace the points without setting currentIndex themselves, so it
  // may lie past the end here.
  if (index < 0 || std::size_t(index) >= points.size()) return;
  const auto typed = platform::parseDouble(sender->text().trimmed().toStdString());
  if (!typed) return;
  const QPointF current = points[std::size_t(index)];
  // The field that did not send keeps the point's own value unless it holds a number.
  const auto other = platform::parseDouble((sender == inputValueLabel_ ? outputValueLabel_ : inputValueLabel_)
                                               ->text()
                                               .trimmed()
                                               .toStdString());
  const double W = curveEditor_->width();
  const double H = curveEditor_->height();
  // For a point at (75, 150), typing 40 as input while the output field is empty gives input 40
  // and output 150 / 300 * 100 = 50.
  const double input = sender == inputValueLabel_ ? *typed : other.value_or(current.x() / W * 100);
  const double output = sender == outputValueLabel_ ? *typed : other.value_or(current.y() / H * 100);
  // The helper gets the index and the count besides the wanted percents and may refuse; then the
  // point stays where it was.
  const auto placed = typedControlPoint({current.x(), current.y()}, index, int(points.size()), input, output, W, H);
  if (!placed) return;
  points[std::size_t(index)] = toQt(*placed);
  curveEditor_->activePoint = toQt(*placed);
  // The fields are refilled from the placed position, so they show where the point really went
  // even if that differs from what was typed.
  manualCurveEditorDidMovePoint(placed->x, placed->y);
  curveEditor_->pointsChanged();
}

void v2ManualCurveViewController::didPressLoadACV() { loadACVCurve(); }

void v2ManualCurveViewController::loadACVCurve() {
  const auto file = chooseFile("acv", services_);
  // A cancelled panel keeps the user's curve.
  if (!file) return;
  curveEditor_->curveControlPoints.clear();
  curveEditor_->activePoint = QPointF(0, 0);
  const auto acv = PhotoshopCurve_UInt16::load(*file, &services_.alertPresenter());
  // Only compCurvePoints is used from the file, scaled to the editor's pixels like the other
  // control points.
  for (const CGPoint& p : viewPointsFromACV(acv.compCurvePoints, curveEditor_->width(), curveEditor_->height()))
    curveEditor_->curveControlPoints.push_back(toQt(p));
  curveEditor_->pointsChanged();
}

}  // namespace app
