#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>

#include "VelinorApp/ScannedTarget/ui/SampleAreaView.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/Text.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "shared/measurement/LabValueConvertion.hpp"
#include "platform/ui/AlertDialog.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "shared/measurement/DataToolCIELabFile.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/SessionLog.hpp"
#include "tests/support/TargetImages.hpp"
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

// Three patches as a 16-bit RGB TIFF, which outside tools then rewrite.
std::filesystem::path writeChartTiff16(const std::filesystem::path& folder) {
  platform::Bitmap b{300, 100, platform::PixelFormat::rgb16, platform::BitmapColorSpace::sRGB, false, {}};
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const std::uint16_t v = x < 100 ? 60395 : x < 200 ? 30840 : 8995;  // 235, 120 and 35 of 255
      for (int c = 0; c < 3; ++c) {
        b.data.push_back(static_cast<std::uint8_t>(v & 0xff));
        b.data.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::tiff;
  const auto path = folder / "Chart16.tif";
  platform::writeImageFile(b, path, options);
  return path;
}

// Runs an outside tool by its arguments; a failure fails the test.
platform::ProcessResult runTool(const std::string& name, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/" + name;
  request.arguments = std::move(arguments);
  request.mergeStderr = true;
  request.timeout = std::chrono::seconds(60);
  const auto result = platform::runProcess(request);
  if (result.exitStatus != 0) ADD_FAILURE() << name << ": " << result.standardOutput;
  return result;
}

template <class T>
T* child(QWidget* w, const char* name) {
  return w->findChild<T*>(name);
}

// A mouse event at the whole widget point nearest to an image pixel, as a
// user's pointer lands.
void mouse(app::SampleAreaView* view, QEvent::Type type, platform::Point imagePixel) {
  const QPointF exact = view->widgetPoint(view->model.viewPoint(imagePixel));
  const QPointF at(std::round(exact.x()), std::round(exact.y()));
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

// A scan without an embedded profile, opened through Open…: the note that
// it is taken as sRGB goes to the log; the terminal stays quiet.
TEST_F(ScannedTargetWindowTest, AnUntaggedScanIsNotedInTheLogNotOnTheTerminal) {
  platform::Bitmap b{300, 100, platform::PixelFormat::rgb8, platform::BitmapColorSpace::none, false, {}};
  for (int i = 0; i < 300 * 100; ++i) b.data.insert(b.data.end(), {200, 180, 160});
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::png;
  options.embedProfile = false;
  const auto file = testsupport::temporaryHome() / "Untagged.png";
  platform::writeImageFile(b, file, options);
  const std::string note = "| TRACE | - | ⚠️ Warning: Image has no embedded color space, will assume sRGB during render";
  const long before = testsupport::sessionLogLinesWith(note);
  testing::internal::CaptureStdout();
  openChart(file);
  const bool opened = TestHarness::waitUntil([&] { return controller_->session().fileName == "Untagged"; });
  TestHarness::pump();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(opened);
  EXPECT_EQ(testsupport::sessionLogLinesWith(note), before + 1);
  EXPECT_EQ(out, "");
}

TEST_F(ScannedTargetWindowTest, OpensSamplesAGridSavesAndHandsOver) {
  const auto home = testsupport::temporaryHome();
  ASSERT_TRUE(openTestChart());
  EXPECT_EQ(presenter_.panelsShown().back().title, "Open an image file");
  auto& session = controller_->session();
  EXPECT_EQ(session.fileName, "Chart");
  auto* view = controller_->sampleArea();
  curveeditors_test::screenshot(window_, "scanned-opened");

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
  curveeditors_test::screenshot(window_, "scanned-grid");

  // Save the list, then hand it to a linearization window.
  const auto saved = home / "Chart-SMT-3.txt";
  presenter_.answerPanel({saved});
  presenter_.answerAlert("Open");
  child<QPushButton>(controller_, "saveMeasurements")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return LinearizationStandIn::calls.size() == 3; }));
  EXPECT_EQ(LinearizationStandIn::calls,
            (std::vector<std::string>{"offer Chart-SMT-3.txt", "load Chart-SMT-3.txt", "group Chart-SMT-3.txt"}));
  EXPECT_EQ(presenter_.panelsShown().back().suggestedName, "Chart-SMT-3");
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
  curveeditors_test::screenshot(window_, "scanned-calibrated");

  // Saved as PNG and as TIFF, each as outside tools see it and read back
  // with the three patches at their reference lightness.
  const auto png = home / "Chart-calibrated.png", tif = home / "Chart-calibrated.tif";
  for (const auto& out : {png, tif}) {
    presenter_.answerPanel({out});
    child<QPushButton>(controller_, "saveCalibratedImageButton")->click();
    ASSERT_TRUE(TestHarness::waitUntil([&] { return std::filesystem::exists(out); }));
  }
  EXPECT_EQ(presenter_.panelsShown().back().suggestedName, "Chart-calibrated.tif");
  const auto tiffInfo = runTool("tiffinfo", {tif.string()});
  for (const char* line : {"Bits/Sample: 16", "Samples/Pixel: 4", "ICC Profile"})
    EXPECT_NE(tiffInfo.standardOutput.find(line), std::string::npos) << line << "\n" << tiffInfo.standardOutput;
  const auto pngInfo = runTool("exiftool", {"-s", "-FileType", "-BitDepth", "-ColorType", "-ProfileDescription", png.string()});
  for (const char* line : {"PNG", "16", "RGB with Alpha", "sRGB IEC61966-2.1"})
    EXPECT_NE(pngInfo.standardOutput.find(line), std::string::npos) << line << "\n" << pngInfo.standardOutput;
  platform::ImageContext context;
  for (const auto& out : {png, tif}) {
    SCOPED_TRACE(out.filename().string());
    const auto back = platform::readImage(out);
    const struct { double x, lightness; } expected[] = {{50, 95}, {150, 50}, {250, 10}};
    for (const auto& e : expected) {
      const auto c = context.areaAverage(back, {e.x - 25, 25, 50, 50});
      const auto lab = shared::LabValueConvertion(shared::ColorSample{{c.red, c.green, c.blue}}).cielab;
      ASSERT_TRUE(lab);
      EXPECT_NEAR(lab->L, e.lightness, 0.3) << e.x;
    }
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
    if (k == 3) curveeditors_test::screenshot(window_, "scanned-corners");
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

// The whole road on the built-in target as a 600-dpi 16-bit gray scan with a
// changed tone response, noise and blur, photographed off axis: four corners,
// calibration on three patches of known lightness, an 18 × 18 grid, the list
// saved, read back and handed to the linearization window already open.
TEST_F(ScannedTargetWindowTest, ReadsASkewedDegradedScanOfTheBuiltInTarget) {
  namespace ct = calibrationtest;
  // Full-resolution work on a 12 Mpx scan in a sanitized build.
  constexpr auto slow = std::chrono::seconds(180);
  const auto home = testsupport::temporaryHome();
  ct::TargetDrawing drawing;
  drawing.dpi = 600;
  drawing.noiseLevels = 2;
  drawing.sixteenBit = true;
  const auto target = ct::drawBuiltInTarget(drawing);
  const auto degraded = ct::atOrigin(ct::skewed(ct::blurred(ct::levelsChanged(ct::undegraded(target), 0.005, 0.9, 1.1))));
  const auto scan = home / "Target600.tif";
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::tiff;
  platform::writeImageFile(platform::ImageContext(), degraded.image, platform::PixelFormat::gray16, scan, options);

  auto standIn = std::make_unique<LinearizationStandIn>();
  auto* linearization = standIn.get();
  (new platform::SceneWindow(std::move(standIn)))->show();

  openChart(scan);
  auto& session = controller_->session();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.fileName == "Target600" && !session.isProcessing; }, slow));
  auto* view = controller_->sampleArea();
  const double p = target.pitch;
  const auto g = target.gridOrigin;
  const platform::Point gridCorners[] = {{g.x, g.y + 18 * p}, {g.x + 18 * p, g.y + 18 * p}, {g.x + 18 * p, g.y}, g};

  // The four outer corners of the cells, where the skew put them.
  presenter_.answerAlert("OK");
  child<QPushButton>(controller_, "startDeSkew")->click();
  for (int k = 0; k < 4; ++k) {
    presenter_.answerAlert(k < 3 ? "Continue" : "Apply Correction");
    mouse(view, QEvent::MouseButtonPress, degraded.where(gridCorners[k]));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 2u + k; }));
  }
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return session.deSkew.deSkewState() == app::DeSkewState::correctionApplied && !session.isProcessing; },
      slow));
  ASSERT_TRUE(session.displayed);
  // A point of the drawing as the window now shows it.
  const auto shown = [&](platform::Point drawn) { return session.displayed->sourceToDisplayed.map(degraded.where(drawn)); };
  // Straightened: the cells' outline is upright within what two clicks a
  // view point off each can do.
  const auto tl = shown(gridCorners[0]), tr = shown(gridCorners[1]), br = shown(gridCorners[2]), bl = shown(gridCorners[3]);
  const double clicks = 2 / view->model.scalar;
  EXPECT_NEAR(tl.y, tr.y, clicks);
  EXPECT_NEAR(bl.y, br.y, clicks);
  EXPECT_NEAR(tl.x, bl.x, clicks);
  EXPECT_NEAR(tr.x, br.x, clicks);

  // Calibration on the white, mid and black patches of the top row, their
  // printed lightness typed in.
  const int patchColumns[] = {0, 8, 16};
  for (int i = 0; i < 3; ++i) {
    const char* fields[] = {"knownWhiteLabL", "knownMidLabL", "knownBlackLabL"};
    child<QLineEdit>(controller_, fields[i])
        ->setText(QString::fromStdString(platform::formatC("%.2f", ct::printedLightness(0, patchColumns[i]))));
  }
  const std::size_t before = presenter_.alertsShown().size() + 1;
  presenter_.answerAlert("OK");
  child<QPushButton>(controller_, "calibrateButton")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == before; }));
  EXPECT_EQ(presenter_.alertsShown().back().messageText, "Calibration Started");
  const char* answers[] = {"Continue", "Continue", "Apply Calibration"};
  for (int i = 0; i < 3; ++i) {
    const auto c = target.cellCentre(0, patchColumns[i]);
    presenter_.answerAlert(answers[i]);
    mouse(view, QEvent::MouseButtonPress, shown({c.x - p / 4, c.y + p / 4}));
    mouse(view, QEvent::MouseMove, shown(c));
    mouse(view, QEvent::MouseButtonRelease, shown({c.x + p / 4, c.y - p / 4}));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == before + 1 + i; }, slow));
  }
  presenter_.answerAlert("Continue");  // Calibration Applied
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return session.calibration.calibrationState() == app::CalibrationState::completed && !session.isProcessing; },
      slow));
  EXPECT_TRUE(session.measurements.empty());

  // The 18 × 18 grid over the cells: 324 readings, top left first.
  presenter_.answerAlert("OK", false, {"18", "18"});
  emit child<QComboBox>(controller_, "sampleModePopUp")->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view->model.sampleMode == shared::SampleMode::automatic; }));
  presenter_.answerAlert("OK");  // Getting measurements for 324 steps
  mouse(view, QEvent::MouseButtonPress, shown(gridCorners[0]));
  mouse(view, QEvent::MouseMove, shown({g.x + 9 * p, g.y + 9 * p}));
  mouse(view, QEvent::MouseButtonRelease, shown(gridCorners[2]));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.measurements.size() == 324; }, slow));
  EXPECT_EQ(presenter_.alertsShown().back().informativeText, "Getting measurements for 324 steps");
  curveeditors_test::screenshot(window_, "scanned-road-grid");
  double worst = 0;
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 18; ++c) {
      const double error = std::abs(session.measurements[static_cast<std::size_t>(r * 18 + c)].L - ct::printedLightness(r, c));
      worst = std::max(worst, error);
      EXPECT_LE(error, 1.0) << "row " << r << " column " << c;
    }
  RecordProperty("worstLightnessError", platform::formatC("%.3f", worst));

  // Saved under the grid's name, read back as the linearization window reads
  // it, and handed to the open window.
  const auto saved = home / "Target600-SMT-324.txt";
  presenter_.answerPanel({saved});
  presenter_.answerAlert("Open");
  child<QPushButton>(controller_, "saveMeasurements")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return LinearizationStandIn::calls.size() == 3; }));
  EXPECT_EQ(presenter_.panelsShown().back().suggestedName, "Target600-SMT-324");
  EXPECT_EQ(LinearizationStandIn::calls.front(), "offer Target600-SMT-324.txt");
  EXPECT_TRUE(platform::SceneWindow::containing(linearization)->isVisible());
  int standIns = 0;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* w = qobject_cast<platform::SceneWindow*>(top); w && dynamic_cast<LinearizationStandIn*>(w->controller()))
      ++standIns;
  EXPECT_EQ(standIns, 1);
  const auto bytes = platform::readFile(saved);
  shared::DataToolCIELabFile file(platform::splitLinesLF(std::string(bytes.begin(), bytes.end())),
                                  shared::MeasurementDataUsage::SorvaneDN86x3, false);
  file.processMeasurements();
  ASSERT_EQ(file.measuredLab.size(), 324u);
  for (std::size_t i = 0; i < 324; ++i) EXPECT_NEAR(file.measuredLab[i].L, session.measurements[i].L, 0.0005) << i;
  // In reading order the list is the printed target itself.
  EXPECT_TRUE(file.calibrationTargetRamps.has_value()) << file.calibrationTargetGroupingError.value_or("");
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// Files other programs wrote: a 16-bit TIFF recompressed by tiffcp and
// tagged as turned by exiftool, a HEIC photograph from heif-enc, and the
// committed samples. Each opens the right way up at its shown size.
TEST_F(ScannedTargetWindowTest, OpensFilesOtherProgramsWrote) {
  const auto home = testsupport::temporaryHome();
  const auto tiff = home / "Turned.tif";
  ASSERT_EQ(runTool("tiffcp", {"-c", "lzw", writeChartTiff16(home).string(), tiff.string()}).exitStatus, 0);
  ASSERT_EQ(runTool("exiftool", {"-q", "-overwrite_original", "-Orientation#=6", tiff.string()}).exitStatus, 0);
  const auto heic = home / "Photo.heic";
  ASSERT_EQ(runTool("heif-enc", {"-q", "92", "-o", heic.string(), writeChart(home).string()}).exitStatus, 0);

  const auto fixtures = testsupport::fixturesDir() / "image";
  struct Case {
    std::filesystem::path file;
    int width, height;
    // Eyedropper clicks (image pixels, y up) and the L* each reads, for
    // pictures large enough to sample.
    std::vector<std::pair<platform::Point, double>> samples = {};
    double tolerance = 0;
  };
  const double light = calibrationtest::lightnessOfEncoded(235 / 255.0);
  const double dark = calibrationtest::lightnessOfEncoded(35 / 255.0);
  const Case cases[] = {
      // Turned clockwise, the chart's light left end is at the top.
      {tiff, 100, 300, {{{50, 290}, light}, {{50, 10}, dark}}, 0.2},
      {heic, 300, 100, {{{50, 50}, light}, {{250, 50}, dark}}, 2.0},
      {fixtures / "orientation6.jpg", 2, 3},
      {fixtures / "plain.heic", 3, 2},
      {fixtures / "rgba16.tif", 2, 1},
  };
  auto& session = controller_->session();
  auto* view = controller_->sampleArea();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    // Through the file router's interface, as a file handed to the application.
    app::VLNExternalFileOpening& opener = *controller_;
    EXPECT_EQ(opener.handledExtensions().count(platform::lowercased(c.file.extension().string().substr(1))), 1u);
    EXPECT_TRUE(opener.openFile(c.file));
    ASSERT_TRUE(TestHarness::waitUntil([&] { return session.fileName == c.file.stem().string() && !session.isProcessing; }));
    EXPECT_EQ(session.actualPixelWidth, c.width);
    EXPECT_EQ(session.actualPixelHeight, c.height);
    EXPECT_EQ(view->model.sampleImageSize, (app::DisplaySize{double(c.width), double(c.height)}));
    session.measurements.clear();
    for (const auto& [at, lightness] : c.samples) {
      mouse(view, QEvent::MouseButtonPress, at);
      ASSERT_FALSE(session.measurements.empty());
      EXPECT_NEAR(session.measurements.back().L, lightness, c.tolerance);
    }
  }
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

