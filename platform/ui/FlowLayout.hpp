#pragma once
#include <QLayout>
#include <QList>

namespace platform {

// A row of controls that wraps onto further rows when the window is too
// narrow for it, so a tool row never makes its window wider than the screen.
// Items keep their preferred sizes and are centred on their row's height;
// a gap (addSpacing) that would start a row is left out. The row wants the
// width of all its items side by side and needs that of its widest one.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 6, int verticalSpacing = 4);
  ~FlowLayout() override;

  void addSpacing(int width);

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in rect (placing them when apply is set); returns the
  // height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int horizontalSpacing_;
  int verticalSpacing_;
};

}  // namespace platform
