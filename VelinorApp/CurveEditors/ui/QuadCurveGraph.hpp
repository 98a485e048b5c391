#pragma once
// The channels of a .quad curve as lines on a 0 ... 100 by 0 ... 100 grid, in
// percent of input steps and of full ink, optionally with the unedited
// channels and the summed ink. Owners set the fields, then call drawCurves().
// While no series has a point the owner's empty-state message shows.
#include "platform/ui/LineChartView.hpp"

#include <QColor>
#include <QString>

#include <string>
#include <vector>

namespace app {

class QuadCurveGraph : public platform::LineChartView {
  Q_OBJECT

 public:
  explicit QuadCurveGraph(QWidget* parent = nullptr);

  std::vector<std::vector<double>> quadCurve;
  std::vector<std::string> inkList;
  QColor gridColor = Qt::white;
  std::vector<double> totalInkLoad;
  bool showTotalInkLoad = false;
  bool showOGCurves = false;
  std::vector<std::vector<double>> ogQuadCurve;
  QString emptyStateMessage;

  // Replaces the chart's data from the fields; an empty quadCurve keeps the
  // picture as it was.
  virtual void drawCurves();
  void configureAxes();
  // Whether some series has a point (otherwise the empty-state message shows).
  bool hasPoints() const;

  // The points of one channel: step / 2.55 against value / 655.35.
  static std::vector<QPointF> channelPoints(const std::vector<double>& channel);
  static QColor channelColor(const std::string& label, std::size_t index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void present(std::vector<platform::ChartSeries> series, bool legend);
};

// Every channel, labelled when there are labels, with the legend on.
class ACQuadCurveGraph : public QuadCurveGraph {
  Q_OBJECT

 public:
  using QuadCurveGraph::QuadCurveGraph;
  void drawCurves() override;
};

}  // namespace app
