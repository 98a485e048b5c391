/*
 * Keeps the image queue's list in step with the sheet, and carries selection, drops, menus and
 * reordering from the list back to the sheet. fillImageQueueRows decides whether the listed rows
 * can stay, drops the rows of images that have left, refreshes the others and lets
 * appendImageQueueRows add the missing ones in short slices. Row widgets and the sources of their
 * thumbnails are kept by image ID and outlive a rebuild of the list. Each list item stores its
 * image's ID, which is how the list is checked against the document. isSyncingSelection_ marks
 * selection changes made by code, so they are not taken for the user's.
 */
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetOutput/ImageQueueTable.hpp"
#include "platform/ui/BitmapImage.hpp"
#include "platform/ui/ElidedText.hpp"
#include "platform/ui/FileDrag.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace app {

std::function<void(SheetLayoutViewController&, ImageSelectionTableViewRowViewController&, const UUID&)>
    SheetLayoutViewController::rowProfileMenuRequested =
        [](SheetLayoutViewController& controller, ImageSelectionTableViewRowViewController& row, const UUID& id) {
          // std::any gives its value back only under the exact type it was stored with, hence the
          // cast to a plain QWidget pointer.
          if (auto domain = controller.integrationDomain())
            domain->showProfileMenu(id, std::any(static_cast<QWidget*>(row.assignProfileButton())));
        };

namespace {

// One delegate serves all rows, which is why the image ID comes with each call. It holds a plain
// reference, so the controller has to outlive every use of it.
class RowDelegate : public ImageSelectionRowDelegate {
 public:
  explicit RowDelegate(SheetLayoutViewController& owner) : owner_(owner) {}
  void showProfileMenu(ImageSelectionTableViewRowViewController& row, const UUID& imageID) override {
    // Without an integration domain there is no profile menu.
    if (!owner_.integrationDomain() || !SheetLayoutViewController::rowProfileMenuRequested) return;
    // The check above covers the hook as well, because calling an empty std::function throws.
    SheetLayoutViewController::rowProfileMenuRequested(owner_, row, imageID);
  }
  void editImage(const UUID& imageID) override { owner_.editImage(imageID); }

