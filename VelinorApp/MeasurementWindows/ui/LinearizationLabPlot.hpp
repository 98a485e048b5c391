#pragma once
// The linearization window's Lab plot until the curve views' FWLabView takes
// its place: the measured, smoothed, linear and target L* lines against
// x 0 ... 100. It has FWLabView's fields and calls, without point dragging.

#include "VelinorApp/CurveEditors/LabRampFunctions.hpp"
#include "platform/ui/LineChartView.hpp"

#include <vector>

namespace app {

class LinearizationLabPlot : public platform::LineChartView {
  Q_OBJECT
 public:
  explicit LinearizationLabPlot(QWidget* parent = nullptr);

  std::vector<CIELabXvaluePair> measuredLab;
  std::vector<CIELabXvaluePair> uneditedLab;
  std::vector<CIELabXvaluePair> smoothedLab;
  std::vector<CIELabXvaluePair> linearLab;
  std::vector<CIELabXvaluePair> targetLab;

  // Measured and unedited points; copied into the smoothed curve while it is
  // empty.
  void setLabMeasurements(const std::vector<shared::CIELab>& lab);
  // Measured, unedited and smoothed points, then a redraw.
  void replaceLabMeasurements(const std::vector<shared::CIELab>& lab);
  // Marks the plot for redrawing from its fields.
  void redraw();

  // x evenly 0 ... 100.
  static std::vector<CIELabXvaluePair> makeLabValuePairs(const std::vector<shared::CIELab>& lab);
};

}  // namespace app
