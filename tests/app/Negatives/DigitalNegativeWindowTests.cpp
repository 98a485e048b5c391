/*
 * Drives the digital-negative window and the curve container as a user would, with drops, clicks,
 * panels and alerts, and checks the model, the widgets and the files written. The fixture opens a
 * window whose dialogs are answered by a scripted presenter; tests that must choose a save format
 * swap in the real Qt panel for that part. Answers have to be queued before the click that needs
 * them. Saved files are read back through the platform readers and outside tools, and compared
 * with the screen or with values worked out here. The container test runs without the fixture and
 * does its own registration and cleanup.
 */
#include "VelinorApp/CurveEditors/ui/QuadEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/RangeSlider.hpp"
#include "VelinorApp/CurveEditors/ui/VLNOpenBiteTestViewController.hpp"
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/Diagnostics/NotificationNames.hpp"
#include "VelinorApp/Negatives/ui/ColorPreviewImageView.hpp"
#include "VelinorApp/Negatives/ui/DNCurveContainerViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/UserDefaults.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/core/Presenters.hpp"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using negatives_test::answerSavePanel;
using negatives_test::hasTool;
using negatives_test::run;
using app::DigitalNegativeViewController;
using negatives_test::child;
using platform::TestHarness;
using shared::CIELab;

fs::path writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Eleven patches from light to dark: L falls by 7.5 a step, from 95 to 20, while a and b hold a
// constant tint.
std::vector<CIELab> ramp(double a, double b) {
  std::vector<CIELab> r;
  for (int i = 0; i < 11; ++i) r.emplace_back(95 - 7.5 * i, a, b);
  return r;
}

// Gives each test an open window in controller_ and one presenter that answers both its alerts and
// its file panels. The windows keep using presenter_, so TearDown deletes them before the
// fixture's members are destroyed.
class DigitalNegativeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testsupport::temporaryHome();
    DigitalNegativeViewController::registerScene();
    controller_ = open();
  }
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) delete top;
    // The registry is shared by the whole process, so it is emptied here and SetUp registers the
    // scene afresh.
    platform::SceneRegistry::shared().removeAll();
  }
  DigitalNegativeViewController* open() {
    auto controller = platform::SceneRegistry::shared().instantiateAs<DigitalNegativeViewController>(
        DigitalNegativeViewController::sceneName, DigitalNegativeViewController::identifier);
    // The plain pointer is taken before the move, because the window takes over the controller. It
    // stays usable until that window is deleted.
    auto* c = controller.get();
    c->setPresenters(&presenter_, &presenter_);
    auto* window = new platform::SceneWindow(std::move(controller));
    window->resize(900, 600);
    window->show();
    return c;
  }
  void dropPhoto(DigitalNegativeViewController* c) {
    auto* view = c->imageView();
    ASSERT_TRUE(TestHarness::dropFiles(view, view->rect().center(), {negatives_test::writePhoto(home_ / "Photo.png")}));
  }
  QPushButton* saveButton() { return child<QPushButton>(controller_, "saveButton"); }
  app::SegmentedControl* segments() { return child<app::SegmentedControl>(controller_, "previewControl"); }
  QString label() { return child<QLabel>(controller_, "curveLabel")->text(); }
  // Queues the panel's answer, clicks Import, and waits until the presenter has logged one more
  // panel. Any alert the import will raise must have its answer queued before this call.
  void importCurve(const fs::path& file) {
    presenter_.answerPanel({file});
    child<QPushButton>(controller_, "importLUTButton")->click();
    // The log is compared for equality with the number of imports made here, so a test that shows
    // other panels through presenter_ first would make the wait fail.
    const std::size_t expected = ++panels_;
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.panelsShown().size() == expected; }));
    TestHarness::pump();
  }
  void expectCurve(const std::vector<double>& expected) {
    ASSERT_TRUE(controller_->model().correctionCurve);
    // Reading through the optional is allowed only after the fatal check above. Curve values are
    // percentages from 0 to 100.
    const auto& got = *controller_->model().correctionCurve;
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
  }

  fs::path home_;
  platform::ScriptedPresenter presenter_;
  DigitalNegativeViewController* controller_ = nullptr;
  std::size_t panels_ = 0;
};

