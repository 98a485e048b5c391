/*
 * Lets the user cut the input range of a test curve and passes the black end of the result to the
 * editor. The range slider holds the band as two fractions from 0 to 1 and is the one source for
 * both text fields and the model. Knob moves arrive through rangeChanged(); typed limits are
 * checked first and then stored in the slider, and both paths end in applyLimitsFromSlider(). The
 * model answers through Reports, which leads to the graph, the black label and, after an update,
 * the editor. Without a quad file there is no model, and typed limits are ignored.
 */
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"

#include "VelinorApp/CurveEditors/QuadEditorWindowRules.hpp"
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
#include <limits>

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
      highLimitTextField_(new QLineEdit(this)),
      lowLimitUnitLabel_(new QLabel(this)),
      highLimitUnitLabel_(new QLabel(this)),
      limitNoteLabel_(new QLabel(this)) {
  setObjectName(controllerIdentifier);
  setWindowTitle("Open Bite Test");
  limitedBlackLabel_->setObjectName("limitedBlackLabel");
  levelsSlider_->setObjectName("levelsSlider");
  zeroWhitePointCheckbox_->setObjectName("zeroWhitePointCheckbox");
  displayAsPigment_->setObjectName("displayAsPigment");
  lowLimitTextField_->setObjectName("lowLimitTextField");
  highLimitTextField_->setObjectName("highLimitTextField");
  lowLimitUnitLabel_->setObjectName("lowLimitUnitLabel");
  highLimitUnitLabel_->setObjectName("highLimitUnitLabel");
  limitNoteLabel_->setObjectName("limitNoteLabel");
  limitNoteLabel_->setWordWrap(true);
  levelsSlider_->setFixedHeight(20);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(quadGraph_, 1);
  layout->addWidget(levelsSlider_);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Low Limit:", this), 0, 0);
  grid->addWidget(lowLimitTextField_, 0, 1);
  grid->addWidget(lowLimitUnitLabel_, 0, 2);
  grid->addWidget(new QLabel("High Limit:", this), 0, 3);
  grid->addWidget(highLimitTextField_, 0, 4);
  grid->addWidget(highLimitUnitLabel_, 0, 5);
  grid->addWidget(limitNoteLabel_, 1, 0, 1, 6);
  grid->addWidget(displayAsPigment_, 2, 0, 1, 3);
  grid->addWidget(zeroWhitePointCheckbox_, 2, 3, 1, 3);
  grid->addWidget(new QLabel("Limited Black:", this), 3, 0);
  grid->addWidget(limitedBlackLabel_, 3, 1);
  // The two columns with the text fields share the spare width; labels and units keep their size.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  layout->addLayout(grid);
  resize(520, 460);

  connect(displayAsPigment_, &QCheckBox::toggled, this, [this] { didUpdateDisplayAsPigment(); });
  // editingFinished comes on Return or when focus leaves, not on each keystroke, so a half-typed
  // limit isn't judged. Return on an unchanged text still gets here; applyLimitsFromSlider() drops
  // the band that results.
  connect(lowLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditLowLimitTextField(); });
  connect(highLimitTextField_, &QLineEdit::editingFinished, this, [this] { didEditHighLimitTextField(); });
  // Has to be last: it writes to the labels and fields and, given a file, creates the model that
  // reports back into this window.
  viewDidLoad();
}

VLNOpenBiteTestViewController::~VLNOpenBiteTestViewController() = default;

void VLNOpenBiteTestViewController::registerScene() {
  platform::SceneRegistry::shared().registerScene(segueIdentifier, controllerIdentifier, [] {
    return std::make_unique<VLNOpenBiteTestViewController>(nullptr, std::weak_ptr<DTPOpenBiteDelegate>());
  });
}

