#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"

#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace app {

// The model reports to this object, which the window owns; it never outlives
// the window's call into the model.
class VLNOpenBiteTestViewController::Reports : public QuadEditorDelegate {
 public:
  explicit Reports(VLNOpenBiteTestViewController* window) : window_(window) {}
  void quadEditorDidLoad(const Curves& curves, const std::vector<std::string>& inkList) override {
    window_->quadEditorDidLoad(curves, inkList);
  }
  void quadEditorDidUpdate(const Curves& curves) override { window_->quadEditorDidUpdate(curves); }

 private:
  VLNOpenBiteTestViewController* window_;
};

VLNOpenBiteTestViewController::VLNOpenBiteTestViewController(std::shared_ptr<QuadDataFile> file,
                                                             std::weak_ptr<DTPOpenBiteDelegate> editor, QWidget* parent)
    : QWidget(parent),
      quadFile(std::move(file)),
      openBiteDelegate(std::move(editor)),
      reports_(std::make_shared<Reports>(this)),
      limitedBlackLabel_(new QLabel(this)),
      quadGraph_(new QuadCurveGraph(this)),
      levelsSlider_(new RangeSlider(this)),
      zeroWhitePointCheckbox_(new QCheckBox("Zero White Point", this)),
      displayAsPigment_(new QCheckBox("Display as Pigment", this)),
      lowLimitTextField_(new QLineEdit(this)),
      highLimitTextField_(new QLineEdit(this)) {
  setObjectName(controllerIdentifier);
  setWindowTitle("Open Bite Test");
  limitedBlackLabel_->setObjectName("limitedBlackLabel");
  levelsSlider_->setObjectName("levelsSlider");
  zeroWhitePointCheckbox_->setObjectName("zeroWhitePointCheckbox");
  displayAsPigment_->setObjectName("displayAsPigment");
  lowLimitTextField_->setObjectName("lowLimitTextField");
  highLimitTextField_->setObjectName("highLimitTextField");
  levelsSlider_->setFixedHeight(20);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(quadGraph_, 1);
  layout->addWidget(levelsSlider_);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Low Limit:", this), 0, 0);
  grid->addWidget(lowLimitTextField_, 0, 1);
  grid->addWidget(new QLabel("High Limit:", this), 0, 2);
  grid->addWidget(highLimitTextField_, 0, 3);
  grid->addWidget(displayAsPigment_, 1, 0, 1, 2);
  grid->addWidget(zeroWhitePointCheckbox_, 1, 2, 1, 2);
  grid->addWidget(new QLabel("Limited Black:", this), 2, 0);
  grid->addWidget(limitedBlackLabel_, 2, 1);
  layout->addLayout(grid);
  resize(520, 460);

  connect(displayAsPigment_, &QCheckBox::toggled, this, [this] { didUpdateDisplayAsPigment(); });
  connect(lowLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditLowLimitTextField(); });
  connect(highLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditHighLimitTextField(); });
  viewDidLoad();
}

VLNOpenBiteTestViewController::~VLNOpenBiteTestViewController() = default;

void VLNOpenBiteTestViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(segueIdentifier, controllerIdentifier, [] {
    return std::make_unique<VLNOpenBiteTestViewController>(nullptr, std::weak_ptr<DTPOpenBiteDelegate>());
  });
}

