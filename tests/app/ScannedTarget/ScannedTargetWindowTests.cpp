#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "VelinorApp/ScannedTarget/ui/SampleAreaView.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "shared/measurement/LabValueConvertion.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

using app::ScannedTargetViewController;
using platform::TestHarness;

namespace {

// Stands in for the linearization window and records the hand-over.
class LinearizationStandIn : public QWidget, public app::MeasurementFileReceiver {
 public:
  static inline std::vector<std::string> calls;
  bool offerCalibrationTargetReading(const std::filesystem::path& f) override {
    calls.push_back("offer " + f.filename().string());
    return false;
  }
  void loadMeasurements(const std::filesystem::path& f) override { calls.push_back("load " + f.filename().string()); }
  void askHowToGroupMeasurements(const std::filesystem::path& f) override {
    calls.push_back("group " + f.filename().string());
  }
};

// Three patches side by side, light to dark, on a 300 × 100 chart.
std::filesystem::path writeChart(const std::filesystem::path& folder) {
  platform::Bitmap b{300, 100, platform::PixelFormat::rgb8, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const std::uint8_t v = x < 100 ? 235 : x < 200 ? 120 : 35;
      for (int c = 0; c < 3; ++c) b.data.push_back(v);
    }
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::png;
  const auto path = folder / "Chart.png";
  platform::writeImageFile(b, path, options);
  return path;
}

template <class T>
T* child(QWidget* w, const char* name) {
  return w->findChild<T*>(name);
}

void mouse(app::SampleAreaView* view, QEvent::Type type, platform::Point imagePixel) {
  const QPointF at = view->widgetPoint(view->model.viewPoint(imagePixel));
  QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

}  // namespace

class ScannedTargetWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinearizationStandIn::calls.clear();
    platform::SceneRegistry::shared().registerScene("v3LinearizationScene", "Linearization",
                                                    [] { return std::make_unique<LinearizationStandIn>(); });
    auto controller = std::make_unique<ScannedTargetViewController>();
    controller_ = controller.get();
    controller_->setPresenters(&presenter_, &presenter_);
    window_ = new platform::SceneWindow(std::move(controller));
    window_->resize(1100, 720);
    window_->show();
  }
  void TearDown() override {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) delete top;
    platform::SceneRegistry::shared().removeAll();
  }
  void openChart(const std::filesystem::path& file) {
    presenter_.answerPanel({file});
    child<QPushButton>(controller_, "openDocument")->click();
  }
  // Opens the three-patch chart and waits for it.
  bool openTestChart() {
    openChart(writeChart(testsupport::temporaryHome()));
    return TestHarness::waitUntil([&] { return controller_->session().actualPixelWidth == 300; });
  }

  platform::ScriptedPresenter presenter_;
  ScannedTargetViewController* controller_ = nullptr;
  platform::SceneWindow* window_ = nullptr;
};