TEST_F(ScannedTargetWindowTest, ZoomKeysAndTurnButtons) {
  ASSERT_TRUE(openTestChart());
  auto* view = controller_->sampleArea();
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &event);
  };
  for (int i = 0; i < 5; ++i) press(Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_NEAR(view->model.zoomLevel, 2.48832, 1e-9);
  press(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_NEAR(view->model.zoomLevel, 2.0736, 1e-9);
  press(Qt::Key_Equal, Qt::NoModifier);  // without Ctrl the key is not a zoom
  EXPECT_NEAR(view->model.zoomLevel, 2.0736, 1e-9);
  // Zoomed, the pixel under the pointer is the one drawn there.
  mouse(view, QEvent::MouseButtonPress, {250, 50});
  ASSERT_EQ(controller_->session().measurements.size(), 1u);
  EXPECT_NEAR(controller_->session().measurements[0].L, 13.0, 3.0);
  press(Qt::Key_9, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(view->model.zoomLevel, 1);

  // A pointer move shows the pixel under it without taking a reading.
  const QPointF over = view->widgetPoint(view->model.viewPoint({50, 50}));
  QMouseEvent move(QEvent::MouseMove, over, view->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  EXPECT_EQ(child<QLabel>(controller_, "sampledLabL")->text().left(1), "9") << child<QLabel>(controller_, "sampledLabL")->text().toStdString();
  EXPECT_EQ(controller_->session().measurements.size(), 1u);

  // Each turn and flip button shows the desktop's icon or its glyph.
  for (const char* name : {"rotate90CCW", "rotate90CW", "flipHorizontal", "flipVertical"}) {
    auto* b = child<QPushButton>(controller_, name);
    EXPECT_TRUE(!b->icon().isNull() || !b->text().isEmpty()) << name;
  }
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// The grid's counts beside the grid label: the dialog's labelled, empty
// fields, edits that recompute the cells without changing the mode, and
// grids too large to sample refused with a message instead of a crash.
TEST_F(ScannedTargetWindowTest, GridCountFieldsAndTheCellLimit) {
  ASSERT_TRUE(openTestChart());
  auto& session = controller_->session();
  auto* view = controller_->sampleArea();
  auto* popUp = child<QComboBox>(controller_, "sampleModePopUp");
  auto* rows = child<QSpinBox>(controller_, "chartSizeRowLabel");
  auto* columns = child<QSpinBox>(controller_, "chartSizeColumnLabel");
  auto* patches = child<QLabel>(controller_, "nPatchesLabel");
  ASSERT_TRUE(rows && columns && patches);
  EXPECT_FALSE(child<QWidget>(controller_, "AutoMeasureSampleSizeStackView")->isVisible());

  // 50000 × 40000 fits an int, and laying out its cells would exhaust memory.
  presenter_.answerAlert("OK", false, {"50000", "40000"});
  presenter_.answerAlert("OK");
  emit popUp->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == 2; }));
  const auto dialog = presenter_.alertsShown()[0];
  ASSERT_EQ(dialog.textFields.size(), 2u);
  EXPECT_EQ(dialog.textFields[0].label, "Rows:");
  EXPECT_EQ(dialog.textFields[1].label, "Columns:");
  EXPECT_EQ(dialog.textFields[0].initialValue, "");
  EXPECT_EQ(dialog.textFields[1].initialValue, "");
  EXPECT_EQ(dialog.textFields[0].placeholder, "e.g. 21");
  {
    platform::AlertDialog shown(dialog);  // as the user sees it
    shown.show();
    curveeditors_test::screenshot(&shown, "scanned-chart-grid-dialog");
  }
  EXPECT_EQ(presenter_.alertsShown()[1].informativeText,
            "A chart grid can have at most 10000 patches. Enter fewer rows or columns.");
  EXPECT_EQ(view->model.sampleMode, shared::SampleMode::eyedropper);
  EXPECT_EQ(popUp->currentIndex(), 0);
  EXPECT_FALSE(view->grid);

  // 7 × 1, then the columns field to 3: 21 patches, still the grid.
  presenter_.answerAlert("OK", false, {"7", "1"});
  emit popUp->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view->model.sampleMode == shared::SampleMode::automatic; }));
  EXPECT_TRUE(child<QWidget>(controller_, "AutoMeasureSampleSizeStackView")->isVisible());
  EXPECT_EQ(rows->value(), 7);
  EXPECT_EQ(patches->text(), "7");
  columns->setValue(3);
  EXPECT_EQ(patches->text(), "21");
  EXPECT_EQ(view->model.sampleMode, shared::SampleMode::automatic);
  // The dialog now starts from the counts in use.
  presenter_.answerAlert("Cancel");
  const auto shownBefore = presenter_.alertsShown().size();
  emit popUp->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return presenter_.alertsShown().size() == shownBefore + 1; }));
  EXPECT_EQ(presenter_.alertsShown().back().textFields[0].initialValue, "7");
  EXPECT_EQ(presenter_.alertsShown().back().textFields[1].initialValue, "3");
  EXPECT_EQ(popUp->currentIndex(), 2);
  // One row of three over the chart gives its three patches in order.
  rows->setValue(1);
  EXPECT_EQ(patches->text(), "3");
  presenter_.answerAlert("OK");  // Getting measurements for 3 steps
  mouse(view, QEvent::MouseButtonPress, {1, 99});
  mouse(view, QEvent::MouseMove, {150, 50});
  mouse(view, QEvent::MouseButtonRelease, {299, 1});
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.measurements.size() == 3; }));
  EXPECT_EQ(presenter_.alertsShown().back().informativeText, "Getting measurements for 3 steps");
  EXPECT_GT(session.measurements[0].L, session.measurements[1].L);
  EXPECT_GT(session.measurements[1].L, session.measurements[2].L);

  // A count whose grid would pass the limit is refused and the field goes back.
  presenter_.answerAlert("OK");
  rows->setValue(5000);
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    return presenter_.alertsShown().back().informativeText ==
           "A chart grid can have at most 10000 patches. Enter fewer rows or columns.";
  }));
  EXPECT_EQ(rows->value(), 1);
  EXPECT_EQ(patches->text(), "3");
  EXPECT_EQ(view->grid->totalSamples(), 3);
  curveeditors_test::screenshot(window_, "scanned-grid-fields");
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}

