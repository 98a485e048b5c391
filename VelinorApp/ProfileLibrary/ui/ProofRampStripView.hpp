#pragma once
#include "shared/measurement/CIELab.hpp"

#include <QWidget>

#include <vector>

namespace app {

// A ramp of Lab samples as a strip of swatches, lightest at the left.
// Setting `labs` does not redraw; the owner calls update().
class ProofRampStripView : public QWidget {
  Q_OBJECT
 public:
  explicit ProofRampStripView(QWidget* parent = nullptr);

  std::vector<shared::CIELab> labs;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
