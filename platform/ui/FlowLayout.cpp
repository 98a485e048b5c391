/*
 * Places items from left to right and starts a new row when the next one would cross the right
 * edge. arrange() does this for both heightForWidth(), which only measures, and setGeometry(),
 * which also moves the items, so the height promised and the height used come from the same steps.
 * The layout owns its items until takeAt() hands them out.
 */
#include "platform/ui/FlowLayout.hpp"

#include <QSpacerItem>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addSpacing(int width) { addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum)); }

void FlowLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

// Out-of-range indexes give null, which is how Qt's loops over a layout find its end.
QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// Ownership passes to the caller; the destructor relies on the null at the end to stop.
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

// The height of 0 doesn't matter, since arrange() reads only the left, top and right edges.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The widest and the tallest minimum among the items, not their sum, because each can stand on its
// own row. Hidden items and gaps don't count.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty() && !item->spacerItem()) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  int width = 0, height = 0, shown = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty() && !item->spacerItem()) continue;  // a gap counts as empty
    const QSize hint = item->sizeHint();
    width += hint.width() + (shown++ > 0 ? horizontalSpacing_ : 0);
    height = std::max(height, hint.height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  std::vector<std::pair<QLayoutItem*, QRect>> row;
  int y = area.y(), rowHeight = 0, x = area.x();
  // Items are placed only when their row is complete, since centring needs the final row height:
  // an item 20 high in a row of 30 moves down by 5.
  auto finishRow = [&] {
    if (apply)
      for (auto& [item, place] : row) {
        place.moveTop(y + (rowHeight - place.height()) / 2);
        item->setGeometry(place);
      }
    if (!row.empty()) y += rowHeight + verticalSpacing_;
    row.clear();
    rowHeight = 0;
    x = area.x();
  };
  for (QLayoutItem* item : items_) {
    if (item->isEmpty() && !item->spacerItem()) continue;
    const QSize size = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
    const bool gap = item->spacerItem() != nullptr;
    // right() is the last pixel inside, hence the + 1. In a width of 100 with spacing 6, items 40,
    // 40 and 30 wide start at 0 and 46; the third would end at 122 and wraps. The check for an
    // empty row lets an item wider than the area stand alone.
    if (!row.empty() && x + size.width() > area.right() + 1) {
      finishRow();
      // A gap that doesn't fit has done its work by ending the row.
      if (gap) continue;
    }
    if (gap && row.empty()) continue;
    row.emplace_back(item, QRect(QPoint(x, y), size));
    x += size.width() + horizontalSpacing_;
    rowHeight = std::max(rowHeight, size.height());
  }
  finishRow();
  // finishRow() adds spacing after the last row too, so it is taken off: two rows of 20 with
  // spacing 4 reach y = 48 and use 44.
  const int used = y > area.y() ? y - area.y() - verticalSpacing_ : 0;
  const QMargins m = contentsMargins();
  return used + m.top() + m.bottom();
}

}  // namespace platform
