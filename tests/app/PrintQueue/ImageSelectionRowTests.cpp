/*
 * Clicks the buttons of image rows and checks that each click reaches the delegate with that row's
 * own image ID. A recording delegate keeps the calls, so clicks on two rows can be told apart and
 * counted. Rows hold their delegate weakly, and dropping the test's pointer stands for the window
 * closing.
 */
#include "VelinorApp/PrintQueue/ui/ImageSelectionTableViewRowViewController.hpp"
#include "platform/ui/SceneRegistry.hpp"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using app::ImageSelectionTableViewRowViewController;

struct RecordingDelegate : app::ImageSelectionRowDelegate {
  void showProfileMenu(ImageSelectionTableViewRowViewController& row, const app::UUID& imageID) override {
    profileMenus.emplace_back(&row, imageID);
  }
  void editImage(const app::UUID& imageID) override { edits.push_back(imageID); }
  // Holds calls in the order they came; the row pointers are not owned.
  std::vector<std::pair<ImageSelectionTableViewRowViewController*, app::UUID>> profileMenus;
  std::vector<app::UUID> edits;
};

TEST(ImageSelectionRowTest, RowsForwardTheirOwnImagesWhileTheWindowLives) {
  ImageSelectionTableViewRowViewController::registerScene();
  auto made = platform::SceneRegistry::shared().instantiateAs<ImageSelectionTableViewRowViewController>(
      "ImageSelectionTableViewRowViewController", "");
  ASSERT_NE(made, nullptr);
  // A second row, built directly rather than by the registry, must get a different image ID.
  ImageSelectionTableViewRowViewController other;
  EXPECT_NE(made->imageID, other.imageID);

  auto delegate = std::make_shared<RecordingDelegate>();
  made->setDelegate(delegate);
  other.setDelegate(delegate);
  made->editButton()->click();
  other.editButton()->click();
  made->assignProfileButton()->click();
  EXPECT_EQ(delegate->edits, (std::vector<app::UUID>{made->imageID, other.imageID}));
  ASSERT_EQ(delegate->profileMenus.size(), 1u);
  EXPECT_EQ(delegate->profileMenus[0].first, made.get());
  EXPECT_EQ(delegate->profileMenus[0].second, made->imageID);

  // Hidden before it was ever shown, and still hidden once shown.
  made->setAssignProfileHidden(true);
  made->show();
  EXPECT_FALSE(made->assignProfileButton()->isVisible());

  // The window is gone: the buttons do nothing.
  const std::weak_ptr<RecordingDelegate> gone = delegate;
  delegate.reset();
  // Had either row kept a shared pointer, the delegate would still be alive here.
  EXPECT_TRUE(gone.expired());
  EXPECT_NO_THROW(other.editButton()->click());
  EXPECT_NO_THROW(other.assignProfileButton()->click());
}

}  // namespace
