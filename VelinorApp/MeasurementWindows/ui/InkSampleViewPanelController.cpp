/*
 * Shows measured and target ink ramps as two stacked swatch views in a tool window. New ramps
 * arrive by notification or by a direct showRamps call, and both ways end in showRamps, which
 * turns them into rows and repaints. showOver only ties the panel to its owner's window and brings
 * it forward; it does not change the ramps.
 */
#include "VelinorApp/MeasurementWindows/ui/InkSampleViewPanelController.hpp"

#include "VelinorApp/CurveEditors/ui/ColorSampleView.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/MeasurementWindows/InkSampleRamps.hpp"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

namespace app {

InkSampleViewPanelController::InkSampleViewPanelController(platform::NotificationCenter* center, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      orginalSampleView_(new ColorSampleView(this)),
      correctedSampleView_(new ColorSampleView(this)) {
  setObjectName("InkSampleViewPanelController");
  setWindowTitle("Ink Samples");
  orginalSampleView_->setObjectName("orginalSampleView");
  correctedSampleView_->setObjectName("correctedSampleView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(orginalSampleView_);
  layout->addWidget(correctedSampleView_);
  // Comes to 520 by 72. The width adds the two 8-pixel side margins; the height adds the top and
  // bottom margins and the spacing, which leaves 24 pixels for each view.
  resize(21 * 24 + 16, 2 * 24 + 24);
  auto& notifications = center ? *center : platform::NotificationCenter::defaultCenter();
  // The callback captures this, so the registration held in token_ must not outlive the panel.
  token_ = notifications.addObserver(NotificationNames::updatedColorInkArrays,
                                     [this](const platform::Notification& n) { updateColorRampsWithNotification(n); });
  showRamps({});
  // A window of its own, outside its owner's menu bar: Close Window's key
  // has to be the panel's own.
  auto* close = new QShortcut(QKeySequence::Close, this);
  close->setContext(Qt::WindowShortcut);
  connect(close, &QShortcut::activated, this, &QWidget::hide);
}

void InkSampleViewPanelController::showOver(QWidget* owner) {
  if (QWidget* ownerWindow = owner ? owner->window() : nullptr) {
    // windowHandle() is null until a native window exists, and winId() forces its creation.
    // Without both calls the transient parent could not be set before the first show.
    winId();  // makes both window handles
    ownerWindow->winId();
    windowHandle()->setTransientParent(ownerWindow->windowHandle());
  }
  show();
  raise();
  activateWindow();
}

void InkSampleViewPanelController::updateColorRampsWithNotification(const platform::Notification& notification) {
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a
  // notification carrying anything but this exact vector type leaves the current swatches alone.
  if (const auto* ramps = std::any_cast<std::vector<std::vector<shared::CIELab>>>(&notification.object))
    showRamps(*ramps);
}

void InkSampleViewPanelController::showRamps(const std::vector<std::vector<shared::CIELab>>& ramps) {
  auto rows = inkSampleRows(ramps);
  orginalSampleView_->colorSamples = std::move(rows.measured);
  correctedSampleView_->colorSamples = std::move(rows.target);
  orginalSampleView_->update();
  correctedSampleView_->update();
}

}  // namespace app
