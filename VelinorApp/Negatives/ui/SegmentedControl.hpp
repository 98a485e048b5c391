#pragma once
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QToolButton;

namespace app {

// A row of exclusive segments, one selected; the preview windows' mode
// controls. Selecting by code calls nothing.
class SegmentedControl : public QWidget {
 public:
  SegmentedControl(const std::vector<QString>& titles, QWidget* parent = nullptr);

  // Told the new index when the user picks a segment.
  std::function<void(int)> onChange;

  int selectedSegment() const;
  void setSelectedSegment(int index);
  void setSegmentEnabled(int index, bool enabled);
  bool isSegmentEnabled(int index) const;
  int segmentCount() const { return static_cast<int>(buttons_.size()); }
  // The segment's button, for tests that click it.
  QToolButton* segment(int index) const;

 private:
  QButtonGroup* group_;
  std::vector<QToolButton*> buttons_;
};

}  // namespace app