 private:
  SheetLayoutViewController& owner_;
};

// Gives a null pixmap when there is no bitmap to draw. For a side of 40, a 1600 by 1200 preview is
// picked down to 80 by 60 and then smoothed to 40 by 30; one of 160 pixels or less goes straight
// to the smooth pass.
QPixmap thumbnail(const SourceImageCache::Entry& entry, int side) {
  if (!entry.nsImage) return {};
  const QImage image = platform::BitmapImage::wrap(*entry.nsImage);
  if (image.isNull()) return {};
  // A preview is up to 1600 pixels: picked down to twice the side first,
  // the smooth pass then costs the thumbnail's size, not the preview's.
  const QImage near = std::max(image.width(), image.height()) > 4 * side
                          ? image.scaled(2 * side, 2 * side, Qt::KeepAspectRatio, Qt::FastTransformation)
                          : image;
  return QPixmap::fromImage(near.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Compared by owner: a preview freed since still differs from any new one.
bool sameBitmap(const std::weak_ptr<const platform::Bitmap>& made, const std::shared_ptr<const platform::Bitmap>& now) {
  // Ownership order still tells an expired pointer apart, where lock() would only give null and a
  // raw address could have been used again. Two empty pointers count as the same, so a row without
  // a preview is not redone each time.
  return !made.owner_before(now) && !now.owner_before(made);
}

}  // namespace

// Makes the row on first request and returns the same one afterwards. It starts hidden under the
// controller and lives until fillImageQueueRows finds its image gone from the sheet.
ImageSelectionTableViewRowViewController& SheetLayoutViewController::rowController(const UUID& imageID) {
  if (auto it = rowControllers_.find(imageID); it != rowControllers_.end()) return *it->second;
  if (!rowDelegate_) rowDelegate_ = std::make_shared<RowDelegate>(*this);
  auto* row = new ImageSelectionTableViewRowViewController(this);
  row->hide();
  row->imageID = imageID;
  row->setDelegate(rowDelegate_);
  // The table is narrow: the name takes a line of its own beside the
  // thumbnail, the buttons the line below. A long profile title gives way,
  // elided, down to the width "Assign Profile…" takes.
  auto* profileButton = row->assignProfileButton();
  profileButton->setMinimumWidth(profileButton->sizeHint().width());
  profileButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // A widget takes a new layout only once the old one is gone. The labels and buttons belong to
  // the row, not to its layout, so they survive the deletion.
  delete row->layout();
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  grid->addWidget(row->thumbnailImageView(), 0, 0, 2, 1, Qt::AlignVCenter);
  grid->addWidget(row->fileNameLabel(), 0, 1, 1, 2);
  grid->addWidget(profileButton, 1, 1);
  grid->addWidget(row->editButton(), 1, 2);
  grid->setColumnStretch(1, 1);
  rowControllers_.emplace(imageID, row);
  return *row;
}

// True when the listed rows match the first images of the sheet, one by one. With A and B listed,
// a sheet of A, B, C passes and one of B, A, C does not; an empty list passes.
bool SheetLayoutViewController::imageQueueListsSheetOrder() const {
  const auto& images = sheetView_->model().document().images;
  const int listed = imageQueueTableView->count();
  if (static_cast<std::size_t>(listed) > images.size()) return false;
  for (int i = 0; i < listed; ++i)
    if (imageQueueTableView->item(i)->data(Qt::UserRole).toString().toStdString() !=
        images[static_cast<std::size_t>(i)].id().uuidString())
      return false;
  return true;
}

void SheetLayoutViewController::fillImageQueueRows() {
  const auto& document = sheetView_->model().document();
  // Rows already listed in the sheet's order stay, and the images added
  // after them get rows of their own: adding is not a rebuild of the table.
  // Any other change lists every row afresh.
  if (!imageQueueListsSheetOrder()) {
    // Rows are kept by the controller; the table owns only the holder each
    // row sits in, and deletes those when it is cleared.
    for (auto& [id, row] : rowControllers_) {
      row->hide();
      row->setParent(this);
    }
    imageQueueTableView->clear();
  }
  std::set<UUID> onSheet;
  for (const auto& image : document.images) onSheet.insert(image.id());
  // No row deleted here is still in the list: either the list was just cleared, or each listed row
  // matched an image on the sheet. erase returns the next iterator, so the loop advances by hand
  // only for rows that stay.
  for (auto it = rowControllers_.begin(); it != rowControllers_.end();) {
    if (onSheet.contains(it->first)) {
      ++it;
      continue;
    }
    thumbnailSources_.erase(it->first);
    delete it->second;
    it = rowControllers_.erase(it);
  }
  const auto listed = static_cast<std::size_t>(imageQueueTableView->count());
  // The index is in range because the list is either empty or no longer than the sheet's images.
  for (std::size_t i = 0; i < listed; ++i) showInRow(rowController(document.images[i].id()), document.images[i]);
  appendImageQueueRows();
}

// Also refreshes rows already listed, so it has to be cheap when little has changed.
void SheetLayoutViewController::showInRow(ImageSelectionTableViewRowViewController& row, const PlacedImage& image) {
  const auto& document = sheetView_->model().document();
  row.imageID = image.id();
  platform::ElidedText::setText(row.fileNameLabel(), QString::fromStdString(image.sourceURL.filename().string()));
  const auto entry = cache_->cachedEntry(image.sourceURL);
  const std::shared_ptr<const platform::Bitmap> preview = entry ? entry->nsImage : nullptr;
  const int side = row.thumbnailImageView()->width();
  auto made = thumbnailSources_.find(image.id());
  // Scaling is the costly part, so the thumbnail is made again only for another bitmap or another
  // side length.
  if (made == thumbnailSources_.end() || made->second.side != side || !sameBitmap(made->second.preview, preview)) {
    row.thumbnailImageView()->setPixmap(entry ? thumbnail(*entry, side) : QPixmap());
    thumbnailSources_[image.id()] = {preview, side};
  }
  platform::ElidedText::setText(row.assignProfileButton(),
                                QString::fromStdString(ImageQueueTable::profileButtonTitle(document, image)));
  row.setAssignProfileHidden(state_.rowProfileControlsHidden);
}

void SheetLayoutViewController::appendImageQueueRows() {
  const auto& images = sheetView_->model().document().images;
  // A slice at a time: the rows of hundreds of images added at once follow
  // in the next turns of the event loop, which the window answers between.
  QElapsedTimer making;
  making.start();
  for (auto i = static_cast<std::size_t>(imageQueueTableView->count()); i < images.size(); ++i) {
    // Checked before each row, so a slice can run past 20 ms by the row it is working on.
    if (making.elapsed() >= 20) {
      // Allows one pending continuation at a time, even if the rows are filled again before it
      // runs.
      if (!rowsDue_) {
        rowsDue_ = true;
        QTimer::singleShot(0, this, [this] {
          rowsDue_ = false;
          // The sheet may have changed between two turns. If the listed rows no longer match its
          // start, appending would mix up the order, so the table is reloaded.
          if (!imageQueueListsSheetOrder()) return reloadImageQueue();
          // Adding rows can disturb the table's selection. The flag keeps that from reaching the
          // sheet, and syncTableSelection then brings in the rows that were not there before.
          isSyncingSelection_ = true;
          appendImageQueueRows();
          isSyncingSelection_ = false;
          syncTableSelection();
        });
      }
      return;
    }
    const auto& image = images[i];
    auto& row = rowController(image.id());
    showInRow(row, image);
    auto* item = new QListWidgetItem(imageQueueTableView);
    item->setSizeHint(QSize(0, ImageQueueTable::rowHeight));
    item->setData(Qt::UserRole, QString::fromStdString(image.id().uuidString()));
    item->setData(Qt::AccessibleTextRole, QString::fromStdString(image.sourceURL.filename().string()));
    // Rows take drops between them only: a drop on a row lands above it.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // This makes the holder the row's parent, and the holder is deleted with its item. The row
    // therefore has to be moved out before the list is cleared.
    layout->addWidget(&row);
    row.show();
    imageQueueTableView->setItemWidget(item, holder);
  }
}

// The flag stops the echo in both directions: changes made by code are ignored here, and it is set
// while the model takes the new selection, which may report back to the table. A current row of -1
// means no anchor row.
void SheetLayoutViewController::syncSheetSelectionFromTable() {
  if (isSyncingSelection_ || !imageQueueTableView) return;
  std::vector<int> rows;
  for (const QModelIndex& index : imageQueueTableView->selectionModel()->selectedRows()) rows.push_back(index.row());
  const int current = imageQueueTableView->currentRow();
  auto& model = sheetView_->model();
  const auto selection = ImageQueueTable::sheetSelection(
      rows, current >= 0 ? std::optional<int>(current) : std::nullopt, model.document().images);
  isSyncingSelection_ = true;
  model.setSelection(selection.ids, selection.anchor);
  isSyncingSelection_ = false;
}

std::vector<std::filesystem::path> SheetLayoutViewController::droppedImageURLs(const QMimeData& data) const {
  return SheetViewModel::droppedImageURLs(platform::FileDrag::files(&data));
}

// Rows dragged within the table are moved; files from elsewhere are copied in, if at least one is
// a usable image.
Qt::DropAction SheetLayoutViewController::validateImageQueueDrop(const QMimeData& data, bool fromThisTable) const {
  if (fromThisTable) return Qt::MoveAction;
  return droppedImageURLs(data).empty() ? Qt::IgnoreAction : Qt::CopyAction;
}

// Rows from this table come as image IDs and go to moveImages with the drop row; files from
// elsewhere are added to the sheet as new images.
bool SheetLayoutViewController::acceptImageQueueDrop(const QMimeData& data, int row, bool fromThisTable) {
  if (fromThisTable) {
    const QByteArray payload = data.data(QString::fromLatin1(ImageQueueTable::rowType));
    return moveImages(ImageQueueTable::payloadIDs(payload.toStdString()), row);
  }
  const auto urls = droppedImageURLs(data);
  if (urls.empty()) return false;
  sheetView_->model().addImages(urls, true);
  return true;
}

// Carries IDs instead of row numbers, so the drop still finds its images if the rows have shifted.
// Rows outside the sheet's images are skipped, and nullptr means nothing is left to drag.
QMimeData* SheetLayoutViewController::imageQueueRowData(const std::vector<int>& rows) const {
  const auto& images = sheetView_->model().document().images;
  std::vector<UUID> ids;
  for (int row : rows)
    if (row >= 0 && static_cast<std::size_t>(row) < images.size()) ids.push_back(images[static_cast<std::size_t>(row)].id());
  if (ids.empty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(ImageQueueTable::rowType), QByteArray::fromStdString(ImageQueueTable::rowPayload(ids)));
  return data;
}

void SheetLayoutViewController::imageQueueMenuNeedsUpdate(QMenu& menu, int clickedRow) {
  menu.clear();
  const auto& images = sheetView_->model().document().images;
  if (clickedRow < 0 || static_cast<std::size_t>(clickedRow) >= images.size()) return;
  // A click on a row outside the selection selects that row alone, while a click on a selected one
  // keeps the whole selection for the command.
  if (QListWidgetItem* item = imageQueueTableView->item(clickedRow); item && !item->isSelected()) {
    imageQueueTableView->clearSelection();
    imageQueueTableView->setCurrentItem(item);
    item->setSelected(true);
  }
  imageQueueTableView->setFocus(Qt::PopupFocusReason);
  // The sheet view's own menu, so its commands act on the sheet selection.
  QMenu* source = sheetView_->imageContextMenu();
  for (QAction* action : source->actions()) {
    // The source menu is deleted below and would take its own actions with it, so each is handed
    // to the shown menu first.
    action->setParent(&menu);
    menu.addAction(action);
  }
  source->deleteLater();
}

// The images, selection and anchor are copied before the change, since the undo step needs the
// state it returns to. When moved gives no new order, nothing is changed and no undo step is
// registered.
bool SheetLayoutViewController::moveImages(const std::vector<UUID>& ids, int row) {
  auto& model = sheetView_->model();
  const auto previous = model.document().images;
  const auto reordered = ImageQueueTable::moved(previous, ids, row);
  if (!reordered) return false;
  const auto selection = model.selectedIDs();
  const auto anchor = model.anchorID();
  model.mutateDocument([&](SheetDocument& document) { document.images = *reordered; });
  model.registerSnapshotUndo("Reorder Images", previous, selection, anchor);
  reloadImageQueue();
  updateStatusLine();
  return true;
}

}  // namespace app