TEST_F(DigitalNegativeWindowTest, StartsEmptyTakesTheHandOverADropAndTheNotifications) {
  EXPECT_EQ(label(), "Curve: none (straight negative)");
  EXPECT_EQ(saveButton()->text(), "Save Negative");
  EXPECT_FALSE(saveButton()->isEnabled());
  EXPECT_FALSE(segments()->isVisible());
  EXPECT_TRUE(child<QPushButton>(controller_, "openImageIconButton")->isVisible());
  EXPECT_TRUE(curveeditors_test::screenshot(controller_->window(), "digital-negative-empty"));

  // What the linearization window sets before showing the window.
  app::DigitalNegativeCurveReceiver& receiver = *controller_;
  receiver.setCorrectionCurve(std::vector<double>{0, 40, 100});
  receiver.setCurveName("Linearization curve");
  EXPECT_EQ(label(), "Curve: Linearization curve");

  // A drop onto another window's view changes nothing here.
  auto* other = open();
  // Both windows listen in the same process, so the drop on the second one has to be told apart by
  // its sender.
  dropPhoto(other);
  EXPECT_FALSE(controller_->model().ciImage);
  EXPECT_TRUE(other->model().ciImage);

  dropPhoto(controller_);
  ASSERT_TRUE(controller_->model().ciImage);
  EXPECT_EQ(controller_->model().sourceImageName, "Photo");
  EXPECT_TRUE(segments()->isVisible());
  EXPECT_TRUE(child<QCheckBox>(controller_, "mirrorCheckbox")->isChecked());
  EXPECT_FALSE(child<QPushButton>(controller_, "openImageIconButton")->isVisible());
  EXPECT_TRUE(saveButton()->isEnabled());

  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(app::NotificationNames::didUpdateCorrectionCurve, std::vector<double>{});  // changes nothing
  // A payload of the wrong type must be ignored just like the empty curve, so the curve set
  // through the receiver interface is still there afterwards.
  center.post(app::NotificationNames::didUpdateCorrectionCurve, std::string("not a curve"));
  expectCurve({0, 40, 100});
  center.post(app::NotificationNames::didUpdateCorrectionCurve, std::vector<double>{0, 25, 60, 100});
  expectCurve({0, 25, 60, 100});

  // One ramp replaces the measured ramp only; the corrected one comes reversed.
  center.post(app::NotificationNames::updatedColorInkArrays, std::vector<std::vector<CIELab>>{ramp(2, 6)});
  EXPECT_EQ(controller_->model().originalMeasurements.size(), 11u);
  EXPECT_TRUE(controller_->model().correctedMeasurements.empty());

  // Every mode, looked at; the soft proof of segment 4 falls back on the measured ramp.
  const char* names[] = {"image", "negative", "negative-curve", "proof-measured", "proof-corrected"};
  for (int i = 0; i < 5; ++i) {
    // Segments 2 and 4 can be saved. Segment 3 takes the soft-proof title too but keeps the button
    // disabled.
    segments()->button(i)->click();
    EXPECT_EQ(saveButton()->text(), i >= 3 ? "Save Soft Proof" : "Save Negative") << i;
    EXPECT_EQ(saveButton()->isEnabled(), i == 2 || i == 4) << i;
    EXPECT_TRUE(curveeditors_test::screenshot(controller_->window(), std::string("digital-negative-") + names[i]));
  }
  // The negative is inverted: the image's light corner turns dark.
  segments()->button(0)->click();
  const QColor positive = controller_->imageView()->image().pixelColor(1, 1);
  segments()->button(1)->click();
  // The negative is also mirrored, so column x moves to width - 1 - x and the pixel read at 1 is
  // now found at width - 2.
  const QColor negative = controller_->imageView()->image().pixelColor(controller_->imageView()->image().width() - 2, 1);
  // The gray is the weighted sum 0.2126 R + 0.7152 G + 0.0722 B in whole numbers, taken from 255.
  // A neutral 200 should therefore show as 55, give or take 4 levels for scaling and rounding.
  EXPECT_NEAR(negative.red(), 255 - (positive.red() * 2126 + positive.green() * 7152 + positive.blue() * 722) / 10000, 4);
  // Whatever the presenter logged as unexpected fails the test, with the logged text as the
  // message.
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(DigitalNegativeWindowTest, TheLargeButtonOpensAnImageThroughThePanel) {
  auto* large = child<QPushButton>(controller_, "openImageIconButton");
  EXPECT_FALSE(large->text().isEmpty() && large->icon().isNull());  // a symbol or the plus sign
  // A cancelled panel and an undecodable file must both leave the window in its empty state, with
  // the large button still offered.
  presenter_.cancelPanel();
  large->click();
  EXPECT_FALSE(controller_->model().ciImage);
  EXPECT_TRUE(large->isVisible());
  presenter_.answerPanel({writeFile(home_ / "Broken.jpg", "not a picture")});
  large->click();
  EXPECT_FALSE(controller_->model().ciImage);
  const fs::path photo = negatives_test::writePhoto(home_ / "Opened.png");
  fs::rename(photo, home_ / "Opened.tif");  // the panel offers jpg and tif; the reader sniffs the bytes
  presenter_.answerPanel({home_ / "Opened.tif"});
  large->click();
  ASSERT_TRUE(controller_->model().ciImage);
  EXPECT_EQ(controller_->model().sourceImageName, "Opened");
  EXPECT_FALSE(large->isVisible());
  EXPECT_TRUE(segments()->isVisible());
  EXPECT_EQ(presenter_.panelsShown().back().title, "Open an image file");
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(DigitalNegativeWindowTest, ImportsCubesByTheirDomainAndAsksOnceForUnmarkedOnes) {
  const std::string body = "LUT_1D_SIZE 3\n0.10 0.10 0.10\n0.40 0.40 0.40\n0.90 0.90 0.90\n";
  importCurve(writeFile(home_ / "Marked.cube", "# VLN-DOMAIN: positive\n" + body));
  // The table's 10, 40, 90 is flipped to suit the negative; the 40 in the middle becoming 60 is
  // what tells the two directions apart.
  expectCurve({10, 60, 90});
  EXPECT_TRUE(presenter_.alertsShown().empty());
  EXPECT_EQ(label(), "Curve: Marked");
  EXPECT_TRUE(segments()->isVisible());
  importCurve(writeFile(home_ / "Negative.cube", "# VLN-DOMAIN: negative\n" + body));
  expectCurve({10, 40, 90});

  const fs::path unmarked = writeFile(home_ / "Unmarked.cube", body);
  // Queued ahead of the import, since the question comes up while the import is running.
  presenter_.answerAlert("Applied to the Positive");
  importCurve(unmarked);
  ASSERT_EQ(presenter_.alertsShown().size(), 1u);
  EXPECT_EQ(presenter_.alertsShown()[0].messageText, "Which way was this curve built?");
  EXPECT_EQ(presenter_.alertsShown()[0].buttons,
            (std::vector<std::string>{"Applied to the Negative", "Applied to the Positive"}));
  expectCurve({10, 60, 90});
  const auto memory = platform::UserDefaults::standard().dictionaryValue("CorrectionDomainByPath");
  ASSERT_TRUE(memory);
  // The answer is stored under the normalized path as lower-case text, so the same file reached by
  // another spelling such as a/../b finds the same entry.
  EXPECT_EQ(memory->value(unmarked.lexically_normal().string(), ""), "positive");
  importCurve(unmarked);  // remembered: no second question
  EXPECT_EQ(presenter_.alertsShown().size(), 1u);
  expectCurve({10, 60, 90});

  // A file without a curve: the alert, nothing taken.
  presenter_.answerAlert("OK");
  // A declared size of 0 gets the general message alone, without the extra sentence about the file
  // that a cut table gets.
  importCurve(writeFile(home_ / "Broken.cube", "LUT_1D_SIZE 0\n"));
  ASSERT_EQ(presenter_.alertsShown().size(), 2u);
  EXPECT_EQ(presenter_.alertsShown()[1].messageText, "Can't read curve");
  EXPECT_EQ(presenter_.alertsShown()[1].informativeText, "Could not read a correction curve from that file.");
  expectCurve({10, 60, 90});
  // The label still names the last good import, in step with the curve that was kept.
  EXPECT_EQ(label(), "Curve: Unmarked");
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// A table cut short becomes no correction: it is refused, naming the file,
// before the direction question, and nothing is remembered for it.
TEST_F(DigitalNegativeWindowTest, ACutCubeIsRefusedBeforeTheQuestion) {
  dropPhoto(controller_);
  const std::string body = "LUT_1D_SIZE 3\n0.10 0.10 0.10\n0.40 0.40 0.40\n0.90 0.90 0.90\n";
  // A whole table sets a known curve and label first, so each refusal below can be seen to leave
  // both alone.
  importCurve(writeFile(home_ / "Whole.cube", "# VLN-DOMAIN: negative\n" + body));
  expectCurve({10, 40, 90});
  // The declared size is held against the rows present, so 100000000 with one row is refused in
  // the same words as 17. one.cube has two rows but declares 1, and it is the declaration that
  // counts, as a curve needs at least 2 values.
  const struct {
    const char* name;
    std::string text;
    std::string why;
  } cases[] = {
      {"trunc17.cube", "LUT_1D_SIZE 17\n0 0 0\n", "declares 17 values but holds only 1 value; it may have been cut short"},
      {"trunc100000000.cube", "LUT_1D_SIZE 100000000\n0 0 0\n",
       "declares 100000000 values but holds only 1 value; it may have been cut short"},
      {"half.cube", "LUT_1D_SIZE 4\n0 0 0\n0.5 0.5 0.5\n", "declares 4 values but holds only 2 values; it may have been cut short"},
      {"one.cube", "LUT_1D_SIZE 1\n0.5 0.5 0.5\n0.6 0.6 0.6\n", "declares only 1 value; a curve needs at least 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = presenter_.alertsShown().size();
    presenter_.answerAlert("OK");
    importCurve(writeFile(home_ / c.name, c.text));
    // None of these files carries a marker, so a direction question would show up as an alert of
    // its own. Exactly one more alert means the refusal came first.
    ASSERT_EQ(presenter_.alertsShown().size(), before + 1);
    EXPECT_EQ(presenter_.alertsShown().back().messageText, "Can't read curve");
    EXPECT_EQ(presenter_.alertsShown().back().informativeText,
              "Could not read a correction curve from that file.\n\n\u201C" + std::string(c.name) + "\u201D " + c.why + ".");
    expectCurve({10, 40, 90});
    EXPECT_EQ(label(), "Curve: Whole");
  }
  // The marked file needs no memory either, so the dictionary must not exist at all.
  EXPECT_FALSE(platform::UserDefaults::standard().dictionaryValue("CorrectionDomainByPath"));
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(DigitalNegativeWindowTest, SavesEachFormatThroughThePanelsChoiceAndReportsFailures) {
  if (!hasTool("tiffinfo") || !hasTool("exiftool")) GTEST_SKIP() << "tiffinfo or exiftool missing";
  dropPhoto(controller_);
  controller_->setCorrectionCurve(std::vector<double>{0, 30, 100});
  platform::QtFilePanelPresenter panels;
  // Alerts stay scripted while the file panels become real Qt dialogs, because the format is
  // picked in the save panel itself.
  controller_->setPresenters(&presenter_, &panels);

  // choice is the position in the panel's format list, which for a negative runs 16-bit TIFF,
  // 8-bit TIFF, 8-bit PNG. The entry without an expected text is the PNG, which is looked at with
  // exiftool instead of tiffinfo.
  const struct {
    int choice;
    const char* name;
    const char* expected;
  } formats[] = {{0, "n16.tif", "Bits/Sample: 16"}, {1, "n8.tif", "Bits/Sample: 8"}, {2, "n8.png", nullptr}};
  for (const auto& f : formats) {
    saveButton()->click();
    ASSERT_TRUE(answerSavePanel(f.choice, home_ / f.name)) << f.name;
    // Both conditions are needed: isSaving may still be false before the save has begun, and the
    // file may exist before it is completely written.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / f.name); }))
        << f.name;
    if (f.expected) {
      // The error stream is merged in so that anything tiffinfo complains about appears in the
      // failure message.
      const std::string info = run("tiffinfo '" + (home_ / f.name).string() + "' 2>&1");
      EXPECT_NE(info.find(f.expected), std::string::npos) << info;
      EXPECT_NE(info.find("Samples/Pixel: 1"), std::string::npos) << info;
      EXPECT_NE(info.find("min-is-black"), std::string::npos) << info;
      EXPECT_NE(info.find("ICC Profile"), std::string::npos) << info;
    } else {
      const std::string info = run("exiftool -s -FileType -ColorType -BitDepth '" + (home_ / f.name).string() + "'");
      EXPECT_NE(info.find("PNG"), std::string::npos) << info;
      EXPECT_NE(info.find("Grayscale"), std::string::npos) << info;
      EXPECT_NE(info.find(": 8"), std::string::npos) << info;
    }
  }
  EXPECT_EQ(platform::readImageHeader(home_ / "n16.tif").pixelWidth, 300);

  // The soft proof, as JPEG.
  platform::NotificationCenter::defaultCenter().post(app::NotificationNames::updatedColorInkArrays,
                                                     std::vector<std::vector<CIELab>>{ramp(2, 6), ramp(0, 0)});
  segments()->button(4)->click();
  saveButton()->click();
  // A proof has a format list of its own: position 1 is JPEG here, where it meant 8-bit TIFF for a
  // negative.
  ASSERT_TRUE(answerSavePanel(1, home_ / "proof.jpg"));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / "proof.jpg"); }));
  EXPECT_NE(run("exiftool -s -FileType '" + (home_ / "proof.jpg").string() + "'").find("JPEG"), std::string::npos);

  // A write that fails says so and names the file.
  controller_->setPresenters(&presenter_, &presenter_);
  segments()->button(2)->click();
  // The folder does not exist, so the write itself must fail after the panel has accepted the
  // name.
  presenter_.answerPanel({home_ / "no such folder" / "lost.tif"});
  presenter_.answerAlert("OK");
  saveButton()->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  EXPECT_EQ(presenter_.alertsShown()[0].messageText, "Could Not Save");
  EXPECT_EQ(presenter_.alertsShown()[0].informativeText, "lost.tif could not be written.");
  EXPECT_EQ(presenter_.alertsShown()[0].style, platform::AlertStyle::warning);
  // The earlier saves went through the Qt panels, which presenter_ does not log, so its first
  // panel is the one for this failed save.
  EXPECT_EQ(presenter_.panelsShown()[0].suggestedName, "Photo-VLN negative");
  // A failed save must release the button, or the user could not try another place.
  EXPECT_TRUE(saveButton()->isEnabled());
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// Gray sources, the usual files for negatives: the corrected negative on
// screen is the saved one, scaled (mirrored, inverted, through the curve).
TEST_F(DigitalNegativeWindowTest, GraySourcesPreviewAsTheySave) {
  controller_->setCorrectionCurve(std::vector<double>{0, 10, 35, 70, 100});
  platform::QtFilePanelPresenter panels;
  controller_->setPresenters(&presenter_, &panels);
  // Both depths run through the same window one after the other, so the second drop also has to
  // replace the first picture.
  for (const auto format : {platform::PixelFormat::gray16, platform::PixelFormat::gray8}) {
    const bool deep = format == platform::PixelFormat::gray16;
    // Wider than the preview, so the preview is a scaled copy.
    const int width = 3000, height = 2000;
    platform::Bitmap b{width, height, format, platform::BitmapColorSpace::grayGamma22, false, {}};
    b.data.resize(b.bytesPerRow() * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // A horizontal ramp from 0 at the left edge to exactly 1 at the right, the same in every
        // row, so a column alone decides the expected tone.
        const double v = double(x) / (width - 1);
        if (deep) {
          const auto w = static_cast<std::uint16_t>(std::lround(v * 65535));
          // 16-bit samples are stored low byte first in the bitmap.
          b.row(y)[2 * x] = std::uint8_t(w & 0xFF);
          b.row(y)[2 * x + 1] = std::uint8_t(w >> 8);
        } else {
          b.row(y)[x] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
      }
    platform::ImageWriteOptions options;
    options.type = deep ? platform::ImageFileType::tiff : platform::ImageFileType::png;
    options.embedProfile = deep;  // a PNG from a scanner often has none
    const fs::path source = home_ / (deep ? "gray16.tif" : "gray8.png");
    platform::writeImageFile(b, source, options);
    auto* view = controller_->imageView();
    ASSERT_TRUE(TestHarness::dropFiles(view, view->rect().center(), {source}));
    ASSERT_TRUE(controller_->model().ciImage);
    segments()->button(1)->click();
    const QImage plain = view->image();
    // Without the curve, the dark left edge of the source lands on the right and turns light, so a
    // value near 255 shows both the mirroring and the inversion.
    EXPECT_GT(plain.pixelColor(plain.width() - 5, plain.height() / 2).red(), 240);
    segments()->button(2)->click();
    const QImage shown = view->image();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(curveeditors_test::screenshot(controller_->window(), deep ? "digital-negative-gray16" : "digital-negative-gray8"));

    const fs::path saved = home_ / (deep ? "from16.tif" : "from8.tif");
    saveButton()->click();
    // Choice 0 is the 16-bit TIFF for both sources, which gives the comparison finer steps than
    // the screen has.
    ASSERT_TRUE(answerSavePanel(0, saved));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(saved); }));
    const auto raster = platform::readImageRaster(saved);
    ASSERT_EQ(raster.width, width);
    ASSERT_EQ(raster.bitsPerSample, 16);
    for (int x : {10, 750, 1500, 2250, 2990}) {
      // The file is Gray Gamma 2.2, the screen sRGB: compared as light.
      const double light = std::pow(raster.sample(x, height / 2, 0) / 65535.0, 2.2);
      // This is the sRGB encoding of the linear light. A file sample at half scale gives 0.5 to
      // the power 2.2, about 0.218, which the screen should show as roughly 128.
      const double expected = 255 * (light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055);
      // A file column is mapped to the smaller preview in proportion, so 1500 of 3000 lands in the
      // middle. The whole-number result can be a fraction of a pixel off, which the tolerance of 3
      // levels absorbs.
      const int sx = x * shown.width() / width, sy = shown.height() / 2;
      EXPECT_NEAR(shown.pixelColor(sx, sy).red(), expected, 3) << (deep ? "16-bit x=" : "8-bit x=") << x;
      // Equal red and blue guard against a colour cast in what should be a neutral picture.
      EXPECT_EQ(shown.pixelColor(sx, sy).red(), shown.pixelColor(sx, sy).blue());
    }
    // Mirrored and inverted: the source's dark left edge is light on the right.
    EXPECT_GT(raster.sample(width - 5, height / 2, 0), 60000u);
  }
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// A colour photograph's soft proof takes the gray its negative is made of:
// with a neutral ramp whose L* runs evenly from 17 to 95, each pixel of the
// saved Corrected Proof shows the L* at the gray of the saved negative's
// pixel (mirrored, inverted, no curve).
TEST_F(DigitalNegativeWindowTest, ColourProofsTakeTheGrayOfTheirNegative) {
  dropPhoto(controller_);
  std::vector<CIELab> neutral;
  // L runs from 95 down to 95 - 78 = 17 in equal steps, so a gray between 0 and 1 corresponds to a
  // lightness by a straight line.
  for (int i = 0; i < 11; ++i) neutral.emplace_back(95 - 7.8 * i, 0, 0);
  platform::NotificationCenter::defaultCenter().post(app::NotificationNames::updatedColorInkArrays,
                                                     std::vector<std::vector<CIELab>>{neutral, neutral});
  // Selects a segment, saves it under the given name through the scripted panel and waits for the
  // finished file. A fatal failure in here leaves only the lambda, not the test.
  const auto save = [&](int segment, const fs::path& file) {
    segments()->button(segment)->click();
    presenter_.answerPanel({file});
    saveButton()->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(file); })) << file;
  };
  save(4, home_ / "proof.tif");
  save(2, home_ / "negative.tif");
  const auto proof = platform::readImageRaster(home_ / "proof.tif");
  const auto negative = platform::readImageRaster(home_ / "negative.tif");
  ASSERT_EQ(proof.width, negative.width);
  ASSERT_EQ(negative.bitsPerSample, 16);
  // Turns encoded sRGB into L*: undo the transfer curve, weigh the channels into a luminance Y
  // with white at 1, then apply the CIE formula with its straight part below 216/24389. White
  // gives 116 - 16 = 100.
  const auto lightness = [](double r, double g, double b) {
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double Y = 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    return Y > 216.0 / 24389 ? 116 * std::cbrt(Y) - 16 : Y * 24389 / 27;
  };
  double worst = 0;
  int worstX = 0, worstY = 0;
  // Every sixth pixel in both directions, starting at 2, samples about one pixel in 36 across the
  // whole picture.
  for (int y = 2; y < proof.height; y += 6)
    for (int x = 2; x < proof.width; x += 6) {
      // Undoes the negative: the column is mirrored back and the sample subtracted from 1, which
      // leaves the gray of the photograph at x.
      const double gray = 1 - negative.sample(negative.width - 1 - x, y, 0) / 65535.0;
      const double shown = lightness(proof.sample(x, y, 0) / 255.0, proof.sample(x, y, 1) / 255.0,
                                     proof.sample(x, y, 2) / 255.0);
      // Gray 0 should show L* 17, gray 1 should show 95, and 0.5 should show 56. The commas make
      // the three assignments one statement, so the position always belongs to the worst
      // difference.
      if (std::fabs(shown - (17 + 78 * gray)) > worst) worst = std::fabs(shown - (17 + 78 * gray)), worstX = x, worstY = y;
    }
  // One limit on the worst pixel replaces thousands of separate checks, and the message says where
  // to look.
  EXPECT_LE(worst, 0.5) << "L* off at (" << worstX << ", " << worstY << ")";
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// A 16-bit gray TIFF of 1200 × 800 pixels at 300 ppi: its negative, saved as
// TIFF or PNG, records 300 ppi too, and placed in the print layout it takes
// the source's 4 × 2.67 in. A source that records no resolution gives a
// negative without one.
TEST_F(DigitalNegativeWindowTest, TheSavedNegativeKeepsItsSourcesResolution) {
  if (!hasTool("tiffinfo") || !hasTool("exiftool")) GTEST_SKIP() << "tiffinfo or exiftool missing";
  // Writes a 16-bit gray ramp, low byte first, and passes the resolution on as an optional, so an
  // empty one produces a file that records none.
  auto source = [&](const std::string& name, std::optional<double> dpi) {
    platform::Bitmap b{1200, 800, platform::PixelFormat::gray16, platform::BitmapColorSpace::grayGamma22, false, {}};
    b.data.resize(b.bytesPerRow() * 800);
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1200; ++x) {
        const auto v = static_cast<std::uint16_t>(x * 65535 / 1199);
        b.row(y)[2 * x] = std::uint8_t(v & 0xFF);
        b.row(y)[2 * x + 1] = std::uint8_t(v >> 8);
      }
    platform::ImageWriteOptions options;
    options.dpi = dpi;
    platform::writeImageFile(b, home_ / name, options);
    return home_ / name;
  };
  const fs::path at300 = source("Print300.tif", 300), unmarked = source("Unmarked.tif", std::nullopt);
  platform::QtFilePanelPresenter savePanels;
  // PNG stores its density in whole pixels per metre: 300 / 0.0254 is 11811.02, written as 11811.
  // Read back, that is 299.9994 ppi, which is why the header is compared within 0.01.
  const struct {
    fs::path source;
    int format;  // the save panel's choice
    const char* saved;
    std::optional<double> dpi;
    const char* outsideTool;  // what the outside tool says of it
  } cases[] = {
      {at300, 0, "n300.tif", 300, "Resolution: 300, 300 pixels/inch"},
      {at300, 2, "n300.png", 300, "PixelsPerUnitX                  : 11811"},
      {unmarked, 0, "unmarked.tif", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    // Opening is answered by the script and saving by the real panel, so the presenters are
    // exchanged twice in each round.
    controller_->setPresenters(&presenter_, &presenter_);
    presenter_.answerPanel({c.source});
    child<QPushButton>(controller_, "openImageButton")->click();
    ASSERT_TRUE(controller_->model().ciImage) << c.saved;
    controller_->setPresenters(&presenter_, &savePanels);
    // The last save panel's sheet gives the window back once it has gone.
    ASSERT_TRUE(TestHarness::waitUntil([&] { return saveButton()->isEnabled(); }, std::chrono::seconds(30))) << c.saved;
    saveButton()->click();
    ASSERT_TRUE(answerSavePanel(c.format, home_ / c.saved)) << c.saved;
    ASSERT_TRUE(TestHarness::waitUntil([&] { return !controller_->isSaving() && fs::exists(home_ / c.saved); },
                                       std::chrono::seconds(60)))
        << c.saved;
    const auto header = platform::readImageHeader(home_ / c.saved);
    EXPECT_EQ(header.pixelWidth, 1200) << c.saved;
    if (c.dpi) {
      // value_or(0) turns a missing resolution into an ordinary failed comparison instead of an
      // exception.
      EXPECT_NEAR(header.dpiX.value_or(0), *c.dpi, 0.01) << c.saved;
      EXPECT_NEAR(header.dpiY.value_or(0), *c.dpi, 0.01) << c.saved;
    } else {
      EXPECT_FALSE(header.dpiX) << c.saved;
    }
    const std::string told = fs::path(c.saved).extension() == ".png"
                                 ? run("exiftool -s -PixelsPerUnitX '" + (home_ / c.saved).string() + "'")
                                 : run("tiffinfo '" + (home_ / c.saved).string() + "' 2>&1");
    if (c.outsideTool) {
      EXPECT_NE(told.find(c.outsideTool), std::string::npos) << told;
    } else {
      // For a source without a resolution, tiffinfo must not print the word at all; a made-up
      // default value would fail here.
      EXPECT_EQ(told.find("Resolution"), std::string::npos) << told;
    }
  }

  // Placed in the print layout at its own size.
  struct LayoutSetting {
    // Puts the scripted presenter in place for windows that are given none of their own, and lets
    // the layout open with a null domain integration.
    LayoutSetting(platform::ScriptedPresenter& presenter) {
      platform::setDefaultPresenters(&presenter, &presenter);
      app::SheetLayoutViewController::domainFactory = [](app::SheetLayoutViewController&) {
        return std::shared_ptr<app::SheetLayoutDomainIntegrating>();
      };
    }
    // The destructor also runs when a fatal assertion leaves the test early, so these process-wide
    // settings do not go on pointing at this test's presenter.
    ~LayoutSetting() {
      app::SheetLayoutViewController::domainFactory = nullptr;
      platform::setDefaultPresenters(nullptr, nullptr);
    }
  } setting(presenter_);
  app::SheetLayoutViewController::registerScene();
  // At actual size the placement follows the resolution in the file, which is the value under
  // test.
  app::NewImagePlacementPreference::setMode(app::NewImagePlacementMode::actualSize);
  auto* layout = app::SheetLayoutWindowLauncher::showLayoutWindow();
  ASSERT_NE(layout, nullptr);
  auto* sheet = layout->sheetView();
  ASSERT_TRUE(TestHarness::dropFiles(sheet, sheet->rect().center(), {home_ / "n300.tif"}));
  // The picture counts as placed once it is the single selected item, and the size fields read
  // below describe the selection.
  ASSERT_TRUE(TestHarness::waitUntil([&] { return sheet->model().selectedIDs().size() == 1; }, std::chrono::seconds(30)));
  TestHarness::pump();
  layout->unitsControl->button(0)->click();  // inches
  // 1200 pixels at 300 ppi are 4.00 in wide, and 800 pixels are 2.67 in high.
  EXPECT_EQ(layout->widthField->text().toStdString(), "4.00");
  EXPECT_EQ(layout->heightField->text().toStdString(), "2.67");
  EXPECT_EQ(layout->ppiField->text().toStdString(), "300");
  // The layout window goes while setting is still in force, as it was opened with that presenter
  // and factory.
  delete platform::SceneWindow::containing(layout);
  TestHarness::pump();
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// Walks the visible scene windows and keeps the last one whose controller is of the wanted type,
// or null if there is none. The test below deletes each editor before it opens the next, so there
// is one candidate at a time.
template <class Controller>
Controller* newestWindowOf() {
  Controller* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<platform::SceneWindow*>(top); w && w->isVisible())
      if (auto* c = dynamic_cast<Controller*>(w->controller())) found = c;
  return found;
}