TEST_F(ScannedTargetWindowTest, OpensSamplesAGridSavesAndHandsOver) {
  const auto home = testsupport::temporaryHome();
  ASSERT_TRUE(openTestChart());
  auto& session = controller_->session();
  EXPECT_EQ(session.fileName, "Chart");
  auto* view = controller_->sampleArea();
  TestHarness::saveScreenshot(window_, home / "scanned-opened.png");

  // An eyedropper click on the dark patch.
  mouse(view, QEvent::MouseButtonPress, {250, 50});
  ASSERT_EQ(session.measurements.size(), 1u);
  EXPECT_NEAR(session.measurements[0].L, 13.0, 3.0);

  // A 1 × 3 grid over the whole chart: readings top left first.
  presenter_.answerAlert("OK", false, {"1", "3"});
  emit child<QComboBox>(controller_, "sampleModePopUp")->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view->model.sampleMode == shared::SampleMode::automatic; }));
  presenter_.answerAlert("OK");
  mouse(view, QEvent::MouseButtonPress, {1, 99});
  mouse(view, QEvent::MouseMove, {150, 50});
  mouse(view, QEvent::MouseButtonRelease, {299, 1});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.measurements.size() == 4; }));
  EXPECT_GT(session.measurements[1].L, session.measurements[2].L);
  EXPECT_GT(session.measurements[2].L, session.measurements[3].L);
  EXPECT_EQ(view->gridMarkers().size(), 3u);
  TestHarness::saveScreenshot(window_, home / "scanned-grid.png");

  // Save the list, then hand it to a linearization window.
  const auto saved = home / "Chart-SMT-3.txt";
  presenter_.answerPanel({saved});
  presenter_.answerAlert("Open");
  child<QPushButton>(controller_, "saveMeasurements")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return LinearizationStandIn::calls.size() == 3; }));
  EXPECT_EQ(LinearizationStandIn::calls,
            (std::vector<std::string>{"offer Chart-SMT-3.txt", "load Chart-SMT-3.txt", "group Chart-SMT-3.txt"}));
  EXPECT_EQ(presenter_.panelsShown().back().suggestedName, "Chart-SMT-3.txt");
  const auto bytes = platform::readFile(saved);
  const auto lines = platform::splitLinesLF(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(lines.size(), 6u);  // the header, four readings and the last line's end
  EXPECT_EQ(lines[0], "GRAY\tLab_L\tA\tB");
  EXPECT_EQ(lines[1].substr(0, 5), "0.00\t");
  EXPECT_EQ(lines[4].substr(0, 7), "100.00\t");
  // A second save reuses the open stand-in.
  presenter_.answerPanel({saved});
  presenter_.answerAlert("Open");
  child<QPushButton>(controller_, "saveMeasurements")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return LinearizationStandIn::calls.size() == 6; }));
  int standIns = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<platform::SceneWindow*>(top); w && dynamic_cast<LinearizationStandIn*>(w->controller()))
      ++standIns;
  EXPECT_EQ(standIns, 1);

  // Drops: other types are refused; a scan opens like the panel's.
  const auto notes = home / "notes.txt";
  platform::writeFileAtomically(notes, std::string_view("x"));
  EXPECT_FALSE(TestHarness::dragFiles(view, QPoint(100, 100), {notes}));
  EXPECT_TRUE(TestHarness::dropFiles(view, QPoint(100, 100), {home / "Chart.png"}));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.measurements.empty() && !session.isProcessing; }));
  for (int i = 0; i < 4; ++i) session.addMeasurement({50, 0, 0});

  // A clockwise turn keeps the readings.
  child<QPushButton>(controller_, "rotate90CW")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.actualPixelWidth == 100; }));
  EXPECT_EQ(session.measurements.size(), 4u);

  // A file that does not load leaves the scan, its readings and the view's image.
  const auto broken = home / "Broken.png";
  platform::writeFileAtomically(broken, std::string_view("\x89PNG\r\n\x1a\nnot really"));
  presenter_.answerAlert("OK");
  openChart(broken);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !session.isProcessing && presenter_.alertsShown().size() >= 5; }));
  EXPECT_EQ(presenter_.alertsShown().back().informativeText, "Failed to load image from Broken.png");
  EXPECT_EQ(session.actualPixelWidth, 100);
  EXPECT_EQ(session.measurements.size(), 4u);
  EXPECT_EQ(view->model.sampleImageSize.width, 100);
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(ScannedTargetWindowTest, CalibratesOnThreePatchesAndSavesTheCorrectedScan) {
  const auto home = testsupport::temporaryHome();
  ASSERT_TRUE(openTestChart());
  auto& session = controller_->session();
  auto* view = controller_->sampleArea();

  // Nothing to save before a calibration is applied.
  EXPECT_FALSE(child<QPushButton>(controller_, "saveCalibratedImageButton")->isEnabled());

  presenter_.answerAlert("OK");  // Calibration Started
  child<QPushButton>(controller_, "calibrateButton")->click();
  ASSERT_EQ(session.calibration.calibrationState(), app::CalibrationState::samplingWhite);
  const struct { double x; const char* answer; } patches[] = {{50, "Continue"}, {150, "Continue"}, {250, "Apply Calibration"}};
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  std::size_t shown = 1;
  for (const auto& p : patches) {
    presenter_.answerAlert(p.answer);
    mouse(view, QEvent::MouseButtonPress, {p.x - 30, 80});
    mouse(view, QEvent::MouseMove, {p.x, 50});
    mouse(view, QEvent::MouseButtonRelease, {p.x + 30, 20});
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == shown + 1; }));
    ++shown;
  }
  presenter_.answerAlert("Continue");  // Calibration Applied
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return session.calibration.calibrationState() == app::CalibrationState::completed; }))
      << presenter_.alertsShown().back().messageText << ": " << presenter_.alertsShown().back().informativeText;
  EXPECT_TRUE(session.measurements.empty());
  TestHarness::saveScreenshot(window_, home / "scanned-calibrated.png");

  const auto out = home / "Chart-calibrated.png";
  presenter_.answerPanel({out});
  child<QPushButton>(controller_, "saveCalibratedImageButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return std::filesystem::exists(out); }));
  // Read back, the three patches have their reference lightness.
  const auto header = platform::readImageHeader(out);
  EXPECT_EQ(header.bitsPerComponent, 16);
  EXPECT_TRUE(header.hasAlpha);
  const auto back = platform::readImage(out);
  platform::ImageContext context;
  const struct { double x, lightness; } expected[] = {{50, 95}, {150, 50}, {250, 10}};
  for (const auto& e : expected) {
    const auto c = context.areaAverage(back, {e.x - 25, 25, 50, 50});
    const auto lab = shared::LabValueConvertion(shared::ColorSample{{c.red, c.green, c.blue}}).cielab;
    ASSERT_TRUE(lab);
    EXPECT_NEAR(lab->L, e.lightness, 0.3) << e.x;
  }
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(ScannedTargetWindowTest, FourClickedCornersStraightenTheScan) {
  const auto home = testsupport::temporaryHome();
  ASSERT_TRUE(openTestChart());
  auto& session = controller_->session();
  auto* view = controller_->sampleArea();

  presenter_.answerAlert("OK");  // Perspective Correction Started
  child<QPushButton>(controller_, "startDeSkew")->click();
  ASSERT_TRUE(view->model.isInDeSkewMode);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 1; }));
  const platform::Point corners[] = {{20, 90}, {280, 95}, {290, 10}, {10, 5}};
  std::size_t shown = 1;
  for (int k = 0; k < 4; ++k) {
    presenter_.answerAlert(k < 3 ? "Continue" : "Apply Correction");
    mouse(view, QEvent::MouseButtonPress, corners[k]);
    mouse(view, QEvent::MouseButtonPress, {5, 5});  // ignored while the dialog is due
    if (k == 3) TestHarness::saveScreenshot(window_, home / "scanned-corners.png");
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == shown + 1; }));
    ++shown;
  }
  EXPECT_EQ(presenter_.alertsShown()[1].messageText, "Top-Left Corner Selected ✓");
  EXPECT_EQ(presenter_.alertsShown()[4].messageText, "All Corners Selected ✓");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !session.isProcessing && session.actualPixelWidth != 300; }));
  EXPECT_EQ(session.deSkew.deSkewState(), app::DeSkewState::correctionApplied);
  EXPECT_FALSE(view->model.isInDeSkewMode);
  ASSERT_TRUE(session.transformations.appliedPerspectiveCorners);
  EXPECT_EQ(session.transformations.appliedPerspectiveCorners->size(), 4u);
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(ScannedTargetWindowTest, EachWindowHearsOnlyItsOwnViewAndNothingAfterClosing) {
  ASSERT_TRUE(openTestChart());
  auto second = std::make_unique<ScannedTargetViewController>();
  second->setPresenters(&presenter_, &presenter_);
  auto* other = second.get();
  auto* otherWindow = new platform::SceneWindow(std::move(second));
  otherWindow->resize(1100, 720);
  otherWindow->show();
  presenter_.answerPanel({testsupport::temporaryHome() / "Chart.png"});
  child<QPushButton>(other, "openDocument")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return other->session().actualPixelWidth == 300; }));

  mouse(controller_->sampleArea(), QEvent::MouseButtonPress, {50, 50});
  EXPECT_EQ(controller_->session().measurements.size(), 1u);
  EXPECT_TRUE(other->session().measurements.empty());

  // A closed window's observers are gone with it; the view posts on.
  auto* view = other->sampleArea();
  view->setParent(nullptr);
  delete otherWindow;
  mouse(view, QEvent::MouseButtonPress, {50, 50});
  delete view;
  EXPECT_EQ(controller_->session().measurements.size(), 1u);

  // Escape during a corner selection offers to cancel; "Continue De-Skew" keeps the corners.
  presenter_.answerAlert("OK");
  child<QPushButton>(controller_, "startDeSkew")->click();
  presenter_.answerAlert("Continue De-Skew");
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(controller_->sampleArea(), &escape);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 2; }));
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Cancel Perspective Correction?");
  EXPECT_TRUE(controller_->session().deSkew.isSelecting());
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}