// Prints two decimals, then strips trailing zeros and a bare dot: 12.5 goes from "12.50" to
// "12.5", and 100 from "100.00" to "100". A small negative such as -0.001 would end as "-0" and is
// turned into "0". Infinite and NaN values give an empty text.
std::string VLNOpenBiteTestViewController::formatNumber(double value) {
  if (!std::isfinite(value)) return "";
  std::string text = platform::formatC("%.2f", value);
  // Zeros may go only when there is a dot; otherwise "100" would shrink to "1".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

void VLNOpenBiteTestViewController::viewDidLoad() {
  showLimitNote();
  if (!quadFile) return;
  model_.emplace(quadFile, reports_);
  levelsSlider_->setKnobStyle(RangeSlider::RangeSliderKnobStyle::square);
  levelsSlider_->setMaxValue(1);
  levelsSlider_->setMinValue(0);
  levelsSlider_->setStart(0);
  levelsSlider_->setEnd(1);
  // Connected after the starting positions are set, so setting them can't run rangeChanged() and
  // apply a band.
  levelsSlider_->onControlChanged = [this](RangeSlider&) { rangeChanged(); };
  // The band the test curve is shown with, in the fields' unit.
  writeLimitFields();
}

double VLNOpenBiteTestViewController::fractionOf(bool low) const {
  return low ? levelsSlider_->start() : levelsSlider_->end();
}

// Percent follows the slider fraction, while levels run against it: a fraction of 0.2 shows as 20
// percent or as level 204, from (1 - 0.2) * 255. In levels the low limit is therefore the larger
// number.
void VLNOpenBiteTestViewController::writeLimitFields() {
  const bool pigment = displayAsPigment_->isChecked();
  const auto shown = [&](double fraction) { return pigment ? fraction * 100 : (1 - fraction) * 255; };
  lowLimitTextField_->setText(QString::fromStdString(formatNumber(shown(fractionOf(true)))));
  highLimitTextField_->setText(QString::fromStdString(formatNumber(shown(fractionOf(false)))));
}

// An empty reason brings back the convention for the current unit, so any later call without one
// clears an earlier refusal. The unit labels are refreshed in both cases.
void VLNOpenBiteTestViewController::showLimitNote(const QString& reason) {
  const bool pigment = displayAsPigment_->isChecked();
  lowLimitUnitLabel_->setText(pigment ? "%" : "level");
  highLimitUnitLabel_->setText(pigment ? "%" : "level");
  if (!reason.isEmpty()) {
    limitNoteLabel_->setText(reason);
    return;
  }
  limitNoteLabel_->setText(pigment ? "Limits in percent of the input range, 0 to 100."
                                   : "Limits as pixel levels, 255 (paper white) to 0 (full ink).");
}

// The parent curve is rescaled after each applied band; a band that stays
// the same (a field confirmed unchanged, a knob set where it is) must not
// rescale it again.
void VLNOpenBiteTestViewController::applyLimitsFromSlider() {
  if (!model_) return;
  // Counted in input steps from 0 to 255 in the slider's direction, not in the inverted pixel
  // levels the fields may show.
  const double low = fractionOf(true) * 255;
  const double high = fractionOf(false) * 255;
  // Compares whole steps: moving from fraction 0.500 to 0.501 goes from 127.5 to about 127.76,
  // both 127, so nothing is applied.
  if (static_cast<int>(low) == model_->lowLimit && static_cast<int>(high) == model_->highLimit) return;
  model_->applyLimits(low, high);
}

void VLNOpenBiteTestViewController::rangeChanged() {
  writeLimitFields();
  showLimitNote();
  applyLimitsFromSlider();
}

// Only the way the limits are written changes. The slider keeps its fractions, so the model isn't
// involved.
void VLNOpenBiteTestViewController::didUpdateDisplayAsPigment() {
  writeLimitFields();
  showLimitNote();
}

void VLNOpenBiteTestViewController::didEditLowLimitTextField() { didEditLimitTextField(true); }
void VLNOpenBiteTestViewController::didEditHighLimitTextField() { didEditLimitTextField(false); }

// Why a typed limit cannot be used, or empty when it can. A limit is
// refused rather than held or pushing the other knob along, so the fields
// always show the band the test curve is cut to.
QString VLNOpenBiteTestViewController::refusal(bool low, const QString& typed, double position) const {
  const bool pigment = displayAsPigment_->isChecked();
  const QString range = pigment ? "a percentage from 0 to 100" : "a level from 0 to 255";
  if (typed.isEmpty()) return QString("Type %1.").arg(range);
  // NaN stands for both a text that isn't a number and a number outside the unit's range;
  // didEditLimitTextField() sets it. An empty text has been answered above with its own wording.
  if (!std::isfinite(position)) return QString("\u201C%1\u201D is not %2.").arg(typed, range);
  // Builds the band as it would become: the typed end is new and the other comes from the slider.
  // A low limit of 30 percent with the high knob at 1 is tested as 0.3 to 1.
  const LimitBand band{low ? position : levelsSlider_->start(), low ? levelsSlider_->end() : position};
  // The test curve needs at least two input steps between the limits.
  const auto reason =
      limitBandRefusal(band, low, pigment, (low ? highLimitTextField_ : lowLimitTextField_)->text().toStdString());
  return reason ? QString::fromStdString(*reason) : QString();
}

// Turns the text into a slider position, tests it and only then moves the knob. Level 204 and 20
// percent both become 0.2, the reverse of writeLimitFields().
void VLNOpenBiteTestViewController::didEditLimitTextField(bool low) {
  QLineEdit* field = low ? lowLimitTextField_ : highLimitTextField_;
  if (!model_) return;
  const bool pigment = displayAsPigment_->isChecked();
  const QString text = field->text().trimmed();
  const auto typed = platform::parseDouble(text.toStdString());
  // Not a number of the field's range: no position.
  double position = std::numeric_limits<double>::quiet_NaN();
  // Written so that a NaN or infinite number fails the comparison and leaves the position unset.
  if (typed && *typed >= 0 && *typed <= (pigment ? 100.0 : 255.0)) {
    const double fraction = pigment ? *typed / 100 : 1 - *typed / 255;
    // With the range of 0 to 1 set in viewDidLoad(), the position equals the fraction.
    position = (fraction - levelsSlider_->minValue()) / (levelsSlider_->maxValue() - levelsSlider_->minValue());
  }
  // The slider hasn't moved yet, so rewriting the fields from it restores the last accepted limits
  // beside the reason.
  if (const QString reason = refusal(low, text, position); !reason.isEmpty()) {
    writeLimitFields();
    showLimitNote(reason);
    return;
  }
  if (low)
    levelsSlider_->setStart(position);
  else
    levelsSlider_->setEnd(position);
  writeLimitFields();
  showLimitNote();
  applyLimitsFromSlider();
}

// The last value of the first curve or, for a P700 model, the larger of the first and tenth: ends
// of 30000 and 42000 give 42000. A missing or empty curve counts as 0, so short lists are
// accepted.
double VLNOpenBiteTestViewController::blackEnd(const std::vector<std::vector<double>>& curves) const {
  const auto last = [&](std::size_t i) { return i < curves.size() && !curves[i].empty() ? curves[i].back() : 0.0; };
  const double k = last(0);
  if (model_ && model_->isP700) return std::max(last(9), k);
  return k;
}

// The ink list arrives only here, and later updates keep drawing with it. The editor isn't told
// yet; that starts with the first update.
void VLNOpenBiteTestViewController::quadEditorDidLoad(const std::vector<std::vector<double>>& curves,
                                                      const std::vector<std::string>& inkList) {
  quadGraph_->quadCurve = curves;
  quadGraph_->inkList = inkList;
  quadGraph_->drawCurves();
  // Curve values are scaled by 65535, so an end of 52428 shows as "0.8".
  limitedBlackLabel_->setText(QString::fromStdString(formatNumber(blackEnd(curves) / 65535)));
}

void VLNOpenBiteTestViewController::quadEditorDidUpdate(const std::vector<std::vector<double>>& curves) {
  quadGraph_->quadCurve = curves;
  const double fraction = blackEnd(curves) / 65535;
  limitedBlackLabel_->setText(QString::fromStdString(formatNumber(fraction)));
  quadGraph_->drawCurves();
  // The label's value, as the editor would read it back.
  const double shown = platform::parseDouble(limitedBlackLabel_->text().toStdString()).value_or(fraction);
  // Sends the rounded figure the user sees, 0.84 for 0.8372. The unrounded fraction steps in only
  // if the label can't be parsed, and a closed editor is skipped.
  if (auto editor = openBiteDelegate.lock()) editor->openBiteLimitDidChange(shown);
}

}  // namespace app
