/*
 * A list whose rows can be dragged to a new place and which takes dropped URLs. It handles only
 * the Qt events and the row arithmetic; the owner's callbacks supply the drag data, judge and
 * carry out drops, and fill the context menu. A callback that is not set means no drag, a refused
 * drop or no menu.
 */
#include "VelinorApp/SheetOutput/ui/ImageQueueTableView.hpp"

#include "VelinorApp/SheetOutput/ImageQueueTable.hpp"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

namespace app {

ImageQueueTableView::ImageQueueTableView(QWidget* parent) : QListWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

QStringList ImageQueueTableView::mimeTypes() const {
  return {QString::fromLatin1(ImageQueueTable::rowType), QStringLiteral("text/uri-list")};
}

QMimeData* ImageQueueTableView::mimeData(const QList<QListWidgetItem*>& items) const {
  std::vector<int> rows;
  for (auto* item : items) rows.push_back(row(item));
  // The selection may come in any order; rows picked as 5 and then 2 are handed over as 2, 5, in
  // list order.
  std::sort(rows.begin(), rows.end());
  return rowData ? rowData(rows) : nullptr;
}

void ImageQueueTableView::startDrag(Qt::DropActions) {
  QMimeData* data = mimeData(selectedItems());
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Moves within the application, copies outside it; the drop target has
  // already reordered the sheet, so nothing is removed here.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Gives the row to insert before; where no row lies under the point, that is the end of the list.
// The switch to the next row comes three quarters of the way down: in a row 40 high starting at y
// 0, the centre is 19 and the limit 29, so 29 still gives this row and 30 the next.
int ImageQueueTableView::dropRow(const QPoint& viewportPoint) const {
  const QModelIndex index = indexAt(viewportPoint);
  if (!index.isValid()) return count();
  const QRect rect = visualRect(index);
  return viewportPoint.y() > rect.center().y() + rect.height() / 4 ? index.row() + 1 : index.row();
}

void ImageQueueTableView::dragEnterEvent(QDragEnterEvent* event) {
  const Qt::DropAction action = validateDrop ? validateDrop(*event->mimeData(), event->source() == this) : Qt::IgnoreAction;
  if (action == Qt::IgnoreAction) return event->ignore();
  event->setDropAction(action);
  event->accept();
}

// Judged again on every move. The base class is not called, so its own rules for accepting a drag
// do not apply.
void ImageQueueTableView::dragMoveEvent(QDragMoveEvent* event) {
  const Qt::DropAction action = validateDrop ? validateDrop(*event->mimeData(), event->source() == this) : Qt::IgnoreAction;
  if (action == Qt::IgnoreAction) return event->ignore();
  event->setDropAction(action);
  event->accept();
  viewport()->update();
}

void ImageQueueTableView::dropEvent(QDropEvent* event) {
  const bool fromThisTable = event->source() == this;
  const int row = dropRow(event->position().toPoint());
  // acceptDrop makes the change itself. QListWidget's own drop handling is bypassed, as it would
  // move or insert items a second time.
  if (!acceptDrop || !acceptDrop(*event->mimeData(), row, fromThisTable)) return event->ignore();
  event->setDropAction(fromThisTable ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void ImageQueueTableView::contextMenuEvent(QContextMenuEvent* event) {
  // popup() returns at once, so the menu has to outlive this call; it deletes itself when it
  // closes.
  auto* menu = new QMenu(this);
  menu->setObjectName("imageQueueContextMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QModelIndex index = indexAt(event->pos());
  // A click on the empty area passes -1, so the callback must check the row before using it.
  if (menuNeedsUpdate) menuNeedsUpdate(*menu, index.isValid() ? index.row() : -1);
  if (menu->isEmpty()) {
    // A menu that is never shown never closes, so WA_DeleteOnClose would not free it.
    delete menu;
    return;
  }
  menu->popup(event->globalPos());
}

}  // namespace app
