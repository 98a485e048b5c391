#pragma once
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace app {

// A row of exclusive segments with an index each, as the layout window's
// mode switches need: segments can be disabled, and none may be selected.
class SegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

  int segmentCount() const;
  void setLabels(const QStringList& labels);
  QString label(int segment) const;
  // -1 when none is selected.
  int selectedSegment() const;
  void setSelectedSegment(int segment);
  void setSegmentEnabled(int segment, bool enabled);
  bool isSegmentEnabled(int segment) const;
  QToolButton* button(int segment) const;

 signals:
  // The user chose a segment.
  void activated(int segment);

 private:
  QHBoxLayout* layout_;
  QButtonGroup* group_;
};

}  // namespace app
