#pragma once
// A row of swatches from Lab values; while the mouse button is down the Lab
// numbers of the swatch under the pointer show beside it. Drawn in y-up view
// coordinates. Main thread only.
#include "shared/measurement/CIELab.hpp"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace app {

// What the curve blending window keeps on the view; the view never calls it.
class ColorSampleViewDelegate {
 public:
  virtual ~ColorSampleViewDelegate() = default;
};

class ColorSampleView : public QWidget {
  Q_OBJECT

 public:
  explicit ColorSampleView(QWidget* parent = nullptr);

  std::shared_ptr<ColorSampleViewDelegate> delegate;
  double patchHeight = 20;
  double patchWidth = 20;
  // Owners assign, then call update().
  std::vector<shared::CIELab> colorSamples;
  QLabel* label() const { return label_; }

  // Places and fills the read-out for a point in y-up view coordinates.
  void showSampleLabel(QPointF at, const shared::CIELab& lab);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The sample under the pointer, or -1.
  long sampleIndex(double x) const;
  void track(QMouseEvent* event);
  QLabel* label_;
};

}  // namespace app
