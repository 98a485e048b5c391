#pragma once
// A levels control: black and white points (fractions 0 ... 1, at least 0.02
// apart) and a gamma handle between them (gamma 0.1 ... 10). Holding Option
// (Alt) while dragging the black or white handle publishes a threshold
// preview. Drawn in y-up view coordinates. Main thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ModifierFlagsMonitor;
}

namespace app {

struct LevelsThresholdPreview {
  enum class Kind { blackPoint, whitePoint };
  Kind kind = Kind::blackPoint;
  double value = 0;
  bool operator==(const LevelsThresholdPreview&) const = default;
};

class LevelsSlider : public QWidget {
  Q_OBJECT

 public:
  enum class Handle { black, white, gamma };
  static constexpr double minGap = 0.02;
  static constexpr double gammaMin = 0.1;
  static constexpr double gammaMax = 10;
  static constexpr double knobInset = 1.5;
  static constexpr double trackHeight = 5;

  explicit LevelsSlider(QWidget* parent = nullptr);
  ~LevelsSlider() override;

  // After every change the user makes; never for the setters.
  std::function<void(LevelsSlider&)> onChange;
  std::optional<LevelsThresholdPreview> thresholdPreview;
  bool optionDown = false;
  bool enabled = true;

  double black() const { return black_; }
  double white() const { return white_; }
  double gamma() const { return gamma_; }
  // Clamped to keep the invariant; a value that is not finite is ignored.
  void setBlack(double value);
  void setWhite(double value);
  void setGamma(double value);
  void setValues(double black, double white, double gamma);
  std::optional<Handle> dragging() const { return dragging_; }

  // Geometry in y-up view coordinates.
  double knobRadius() const;
  QRectF trackRect() const;
  double position(double fraction) const;
  double gammaPosition() const;

  QSize sizeHint() const override { return {200, 22}; }

  // Option pressed or released (from the modifier monitor).
  void optionChanged(bool down);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void dragUpdate(double x, bool option);

  double black_ = 0;
  double white_ = 1;
  double gamma_ = 1;
  std::optional<Handle> dragging_;
  std::unique_ptr<platform::ModifierFlagsMonitor> flagsMonitor_;
};

}  // namespace app
