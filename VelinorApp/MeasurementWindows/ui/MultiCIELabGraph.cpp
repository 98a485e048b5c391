/*
 * Turns the ink channel groups into chart series and hands them to the line chart on fixed axes.
 * inkChannelSettings is read only inside update(), so a new assignment shows after the next call.
 */
#include "VelinorApp/MeasurementWindows/ui/MultiCIELabGraph.hpp"

namespace app {

MultiCIELabGraph::MultiCIELabGraph(QWidget* parent) : platform::LineChartView(parent) {
  setObjectName("multiCIELabGraph");
  setLegendEnabled(false);
  configureAxes();
}

void MultiCIELabGraph::update() {
  std::vector<platform::ChartSeries> series;
  for (auto& line : multiCIELabLines(inkChannelSettings)) {
    platform::ChartSeries s;
    s.label = std::move(line.label);
    s.color = QColor::fromRgbF(float(line.color.red), float(line.color.green), float(line.color.blue),
                               float(line.color.alpha));
    s.lineWidth = line.lineWidth;
    s.points.reserve(line.points.size());
    for (const auto& [x, y] : line.points) s.points.emplace_back(x, y);
    series.push_back(std::move(s));
  }
  // Setting the axes again also picks up a gridColor that was assigned after construction.
  configureAxes();
  setSeries(std::move(series));
  setLegendEnabled(false);
  setDescriptionText(QString());
}

void MultiCIELabGraph::configureAxes() {
  xAxis().minimum = 0;
  xAxis().maximum = 100;
  // Eleven labels spread evenly over 0 to 100, both ends counted, stand 10 apart.
  xAxis().labelCount = 11;
  xAxis().forceLabelCount = true;
  for (platform::ChartAxis* axis : {&leftAxis(), &rightAxis()}) {
    axis->minimum = 0;
    axis->maximum = 100;
    axis->labelCount = 11;
    axis->forceLabelCount = true;
  }
  setDrawsPlotBackground(true);
  setPlotBackgroundColor(gridColor);
}

}  // namespace app