TEST(DNCurveContainer, StarterCurveSeguesMarkTheEditorAndTheCurveEditorClearsIt) {
  // Without the fixture, the scenes that the segues lead to have to be registered here; the last
  // line of the test takes them out again.
  app::QuadEditorViewController::registerScene();
  app::VLNOpenBiteTestViewController::registerScene();
  app::DNCurveContainerViewController::registerScene();
  // The digital-negative window's button beside Import Curve opens the container.
  DigitalNegativeViewController negative;
  child<QPushButton>(&negative, "showDNCurveContainerButton")->click();
  auto* container = newestWindowOf<app::DNCurveContainerViewController>();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->window()->windowTitle(), "Digital Negative Curves");

  EXPECT_TRUE(curveeditors_test::screenshot(container->window(), "dn-curve-container"));
  // Each button opens the window it names, and no two open the same one.
  std::vector<std::pair<std::string, std::string>> opened;
  // The expected list below is ordered, so it fixes the order of the buttons as well as their
  // number and targets.
  for (QPushButton* button : container->findChildren<QPushButton*>()) {
    button->click();
    auto* editor = newestWindowOf<app::QuadEditorViewController>();
    ASSERT_NE(editor, nullptr) << button->text().toStdString();
    opened.emplace_back(button->text().toStdString(), editor->window()->windowTitle().toStdString());
    // Deleting the editor keeps the next lookup from finding this window again.
    delete editor->window();
  }
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{{"Starter Curve…", "Starter Curve Setup"},
                                                                       {"Curve Editor…", "Curve Editor"}}));

  // The second starter segue has no button of its own; it opens the same setup.
  const struct {
    const char* segue;
    bool starter;
  } cases[] = {{"DNStarterCurve", true}, {"SCDNStarterCurve", true}, {"DNCurveEditor", false}};
  for (const auto& c : cases) {
    // A button carries its segue's name as object name. Where there is no such button the segue is
    // performed directly, so both ways in are covered.
    if (auto* button = container->findChild<QPushButton*>(c.segue))
      button->click();
    else
      container->performSegue(c.segue);
    auto* editor = newestWindowOf<app::QuadEditorViewController>();
    ASSERT_NE(editor, nullptr) << c.segue;
    // The flag set while the segue is prepared decides which of the two sets of controls the same
    // editor class shows.
    EXPECT_EQ(editor->isSCDN, c.starter) << c.segue;
    // What the user sees: the printer and process pop-ups with the note on
    // the generated curves, or the open-file button.
    EXPECT_EQ(editor->printerModelPopupMenu()->isVisible(), c.starter) << c.segue;
    EXPECT_EQ(child<QLabel>(editor, "generatedCurvesNote")->isVisible(), c.starter) << c.segue;
    EXPECT_EQ(child<QPushButton>(editor, "openQuadFileButton")->isVisible(), !c.starter) << c.segue;
    EXPECT_EQ(editor->levelsSlider()->isVisible(), !c.starter) << c.segue;
    if (c.starter) {
      EXPECT_EQ(editor->window()->windowTitle(), "Starter Curve Setup");
      // A photogravure process offers the open-bite test, whose range slider cuts the test curve.
      auto* process = editor->processCurvePopupMenu();
      const int gravure = process->findText("DTP Photogravure");
      process->setCurrentIndex(gravure);
      // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user, so
      // the signal is sent by hand.
      emit process->activated(gravure);
      auto* openBiteButton = child<QPushButton>(editor, "dtpOpenBiteUtility");
      ASSERT_TRUE(openBiteButton->isVisible());
      openBiteButton->click();
      app::VLNOpenBiteTestViewController* openBite = nullptr;
      // The open-bite controller is itself a top-level widget here, so it is looked for directly
      // and not through a scene window's controller.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<app::VLNOpenBiteTestViewController*>(top); w && w->isVisible()) openBite = w;
      ASSERT_NE(openBite, nullptr);
      ASSERT_TRUE(openBite->quadFile);
      EXPECT_EQ(openBite->quadFile->fileName, "gravure-8chan-OpenBite-MK-C.quad");
      EXPECT_TRUE(openBite->levelsSlider()->isVisible());
      // Cutting the range rescales the starter curve to the cut test curve's black end.
      openBite->levelsSlider()->setEnd(0.5);
      // The boost field leaves "0" once the cut has reached the editor. Waiting for it keeps the
      // checks below from reading the state before the change.
      ASSERT_TRUE(TestHarness::waitUntil(
          [&] { return child<QLineEdit>(editor, "totalInkBoostTextField")->text() != "0"; }));
      ASSERT_TRUE(editor->openBiteTargetDensity);
      // The boost is right when the editor's black readout meets the target density taken from the
      // cut test curve.
      EXPECT_NEAR(editor->currentBlackReadout(), *editor->openBiteTargetDensity, 1e-9);
    }
    delete editor->window();
  }
  // Another segue and another destination are left alone.
  app::QuadEditorViewController marked;
  // The flag starts out true, so an unrelated segue can be seen to leave it and the curve editor's
  // segue to clear it.
  marked.isSCDN = true;
  app::DNCurveContainerViewController::prepareForSegue("showOpenBiteTest", &marked);
  EXPECT_TRUE(marked.isSCDN);
  app::DNCurveContainerViewController::prepareForSegue("DNCurveEditor", &marked);
  EXPECT_FALSE(marked.isSCDN);
  QWidget plain;
  // The destination is no quad editor, so there is no flag to set; the call only has to return
  // without harm.
  app::DNCurveContainerViewController::prepareForSegue("DNStarterCurve", &plain);
  delete container->window();
  platform::SceneRegistry::shared().removeAll();
}

}  // namespace

