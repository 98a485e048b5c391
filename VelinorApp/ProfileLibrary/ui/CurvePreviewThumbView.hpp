#pragma once
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace app {

// A thumbnail graph of an entry's channel curves (.quad units) or of its
// correction curve (percent), with a quarter grid, a dashed diagonal, axes
// and five fixed labels. Setting the fields does not redraw; the owner
// calls update().
class CurvePreviewThumbView : public QWidget {
  Q_OBJECT
 public:
  explicit CurvePreviewThumbView(QWidget* parent = nullptr);

  std::vector<double> correction;
  std::vector<std::vector<double>> quad;
  std::vector<std::string> quadInks;
  // The margins around the plot, in points; constants.
  const double leftGutter = 24;
  const double bottomGutter = 15;
  const double topPadding = 6;
  const double rightPadding = 6;

  // An axis label and the box its text takes, in the view's coordinates
  // (origin lower left, y up).
  struct AxisLabel {
    QString text;
    QRectF box;
  };
  // The five labels where they are drawn: beside the plot, moved inside the
  // frame where the text would cross the view's edge.
  std::vector<AxisLabel> axisLabels() const;
  QFont labelFont() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
