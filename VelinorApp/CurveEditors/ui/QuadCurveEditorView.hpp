#pragma once
// The hand editor of one .quad channel: a short list of control points in
// y-up view coordinates (x the input step across the width, y the value up
// the height) that the user drags, adds (right-button release), removes
// (Delete, Backspace, or a release outside the view) and nudges with the
// arrow keys (Shift for 10); Tab and Shift-Tab step through the points.
// The owner loads a channel and reads the points back in curve units; the
// points are in the view's current size, so a resize scales them with it.
#include <QColor>
#include <QPointF>
#include <QWidget>

#include <vector>

namespace app {

class QuadCurveEditorView : public QWidget {
  Q_OBJECT

 public:
  explicit QuadCurveEditorView(QWidget* parent = nullptr);

  bool showOriginalCurve = false;
  std::vector<QPointF> originalCurveValues;
  std::vector<QPointF> inputCurveValues;
  std::vector<double> outputCurveXs;
  std::vector<double> outputCurveYs;
  QColor lineColor = Qt::black;
  int editingCurrentPoint = 0;
  QPointF activePoint;

  // Every 12th value and the last, as points in this view's size. The view
  // keeps nothing; the owner assigns the result.
  std::vector<QPointF> load(const std::vector<double>& channel) const;
  // outputCurveXs (0 ... 255) and outputCurveYs (0 ... 65535) from the points,
  // unclamped and unsorted.
  void commitEdits();
  void smoothControlPoints();
  void zeroControlPoints();

  // Starts an edit of a channel: its points become inputCurveValues, and the
  // channel is kept with the points it was loaded as, so that between two
  // points still in place it keeps its own values.
  void beginEdit(const std::vector<double>& channel);
  // Every point is where beginEdit put it: there is no drawing to take.
  bool isUnmoved() const { return inputCurveValues == loadedCurveValues; }
  std::vector<double> loadedValues;
  std::vector<QPointF> loadedCurveValues;
  // The channel the points stand for, as the owners' Accept stores it and
  // as the view draws it (drawnChannel of the points in curve units).
  std::vector<double> drawnValues() const;

  void setControlPoint(int index, double x, double y);
  void addControlPoint(double x, double y);
  void removeRepeatedX();

  QSize sizeHint() const override { return {400, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The points keep their place on the grid: a new size scales them.
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab and Shift-Tab pick points instead of moving the focus on.
  bool focusNextPrevChild(bool next) override;

 private:
  QPointF local(QMouseEvent* event) const;
  void removeEditedPoint();
};

}  // namespace app
