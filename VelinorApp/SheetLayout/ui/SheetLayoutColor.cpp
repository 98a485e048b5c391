// The layout window's colour-management controls and the profile picker.
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"

#include "VelinorApp/SheetOutput/SheetColorOptions.hpp"
#include "VelinorApp/SheetOutput/ui/ICCProfilePickerController.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "platform/core/UserDefaults.hpp"

#include <QCheckBox>
#include <QComboBox>

namespace app {

namespace {

// A checkbox that does not exist counts as off, and so does a partially checked one.
bool isOn(const QCheckBox* box) { return box && box->checkState() == Qt::Checked; }

}  // namespace

// Each entry carries its profile path in the default user role and a number in the role after it;
// an entry without a path passes nullopt. The choice reaches the document only if it does not open
// the picker.
void SheetLayoutViewController::colorModeChanged() {
  if (!colorModePopUp) return;
  const int index = colorModePopUp->currentIndex();
  const QVariant path = colorModePopUp->itemData(index);
  const auto choice = SheetColorOptions::colorModeChoice(
      index, colorModePopUp->itemData(index, Qt::UserRole + 1).toInt(),
      path.isValid() ? std::optional<std::string>(path.toString().toStdString()) : std::nullopt);
  if (choice.opensPicker) {
    // The pop-up goes back to the mode in use until a profile is chosen.
    updateColorOptionControls();
    showICCProfilePicker();
    return;
  }
  sheetView_->model().mutateDocument([&](SheetDocument& d) { SheetColorOptions::apply(choice, d.layout); });
  updateColorOptionControls();
  refreshPrintConditionsLabel();
  sheetView_->update();
  updateStatusLine();
}

// An index that stands for no intent leaves the document as it is.
void SheetLayoutViewController::colorIntentChanged() {
  if (!colorIntentPopUp) return;
  const auto intent = SheetColorOptions::intentAt(colorIntentPopUp->currentIndex());
  if (!intent) return;
  sheetView_->model().mutateDocument([&](SheetDocument& d) { d.layout.colorIntent = *intent; });
  updateColorOptionControls();
  refreshPrintConditionsLabel();
  sheetView_->update();
}

void SheetLayoutViewController::colorBPCChanged() {
  const bool on = isOn(colorBPCCheckbox);
  sheetView_->model().mutateDocument([on](SheetDocument& d) { d.layout.blackPointCompensation = on; });
  sheetView_->update();
}

// The flag lives in the view model, not in the document. The early return matters because
// resetPreviews throws away every rendered preview.
void SheetLayoutViewController::gamutWarningChanged() {
  auto& model = sheetView_->model();
  const bool on = isOn(gamutWarningCheckbox);
  if (model.softProofGamutCheck == on) return;
  model.softProofGamutCheck = on;
  model.resetPreviews();
  sheetView_->update();
}

void SheetLayoutViewController::bitDepthChanged() {
  const bool on = isOn(bitDepthCheckbox);
  // The driver's bit depth follows at print time, not here.
  sheetView_->model().mutateDocument([on](SheetDocument& d) { d.layout.use16BitOutput = on; });
  refreshPrintConditionsLabel();
  updateStatusLine();
}

// The document is changed first, then the print settings: black and white goes into printInfo
// before the bit depth, which is taken from the document and not from its checkbox.
void SheetLayoutViewController::advancedBWChanged() {
  const bool on = isOn(advancedBWCheckbox);
  auto& model = sheetView_->model();
  model.mutateDocument([on](SheetDocument& d) { d.layout.advancedBlackAndWhite = on; });
  MediaPresetCapture::applyAdvancedBlackAndWhite(on, printInfo, printInfo.printerName);
  MediaPresetCapture::applyBitDepth(model.document().layout.use16BitOutput, printInfo, printInfo.printerName);
  updateColorOptionControls();
  refreshPrintConditionsLabel();
  updateStatusLine();
}

void SheetLayoutViewController::toggleMirrorImages() {
  const bool on = isOn(mirrorImagesCheckbox);
  auto& model = sheetView_->model();
  // The key is worked out from the layout as it stands before the change, and the choice is stored
  // under it as a user default.
  platform::UserDefaults::standard().setBool(SheetColorOptions::mirrorDefaultsKey(model.document().layout), on);
  model.mutateDocument([on](SheetDocument& d) { SheetColorOptions::setMirror(d.layout, on); });
  // Cached previews do not record the mirror flag, so they would keep showing the old orientation.
  model.resetPreviews();
  sheetView_->update();
  updateMirrorControl();
  updateStatusLine();
}

// Does nothing without a visible window to present on. The document stays unchanged until a
// profile is chosen.
void SheetLayoutViewController::showICCProfilePicker() {
  QWidget* host = window();
  if (!host || !host->isVisible()) return;
  auto* picker = new ICCProfilePickerController(installedPrinterProfiles(),
                                                sheetView_->model().document().layout.colorProfilePath,
                                                printInfo.printerName, host);
  // The callback can run after this controller is gone, so it holds a weak pointer and never
  // captures this. An expired or cleared pointer ends it before any member is touched, as does a
  // picker closed without a profile.
  std::weak_ptr<SheetLayoutViewController*> weak = alive_;
  picker->present(host, [weak](std::optional<ICCProfileInfo> profile) {
    auto alive = weak.lock();
    if (!profile || !alive || !*alive) return;
    auto* self = *alive;
    auto& model = self->sheetView_->model();
    // Mode and path change in one step, so nothing that follows the document sees app-managed
    // colour with the previous profile.
    model.mutateDocument([&](SheetDocument& d) {
      d.layout.pixelColorMode = PixelColorMode::appManagedRGB;
      d.layout.colorProfilePath = profile->path;
    });
    // Listed from now on, so the pop-up can show it.
    self->rebuildColorModeMenu();
    self->updateColorOptionControls();
    self->refreshPrintConditionsLabel();
    model.resetPreviews();
    self->sheetView_->update();
  });
}

}  // namespace app
