#pragma once
#include "VelinorApp/Sheets/UUID.hpp"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace app {

class ImageSelectionTableViewRowViewController;

// What a row of the layout window's image table asks of its window.
class ImageSelectionRowDelegate {
 public:
  virtual ~ImageSelectionRowDelegate() = default;
  virtual void showProfileMenu(ImageSelectionTableViewRowViewController& row, const UUID& imageID) = 0;
  virtual void editImage(const UUID& imageID) = 0;
};

// One row of the image table: thumbnail, file name, the assign-profile and
// edit buttons. It knows only which placed image it stands for and forwards
// its buttons; the delegate is held weakly, so a row whose window is gone
// ignores its buttons.
class ImageSelectionTableViewRowViewController : public QWidget {
  Q_OBJECT
 public:
  explicit ImageSelectionTableViewRowViewController(QWidget* parent = nullptr);
  ~ImageSelectionTableViewRowViewController() override;

  // Registers the row's scene, "ImageSelectionTableViewRowViewController".
  static void registerScene();

  UUID imageID = UUID::random();
  void setDelegate(std::weak_ptr<ImageSelectionRowDelegate> delegate) { delegate_ = std::move(delegate); }
  void setAssignProfileHidden(bool hidden);

  QLabel* thumbnailImageView() const { return thumbnailImageView_; }
  QLabel* fileNameLabel() const { return fileNameLabel_; }
  QPushButton* assignProfileButton() const { return assignProfileButton_; }
  QPushButton* editButton() const { return editButton_; }

  void assignProfilePressed();
  void editPressed();

 private:
  std::weak_ptr<ImageSelectionRowDelegate> delegate_;
  QLabel* thumbnailImageView_;
  QLabel* fileNameLabel_;
  QPushButton* assignProfileButton_;
  QPushButton* editButton_;
};

}  // namespace app
