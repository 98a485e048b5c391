/*
 * Turns channel data into chart series on percent axes. Each drawCurves reads the data members as
 * they stand at the call, builds the series and passes them to present, which sets the axes, the
 * series and the legend together. paintEvent lets the base chart draw first and adds a message
 * when no series has points.
 */
#include "VelinorApp/CurveEditors/ui/QuadCurveGraph.hpp"

#include "VelinorApp/CurveEditors/CurveColors.hpp"

#include <QPainter>

namespace app {

namespace {

QColor qColor(const CurveColor& c) { return QColor::fromRgbF(float(c.rgb.red), float(c.rgb.green), float(c.rgb.blue), float(c.alpha)); }

platform::ChartSeries line(std::string label, QColor color, qreal width, std::vector<QPointF> points) {
  platform::ChartSeries series;
  series.label = std::move(label);
  series.color = color;
  series.lineWidth = width;
  series.points = std::move(points);
  return series;
}

}  // namespace

QuadCurveGraph::QuadCurveGraph(QWidget* parent) : platform::LineChartView(parent) {
  setObjectName("QuadCurveGraph");
  setLegendEnabled(false);
  // The empty graph shows the grid it will draw on.
  configureAxes();
}

// Scales both directions to percent: index 255 / 2.55 and value 65535 / 655.35 both give 100.
std::vector<QPointF> QuadCurveGraph::channelPoints(const std::vector<double>& channel) {
  std::vector<QPointF> points;
  points.reserve(channel.size());
  for (std::size_t j = 0; j < channel.size(); ++j) points.emplace_back(double(j) / 2.55, channel[j] / 655.35);
  return points;
}

QColor QuadCurveGraph::channelColor(const std::string& label, std::size_t index) {
  return qColor(label.empty() ? inkCurveColor(index) : curveColor(label));
}

void QuadCurveGraph::drawCurves() {
  // Returning before present leaves the series already on the chart in place.
  if (quadCurve.empty()) return;
  std::vector<platform::ChartSeries> series;
  // Stops at the shorter list, so three labels and four channels give three lines.
  for (std::size_t i = 0; i < inkList.size() && i < quadCurve.size(); ++i)
    series.push_back(line(inkList[i], channelColor(inkList[i], i), 2, channelPoints(quadCurve[i])));
  if (showOGCurves)
    for (std::size_t i = 0; i < ogQuadCurve.size(); ++i)
      series.push_back(line("", qColor(overlayCurveColor(i)), 2, channelPoints(ogQuadCurve[i])));
  if (showTotalInkLoad) {
    std::vector<QPointF> points;
    // Only x is scaled here; the loads are plotted as they are, on the same axis as the
    // percentages.
    for (std::size_t j = 0; j < totalInkLoad.size(); ++j) points.emplace_back(double(j) / 2.55, totalInkLoad[j]);
    series.push_back(line("Total", qColor(inkCurveColor(0)), 1, std::move(points)));
  }
  present(std::move(series), false);
}

// Draws all channels, labelled or not, with the legend on and without the overlay and total lines.
void ACQuadCurveGraph::drawCurves() {
  if (quadCurve.empty()) return;
  std::vector<platform::ChartSeries> series;
  for (std::size_t i = 0; i < quadCurve.size(); ++i) {
    // Fewer labels than channels: the rest go unlabelled, coloured by index.
    const std::string label = i < inkList.size() ? inkList[i] : std::string();
    series.push_back(line(label, channelColor(label, i), 2, channelPoints(quadCurve[i])));
  }
  present(std::move(series), true);
}

void QuadCurveGraph::present(std::vector<platform::ChartSeries> series, bool legend) {
  configureAxes();
  setSeries(std::move(series));
  setLegendEnabled(legend);
  setDescriptionText(QString());
}

void QuadCurveGraph::configureAxes() {
  // The x minimum is left unset, while both vertical axes are fixed at 0.
  xAxis().minimum.reset();
  xAxis().maximum = 100;
  xAxis().labelCount = 11;
  xAxis().forceLabelCount = true;
  for (platform::ChartAxis* axis : {&leftAxis(), &rightAxis()}) {
    axis->minimum = 0;
    axis->maximum = 100;
    // Eleven labels from 0 to 100 put one at each 10.
    axis->labelCount = 11;
    axis->forceLabelCount = true;
  }
  setDrawsPlotBackground(true);
  setPlotBackgroundColor(gridColor);
}

bool QuadCurveGraph::hasPoints() const {
  // A series without points doesn't count, so a chart of empty channels still shows the message.
  for (const auto& s : series())
    if (!s.points.empty()) return true;
  return false;
}

void QuadCurveGraph::paintEvent(QPaintEvent* event) {
  platform::LineChartView::paintEvent(event);
  if (hasPoints() || emptyStateMessage.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::PlaceholderText));
  painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, emptyStateMessage);
}

}  // namespace app
