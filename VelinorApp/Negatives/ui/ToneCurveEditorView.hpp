#pragma once
#include "VelinorApp/Negatives/ToneCurveEditorModel.hpp"

#include <QWidget>

namespace app {

// The image editor's five-point tone curve control: draws its model on a
// y-up canvas with the same curve evaluation the edit cube applies, and hands
// the mouse to the model. Callbacks are the model's. Main thread only.
class ToneCurveEditorView : public QWidget {
 public:
  // Draws `model` (the caller's, which must outlive the view) or one of its own.
  explicit ToneCurveEditorView(QWidget* parent = nullptr, ToneCurveEditorModel* model = nullptr);

  ToneCurveEditorModel& model() { return *model_; }
  const ToneCurveEditorModel& model() const { return *model_; }

  std::vector<Point> points() const { return model().points(); }
  bool isIdentity() const { return model().isIdentity(); }
  void setPoints(const std::optional<std::vector<Point>>& points);
  void setSelectedValue(std::optional<double> x, std::optional<double> y);
  std::optional<Point> selectedValue() const { return model().selectedValue(); }

  // The bounds in y-up view coordinates, and a widget point in them.
  Rect viewBounds() const;
  Point viewPoint(QPointF widgetPoint) const;
  QPointF widgetPoint(Point viewPoint) const;

  QSize sizeHint() const override { return {220, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ToneCurveEditorModel own_;
  ToneCurveEditorModel* model_;
};

}  // namespace app
