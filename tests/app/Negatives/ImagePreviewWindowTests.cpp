/*
 * Runs the image preview window from a dropped photo to saved files. The fixture gives the
 * controller its measurements and correction curve, shows the window and drops a generated PNG, so
 * a test starts with a picture open. Segment clicks and the Dmax box then change the toning, which
 * is read from the displayed pixels. Saving goes through a Qt file panel for the successful writes
 * and through a scripted presenter for the failing one, and the written files are checked with
 * command-line tools or read back.
 */
#include "VelinorApp/CurveEditors/ui/FWDropView.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/ui/ImagePreviewViewController.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/ui/FilePanelDialog.hpp"
#include "platform/ui/QtFilePanelPresenter.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/Negatives/WindowTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using negatives_test::answerSavePanel;
using negatives_test::hasTool;
using negatives_test::run;
using app::ImagePreviewViewController;
using negatives_test::child;
using platform::TestHarness;
using shared::CIELab;

// Paper at L* 95 down to a black of L* 20, neutral.
std::vector<CIELab> measured() {
  std::vector<CIELab> r;
  // The last step, i = 15, gives 95 - 75 = 20.
  for (int i = 0; i < 16; ++i) r.emplace_back(95 - 5.0 * i, 0, 0);
  return r;
}

class ImagePreviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testsupport::temporaryHome();
    ImagePreviewViewController::registerScene();
    auto controller = platform::SceneRegistry::shared().instantiateAs<ImagePreviewViewController>(
        ImagePreviewViewController::sceneName, ImagePreviewViewController::identifier);
    ASSERT_NE(controller, nullptr);
    controller_ = controller.get();
    // One scripted presenter fills both roles, so alerts and file panels are recorded in the same
    // object.
    controller_->setPresenters(&presenter_, &presenter_);
    // As the linearization window's hand-over does.
    controller_->setOriginalMeasurements(measured());
    controller_->setCorrectionCurve(std::vector<double>{0, 50, 100});
    window_ = new platform::SceneWindow(std::move(controller));
    window_->resize(900, 620);
    window_->show();
    auto* view = controller_->mainImageView();
    // The drop needs the shown window, since it aims at the centre of the laid-out view. It opens
    // the picture that the tests expect under the name Photo.
    EXPECT_TRUE(TestHarness::dropFiles(view, view->rect().center(), {negatives_test::writePhoto(home_ / "Photo.png")}));
  }
  void TearDown() override {
    delete window_;
    platform::SceneRegistry::shared().removeAll();
  }
  app::SegmentedControl* segments() { return child<app::SegmentedControl>(controller_, "colorPreviewSelectionControl"); }
  QCheckBox* dmax() { return child<QCheckBox>(controller_, "simulateDmaxButton"); }
  // The preview's white sky corner, as shown.
  QColor white() { return controller_->mainImageView()->image().pixelColor(299, 199); }

  fs::path home_;
  platform::ScriptedPresenter presenter_;
  ImagePreviewViewController* controller_ = nullptr;
  platform::SceneWindow* window_ = nullptr;
};

TEST_F(ImagePreviewWindowTest, SegmentsToneWithTheRampsAndDmaxKeepsThePapersRange) {
  ASSERT_TRUE(controller_->model().ciImage);
  EXPECT_EQ(controller_->model().sourceImageName, "Photo");
  // The Dmax box belongs to the two segments that stretch their ramp, 1 and 2. Segment 0 has no
  // toning and segment 3 uses its ramp unstretched.
  const struct {
    int segment;
    bool dmaxShown;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}};
  for (const auto& c : cases) {
    segments()->button(c.segment)->click();
    EXPECT_EQ(dmax()->isVisible(), c.dmaxShown) << c.segment;
    EXPECT_TRUE(curveeditors_test::screenshot(window_, "image-preview-" + std::to_string(c.segment)));
  }
  // Stretched, the photo's white is paper white; with Dmax it is the paper's L* 95.
  segments()->button(2)->click();
  EXPECT_GE(white().red(), 253);
  dmax()->click();
  ASSERT_TRUE(controller_->model().simulateDmax);
  // A neutral L* 95 is about 241 in sRGB, clearly below the 253 or more of the stretched white.
  EXPECT_NEAR(white().red(), 242, 3);
  EXPECT_TRUE(curveeditors_test::screenshot(window_, "image-preview-2-dmax"));
  // Segment 3 ignores the check box: the corrected ramp as measured.
  segments()->button(3)->click();
  EXPECT_FALSE(dmax()->isVisible());
  // The box is hidden but still checked from the step before. The white stays at the paper's
  // value.
  EXPECT_NEAR(white().red(), 242, 3);

  // A ramp notification with an empty second ramp replaces the measured ramp only.
  std::vector<CIELab> warm = measured();
  // Raising b makes the ramp yellowish, so its arrival shows both in the model and as more red
  // than blue in the picture.
  for (auto& lab : warm) lab.b = 12;
  platform::NotificationCenter::defaultCenter().post(app::NotificationNames::updatedColorInkArrays,
                                                     std::vector<std::vector<CIELab>>{warm, {}});
  // Checked straight after the post with no event loop in between, so the controller has to take
  // the ramps over during the call.
  EXPECT_EQ(controller_->model().originalMeasurements[0].b, 12);
  EXPECT_TRUE(controller_->model().correctedMeasurements.empty());
  segments()->button(1)->click();
  const QColor toned = controller_->mainImageView()->image().pixelColor(150, 190);
  EXPECT_GT(toned.red(), toned.blue());

  // A file handed over by a drop view opens like a drop; an unreadable one changes nothing.
  app::FWDropView dropView;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the controller tries to read it.
  std::ofstream(home_ / "Broken.png") << "not a picture";
  controller_->dropViewDidReceiveFile(dropView, home_ / "Broken.png");
  EXPECT_EQ(controller_->model().sourceImageName, "Photo");
  controller_->dropViewDidReceiveFile(dropView, negatives_test::writePhoto(home_ / "Second.png", 120, 80));
  EXPECT_EQ(controller_->model().sourceImageName, "Second");
  // The width of 120 shows that the view was refreshed too, not just the name in the model.
  EXPECT_EQ(controller_->mainImageView()->image().width(), 120);
}

