#pragma once
// A horizontal two-knob slider selecting a sub-range of [minValue, maxValue];
// the part of the bar between the knobs is filled. Drawn in y-up view
// coordinates. Main thread only.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class RangeSlider : public QWidget {
  Q_OBJECT

 public:
  struct SelectionRange {
    double start = 0;
    double end = 1;
    bool operator==(const SelectionRange&) const = default;
  };
  enum class DraggedSlider { start, end };
  enum class RangeSliderKnobStyle { square, circular };
  enum class RangeSliderColorStyle { grayscale, aqua };

  // A key-value notice for "start", "end" or "length": before the change
  // (willChange) or after it.
  using Observer = std::function<void(const std::string& key, bool willChange)>;
  // Observers stay registered while their token lives.
  using ObserverToken = std::shared_ptr<Observer>;

  explicit RangeSlider(QWidget* parent = nullptr);

  bool enabled = true;
  std::function<void(RangeSlider&)> onControlChanged;
  bool snapsToIntegers = false;
  bool inclusiveLengthForSnapTo = true;
  bool allowClicksOnBarToMoveSliders = true;
  RangeSliderColorStyle colorStyle = RangeSliderColorStyle::grayscale;

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  void setMinValue(double value);
  void setMaxValue(double value);
  RangeSliderKnobStyle knobStyle() const { return knobStyle_; }
  void setKnobStyle(RangeSliderKnobStyle style);

  SelectionRange selection() const { return selection_; }
  std::optional<DraggedSlider> currentSliderDragging() const { return currentSliderDragging_; }

  // In the caller's units. The setters store a fraction without clamping or
  // ordering; a value that is not finite is ignored.
  double start() const;
  double end() const;
  double length() const { return end() - start(); }
  void setStart(double value);
  void setEnd(double value);

  [[nodiscard]] ObserverToken observe(Observer observer);

  // In y-up view coordinates.
  QRectF startKnobRect() const;
  QRectF endKnobRect() const;
  // Moves the knob of the current gesture to the point's x (y-up view
  // coordinates); the other knob is pushed along.
  void drag(QPointF to);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void changeSelection(SelectionRange next);
  void selectionWillChange(SelectionRange next);
  void selectionDidChange(SelectionRange old);
  void notify(const std::string& key, bool willChange);
  double knobWidth() const;
  double knobHalfWidth() const;
  QRectF knobRect(double x) const;

  double minValue_ = 0;
  double maxValue_ = 1;
  RangeSliderKnobStyle knobStyle_ = RangeSliderKnobStyle::square;
  SelectionRange selection_;
  std::optional<DraggedSlider> currentSliderDragging_;
  std::vector<std::weak_ptr<Observer>> observers_;
};

}  // namespace app
