/*
 * Plots L* curves of a linearization on fixed 0 to 100 axes. Lab readings become x/Lab pairs in
 * makeLabValuePairs, are stored in the public curve fields, and reach the chart when redraw copies
 * their L* into series. Changing a field alone does not alter the chart.
 */
#include "VelinorApp/MeasurementWindows/ui/LinearizationLabPlot.hpp"

namespace app {

namespace {

std::vector<QPointF> lightnessPoints(const std::vector<CIELabXvaluePair>& pairs) {
  std::vector<QPointF> points;
  points.reserve(pairs.size());
  for (const auto& pair : pairs) points.emplace_back(pair.x, pair.y.L);
  return points;
}

}  // namespace

LinearizationLabPlot::LinearizationLabPlot(QWidget* parent) : platform::LineChartView(parent) {
  setObjectName("labView");
  xAxis().minimum = 0;
  xAxis().maximum = 100;
  // Eleven labels over 0 to 100 put one at every 10.
  xAxis().labelCount = 11;
  xAxis().forceLabelCount = true;
  leftAxis().minimum = 0;
  leftAxis().maximum = 100;
  leftAxis().labelCount = 11;
  leftAxis().forceLabelCount = true;
  rightAxis().enabled = false;
  setDrawsPlotBackground(true);
  setPlotBackgroundColor(QColor(40, 40, 40));
  setLegendEnabled(true);
  setMinimumSize(360, 260);
}

std::vector<CIELabXvaluePair> LinearizationLabPlot::makeLabValuePairs(const std::vector<shared::CIELab>& lab) {
  std::vector<CIELabXvaluePair> pairs;
  pairs.reserve(lab.size());
  for (std::size_t i = 0; i < lab.size(); ++i) {
    // With 21 readings the step is 100 / 20, so entry 3 lies at x 15. A single reading goes to x
    // 0, which avoids dividing by zero.
    const double x = lab.size() > 1 ? static_cast<double>(i) * 100.0 / static_cast<double>(lab.size() - 1) : 0.0;
    pairs.push_back({x, lab[i]});
  }
  return pairs;
}

// Does not redraw, so the caller has to. A smoothed curve that already has points survives new
// measurements here, unlike in replaceLabMeasurements.
void LinearizationLabPlot::setLabMeasurements(const std::vector<shared::CIELab>& lab) {
  measuredLab = makeLabValuePairs(lab);
  uneditedLab = measuredLab;
  if (smoothedLab.empty()) smoothedLab = measuredLab;
}

void LinearizationLabPlot::replaceLabMeasurements(const std::vector<shared::CIELab>& lab) {
  measuredLab = makeLabValuePairs(lab);
  uneditedLab = measuredLab;
  smoothedLab = measuredLab;
  redraw();
}

void LinearizationLabPlot::redraw() {
  // uneditedLab is left out: it is kept as data and not drawn.
  std::vector<platform::ChartSeries> series;
  series.push_back({"Linear", QColor(150, 150, 150), 1, lightnessPoints(linearLab)});
  series.push_back({"Measured", QColor(230, 120, 60), 1, lightnessPoints(measuredLab)});
  series.push_back({"Smoothed", QColor(90, 170, 250), 2, lightnessPoints(smoothedLab)});
  series.push_back({"Target", QColor(120, 220, 120), 2, lightnessPoints(targetLab)});
  setSeries(std::move(series));
}

}  // namespace app
