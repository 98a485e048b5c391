#pragma once
#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One line of a chart: its (x, y) points in data units, drawn in order as a
// polyline in one colour. No point markers and no value labels are drawn.
struct ChartSeries {
  std::string label;
  QColor color = Qt::black;
  qreal lineWidth = 1;
  std::vector<QPointF> points;
};

// An axis with an optional fixed minimum and maximum (otherwise the data's),
// and its number of labels: a forced count puts exactly that many labels
// evenly from minimum to maximum; otherwise at most that many, on round steps.
struct ChartAxis {
  std::optional<double> minimum;
  std::optional<double> maximum;
  int labelCount = 6;
  bool forceLabelCount = false;
  bool enabled = true;
};

// A small line chart drawn with QPainter, for the curve and Lab graphs: a
// horizontal axis at the bottom and vertical axes left and right, a plot area
// optionally filled with a background colour, lines clipped to the plot area,
// an optional legend below and an optional description text. It has no
// gestures; it shows what it is given. Setting data redraws.
class LineChartView : public QWidget {
  Q_OBJECT
 public:
  explicit LineChartView(QWidget* parent = nullptr);

  // Replaces the chart's data whole.
  void setSeries(std::vector<ChartSeries> series);
  const std::vector<ChartSeries>& series() const { return series_; }

  ChartAxis& xAxis() { return x_; }
  ChartAxis& leftAxis() { return left_; }
  ChartAxis& rightAxis() { return right_; }

  void setDrawsPlotBackground(bool on);
  void setPlotBackgroundColor(const QColor& color);
  void setLegendEnabled(bool on);
  bool legendEnabled() const { return legend_; }
  void setDescriptionText(const QString& text);
  const QString& descriptionText() const { return description_; }

  // The ranges in force (fixed ends, else the data's; a range of no width is
  // widened by one unit so nothing divides by zero).
  std::pair<double, double> xRange() const;
  std::pair<double, double> yRange(bool right) const;
  // Label values of an axis, bottom or left first.
  static std::vector<double> labelValues(const ChartAxis& axis, std::pair<double, double> range);
  // The plot area inside the widget, in widget coordinates.
  QRectF plotArea() const;
  // A data point in widget coordinates (left axis).
  QPointF map(QPointF data) const;

  QSize sizeHint() const override { return {400, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::pair<double, double> dataRange(bool xs) const;
  std::vector<ChartSeries> series_;
  ChartAxis x_, left_, right_;
  bool drawsPlotBackground_ = false;
  QColor plotBackground_ = Qt::white;
  bool legend_ = true;
  QString description_;
};

}  // namespace platform