TEST_F(ImagePreviewWindowTest, SavesTIFFAndJPEGAndSaysWhenAWriteFails) {
  // The file checks rely on two external programs, so the test is skipped on a machine that lacks
  // either.
  if (!hasTool("tiffinfo") || !hasTool("exiftool")) GTEST_SKIP() << "tiffinfo or exiftool missing";
  // The controller is given a pointer to this local, and the window lives on until TearDown. The
  // scripted presenter is therefore put back before the test body ends.
  platform::QtFilePanelPresenter panels;
  controller_->setPresenters(&presenter_, &panels);
  segments()->button(1)->click();
  child<QPushButton>(controller_, "saveImageButton")->click();
  // The number picks the file type in the panel: 0 for TIFF here and 1 for JPEG further down.
  ASSERT_TRUE(answerSavePanel(0, home_ / "toned.tif"));
  // Both conditions are needed. isSaving can be false before the save has begun, and the file can
  // exist while it is still being written.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / "toned.tif"); }));
  // Error output is merged in, so a complaint from the tool appears in the failure message.
  const std::string info = run("tiffinfo '" + (home_ / "toned.tif").string() + "' 2>&1");
  EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
  // Four samples per pixel: the saved TIFF carries a fourth channel beside the three colours.
  EXPECT_NE(info.find("Samples/Pixel: 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Image Width: 300 Image Length: 200"), std::string::npos) << info;

  segments()->button(3)->click();
  child<QPushButton>(controller_, "saveImageButton")->click();
  ASSERT_TRUE(answerSavePanel(1, home_ / "toned.jpg"));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / "toned.jpg"); }));
  EXPECT_NE(run("exiftool -s -FileType '" + (home_ / "toned.jpg").string() + "'").find("JPEG"), std::string::npos);

  // Segment 0 writes the opened image itself.
  segments()->button(0)->click();
  child<QPushButton>(controller_, "saveImageButton")->click();
  ASSERT_TRUE(answerSavePanel(0, home_ / "plain.tif"));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / "plain.tif"); }));
  // Both files are rendered to the same colour space and pixel format, so the comparison is about
  // pixels and not about how each format stores them. TIFF must return them without loss.
  const auto back = platform::ImageContext(platform::WorkingSpace::sRGB)
                        .render(platform::readImage(home_ / "plain.tif"), platform::PixelFormat::rgba8);
  const auto original = platform::ImageContext(platform::WorkingSpace::sRGB)
                            .render(platform::readImage(home_ / "Photo.png"), platform::PixelFormat::rgba8);
  EXPECT_EQ(back.data, original.data);

  controller_->setPresenters(&presenter_, &presenter_);
  // The folder "gone" does not exist, so the write has to fail. Both answers are queued before the
  // click, because the scripted presenter needs them ready when the panel and then the alert come
  // up.
  presenter_.answerPanel({home_ / "gone" / "lost.jpg"});
  presenter_.answerAlert("OK");
  child<QPushButton>(controller_, "saveImageButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  EXPECT_EQ(presenter_.alertsShown()[0].messageText, "Could Not Save");
  // The message names the file without its folder.
  EXPECT_EQ(presenter_.alertsShown()[0].informativeText, "lost.jpg could not be written.");
  // Index 0 is this last save, since the earlier panels went through the Qt presenter. The
  // suggested name comes from the opened photo and has no extension.
  EXPECT_EQ(presenter_.panelsShown()[0].suggestedName, "Photo-VLN preview");
  // Turns a request that the script did not foresee into a failure, so an extra alert or panel
  // cannot pass unnoticed.
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

}  // namespace
