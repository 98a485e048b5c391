/*
 * Connects the sheet layout domain to the Qt window. ControllerHost answers the domain's calls by
 * forwarding them to the controller, its sheet model or the platform's shared presenters.
 * ControllerDomain packs that host and the domain into one object, which
 * installSheetLayoutDomainFactory has controllers create; it must run before a controller asks
 * domainFactory for its domain. Menu choices travel the other way, finding the domain again
 * through sheetLayoutVLNDomain.
 */
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>

#include "VelinorApp/ProfileLibrary/ui/ProfileLibraryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/PrintJobCapture.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayoutDomain/SheetLayoutVLNDomain.hpp"
#include "VelinorApp/SheetOutput/SheetPDFJob.hpp"
#include "VelinorApp/SheetOutput/ui/ProfileMenuPopUp.hpp"
#include "VelinorApp/SheetRendering/ui/SheetPrintView.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/PrintOperation.hpp"
#include "platform/ui/RecentDocuments.hpp"

namespace app {

namespace {

// The controller's side of the domain's host.
class ControllerHost : public SheetLayoutDomainHost {
 public:
  explicit ControllerHost(SheetLayoutViewController& controller) : c_(controller) {}
  // Needs the sheet view as well as the loaded window, because document() and the other calls that
  // reach the model use the sheet view without testing it.
  bool isViewLoaded() const override { return c_.isViewLoaded() && c_.sheetView(); }
  const SheetDocument& document() const override { return c_.sheetView()->model().document(); }
  void mutateDocument(const std::function<void(SheetDocument&)>& change) override {
    c_.sheetView()->model().mutateDocument(change);
  }
  SheetPreviewMode previewMode() const override { return c_.sheetView()->model().previewMode; }
  void showOriginalPreview() override {
    auto& model = c_.sheetView()->model();
    model.previewMode = SheetPreviewMode::original;
    // Drops the edited previews along with the switch, so they have to be made again when that
    // mode returns.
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
    // Segment 0 is the original and stays enabled. With three segments, a limit turns off 1 and 2,
    // and lifting it enables all three.
    if (auto* control = c_.previewModeSegmentedControl)
      for (int i = 0; i < control->segmentCount(); ++i) control->setSegmentEnabled(i, !limited || i == 0);
  }
  // Without values the boxes keep their check marks and just their enabled state changes. With
  // values, a border of 0.25 inches checks the first box and 0 clears it.
  void showPrintExtrasControls(const std::optional<PrintExtras>& values, bool enabled) override {
    const std::pair<QCheckBox*, bool> boxes[] = {
        {c_.blackBordersCheckbox, values && values->borderInches > 0},
        {c_.registrationMarksCheckbox, values && values->registrationMarks},
        {c_.perImageLabelsCheckbox, values && values->profileLabels}};
    for (const auto& [box, on] : boxes) {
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

  // Profile menu and profile files.
  void assignProfile(const std::optional<TileProfile>& profile, const std::optional<UUID>& imageID) override {
    c_.assignProfile(profile, imageID);
  }
  void reloadImageQueue() override { c_.reloadImageQueue(); }
  void appendStatusNote(const std::string& note) override { c_.appendStatusNote(note); }
  // Returns the position of the pressed button in request.buttons; the domain's alert handling
  // relies on that order.
  std::size_t runAlert(const platform::AlertRequest& request) override {
    return platform::defaultAlertPresenter().runModal(request).buttonIndex;
  }
  platform::FilePanelResponse runFilePanel(const platform::FilePanelRequest& request) override {
    return platform::defaultFilePanelPresenter().runModal(request);
  }
  void selectOnly(const UUID& imageID) override { c_.sheetView()->model().setSelection({imageID}, imageID); }
  void noteRecentDocument(const std::filesystem::path& file) override {
    platform::RecentDocuments::shared().noteNewRecentDocument(file);
  }
  void showProfileLibrary() override { ProfileLibraryWindowLauncher::showLibrary(); }
  void popUpProfileMenu(const ProfileMenu& menu, const std::any& anchor) override {
    // The pointer form of any_cast gives null instead of throwing. The type must match exactly: an
    // anchor stored as a QPushButton* is not found, so callers have to store a QWidget*.
    const auto* view = std::any_cast<QWidget*>(&anchor);
    // Becomes null if the controller is destroyed while the menu is open. The domain is looked up
    // when an item is chosen instead of being captured, so no stale pointer is used.
    QPointer<SheetLayoutViewController> controller(&c_);
    app::popUpProfileMenu(menu, &c_, view ? *view : nullptr, [controller](const ProfileMenuItem& item) {
      if (!controller) return;
      if (auto* domain = sheetLayoutVLNDomain(*controller)) domain->performProfileMenuItem(item);
    });
  }

  // RIP curve installation and calibration prints.
  platform::PrintInfo& printInfo() override { return c_.printInfo; }
  // Goes further than showOriginalPreview: the gray and RGB samplers are cleared too, so that
  // nothing worked out with the former curve is reused.
  void emptySheetPreviewCaches() override {
    auto& model = c_.sheetView()->model();
    model.editedPreviewCache.clear();
    model.graySamplers.clear();
    model.rgbSamplers.clear();
    c_.sheetView()->update();
  }
  bool hasWindow() const override { return c_.isViewLoaded() && c_.window()->isVisible(); }
  // Prints a bitmap of device values over the whole paper, from the corner at 0,0 and without
  // margins. The view serves the print operation, while the sender passes on the bitmap itself
  // instead of what the view draws.
  void printUnmanaged(platform::Bitmap image) override {
    const platform::PrintRect frame{0, 0, c_.printInfo.paperSize.width, c_.printInfo.paperSize.height};
    // This copy has to be made before image is moved into the view on the next line.
    auto values = std::make_shared<const platform::Bitmap>(image);
    auto view = std::make_shared<UnmanagedImagePrintView>(std::move(image), frame);
    const std::string title = PrintJobCapture::jobName(c_.sheetView()->model().document()).value_or("");
    auto operation = std::make_shared<platform::PrintOperation>(*view, c_.printInfo, title);
    operation->panelOptions() = {platform::PrintPanelOption::paperSize, platform::PrintPanelOption::orientation,
                                 platform::PrintPanelOption::preview};
    view->attach(operation.get());
    // Sent as sheets are, so a refusing queue is told and the job has a name.
    QPointer<SheetLayoutViewController> controller(&c_);
    // Shared by two callbacks: sending stores the controller's number for the job, and the
    // completion reads it. It stays empty if sending never started.
    auto send = std::make_shared<std::optional<std::uint64_t>>();
    operation->sending = [controller, send](const platform::PrintInfo& info) {
      if (controller) *send = controller->beginSending(info.printerName);
    };
    operation->sender = [values, frame, title](const platform::PrintInfo& info) {
      return SheetPDFJob::sendDeviceValues(*values, frame, info, title).failure;
    };
    // Weak, so that the completion callback does not itself keep the operation alive.
    std::weak_ptr<platform::PrintOperation> weak = operation;
    // The view lives as long as the operation's run.
    platform::PrintOperation::runModal(operation, c_.window(), c_.panelPresenter(),
                                       [view, weak, controller, send](bool success) {
                                         auto operation = weak.lock();
                                         // Either may be gone by the time the run ends, and then
                                         // there is nobody to tell or no result to report.
                                         if (controller && operation)
                                           controller->unmanagedPrintDidRun(*send, operation->printInfo().printerName,
                                                                            success, operation->error(),
                                                                            "The calibration sheet");
                                       });
  }

 private:
  SheetLayoutViewController& c_;
};

struct HostHolder {
  explicit HostHolder(SheetLayoutViewController& controller) : host(controller) {}
  ControllerHost host;
};

// The host is made before the domain that keeps a reference to it.
class ControllerDomain : private HostHolder, public SheetLayoutVLNDomain {
 public:
  // Bases are built in the order of the class line, whatever this list says, so moving HostHolder
  // behind the domain would pass on a host not yet built. They are destroyed in reverse, so the
  // host also outlasts the domain.
  explicit ControllerDomain(SheetLayoutViewController& controller)
      : HostHolder(controller), SheetLayoutVLNDomain(host) {}
};

}  // namespace

void installSheetLayoutDomainFactory() {
  // The shell injects the chart names into the window; the domain asks the same.
  SheetLayoutVLNDomain::isInkSeparationChart = [](const std::string& name) {
    // The controller's hook is looked up at each call, so it may be set after this runs; until
    // then no name counts as a chart.
    return SheetLayoutViewController::isInkSeparationChart && SheetLayoutViewController::isInkSeparationChart(name);
  };
  SheetLayoutViewController::domainFactory = [](SheetLayoutViewController& controller) {
    return std::make_shared<ControllerDomain>(controller);
  };
}

// Returns null when the controller has no domain or one of another type, so callers must test it.
// The pointer carries no ownership.
SheetLayoutVLNDomain* sheetLayoutVLNDomain(SheetLayoutViewController& controller) {
  return dynamic_cast<SheetLayoutVLNDomain*>(controller.integrationDomain().get());
}

}  // namespace app
