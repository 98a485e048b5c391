// The shipped step wedge as a new user meets it: loaded from the test-chart
// menu, printed with Print Target (Unmanaged)… to a QuadToneRIP-like queue,
// the page the server got printed by this test's own printer, then measured
// two ways (a strip reader's .ti3, a scan through Window ▸ Scanned Target)
// and linearized; and the shipped charts on the pages users print on.
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/ScannedTarget/ui/SampleAreaView.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "VelinorApp/Shell/TestChartLibrary.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/app/Sheets/ImageReads.hpp"
#include "tests/app/MeasurementWindows/CubeTable.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TargetImages.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

using namespace app;
using namespace std::chrono_literals;
using platform::TestHarness;
namespace fs = std::filesystem;

namespace {

constexpr int steps = 21;
constexpr int correctionCubeTag = 3;

fs::path home() { return testsupport::temporaryHome(); }

// ---- This test's printer: the ink a device gray lays (0 paper … 1 full)
// prints this L*, a dot-gained response between paper and a deep black.
double printedLightness(double ink) {
  const double Y = 0.022 + (0.86 - 0.022) * std::pow(1 - ink, 1.4);
  return 116 * std::cbrt(Y) - 16;
}

// The ink that prints target step t (0 paper … 1 darkest) on a target
// linear in L* from the paper to the full ink.
double inverseInk(double t) {
  const double wanted = printedLightness(0) + t * (printedLightness(1) - printedLightness(0));
  double lo = 0, hi = 1;
  for (int i = 0; i < 50; ++i) ((printedLightness((lo + hi) / 2) > wanted) ? lo : hi) = (lo + hi) / 2;
  return (lo + hi) / 2;
}

double inkOfGray(std::uint32_t gray) { return 1 - gray / 255.0; }

// ---- The page the server got: its image, as pdfimages takes it out.
platform::ImageRaster sentImage(const fs::path& pdf) {
  const fs::path base = home() / "sent";
  const auto run = curvefiles_test::runTool("pdfimages", {"-png", pdf.string(), base.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return platform::readImageRaster(base.string() + "-000.png");
}

// The strip of patches, as a strip reader follows it: the band of columns
// with (nearly) the most distinct grays, and along its centre the runs of one gray
// long enough to be patches, top to bottom (the last `count` of them: the
// strip's label area above it is paper too).
struct Strip {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> patches;  // first and last row
};

Strip findStrip(const platform::ImageRaster& image, int count) {
  std::vector<int> distinct(static_cast<std::size_t>(image.width));
  for (int x = 0; x < image.width; ++x) {
    std::set<std::uint32_t> seen;
    for (int y = 0; y < image.height; ++y) seen.insert(image.sample(x, y, 0));
    distinct[static_cast<std::size_t>(x)] = static_cast<int>(seen.size());
  }
  const auto most = std::max_element(distinct.begin(), distinct.end());
  const auto inBand = [&](int x) { return distinct[static_cast<std::size_t>(x)] * 5 >= *most * 4; };
  Strip strip;
  strip.left = strip.right = static_cast<int>(most - distinct.begin());
  while (strip.left > 0 && inBand(strip.left - 1)) --strip.left;
  while (strip.right + 1 < image.width && inBand(strip.right + 1)) ++strip.right;
  const int x = (strip.left + strip.right) / 2;
  for (int start = 0, y = 1; y <= image.height; ++y) {
    if (y < image.height && image.sample(x, y, 0) == image.sample(x, start, 0)) continue;
    if (y - start >= 40) strip.patches.emplace_back(start, y - 1);
    start = y;
  }
  if (static_cast<int>(strip.patches.size()) > count)
    strip.patches.erase(strip.patches.begin(), strip.patches.end() - count);
  return strip;
}

// The device gray in the middle of each patch.
std::vector<std::uint32_t> patchGrays(const platform::ImageRaster& image, const Strip& strip) {
  std::vector<std::uint32_t> grays;
  for (const auto& [top, bottom] : strip.patches)
    grays.push_back(image.sample((strip.left + strip.right) / 2, (top + bottom) / 2, 0));
  return grays;
}

// The data lines of a .ti2: SAMPLE_ID, SAMPLE_LOC and the device column.
std::vector<std::string> chartRows(const fs::path& ti2) {
  std::ifstream in(ti2);
  std::vector<std::string> rows;
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("END_DATA", 0) == 0 && data) break;
    if (data) {
      std::istringstream words(line);
      std::string id, location, device;
      words >> id >> location >> device;
      rows.push_back(id + " " + location + " " + device);
    }
    if (line.rfind("BEGIN_DATA", 0) == 0 && line.find("FORMAT") == std::string::npos) data = true;
  }
  return rows;
}

// What a strip reader writes for the chart: the .ti2's patches in its order
// and device column, each with the L* its patch printed.
fs::path chartReaderTi3(const fs::path& ti2, const std::vector<double>& lightness, const fs::path& file) {
  const auto rows = chartRows(ti2);
  std::ofstream out(file);
  out << "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"Argyll chartread\"\n"
         "KEYWORD \"DEVICE_CLASS\"\nDEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"K_LAB\"\n\nNUMBER_OF_FIELDS 6\n"
         "BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC GRAY_K LAB_L LAB_A LAB_B \nEND_DATA_FORMAT\n\nNUMBER_OF_SETS "
      << rows.size() << "\nBEGIN_DATA\n";
  for (std::size_t i = 0; i < rows.size() && i < lightness.size(); ++i)
    out << rows[i] << " " << platform::formatC("%.5f", lightness[i]) << " 0.21000 -0.48000 \n";
  out << "END_DATA\n";
  return file;
}

// The page through this test's printer and a scanner: 16-bit sRGB whose
// gray reads back as the printed L*.
fs::path scanOf(const platform::ImageRaster& page, const fs::path& file) {
  std::map<std::uint32_t, std::uint16_t> encoded;
  const auto encode = [&](std::uint32_t gray) {
    auto [at, added] = encoded.try_emplace(gray, 0);
    if (!added) return at->second;
    const double L = printedLightness(inkOfGray(gray));
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) ((calibrationtest::lightnessOfEncoded((lo + hi) / 2) < L) ? lo : hi) = (lo + hi) / 2;
    return at->second = static_cast<std::uint16_t>(std::lround((lo + hi) / 2 * 65535));
  };
  platform::Bitmap b{page.width, page.height, platform::PixelFormat::rgb16, platform::BitmapColorSpace::sRGB, false, {}};
  b.data.reserve(b.bytesPerRow() * static_cast<std::size_t>(b.height));
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const std::uint16_t v = encode(page.sample(x, y, 0));
      for (int c = 0; c < 3; ++c) {
        b.data.push_back(static_cast<std::uint8_t>(v & 0xff));
        b.data.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  platform::ImageWriteOptions options;
  options.type = platform::ImageFileType::tiff;
  platform::writeImageFile(b, file, options);
  return file;
}

// A .cube's table read at the 21 steps of the negative of a positive ramp,
// in 8-bit levels.
std::vector<double> negativeAtSteps(const fs::path& cube) {
  const auto rows = measurementwindows_test::cubeFirstColumn(cube);
  std::vector<double> out;
  for (int i = 0; i < steps && rows.size() >= 2; ++i)
    out.push_back(measurementwindows_test::cubeLevelAt(rows, 1 - i / double(steps - 1)));
  return out;
}

// The negative this test's printer asks for at each step: the inverse ink.
std::vector<double> wantedNegative() {
  std::vector<double> out;
  for (int i = 0; i < steps; ++i) out.push_back(255 * inverseInk(1 - i / double(steps - 1)));
  return out;
}

// A mouse event at the widget point of an image pixel (y up).
void mouse(SampleAreaView* view, QEvent::Type type, platform::Point imagePixel) {
  const QPointF exact = view->widgetPoint(view->model.viewPoint(imagePixel));
  const QPointF at(std::round(exact.x()), std::round(exact.y()));
  QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

std::shared_ptr<platform::MenuItem> menuItem(const char* menu, const char* title) {
  auto found = platform::MainMenu::shared().menu(menu);
  return found ? found->itemWithTitle(title) : nullptr;
}

// The application launched as main() launches it, on the shipped resources,
// with a QuadToneRIP-like queue on the private print server.
class ShippedWedge : public ::testing::Test {
 protected:
  testsupport::CupsRig rig;
  fs::path printed = rig.addFileQueue("QuadP800", "qtr-like.ppd");
  platform::ScriptedPresenter presenter;
  platform::ScriptedPrintPanelPresenter panels;
  const fs::path resources = fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources";
  platform::PrintInfo savedShared = SheetLayoutViewController::sharedPrintInfo();

  void SetUp() override {
    platform::MainMenu::shared().reset();
    platform::SceneRegistry::shared().removeAll();
    platform::setDefaultPresenters(&presenter, &presenter);
    ApplicationBundle::setResourcesFolder(resources);
    NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
    fs::create_directories(home() / "store");
    SorvaneStore::shared().configure("Velinor", home() / "store" / "shared.sqlite");
    launchApplication();
  }
  void TearDown() override {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(top);
    for (const auto& window : windows) delete window.data();
    TestHarness::pump();
    SheetLayoutViewController::sharedPrintInfo() = savedShared;
    ApplicationBundle::setResourcesFolder(std::nullopt);
    platform::setDefaultPresenters(nullptr, nullptr);
    platform::MainMenu::shared().reset();
    platform::SceneRegistry::shared().removeAll();
  }

  static platform::PrintInfo paper(const std::string& printer, const std::string& name, platform::PrintSize size) {
    platform::PrintInfo info;
    info.printerName = printer;
    info.paperName = name;
    info.localizedPaperName = name;
    info.paperSize = size;
    // Half-inch margins all round.
    info.imageablePageBounds = {36, 36, size.width - 72, size.height - 72};
    return info;
  }

  // File ▸ Load Test Chart ▸ the chart: the layout window with it placed.
  SheetLayoutViewController* loadTestChart(const std::string& chart) {
    auto load = menuItem("File", "Load Test Chart");
    if (!load || !load->submenu) return nullptr;
    load->submenu->needsUpdate(*load->submenu);
    auto item = load->submenu->itemWithTitle(chart);
    if (!item) return nullptr;
    item->action();
    auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
    if (!layout) return nullptr;
    auto& model = layout->sheetView()->model();
    const bool placed = TestHarness::waitUntil([&] {
      const auto& images = model.document().images;
      return !images.empty() && images.back().sourceURL.stem() == chart &&
             layout->cache()->cachedEntry(images.back().sourceURL).has_value();
    });
    return placed && sheettest::readsHandedOver(*layout->cache()) ? layout : nullptr;
  }

  // Print Target (Unmanaged)… with the library's step wedge: the page the
  // server got.
  std::optional<platform::ImageRaster> printTheWedge() {
    SheetLayoutViewController::sharedPrintInfo() = paper("QuadP800", "Letter", {612, 792});
    auto* layout = loadTestChart("Step Wedge 21");
    if (!layout) return std::nullopt;
    layout->printPanelPresenter = &panels;
    const fs::path library = *TestChartLibrary::libraryFolderURL();
    presenter.answerPanel({library / "Step Wedge 21.tif"});
    panels.answer();
    auto* button = layout->printTargetButton;
    TestHarness::clickAt(layout, button->mapTo(layout, button->rect().center()));
    if (!TestHarness::waitUntil([&] { return !panels.printPanelsShown().empty(); }, 30s)) return std::nullopt;
    // The file panel opened where the charts are.
    EXPECT_EQ(presenter.panelsShown().back().startFolder, library);
    if (!rig.waitForFile(printed, 60)) return std::nullopt;
    return sentImage(printed);
  }

  v3LinearizationViewController* linearizationWindow() {
    return platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
  }

  // Settled on the measurement: its model idle, the window redrawn.
  static void settle(v3LinearizationViewController* window) {
    for (int round = 0; round < 6; ++round) {
      if (auto model = window->model()) model->waitUntilIdle();
      TestHarness::pump();
    }
  }

  // The window's Correction .cube export, through its pop-up and Save.
  std::vector<double> exportedNegative(v3LinearizationViewController* window, const fs::path& cube) {
    auto* menu = window->findChild<QComboBox*>("exportTypePopUpMenu");
    menu->setCurrentIndex(menu->findData(correctionCubeTag));
    presenter.answerPanel({cube});
    window->findChild<QPushButton*>("saveButton")->click();
    TestHarness::pump();
    return fs::exists(cube) ? negativeAtSteps(cube) : std::vector<double>{};
  }

  // No question about the measurement's screen or its device values.
  std::vector<std::string> questions(std::size_t from) const {
    std::vector<std::string> asked;
    const auto alerts = presenter.alertsShown();
    for (std::size_t i = from; i < alerts.size(); ++i) asked.push_back(alerts[i].messageText);
    return asked;
  }

  static void expectWithinALevel(const std::vector<double>& got, const std::string& road) {
    const auto wanted = wantedNegative();
    ASSERT_EQ(got.size(), wanted.size()) << road;
    double worst = 0;
    for (int i = 0; i < steps; ++i) {
      EXPECT_NEAR(got[i], wanted[i], 1.0) << road << ", step " << i;
      worst = std::max(worst, std::abs(got[i] - wanted[i]));
    }
    ::testing::Test::RecordProperty(road, platform::formatC("%.3f", worst));
  }
};

}  // namespace

TEST_F(ShippedWedge, AStripReadersMeasurementOfThePrintedWedgeLinearizesWithoutAQuestion) {
  const auto page = printTheWedge();
  ASSERT_TRUE(page);
  const Strip strip = findStrip(*page, steps);
  ASSERT_EQ(strip.patches.size(), std::size_t(steps));
  const auto grays = patchGrays(*page, strip);
  // Paper first, full ink last, one step after the other.
  EXPECT_EQ(grays.front(), 255u);
  EXPECT_EQ(grays.back(), 0u);
  EXPECT_TRUE(std::is_sorted(grays.rbegin(), grays.rend())) << ::testing::PrintToString(grays);
  std::vector<double> lightness;
  for (const auto gray : grays) lightness.push_back(printedLightness(inkOfGray(gray)));

  const fs::path library = *TestChartLibrary::libraryFolderURL();
  const fs::path ti3 = chartReaderTi3(library / "Step Wedge 21.ti2", lightness, home() / "Step Wedge 21.ti3");
  menuItem("Window", "Linearization\u2026")->action();
  auto* window = linearizationWindow();
  ASSERT_NE(window, nullptr);
  const std::size_t before = presenter.alertsShown().size();
  presenter.answerPanel({ti3});
  window->findChild<QPushButton*>("openMeasurementsButton")->click();
  settle(window);
  EXPECT_EQ(questions(before), std::vector<std::string>{});
  expectWithinALevel(exportedNegative(window, home() / "strip.cube"), "strip reader");

  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  for (const auto& u : panels.unexpected()) ADD_FAILURE() << u;
}

TEST_F(ShippedWedge, AScanOfThePrintedWedgeThroughTheScannedTargetWindowLinearizes) {
  const auto page = printTheWedge();
  ASSERT_TRUE(page);
  const Strip strip = findStrip(*page, steps);
  ASSERT_EQ(strip.patches.size(), std::size_t(steps));
  const fs::path scan = scanOf(*page, home() / "Wedge scan.tif");

  menuItem("Window", "Scanned Target\u2026")->action();
  auto* scanned = platform::WindowLauncher::openWindowOf<ScannedTargetViewController>();
  ASSERT_NE(scanned, nullptr);
  presenter.answerPanel({scan});
  scanned->findChild<QPushButton*>("openDocument")->click();
  auto& session = scanned->session();
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return session.actualPixelWidth == page->width && !session.isProcessing; }, 60s));
  auto* view = scanned->sampleArea();

  // A grid of 21 rows and 1 column over the strip, from its first patch's
  // top left to its last patch's bottom right (image pixels, y up).
  presenter.answerAlert("OK", false, {"21", "1"});
  emit scanned->findChild<QComboBox*>("sampleModePopUp")->activated(2);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return view->model.sampleMode == shared::SampleMode::automatic; }));
  presenter.answerAlert("OK");  // Getting measurements for 21 steps
  ASSERT_TRUE(session.displayed);
  const double h = page->height;
  const auto shown = [&](platform::Point p) { return session.displayed->sourceToDisplayed.map(p); };
  const platform::Point topLeft{double(strip.left), h - strip.patches.front().first};
  const platform::Point bottomRight{double(strip.right), h - strip.patches.back().second};
  mouse(view, QEvent::MouseButtonPress, shown(topLeft));
  mouse(view, QEvent::MouseMove, shown({(topLeft.x + bottomRight.x) / 2, (topLeft.y + bottomRight.y) / 2}));
  mouse(view, QEvent::MouseButtonRelease, shown(bottomRight));
  ASSERT_TRUE(TestHarness::waitUntil([&] { return session.measurements.size() == std::size_t(steps); }, 60s))
      << session.measurements.size() << " readings; " << ::testing::PrintToString(questions(0)) << " markers "
      << view->gridMarkers().size() << " rect " << view->model.sampleRectangle().has_value() << " at "
      << shown(topLeft).x << "," << shown(topLeft).y << " " << shown(bottomRight).x << "," << shown(bottomRight).y;

  const std::size_t before = presenter.alertsShown().size();
  presenter.answerPanel({home() / "Wedge scan-SMT-21.txt"});
  presenter.answerAlert("Open");
  scanned->findChild<QPushButton*>("saveMeasurements")->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return linearizationWindow() != nullptr; }, 30s));
  auto* window = linearizationWindow();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return window->model() != nullptr; }, 30s));
  settle(window);
  EXPECT_EQ(questions(before + 1), std::vector<std::string>{});  // after "Open in Linearization Screen?"
  expectWithinALevel(exportedNegative(window, home() / "scan.cube"), "scanned target");
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// Each shipped chart, loaded from the test-chart menu onto the QuadToneRIP
// queue's Letter page (8 x 10 in printable), lies inside its printable area
// at its size, and at that size within Letter and A4 less half an inch all
// round.
TEST_F(ShippedWedge, TheShippedChartsFitLetterAndA4WithHalfInchMargins) {
  SheetLayoutViewController::sharedPrintInfo() = paper("QuadP800", "Letter", {612, 792});
  for (const char* chart : {"Step Wedge 21", "Ink Separation Target"}) {
    auto* layout = loadTestChart(chart);
    ASSERT_NE(layout, nullptr) << chart;
    const auto& document = layout->sheetView()->model().document();
    const Rect printable = document.layout.imageableBounds;
    const Rect frame = document.images.back().frame;
    EXPECT_GE(frame.minX(), printable.minX() - 0.01) << chart;
    EXPECT_LE(frame.maxX(), printable.maxX() + 0.01) << chart;
    EXPECT_GE(frame.minY(), printable.minY() - 0.01) << chart;
    EXPECT_LE(frame.maxY(), printable.maxY() + 0.01) << chart;
    EXPECT_EQ(layout->statusLabel->text().toStdString().find("larger than the printable area"), std::string::npos)
        << chart << ": " << layout->statusLabel->text().toStdString();
    for (const platform::PrintSize page : {platform::PrintSize{612, 792}, platform::PrintSize{595, 842}}) {
      EXPECT_LE(frame.width, page.width - 72) << chart << " on " << page.width << " x " << page.height;
      EXPECT_LE(frame.height, page.height - 72) << chart << " on " << page.width << " x " << page.height;
    }
    layout->window()->resize(1280, 820);
    TestHarness::pump();
    EXPECT_TRUE(curveeditors_test::screenshot(layout->window(), std::string("layout-letter-") + chart));
    delete platform::SceneWindow::containing(layout);
    TestHarness::pump();
  }
}
