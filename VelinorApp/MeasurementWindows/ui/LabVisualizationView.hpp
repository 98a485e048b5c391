#pragma once
// Pairs of an actual and a predicted Lab value as a red and a green dot joined
// by a red line, around the centre of the view (y up). Owners assign both
// lists, then call update(). Main thread only.

#include "shared/measurement/CIELab.hpp"

#include <QWidget>

#include <vector>

namespace app {

class LabVisualizationView : public QWidget {
  Q_OBJECT

 public:
  explicit LabVisualizationView(QWidget* parent = nullptr);

  std::vector<shared::CIELab> actualLabPoints;
  std::vector<shared::CIELab> predictedLabPoints;

  QSize sizeHint() const override { return {320, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
