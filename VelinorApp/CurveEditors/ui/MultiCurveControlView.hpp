#pragma once
// The three-curve blend control on screen: draws the grid, the two resting
// sets faintly and the active set with its points, and turns mouse and keys
// into the control's edits. An edit marks the view dirty; once per event-loop
// turn (and at first show) the active set's curve is recomputed and reported.
// paintEvent only draws. Main thread only.
#include "VelinorApp/CurveEditors/MultiCurveControl.hpp"
#include "VelinorApp/CurveEditors/ui/NextTurn.hpp"

#include <QColor>
#include <QWidget>

namespace app {

class MultiCurveControlView : public QWidget, public MultiCurveControl {
  Q_OBJECT

 public:
  // The default points are laid out for `size`; a set still on them when the
  // view is first shown takes the defaults of the size it has then.
  explicit MultiCurveControlView(QWidget* parent = nullptr, QSize size = QSize(400, 300));

  QColor gridColor = Qt::lightGray;
  QColor frameColor = Qt::black;
  QColor activePointColor = Qt::green;
  static QColor curveSetColor(CurveSet set);

  QSize sizeHint() const override { return {400, 300}; }

  // The control's bounds are drawn inside a margin as wide as the active
  // point, so a point on an edge (a set at 0 or 100 %) shows whole. Where a
  // point of the bounds lies in the widget (y down), and back.
  static constexpr double plotMargin = activePointRadius + 1;
  QPointF widgetPoint(CGPoint p) const;
  CGPoint boundsPoint(QPointF widget) const;

 protected:
  void needsDisplay() override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  CGPoint local(QMouseEvent* event) const;
  void drawCurve(QPainter& painter, CurveSet set, bool active) const;
  bool shown_ = false;
  NextTurn recompute_;
};

}  // namespace app
