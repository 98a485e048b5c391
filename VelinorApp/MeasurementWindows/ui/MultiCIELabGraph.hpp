#pragma once
// The Lab graph of the custom curve creation window: one L* line per ink
// channel, in the ink's own colour. Owners assign inkChannelSettings, then
// call update(). Main thread only.

#include "VelinorApp/MeasurementWindows/MultiCIELabLines.hpp"
#include "platform/ui/LineChartView.hpp"

#include <QColor>

namespace app {

class MultiCIELabGraph : public platform::LineChartView {
  Q_OBJECT

 public:
  explicit MultiCIELabGraph(QWidget* parent = nullptr);

  InkChannelGroups inkChannelSettings;
  // Kept for owners that set them; the drawing always has its legend off.
  bool showLegend = true;
  QColor gridColor = Qt::white;
  QColor translucent = QColor::fromRgbF(1, 1, 1, 0.625f);

  // Rebuilds the chart from inkChannelSettings and repaints.
  void update();
  void configureAxes();
};

}  // namespace app