// A reading shows its R, G, B and L*, a*, b* each in its field and its
// colour in the swatch; a drop of several files opens the first scan.
TEST_F(ScannedTargetWindowTest, ReadoutFieldsSwatchAndDropOfSeveralFiles) {
  const auto home = testsupport::temporaryHome();
  ASSERT_TRUE(openTestChart());
  auto* view = controller_->sampleArea();
  mouse(view, QEvent::MouseButtonPress, {250, 50});  // the dark patch, 35 of 255
  const auto text = [&](const char* name) { return child<QLabel>(controller_, name)->text().toStdString(); };
  ASSERT_EQ(controller_->session().measurements.size(), 1u);
  const auto& lab = controller_->session().measurements[0];
  // An eyedropper click keeps the readouts; the next pointer move shows them.
  const QPointF over = view->widgetPoint(view->model.viewPoint({250, 50}));
  QMouseEvent move(QEvent::MouseMove, over, view->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  for (const char* name : {"sampledR", "sampledG", "sampledB"}) EXPECT_EQ(text(name), "0.137") << name;
  EXPECT_EQ(text("sampledLabL"), platform::formatC("%.2f", lab.L));
  EXPECT_EQ(text("sampledLabA"), platform::formatC("%.2f", lab.a));
  EXPECT_EQ(text("sampledLabB"), platform::formatC("%.2f", lab.b));
  const QColor swatch = child<QLabel>(controller_, "sampledColorWell")->palette().color(QPalette::Window);
  EXPECT_EQ(swatch.red(), 35);
  EXPECT_EQ(swatch.green(), 35);
  EXPECT_EQ(swatch.blue(), 35);
  curveeditors_test::screenshot(window_, "scanned-readouts");

  // Several files: the first one of an accepted type opens.
  const auto notes = home / "notes.txt";
  platform::writeFileAtomically(notes, std::string_view("x"));
  std::filesystem::copy_file(home / "Chart.png", home / "Second.png");
  EXPECT_TRUE(TestHarness::dragFiles(view, QPoint(100, 100), {notes, home / "Second.png", home / "Chart.png"}));
  EXPECT_TRUE(TestHarness::dropFiles(view, QPoint(100, 100), {notes, home / "Second.png", home / "Chart.png"}));
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return controller_->session().fileName == "Second" && !controller_->session().isProcessing; }));
  EXPECT_FALSE(TestHarness::dragFiles(view, QPoint(100, 100), {notes}));
  for (const auto& u : presenter_.unexpected()) ADD_FAILURE() << u;
}
