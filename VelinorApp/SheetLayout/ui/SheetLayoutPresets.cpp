/*
 * Carries choices in the media preset pop-up through to printInfo and the sheet's layout, and the
 * current settings back into stored presets. A chosen row either runs a command (save, delete) or
 * names a preset to apply. Saving captures printInfo together with the layout's color handling;
 * applying reads the preset, checks its ticket, writes printInfo, then the layout's color, and
 * syncs the two last. Save and apply stop with a warning when the shared database is missing. The
 * pop-up is rebuilt after a save or a delete so that its rows follow the store.
 */
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/MediaPresetFlow.hpp"
#include "VelinorApp/Sheets/MediaPresetCapture.hpp"
#include "VelinorApp/Store/MediaPresetStore.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Presenters.hpp"

#include <QComboBox>

namespace app {

namespace {

// A title that is not in the list leaves the selection as it was, since findText then gives -1.
void selectTitle(QComboBox* popUp, const std::string& title) {
  const int index = popUp->findText(QString::fromStdString(title));
  if (index >= 0) popUp->setCurrentIndex(index);
}

}  // namespace

void SheetLayoutViewController::mediaPresetSelected(int index) {
  if (!mediaPresetPopUp || index < 0) return;
  const QString parent = mediaPresetPopUp->itemData(index, submenuParentRole).toString();
  // A row from a submenu carries its parent's title and its own title as item data, so a preset
  // listed under "Delete Preset" is told apart from the same name listed for applying.
  if (parent == "Delete Preset") {
    // Back to the first row before the question opens, so the pop-up does not go on showing a
    // command, whatever the answer is.
    mediaPresetPopUp->setCurrentIndex(0);
    deleteMediaPresetItem(mediaPresetPopUp->itemData(index, submenuTitleRole).toString().toStdString());
    return;
  }
  const std::string title = mediaPresetPopUp->itemText(index).toStdString();
  if (title.empty() || title == "Media Preset\u2026") return;
  if (title == "Save Current Settings as Preset\u2026") {
    mediaPresetPopUp->setCurrentIndex(0);
    saveCurrentSettingsAsPreset();
    return;
  }
  applyMediaPreset(title);
}

void SheetLayoutViewController::saveCurrentSettingsAsPreset() {
  auto database = SorvaneStore::shared().database();
  if (!database) {
    presentWarning(MediaPresetFlow::unavailableMessage, MediaPresetFlow::unavailableInformative);
    return;
  }
  auto& alerts = platform::defaultAlertPresenter();
  const auto answer = alerts.runModal(MediaPresetFlow::saveAlert(MediaPresetFlow::initialPresetName(printInfo)));
  if (answer.buttonIndex != 0) return;
  const auto name = MediaPresetFlow::presetName(answer.textFieldValues.empty() ? "" : answer.textFieldValues.front());
  if (!name) return;
  try {
    const MediaPresetStore store(database);
    // The replace question comes only when a preset of this name exists; any answer but the first
    // button leaves the stored one untouched.
    if (store.preset(*name) && alerts.runModal(MediaPresetFlow::replaceAlert(*name)).buttonIndex != 0) return;
    const auto color = MediaPresetFlow::colorHandling(sheetView_->model().document().layout);
    // The store's save is the one immediate transaction: it updates the row
    // of this name or inserts one.
    store.save(MediaPresetCapture::preset(*name, printInfo, color.profile, color.intent));
  } catch (const std::exception& error) {
    presentWarning("Preset not saved", error.what());
    return;
  }
  rebuildMediaPresetMenu();
  selectTitle(mediaPresetPopUp, *name);
}

void SheetLayoutViewController::applyMediaPreset(const std::string& name) {
  auto database = SorvaneStore::shared().database();
  if (!database) {
    presentWarning(MediaPresetFlow::unavailableMessage, MediaPresetFlow::unavailableInformative);
    return;
  }
  std::optional<MediaPreset> preset;
  try {
    preset = MediaPresetStore(database).preset(name);
  } catch (const std::exception& error) {
    presentWarning("Preset failed", error.what());
    return;
  }
  // The name was listed but its row is gone from the store: the menu is refreshed and nothing is
  // applied.
  if (!preset) {
    rebuildMediaPresetMenu();
    return;
  }
  const auto saved = MediaPresetCapture::vendorSettings(*preset);
  if (!saved) {
    presentWarning("Preset ticket unreadable", MediaPresetFlow::unreadableTicketText(name));
    if (mediaPresetPopUp) mediaPresetPopUp->setCurrentIndex(0);
    return;
  }
  // Here the second button (index 1) goes on, unlike the other alerts in this flow, where index 0
  // does. Any other answer leaves printInfo unchanged.
  if (const auto differences = MediaPresetCapture::mismatches(*preset, *saved); !differences.empty()) {
    auto alert = MediaPresetFlow::mismatchAlert(name, differences);
    if (platform::defaultAlertPresenter().runModal(alert).buttonIndex != 1) {
      if (mediaPresetPopUp) mediaPresetPopUp->setCurrentIndex(0);
      return;
    }
  }
  // Nothing has been changed up to here, so each early return above leaves the settings whole. The
  // sync comes after both the ticket and the color are in place.
  MediaPresetCapture::replacePrintInfo(*saved, printInfo);
  applyColorManagement(preset->profile, preset->intent);
  syncLayoutWithPrintInfo();
  if (mediaPresetPopUp) selectTitle(mediaPresetPopUp, name);
}

void SheetLayoutViewController::applyColorManagement(const std::optional<std::string>& profile,
                                                     const std::optional<std::string>& intent) {
  if (!SorvaneFeatureSet::current().pixelPathColor) return;
  std::optional<std::string> missing;
  sheetView_->model().mutateDocument([&](SheetDocument& document) {
    missing = MediaPresetFlow::applyColorHandling(document.layout, profile, intent, [](const std::filesystem::path& p) {
      std::error_code error;
      return std::filesystem::is_regular_file(p, error);
    });
  });
  // Shown only after mutateDocument has returned, so no modal dialog runs in the middle of a
  // document change.
  if (missing) presentWarning("Color profile not found", *missing);
  updateColorOptionControls();
  sheetView_->update();
}

void SheetLayoutViewController::deleteMediaPresetItem(const std::string& name) {
  if (platform::defaultAlertPresenter().runModal(MediaPresetFlow::deleteAlert(name)).buttonIndex != 0) return;
  if (auto database = SorvaneStore::shared().database()) {
    try {
      MediaPresetStore(database).deleteNamed(name);
    } catch (const std::exception& error) {
      presentWarning("Delete failed", error.what());
    }
  }
  // Also runs after a failed delete, so the menu shows what the store really holds.
  rebuildMediaPresetMenu();
}

}  // namespace app
