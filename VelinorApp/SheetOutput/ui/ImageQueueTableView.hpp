#pragma once
#include <QListWidget>

#include <functional>
#include <vector>

class QMenu;
class QMimeData;

namespace app {

// The layout window's image list with row drags and file drops. It moves
// nothing itself: the controller answers what a drop may do and performs it.
class ImageQueueTableView : public QListWidget {
  Q_OBJECT
 public:
  explicit ImageQueueTableView(QWidget* parent = nullptr);

  // Whether the drag comes from this table; the drop's operation.
  std::function<Qt::DropAction(const QMimeData&, bool fromThisTable)> validateDrop;
  // The row the drop lands above; true when it did something.
  std::function<bool(const QMimeData&, int row, bool fromThisTable)> acceptDrop;
  // The drag data of these rows.
  std::function<QMimeData*(const std::vector<int>& rows)> rowData;
  // The context menu is about to show for the row under the pointer (-1 below the last).
  std::function<void(QMenu&, int clickedRow)> menuNeedsUpdate;

  // The row a drop at this point lands above: a drop on a row goes above it,
  // near its lower edge above the next one, below the last row at the end.
  int dropRow(const QPoint& viewportPoint) const;

 protected:
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace app
