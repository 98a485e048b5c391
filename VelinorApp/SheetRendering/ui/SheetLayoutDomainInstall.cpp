/*
 * Connects the sheet layout window to its rendering domain through two static hooks. Once
 * installSheetLayoutDomainFactory has run, the controller's factory can make a ControllerDomain,
 * which holds both the domain and the host it talks to. The domain's calls go through
 * ControllerHost, which forwards them to the controller, its sheet view and model, or its
 * controls. The host keeps only a reference, so the controller must outlive the domain.
 */
#include "VelinorApp/SheetRendering/ui/SheetLayoutDomainInstall.hpp"

#include <QCheckBox>
#include <QLabel>

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetRendering/SheetLayoutVLNDomain.hpp"

namespace app {

namespace {

// The controller's side of the domain's host.
class ControllerHost : public SheetLayoutDomainHost {
 public:
  explicit ControllerHost(SheetLayoutViewController& controller) : c_(controller) {}
  // Also requires a sheet view, because document(), mutateDocument(), previewMode(),
  // showOriginalPreview() and redrawSheet() dereference it unchecked. Callers must have a true
  // answer here before using those.
  bool isViewLoaded() const override { return c_.isViewLoaded() && c_.sheetView(); }
  const SheetDocument& document() const override { return c_.sheetView()->model().document(); }
  void mutateDocument(const std::function<void(SheetDocument&)>& change) override {
    c_.sheetView()->model().mutateDocument(change);
  }
  SheetPreviewMode previewMode() const override { return c_.sheetView()->model().previewMode; }
  // Drops the cached edited previews along with the mode change, so a later return to an edited
  // mode cannot pick up entries made before it, then asks for a repaint.
  void showOriginalPreview() override {
    auto& model = c_.sheetView()->model();
    model.previewMode = SheetPreviewMode::original;
    model.editedPreviewCache.clear();
    c_.sheetView()->update();
  }
  void adoptCorrectionCurve(const std::vector<double>& curve, const std::string& name) override {
    c_.setCorrectionCurve(curve);
    c_.setCurveName(name);
  }
  void applyOutputMode(SheetOutputMode mode) override { c_.applyOutputMode(mode); }
  std::string printerName() const override { return c_.printInfo.printerName; }
  void showCalibrationCheckbox(bool on) override {
    if (c_.calibrationModeCheckbox) c_.calibrationModeCheckbox->setChecked(on);
  }
  void setPreviewSegmentsLimitedToOriginal(bool limited) override {
    // Segment 0 stays enabled either way; with three segments and limited true, 1 and 2 are
    // disabled, and limited false enables them all again.
    if (auto* control = c_.previewModeSegmentedControl)
      for (int i = 0; i < control->segmentCount(); ++i) control->setSegmentEnabled(i, !limited || i == 0);
  }
  // With no values the ticks stay as they are and only the enabled state changes. A border of 0
  // inches unticks its box, while 0.25 ticks it.
  void showPrintExtrasControls(const std::optional<PrintExtras>& values, bool enabled) override {
    const std::pair<QCheckBox*, bool> boxes[] = {
        {c_.blackBordersCheckbox, values && values->borderInches > 0},
        {c_.registrationMarksCheckbox, values && values->registrationMarks},
        {c_.perImageLabelsCheckbox, values && values->profileLabels}};
    for (const auto& [box, on] : boxes) {
      // A checkbox may not exist, so each pointer is tested before use.
      if (!box) continue;
      if (values) box->setChecked(on);
      box->setEnabled(enabled);
    }
  }
  void setRowProfileControlsHidden(bool hidden) override { c_.setRowProfileControlsHidden(hidden); }
  void syncOutputModeControls() override { c_.syncOutputModeControls(); }
  void updateColorOptionControls() override { c_.updateColorOptionControls(); }
  void updateCalibrationModeControl() override { c_.updateCalibrationModeControl(); }
  void updatePrintButtonTitle() override { c_.updatePrintButtonTitle(); }
  void updateStatusLine() override { c_.updateStatusLine(); }
  void setStatusText(const std::string& text) override {
    if (c_.statusLabel) c_.statusLabel->setText(QString::fromStdString(text));
  }
  void redrawSheet() override { c_.sheetView()->update(); }
  void presentWarning(const std::string& message, const std::string& informative) override {
    c_.presentWarning(message, informative);
  }

 private:
  SheetLayoutViewController& c_;
};

// Holds the host as a base class because C++ builds bases in declaration order and before members:
// as a member of ControllerDomain the host would not yet exist when the domain's constructor
// receives it. HostHolder must stay first in the base list; destruction runs in reverse, so the
// host also outlasts the domain.
struct HostHolder {
  explicit HostHolder(SheetLayoutViewController& controller) : host(controller) {}
  ControllerHost host;
};

// The host is made before the domain that keeps a reference to it.
class ControllerDomain : private HostHolder, public SheetLayoutVLNDomain {
 public:
  explicit ControllerDomain(SheetLayoutViewController& controller)
      : HostHolder(controller), SheetLayoutVLNDomain(host) {}
};

}  // namespace

void installSheetLayoutDomainFactory() {
  // The shell injects the chart names into the window; the domain asks the same.
  SheetLayoutVLNDomain::isInkSeparationChart = [](const std::string& name) {
    // The controller's hook is read at each call, not copied now, so it may be set after this
    // install; while it is unset, no name counts as a chart.
    return SheetLayoutViewController::isInkSeparationChart && SheetLayoutViewController::isInkSeparationChart(name);
  };
  SheetLayoutViewController::domainFactory = [](SheetLayoutViewController& controller) {
    return std::make_shared<ControllerDomain>(controller);
  };
}

// Null when the controller has no domain or one of another type. The pointer does not own the
// domain or extend its life.
SheetLayoutVLNDomain* sheetLayoutVLNDomain(SheetLayoutViewController& controller) {
  return dynamic_cast<SheetLayoutVLNDomain*>(controller.integrationDomain().get());
}

}  // namespace app
