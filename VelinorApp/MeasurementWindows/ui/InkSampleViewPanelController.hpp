#pragma once
// The small panel beside the linearization window with the measured and the
// target ramp as swatch rows; it follows "com.Ferrowind.updatedColorInkArrays".

#include "platform/core/NotificationCenter.hpp"
#include "shared/measurement/CIELab.hpp"

#include <QWidget>

#include <vector>

namespace app {

class ColorSampleView;

class InkSampleViewPanelController : public QWidget {
public:
  // Observes `center` (the default one when null) until destroyed.
  explicit InkSampleViewPanelController(platform::NotificationCenter* center = nullptr, QWidget* parent = nullptr);

  void showRamps(const std::vector<std::vector<shared::CIELab>>& ramps);
  // Shows the panel over `owner`'s window (transient for it, so the window
  // manager keeps it there) and makes it the key window.
  void showOver(QWidget* owner);

  ColorSampleView* orginalSampleView() const { return orginalSampleView_; }
  ColorSampleView* correctedSampleView() const { return correctedSampleView_; }

private:
  void updateColorRampsWithNotification(const platform::Notification& notification);

  ColorSampleView* orginalSampleView_;
  ColorSampleView* correctedSampleView_;
  platform::NotificationCenter::ObserverToken token_;
};

}  // namespace app
