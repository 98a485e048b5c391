#pragma once
// The manual correction curve drawn by control points over a quarter grid,
// in y-up view coordinates (input across, output up, 0 ... 100 % each). The
// 256-value output curve is recomputed after every edit, once per event-loop
// turn, and broadcast as "com.Ferrowind.updatedV2ManualCurveControl" while a
// delegate is set. Main thread only.
#include "VelinorApp/CurveEditors/ui/NextTurn.hpp"
#include "platform/core/NotificationCenter.hpp"

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <memory>
#include <vector>

namespace app {

class ManualCurveEditorDelegate {
 public:
  virtual ~ManualCurveEditorDelegate() = default;
  // A position in view coordinates.
  virtual void curveEditorDidMovePoint(double x, double y) = 0;
};

class v2CurveEditorView : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* notificationName = "com.Ferrowind.updatedV2ManualCurveControl";

  explicit v2CurveEditorView(QWidget* parent = nullptr, platform::NotificationCenter* center = nullptr);

  // Held weakly: the dialog owns this view.
  std::weak_ptr<ManualCurveEditorDelegate> delegate;
  std::vector<QPointF> curveControlPoints;
  std::vector<double> outputCurveArray;
  std::vector<double> xs;
  std::vector<double> ys;
  QColor lineColor = Qt::black;
  QColor gridColor = Qt::lightGray;
  QColor activeColor = Qt::green;
  int currentIndex = 0;
  QPointF activePoint;

  // Owners that change the points call this (the view does after each edit).
  void pointsChanged();
  // The output curve and the broadcast; fewer than three points keep the
  // last output and post nothing.
  void recomputeOutput();

  void setControlPoint(int index, double x, double y);
  void addControlPoint(double x, double y);
  void removeRepeatedX();
  void updatePercentArrays();

  QSize sizeHint() const override { return {300, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void ensureDefaultPoints();
  void tell(QPointF at);
  QPointF local(QMouseEvent* event) const;
  platform::NotificationCenter& center_;
  NextTurn recompute_;
};

}  // namespace app
