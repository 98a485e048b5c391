#pragma once
#include <QLabel>
#include <QPointF>
#include <QWidget>

namespace app {

// The eyedropper's readout, floating beside the cursor over the view that
// owns it (its parent). Made hidden with an empty frame; hiding it again is
// the owner's business. Clicks and moves pass through it.
class EyedropperBadgeView : public QWidget {
  Q_OBJECT

 public:
  explicit EyedropperBadgeView(QWidget* parent = nullptr);

  // Sets the text, sizes the badge to it (lines wrap at 600 points) and
  // places it below and to the right of the point (in `view`'s coordinates),
  // on the cursor's left near the right edge of the view's visible area and
  // above it near the bottom; then shows it.
  void show(const QString& text, QPointF point, QWidget* view);

  QLabel* label() const { return label_; }
  static constexpr int inset = 6;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
};

}  // namespace app
