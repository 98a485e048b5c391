/*
 * Builds one table row from a thumbnail, a file name and two buttons, and passes button presses to
 * a weakly held delegate together with the row's image id. The owner fills the labels through the
 * accessors and sets the id and the delegate; until a delegate is set, presses do nothing.
 */
#include "VelinorApp/PrintQueue/ui/ImageSelectionTableViewRowViewController.hpp"

#include "platform/ui/SceneRegistry.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace app {

ImageSelectionTableViewRowViewController::ImageSelectionTableViewRowViewController(QWidget* parent)
    : QWidget(parent) {
  setObjectName("ImageSelectionTableViewRowViewController");
  thumbnailImageView_ = new QLabel(this);
  thumbnailImageView_->setObjectName("thumbnailImageView");
  thumbnailImageView_->setFixedSize(36, 36);
  thumbnailImageView_->setAlignment(Qt::AlignCenter);
  fileNameLabel_ = new QLabel(this);
  fileNameLabel_->setObjectName("fileNameLabel");
  // A long file name gives way; the buttons keep their whole titles.
  fileNameLabel_->setMinimumWidth(0);
  // Ignored drops the label's text width from the layout's reckoning, so a long name cannot widen
  // the row.
  fileNameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  assignProfileButton_ = new QPushButton("Assign Profile\xE2\x80\xA6", this);
  assignProfileButton_->setObjectName("assignProfileButton");
  editButton_ = new QPushButton("Edit", this);
  editButton_->setObjectName("editButton");
  // Minimum makes the size hint the least width, which keeps the titles from being cut when the
  // row is narrow.
  for (auto* button : {assignProfileButton_, editButton_}) button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(thumbnailImageView_);
  // The single stretch factor gives the label whatever width the other widgets leave.
  layout->addWidget(fileNameLabel_, 1);
  layout->addWidget(assignProfileButton_);
  layout->addWidget(editButton_);
  connect(assignProfileButton_, &QPushButton::clicked, this, [this] { assignProfilePressed(); });
  connect(editButton_, &QPushButton::clicked, this, [this] { editPressed(); });
}

ImageSelectionTableViewRowViewController::~ImageSelectionTableViewRowViewController() = default;

void ImageSelectionTableViewRowViewController::registerScene() {
  // The factory makes a row without parent or delegate; whoever asks for the scene must supply
  // both.
  platform::SceneRegistry::shared().registerScene("ImageSelectionTableViewRowViewController", "", [] {
    return std::make_unique<ImageSelectionTableViewRowViewController>();
  });
}

void ImageSelectionTableViewRowViewController::setAssignProfileHidden(bool hidden) {
  assignProfileButton_->setHidden(hidden);
}

void ImageSelectionTableViewRowViewController::assignProfilePressed() {
  // The locked pointer keeps the delegate alive through the call. The id is passed as a copy, so
  // the reference stays good even if the call changes or destroys this row.
  if (auto delegate = delegate_.lock()) delegate->showProfileMenu(*this, UUID(imageID));
}

void ImageSelectionTableViewRowViewController::editPressed() {
  if (auto delegate = delegate_.lock()) delegate->editImage(UUID(imageID));
}

}  // namespace app
