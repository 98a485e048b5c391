#pragma once
// The Lab plot on screen: the gradient strip, frame, grid and scales, the
// original, edited, smoothed, linear and target series and the highlight, and
// the mouse and keys of the L* correction. The plot area follows the bounds;
// paintEvent only draws. Main thread only.
#include "VelinorApp/CurveEditors/LabPlot.hpp"

#include <QColor>
#include <QWidget>

namespace app {

class FWLabView : public QWidget, public LabPlot {
  Q_OBJECT

 public:
  explicit FWLabView(QWidget* parent = nullptr);

  QColor gridColor = Qt::lightGray;

  QSize sizeHint() const override { return {520, 360}; }

 protected:
  void needsDisplay() override { update(); }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  CGPoint local(QMouseEvent* event) const;
};

}  // namespace app
