#pragma once
// The grid of the "Measured Patches" panel: one square per reading, row 0 at
// the top, and a readout of the reading under the pointer.

#include "VelinorApp/MeasurementWindows/MeasuredPatchGrid.hpp"

#include <QWidget>

class QLabel;

namespace app {

class MeasuredPatchGridView : public QWidget {
public:
  explicit MeasuredPatchGridView(QWidget* parent = nullptr);

  MeasuredPatchGrid grid;

  void rebuildLayout() { grid.rebuildLayout(); }
  std::string summaryText() const { return grid.summaryText(); }
  // An index outside the samples does nothing.
  void showReadout(std::size_t index, QPointF at);
  QLabel* readout() const { return readout_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void configureReadout();
  QLabel* readout_;
};

}  // namespace app
