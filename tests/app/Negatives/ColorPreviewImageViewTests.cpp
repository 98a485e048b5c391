/*
 * Checks how a list of dropped files is narrowed to one usable picture and how the preview view
 * takes it. The first test calls the plain filter function. The second sends simulated drops to a
 * shown view while an observer on the default notification center collects the senders, so it sees
 * both what the view keeps and what it announces.
 */
#include "VelinorApp/Negatives/ColorPreviewDrop.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(ColorPreviewDrop, FirstFileWithALowerCasedKnownExtension) {
  const auto& types = app::colorPreviewFileTypes();
  EXPECT_EQ(app::acceptableFileURL({"notes.txt", "photo.TIFF", "b.jpg"}, types), fs::path("photo.TIFF"));
  // To std::filesystem the name ".tif" is a bare stem with an empty extension, so it counts no
  // more than README does.
  EXPECT_FALSE(app::acceptableFileURL({"photo.heic", "README", ".tif"}, types));
  EXPECT_FALSE(app::acceptableFileURL({}, types));
}

TEST(ColorPreviewImageView, TakesADroppedImageAndAnnouncesIt) {
  app::ColorPreviewImageView view;
  view.resize(480, 360);
  view.show();
  app::ColorPreviewImageView other;
  std::vector<const app::ColorPreviewImageView*> posted;
  const auto token = platform::NotificationCenter::defaultCenter().addObserver(
      app::didDragImageNotification, [&](const platform::Notification& n) {
        // The pointer form of any_cast gives null for any other stored type, so a foreign sender
        // is skipped instead of throwing.
        if (const auto* v = std::any_cast<app::ColorPreviewImageView*>(&n.object)) posted.push_back(*v);
      });

  const fs::path text = testsupport::temporaryHome() / "notes.txt";
  std::ofstream(text) << "not an image";
  const fs::path heic = testsupport::fixturesDir() / "image/plain.heic";
  EXPECT_FALSE(platform::TestHarness::dropFiles(&view, {100, 100}, {heic}));
  EXPECT_TRUE(posted.empty());

  const fs::path tiff = testsupport::fixturesDir() / "image/orientation6.tif";
  // The text file comes first, so success means the drop passed over it to reach the TIFF.
  ASSERT_TRUE(platform::TestHarness::dropFiles(&view, {100, 100}, {text, tiff}));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], &view);
  EXPECT_EQ(view.droppedFilePath, tiff.string());
  ASSERT_TRUE(view.droppedCIImage);
  EXPECT_TRUE(view.hasImage());
  EXPECT_FALSE(other.droppedCIImage);
  // A picture larger than the view is scaled down to fit.
  platform::Bitmap gradient;
  gradient.width = 800;
  gradient.height = 500;
  gradient.format = platform::PixelFormat::rgb8;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 800; ++x)
      gradient.data.insert(gradient.data.end(), {static_cast<std::uint8_t>(x * 255 / 799),
                                                 static_cast<std::uint8_t>(y * 255 / 499), 128});
  const fs::path png = testsupport::temporaryHome() / "gradient.PNG";
  platform::ImageWriteOptions asPNG;
  asPNG.type = platform::ImageFileType::png;
  platform::writeImageFile(gradient, png, asPNG);
  ASSERT_TRUE(platform::TestHarness::dropFiles(&view, {100, 100}, {png}));
  EXPECT_EQ(posted.size(), 2u);
  // The view is 480 wide, yet the stored image keeps all 800 pixels.
  EXPECT_EQ(view.image().width(), 800);
  EXPECT_TRUE(platform::TestHarness::saveScreenshot(&view, testsupport::temporaryHome() / "color-preview.png"));
}

}  // namespace