std::string VLNOpenBiteTestViewController::formatNumber(double value) {
  if (!std::isfinite(value)) return "";
  std::string text = platform::formatC("%.2f", value);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

void VLNOpenBiteTestViewController::viewDidLoad() {
  if (!quadFile) return;
  model_.emplace(quadFile, reports_);
  levelsSlider_->setKnobStyle(RangeSlider::RangeSliderKnobStyle::square);
  levelsSlider_->setMaxValue(1);
  levelsSlider_->setMinValue(0);
  levelsSlider_->setStart(0);
  levelsSlider_->setEnd(1);
  levelsSlider_->onControlChanged = [this](RangeSlider&) { rangeChanged(); };
}

double VLNOpenBiteTestViewController::fractionOf(bool low) const {
  return low ? levelsSlider_->start() : levelsSlider_->end();
}

void VLNOpenBiteTestViewController::writeLimitFields() {
  const bool pigment = displayAsPigment_->isChecked();
  const auto shown = [&](double fraction) { return pigment ? fraction * 100 : (1 - fraction) * 255; };
  lowLimitTextField_->setText(QString::fromStdString(formatNumber(shown(fractionOf(true)))));
  highLimitTextField_->setText(QString::fromStdString(formatNumber(shown(fractionOf(false)))));
}

void VLNOpenBiteTestViewController::applyLimitsFromSlider() {
  if (model_) model_->applyLimits(fractionOf(true) * 255, fractionOf(false) * 255);
}

void VLNOpenBiteTestViewController::rangeChanged() {
  writeLimitFields();
  applyLimitsFromSlider();
}

void VLNOpenBiteTestViewController::didUpdateDisplayAsPigment() { writeLimitFields(); }

void VLNOpenBiteTestViewController::didEditLowLimitTextField() { didEditLimitTextField(true); }
void VLNOpenBiteTestViewController::didEditHighLimitTextField() { didEditLimitTextField(false); }

void VLNOpenBiteTestViewController::didEditLimitTextField(bool low) {
  QLineEdit* field = low ? lowLimitTextField_ : highLimitTextField_;
  const bool pigment = displayAsPigment_->isChecked();
  const auto typed = platform::parseDouble(field->text().trimmed().toStdString());
  if (!typed || !std::isfinite(*typed)) {
    // Not a number: the field shows the slider again.
    writeLimitFields();
    return;
  }
  // Held to the field's range, so the model always gets a band it can use.
  const double value = std::clamp(*typed, 0.0, pigment ? 100.0 : 255.0);
  const double fraction = pigment ? value / 100 : 1 - value / 255;
  const double position = (fraction - levelsSlider_->minValue()) / (levelsSlider_->maxValue() - levelsSlider_->minValue());
  // A knob typed past the other pushes it along, as dragging does.
  if (low) {
    if (position > levelsSlider_->selection().end) levelsSlider_->setEnd(position);
    levelsSlider_->setStart(position);
  } else {
    if (position < levelsSlider_->selection().start) levelsSlider_->setStart(position);
    levelsSlider_->setEnd(position);
  }
  writeLimitFields();
  applyLimitsFromSlider();
}

double VLNOpenBiteTestViewController::blackEnd(const std::vector<std::vector<double>>& curves) const {
  const auto last = [&](std::size_t i) { return i < curves.size() && !curves[i].empty() ? curves[i].back() : 0.0; };
  const double k = last(0);
  if (model_ && model_->isP700) return std::max(last(9), k);
  return k;
}

void VLNOpenBiteTestViewController::quadEditorDidLoad(const std::vector<std::vector<double>>& curves,
                                                      const std::vector<std::string>& inkList) {
  quadGraph_->quadCurve = curves;
  quadGraph_->inkList = inkList;
  quadGraph_->drawCurves();
  limitedBlackLabel_->setText(QString::fromStdString(formatNumber(blackEnd(curves) / 65535)));
}

void VLNOpenBiteTestViewController::quadEditorDidUpdate(const std::vector<std::vector<double>>& curves) {
  quadGraph_->quadCurve = curves;
  const double fraction = blackEnd(curves) / 65535;
  limitedBlackLabel_->setText(QString::fromStdString(formatNumber(fraction)));
  quadGraph_->drawCurves();
  // The label's value, as the editor would read it back.
  const double shown = platform::parseDouble(limitedBlackLabel_->text().toStdString()).value_or(fraction);
  if (auto editor = openBiteDelegate.lock()) editor->openBiteLimitDidChange(shown);
}

}  // namespace app
