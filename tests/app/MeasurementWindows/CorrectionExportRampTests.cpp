// The correction curve exports of the linearization window, applied to a gray
// ramp as an image editor applies them, against the ramp the application's
// own renderer corrects with the same linearization; and every road a
// correction takes to the printer against the measured wedge inverted by hand.
#include "VelinorApp/Common/SorvaneFeatureSet.hpp"
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/Negatives/ui/SegmentedControl.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayoutDomain/ui/SheetLayoutDomainInstall.hpp"
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageReader.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/print/PrintPanelPresenter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/app/MeasurementWindows/CubeTable.hpp"
#include "tests/support/CupsRig.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include <lcms2.h>
#include <zlib.h>

using namespace app;
namespace fs = std::filesystem;

namespace {

constexpr int correctionACVTag = 2;
constexpr int correctionCubeTag = 3;
constexpr int grayRampICCTag = 11;
constexpr int processFileTag = 12;
constexpr int processProfileTag = 16;

struct Window {
  platform::ScriptedPresenter presenter;
  platform::NotificationCenter center;
  std::unique_ptr<v3LinearizationViewController> controller = std::make_unique<v3LinearizationViewController>();
  Window() {
    controller->setPresenters(&presenter, &presenter);
    controller->setNotificationCenter(&center);
    controller->resize(1180, 760);
  }
  void settle() {
    for (int round = 0; round < 6; ++round) {
      if (auto model = controller->model()) model->waitUntilIdle();
      platform::TestHarness::pump();
    }
  }
  void save(int tag, const fs::path& file) {
    auto* menu = controller->findChild<QComboBox*>("exportTypePopUpMenu");
    menu->setCurrentIndex(menu->findData(tag));
    presenter.answerPanel({file});
    controller->didPressSave();
  }
};

// A gray ramp as a 256 × 1 untagged gray file, 0 at the left: its levels
// are device values, which the renderer keeps.
fs::path grayRampFile(const fs::path& folder) {
  platform::Bitmap b;
  b.width = 256;
  b.height = 1;
  b.format = platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::none;
  b.data.resize(256);
  for (int x = 0; x < 256; ++x) b.row(0)[x] = std::uint8_t(x);
  const fs::path file = folder / "ramp.png";
  platform::writeImageFile(b, file, {});
  return file;
}

// What the print layout renders for the ramp with the process file the
// window saved: the tile of a sheet whose default profile it is, in working
// space levels.
std::vector<double> rendererRamp(const fs::path& processFile, const fs::path& folder) {
  const auto process = ProfileFiles::readProcessFile(processFile);
  EXPECT_TRUE(process);
  if (!process) return {};
  const auto profile = ProfileFiles::processFileProfile(*process, processFile);
  EXPECT_TRUE(profile);
  if (!profile) return {};
  SheetDocument document;
  document.layout.paperSize = {256, 1};
  document.layout.imageableBounds = {0, 0, 256, 1};
  document.layout.mirrorDefault = false;
  document.images.emplace_back(UUID(), grayRampFile(folder), platform::Rect{0, 0, 256, 1});
  document.defaultProfile = *profile;
  SheetRenderer renderer(std::make_shared<SourceImageCache>(1600));
  const auto tile = renderer.renderTile(document.images.front(), document);
  EXPECT_TRUE(tile);
  if (!tile) return {};
  const auto bitmap = platform::ImageContext(platform::WorkingSpace::sRGB).render(*tile, platform::PixelFormat::rgba8);
  std::vector<double> ramp;
  for (int x = 0; x < 256; ++x) ramp.push_back(bitmap.component(x, 0, 0));
  return ramp;
}

// A 1D table as image editors apply it: linear between rows.
std::vector<double> throughTable(const std::vector<double>& rows) {
  std::vector<double> out;
  const double last = double(rows.size() - 1);
  for (int x = 0; x < 256; ++x) {
    const double at = x / 255.0 * last;
    const auto j = std::size_t(std::floor(at));
    const auto k = std::min(rows.size() - 1, j + 1);
    out.push_back((rows[j] + (rows[k] - rows[j]) * (at - double(j))) * 255);
  }
  return out;
}

// The .acv's composite curve read from the bytes, as an outside editor reads
// them: big-endian words, version, curve count, then (output, input) pairs.
std::vector<std::pair<int, int>> compositePoints(const std::vector<std::uint8_t>& bytes) {
  const auto word = [&](std::size_t k) { return int(bytes.at(2 * k)) << 8 | int(bytes.at(2 * k + 1)); };
  EXPECT_EQ(word(0), 4);
  EXPECT_EQ(word(1), 5);
  std::vector<std::pair<int, int>> points;  // (input, output)
  const int count = word(2);
  for (int i = 0; i < count; ++i) points.emplace_back(word(4 + 2 * std::size_t(i)), word(3 + 2 * std::size_t(i)));
  return points;
}

// The curve through the points as a natural cubic spline, as curve editors
// (and Lightroom) draw it, clipped to 0 … 255, at each of `at`.
std::vector<double> splineAt(const std::vector<std::pair<double, double>>& points, const std::vector<double>& at) {
  const std::size_t n = points.size();
  std::vector<double> x(n), y(n), m(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) x[i] = points[i].first, y[i] = points[i].second;
  if (n > 2) {
    std::vector<double> a(n), b(n), c(n), d(n);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      a[i] = x[i] - x[i - 1];
      b[i] = 2 * (x[i + 1] - x[i - 1]);
      c[i] = x[i + 1] - x[i];
      d[i] = 6 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]));
    }
    for (std::size_t i = 2; i + 1 < n; ++i) {
      const double w = a[i] / b[i - 1];
      b[i] -= w * c[i - 1];
      d[i] -= w * d[i - 1];
    }
    for (std::size_t i = n - 2; i >= 1; --i) m[i] = (d[i] - c[i] * m[i + 1]) / b[i];
  }
  std::vector<double> out;
  for (const double v : at) {
    std::size_t s = 0;
    while (s + 2 < n && v > x[s + 1]) ++s;
    const double h = x[s + 1] - x[s];
    const double t = (v - x[s]) / h;
    const double value = (1 - t) * y[s] + t * y[s + 1] +
                         h * h / 6 * (((1 - t) * (1 - t) * (1 - t) - (1 - t)) * m[s] + (t * t * t - t) * m[s + 1]);
    out.push_back(std::clamp(value, 0.0, 255.0));
  }
  return out;
}

std::vector<double> throughSpline(const std::vector<std::pair<int, int>>& points) {
  std::vector<double> levels;
  for (int v = 0; v < 256; ++v) levels.push_back(v);
  return splineAt(std::vector<std::pair<double, double>>(points.begin(), points.end()), levels);
}

// A gray ramp, one pixel per level, through ffmpeg with the given filter.
std::vector<double> throughFfmpeg(const std::string& filter, const fs::path& folder) {
  std::vector<std::uint8_t> ramp;
  for (int i = 0; i < 256; ++i) ramp.insert(ramp.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  const fs::path input = folder / "ramp.rgb";
  const fs::path output = folder / "mapped.rgb";
  platform::writeFileAtomically(input, ramp);
  const auto result = curvefiles_test::runTool(
      "ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "256x1", "-i", input.string(), "-vf",
                 filter, "-f", "rawvideo", "-pix_fmt", "rgb24", output.string()});
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  std::vector<double> out;
  if (result.exitStatus != 0) return out;
  const auto mapped = platform::readFile(output);
  for (std::size_t i = 0; i + 2 < mapped.size(); i += 3) out.push_back(mapped[i]);
  return out;
}

// The largest distance and where it is.
std::pair<double, int> largestDistance(const std::vector<double>& a, const std::vector<double>& b) {
  std::pair<double, int> worst{a.size() == b.size() ? 0.0 : 1e9, -1};
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::fabs(a[i] - b[i]) > worst.first) worst = {std::fabs(a[i] - b[i]), int(i)};
  return worst;
}

}  // namespace

TEST(CorrectionExportRamps, CubeAndAcvCorrectARampAsTheRendererDoes) {
  struct Case {
    const char* mode;
    bool positive;
  };
  for (const Case c : {Case{"negative", false}, Case{"positive (gravure)", true}}) {
    SCOPED_TRACE(c.mode);
    const fs::path out = testsupport::temporaryHome() / (c.positive ? "positive" : "negative");
    fs::create_directories(out);
    Window w;
    ASSERT_TRUE(w.controller->openFile(testsupport::fixturesDir() / "linearization" / "one-ink-wedge21.ti3"));
    w.settle();
    auto* positive = w.controller->findChild<QCheckBox*>("usePositiveGravureCheckBox");
    if (positive->isChecked() != c.positive) positive->click();
    w.settle();
    w.save(correctionCubeTag, out / "correction.cube");
    w.save(correctionACVTag, out / "correction.acv");
    w.save(processFileTag, out / "process.sdn");
    ASSERT_TRUE(fs::exists(out / "correction.cube") && fs::exists(out / "correction.acv"));

    // The renderer works on the positive for a positive process and on the
    // inverted image for a negative one; the exports are applied to the
    // image they correct: the positive, or the finished negative.
    auto expected = rendererRamp(out / "process.sdn", out);
    ASSERT_EQ(expected.size(), 256u);
    if (!c.positive) std::reverse(expected.begin(), expected.end());
    // Never flat: a correction that printed one tone everywhere would pass
    // any comparison of ends.
    EXPECT_LT(expected.front(), 3);
    EXPECT_GT(expected.back(), 252);
    EXPECT_NEAR(expected[128], 128, 40);

    const auto cubeText = platform::readFileText(out / "correction.cube");
    auto rows = DigitalNegativeRenderer::readCubeLUT(cubeText);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 33u);
    for (double& row : *rows) row /= 100;  // the reader gives percent
    const auto table = largestDistance(throughTable(*rows), expected);
    EXPECT_LE(table.first, 1.0) << "at level " << table.second;
    const auto lut = largestDistance(throughFfmpeg("lut1d=file='" + (out / "correction.cube").string() + "'", out), expected);
    EXPECT_LE(lut.first, 1.0) << "ffmpeg lut1d, at level " << lut.second;

    const auto bytes = platform::readFile(out / "correction.acv");
    const auto points = compositePoints(bytes);
    ASSERT_GE(points.size(), 3u);
    // The application's own reader sees the same points (it keeps output first).
    platform::ScriptedPresenter quiet;
    const auto read = PhotoshopCurve_UInt16::load(out / "correction.acv", &quiet).compCurvePoints;
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t i = 0; i < read.size(); ++i)
      EXPECT_EQ((std::pair<int, int>{read[i].second, read[i].first}), points[i]) << i;
    // A curves file holds a point every 18 levels at most, its outputs
    // truncated to whole levels: it comes within 3 levels of the table.
    const auto spline = largestDistance(throughSpline(points), expected);
    EXPECT_LE(spline.first, 3.0) << "at level " << spline.second;
    const auto curves = largestDistance(throughFfmpeg("curves=psfile='" + (out / "correction.acv").string() + "'", out), expected);
    EXPECT_LE(curves.first, 3.0) << "ffmpeg curves, at level " << curves.second;
  }
}

namespace {

// ---- The wedge inverted by hand: target L* linear from the paper to the
// darkest step, the ink at which the measured L* (a natural cubic spline
// through the steps, as a smooth response is drawn) reaches it.
std::vector<double> wedgeLightness(const fs::path& ti3) {
  std::ifstream in(ti3);
  std::vector<double> lightness;
  bool data = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("END_DATA", 0) == 0 && data) break;
    if (data) {
      std::istringstream fields(line);
      std::vector<std::string> f;
      for (std::string w; fields >> w;) f.push_back(w);
      if (f.size() >= 9) lightness.push_back(std::stod(f[6]));  // LAB_L, steps paper first
    }
    if (line.rfind("BEGIN_DATA", 0) == 0 && line.find("FORMAT") == std::string::npos) data = true;
  }
  return lightness;
}

std::vector<double> splineAt(const std::vector<std::pair<double, double>>& points, const std::vector<double>& at);

// The ink (0 paper … 1 full) that prints target step t (0 paper … 1 darkest).
double inkFor(const std::vector<double>& L, double t) {
  const double wanted = L.front() + t * (L.back() - L.front());
  std::vector<std::pair<double, double>> response;
  for (std::size_t k = 0; k < L.size(); ++k) response.emplace_back(double(k) / double(L.size() - 1), L[k]);
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (splineAt(response, {mid}).front() > wanted ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double luminance(double L) { return L > 8 ? std::pow((L + 16) / 116, 3) : L * 27 / 24389; }
double lightnessOf(double Y) { return Y > 216.0 / 24389 ? 116 * std::cbrt(Y) - 16 : Y * 24389 / 27; }

constexpr int steps = 21;
constexpr int stepWidth = 10, rampHeight = 10;

// The positive input of step i as the 16-bit ramp holds it.
double stepInput(int i) { return std::round(65535.0 * i / (steps - 1)) / 65535.0; }

// The 8-bit device value the correction asks for at positive input v: the
// negative's gray, or the positive's (the same ink, 255 minus).
double wantedNegative(const std::vector<double>& L, double v) { return 255 * inkFor(L, 1 - v); }

// A 21-step 16-bit gray ramp, black at the left, each step 10 pixels wide,
// at 720 pixels per inch; tagged Gray Gamma 2.2 or untagged.
fs::path rampFile(const fs::path& file, bool tagged) {
  platform::Bitmap b;
  b.width = steps * stepWidth;
  b.height = rampHeight;
  b.format = platform::PixelFormat::gray16;
  b.colorSpace = tagged ? platform::BitmapColorSpace::grayGamma22 : platform::BitmapColorSpace::none;
  b.data.resize(b.bytesPerRow() * std::size_t(b.height));
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const auto w = std::uint16_t(std::lround(stepInput(x / stepWidth) * 65535));
      b.row(y)[2 * x] = std::uint8_t(w & 0xFF);
      b.row(y)[2 * x + 1] = std::uint8_t(w >> 8);
    }
  platform::ImageWriteOptions options;
  options.dpi = 720;
  options.embedProfile = tagged;
  platform::writeImageFile(b, file, options);
  return file;
}

// The middle of each step of a raster holding the ramp at (left, top), in
// 8-bit levels; `mirrored`: the ramp runs right to left.
std::vector<double> stepLevels(const fs::path& file, int left, int top, bool mirrored, int channel = 0) {
  const auto raster = platform::readImageRaster(file);
  std::vector<double> levels;
  for (int i = 0; i < steps; ++i) {
    const int offset = i * stepWidth + stepWidth / 2;
    const int x = left + (mirrored ? steps * stepWidth - 1 - offset : offset);
    const double sample = raster.sample(x, top + rampHeight / 2, channel);
    levels.push_back(raster.bitsPerSample == 16 ? sample / 257 : sample);
  }
  return levels;
}

// A .cube's first column as an image editor applies it to 16-bit values:
// straight between rows, in 8-bit levels, at the 21 steps (or their negative).
std::vector<double> cubeAtSteps(const fs::path& cube, bool ofTheNegative) {
  const auto rows = measurementwindows_test::cubeFirstColumn(cube);
  std::vector<double> out;
  for (int i = 0; i < steps && rows.size() >= 2; ++i)
    out.push_back(measurementwindows_test::cubeLevelAt(rows, ofTheNegative ? 1 - stepInput(i) : stepInput(i)));
  return out;
}

// The level of step i in an 8-bit ramp.
int eightBitStep(int i) { return int(std::lround(stepInput(i) * 255)); }

// A 256-level 8-bit table (index = input level) read at the 21 steps of an
// 8-bit ramp, or of its negative.
std::vector<double> atSteps(const std::vector<double>& table, bool ofTheNegative) {
  std::vector<double> out;
  for (int i = 0; i < steps && table.size() == 256; ++i)
    out.push_back(table[std::size_t(ofTheNegative ? 255 - eightBitStep(i) : eightBitStep(i))]);
  return out;
}

struct Road {
  std::string name;
  std::vector<double> got;
  std::vector<double> wanted;
  double tolerance;
};

// Runs a tool; its standard error on failure.
bool ran(const std::string& tool, const std::vector<std::string>& arguments) {
  const auto result = curvefiles_test::runTool(tool, arguments);
  EXPECT_EQ(result.exitStatus, 0) << tool << ": " << result.standardError;
  return result.exitStatus == 0;
}

// The digital-negative window as the linearization window's button opens it,
// or a fresh one from its scene.
app::DigitalNegativeViewController* negativeWindow(platform::ScriptedPresenter& presenter,
                                                    app::v3LinearizationViewController* from = nullptr) {
  app::DigitalNegativeViewController* found = nullptr;
  if (from) {
    from->findChild<QPushButton*>("showDigitalNegativeButton")->click();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top))
        if (auto* n = window->controllerAs<app::DigitalNegativeViewController>()) found = n;
  } else {
    auto controller = platform::SceneRegistry::shared().instantiateAs<app::DigitalNegativeViewController>(
        app::DigitalNegativeViewController::sceneName, app::DigitalNegativeViewController::identifier);
    found = controller.get();
    auto* window = new platform::SceneWindow(std::move(controller));
    window->resize(900, 600);
    window->show();
  }
  if (found) found->setPresenters(&presenter, &presenter);
  return found;
}

// Opens the ramp in the window, imports a curve first when given, and saves
// the negative as 16-bit TIFF: its steps, read mirrored as the window saves.
std::vector<double> savedNegative(app::DigitalNegativeViewController* window, platform::ScriptedPresenter& presenter,
                                  const fs::path& ramp, const std::optional<fs::path>& curve, const fs::path& out) {
  if (!window) return {};
  if (curve) {
    presenter.answerPanel({*curve});
    window->findChild<QPushButton*>("importLUTButton")->click();
    platform::TestHarness::pump();
  }
  presenter.answerPanel({ramp});
  window->findChild<QPushButton*>("openImageIconButton")->click();
  platform::TestHarness::pump();
  presenter.answerPanel({out});
  window->findChild<QPushButton*>("saveButton")->click();
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return !window->isSaving() && fs::exists(out); },
                                               std::chrono::seconds(60)));
  delete window->window();  // the next hand-over opens a window of its own
  platform::TestHarness::pump();
  if (!fs::exists(out)) return {};
  return stepLevels(out, 0, 0, true);
}

// The samples of the one 16-bit gray image of a PDF as sent (its Flate
// stream inflated here; outside extractors re-encode to 8 bits), at the
// middle of each step of the ramp lying at (left, top), in 8-bit levels.
std::vector<double> pdfStepLevels(const fs::path& pdf, int left, int top) {
  const auto bytes = platform::readFile(pdf);
  const std::string text(bytes.begin(), bytes.end());
  const std::regex header("/Width (\\d+) /Height (\\d+) /ColorSpace /DeviceGray /BitsPerComponent 16");
  std::smatch m;
  if (!std::regex_search(text, m, header)) {
    ADD_FAILURE() << "no 16-bit gray image in " << pdf;
    return {};
  }
  const auto width = std::size_t(std::stoul(m[1])), height = std::size_t(std::stoul(m[2]));
  const std::size_t start = text.find("stream\n", std::size_t(m.position(0))) + 7;
  std::vector<std::uint8_t> samples(width * height * 2);
  z_stream z{};
  inflateInit(&z);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + start));
  z.avail_in = static_cast<uInt>(text.size() - start);
  z.next_out = samples.data();
  z.avail_out = static_cast<uInt>(samples.size());
  const int status = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  EXPECT_EQ(status, Z_STREAM_END);
  std::vector<double> levels;
  for (int i = 0; i < steps; ++i) {
    const std::size_t at = (std::size_t(top + rampHeight / 2) * width + std::size_t(left + i * stepWidth + stepWidth / 2)) * 2;
    levels.push_back((samples[at] << 8 | samples[at + 1]) / 257.0);  // big-endian
  }
  return levels;
}

// The rig's queue that keeps each job's PDF as sent.
struct KeptPrints {
  testsupport::CupsRig rig;
  fs::path output = rig.addFileQueue("keep", "velinor-keep.ppd");
  platform::ScriptedPrintPanelPresenter panels;
};

// The layout window with the ramp placed, the process file (when given)
// opened onto it, without mirroring: Save Sheet… as 16-bit TIFF on a 1-inch
// sheet, read where the ramp lies; then (with a kept queue) on Letter,
// Print… to it, the sent raster read back out of the PDF the same way.
struct Sheets {
  std::vector<double> saved, printed;
};
Sheets layoutSheets(platform::ScriptedPresenter& presenter, KeptPrints* prints, const fs::path& ramp,
                    const std::optional<fs::path>& process, const fs::path& out) {
  app::SheetLayoutViewController::registerScene();
  auto controller = platform::SceneRegistry::shared().instantiateAs<app::SheetLayoutViewController>(
      "PrintLayoutScene", "SheetLayoutViewController");
  if (!controller) return {};
  controller->show();
  platform::TestHarness::pump();
  auto& model = controller->sheetView()->model();
  EXPECT_TRUE(controller->openFile(ramp));
  // The process file goes to the image just placed, once it is the anchor.
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] {
    return model.document().images.size() == 1 && model.anchorID() == model.document().images.front().id();
  }));
  if (process) {
    EXPECT_TRUE(controller->openFile(*process));
  }
  model.mutateDocument([](app::SheetDocument& d) {
    d.layout.paperSize = {72, 72};
    d.layout.imageableBounds = {0, 0, 72, 72};
    d.layout.mirrorDefault = false;
    d.images.front().frame = {18, 36, 21, 1};
  });
  Sheets sheets;
  const fs::path saved = out / "sheet.tif";
  presenter.answerPanel({saved});
  controller->saveSheetButton->click();
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return !controller->isRendering() && fs::exists(saved); },
                                               std::chrono::seconds(120)));
  // 720 pixels per inch: the frame's top at 72 - 37 points, 350 rows down.
  if (fs::exists(saved)) sheets.saved = stepLevels(saved, 180, 350, false);
  if (!prints) return sheets;

  platform::PrintInfo letter;
  letter.printerName = "keep";
  letter.paperName = "Letter";
  letter.paperSize = {612, 792};
  letter.imageablePageBounds = {18, 36, 576, 720};
  controller->printPanelPresenter = &prints->panels;
  controller->printInfo = letter;
  controller->syncLayoutWithPrintInfo();
  model.mutateDocument([](app::SheetDocument& d) { d.images.front().frame = {18, 36, 21, 1}; });
  fs::remove(prints->output);
  prints->panels.answer();
  controller->printButton->click();
  EXPECT_TRUE(platform::TestHarness::waitUntil(
      [&] { return controller->statusLabel->text().startsWith("Sent to keep"); }, std::chrono::seconds(120)))
      << controller->statusLabel->text().toStdString();
  EXPECT_TRUE(prints->rig.waitForFile(prints->output, 60));
  controller.reset();
  platform::TestHarness::pump();
  if (fs::exists(prints->output)) sheets.printed = pdfStepLevels(prints->output, 180, (792 - 37) * 10);
  return sheets;
}

// The print curve of the tool's preset for the process file, a natural
// cubic spline through its points as Lightroom draws it, at the 21 inputs.
std::vector<double> toolPrintCurve(const fs::path& process, const fs::path& folder) {
  const fs::path tool = fs::path(VELINOR_BINARY_DIR) / "main" / "sorvane-lr";
  if (!fs::exists(tool)) {
    ADD_FAILURE() << "sorvane-lr is not built";
    return {};
  }
  fs::create_directories(folder);
  platform::ProcessRequest request;
  request.executable = tool;
  request.arguments = {"import", process.string(), "--out", folder.string()};
  request.environmentAdditions = platform::cLocaleEnvironment();
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << result.standardError;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find("print") == std::string::npos) continue;
    const std::string text = platform::readFileText(entry.path());
    const auto begin = text.find("<crs:ToneCurvePV2012>");
    const auto end = text.find("</crs:ToneCurvePV2012>");
    if (begin == std::string::npos || end == std::string::npos) continue;
    std::vector<std::pair<double, double>> points;
    const std::regex point("<rdf:li>\\s*([0-9.]+)\\s*,\\s*([0-9.]+)\\s*</rdf:li>");
    const std::string block = text.substr(begin, end - begin);
    for (std::sregex_iterator it(block.begin(), block.end(), point), last; it != last; ++it)
      points.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    std::vector<double> at;
    for (int i = 0; i < steps; ++i) at.push_back(stepInput(i) * 255);
    return splineAt(points, at);
  }
  ADD_FAILURE() << "no print preset in " << folder;
  return {};
}

// The 16-bit gray ramp through an outside CMM with the given flags; channel
// 0 of the result, in 8-bit levels.
std::vector<double> throughTificc(const std::vector<std::string>& flags, const fs::path& input, const fs::path& output) {
  std::vector<std::string> arguments = flags;
  arguments.push_back("-w16");
  arguments.push_back(input.string());
  arguments.push_back(output.string());
  if (!ran("tificc", arguments)) return {};
  return stepLevels(output, 0, 0, false);
}

// A 16-bit untagged RGB ramp of device values, for a profile's device side.
fs::path deviceRampFile(const fs::path& file) {
  platform::Bitmap b;
  b.width = steps * stepWidth;
  b.height = rampHeight;
  b.format = platform::PixelFormat::rgb16;
  b.colorSpace = platform::BitmapColorSpace::none;
  b.data.resize(b.bytesPerRow() * std::size_t(b.height));
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const auto w = std::uint16_t(std::lround(stepInput(x / stepWidth) * 65535));
        b.row(y)[6 * x + 2 * c] = std::uint8_t(w & 0xFF);
        b.row(y)[6 * x + 2 * c + 1] = std::uint8_t(w >> 8);
      }
  platform::ImageWriteOptions options;
  options.embedProfile = false;
  platform::writeImageFile(b, file, options);
  return file;
}

// What the road tests set up and put back: the default presenters, the
// negative domain, the layout's domain factory and the negative window's
// scene.
struct RoadState {
  platform::ScriptedPresenter presenter;
  const app::SorvaneFeatureSet savedFeatures = app::SorvaneFeatureSet::current();
  RoadState() {
    platform::setDefaultPresenters(&presenter, &presenter);
    app::SorvaneFeatureSet::current().negativeDomain = true;
    app::installSheetLayoutDomainFactory();
    app::DigitalNegativeViewController::registerScene();
  }
  ~RoadState() {
    app::SheetLayoutViewController::domainFactory = nullptr;
    app::SorvaneFeatureSet::current() = savedFeatures;
    platform::setDefaultPresenters(nullptr, nullptr);
  }
  RoadState(const RoadState&) = delete;
  RoadState& operator=(const RoadState&) = delete;
};

}  // namespace

// One wedge, both processes, and every road a correction takes to the
// printer: the values each sends at the 21 steps of a 16-bit gray ramp
// against the wedge inverted by hand.
TEST(CorrectionRoads, EveryRoadSendsTheDeviceValuesTheMeasuredWedgeAsksFor) {
  const fs::path wedge = testsupport::fixturesDir() / "linearization" / "one-ink-wedge21.ti3";
  const std::vector<double> L = wedgeLightness(wedge);
  ASSERT_EQ(L.size(), 21u);
  RoadState state;
  platform::ScriptedPresenter& presenter = state.presenter;
  const fs::path home = testsupport::temporaryHome();
  const std::map<std::string, fs::path> ramps{{"untagged", rampFile(home / "ramp-untagged.tif", false)},
                                              {"Gray Gamma 2.2", rampFile(home / "ramp-gray22.tif", true)}};

  KeptPrints prints;
  std::vector<Road> roads;
  std::vector<double> straight;  // 65535 - v, in 8-bit levels
  for (int i = 0; i < steps; ++i) straight.push_back((1 - stepInput(i)) * 255);
  for (const auto& [source, ramp] : ramps) {
    const fs::path out = home / ("plain-" + std::to_string(roads.size()));
    fs::create_directories(out);
    roads.push_back({"negative window, no curve, " + source,
                     savedNegative(negativeWindow(presenter), presenter, ramp, std::nullopt, out / "n.tif"), straight, 1});
    const Sheets sheets = layoutSheets(presenter, &prints, ramp, std::nullopt, out);
    roads.push_back({"layout Save Sheet…, No Correction, " + source, sheets.saved, straight, 1});
    roads.push_back({"layout Print…, No Correction, " + source, sheets.printed, straight, 1});
  }

  for (const bool positive : {false, true}) {
    const std::string mode = positive ? "positive" : "negative";
    const fs::path out = home / mode;
    fs::create_directories(out);
    Window w;
    ASSERT_TRUE(w.controller->openFile(wedge));
    w.settle();
    auto* gravure = w.controller->findChild<QCheckBox*>("usePositiveGravureCheckBox");
    if (gravure->isChecked() != positive) gravure->click();
    w.settle();
    w.save(correctionCubeTag, out / "correction.cube");
    w.save(correctionACVTag, out / "correction.acv");
    w.save(processFileTag, out / "process.sdn");
    w.save(grayRampICCTag, out / "ramp.icc");
    w.save(processProfileTag, out / "process.icc");
    for (const char* file : {"correction.cube", "correction.acv", "process.sdn", "ramp.icc", "process.icc"})
      ASSERT_TRUE(fs::exists(out / file)) << file;

    std::vector<double> negative, printed, printed8;  // what the negative and the printer get
    for (int i = 0; i < steps; ++i) {
      negative.push_back(wantedNegative(L, stepInput(i)));
      printed.push_back(positive ? 255 - negative.back() : negative.back());
      const double eight = wantedNegative(L, eightBitStep(i) / 255.0);
      printed8.push_back(positive ? 255 - eight : eight);
    }
    for (const auto& [source, ramp] : ramps) {
      const std::string tail = ", " + mode + ", " + source;
      const fs::path at = out / (source == "untagged" ? "untagged" : "gray22");
      fs::create_directories(at);
      roads.push_back({"negative window, hand-over" + tail,
                       savedNegative(negativeWindow(presenter, w.controller.get()), presenter, ramp, std::nullopt,
                                     at / "handover.tif"),
                       negative, 1});
      roads.push_back({"negative window, Import Curve…" + tail,
                       savedNegative(negativeWindow(presenter), presenter, ramp, out / "process.sdn", at / "imported.tif"),
                       negative, 1});
      const Sheets sheets = layoutSheets(presenter, &prints, ramp, out / "process.sdn", at);
      roads.push_back({"layout Save Sheet…" + tail, sheets.saved, printed, 1});
      roads.push_back({"layout Print…" + tail, sheets.printed, printed, 1});
    }

    // The exports, applied to the image they correct: the positive, or the
    // finished negative; the curves file by an outside tool to 8-bit values.
    roads.push_back({".cube as an image editor applies it, " + mode, cubeAtSteps(out / "correction.cube", !positive),
                     printed, 1});
    roads.push_back({".acv through ffmpeg, " + mode,
                     atSteps(throughFfmpeg("curves=psfile='" + (out / "correction.acv").string() + "'", out), !positive),
                     printed8, 3});

    // The process profile prints the positive, in Gray Gamma 2.2: its
    // option leaves pure white unprinted (clear film) and makes 254 the paper.
    std::vector<double> process = printed;
    if (!positive) {
      for (int i = 0; i + 1 < steps; ++i) process[std::size_t(i)] = wantedNegative(L, std::min(1.0, stepInput(i) * 255 / 254));
      process.back() = 255;
    }
    roads.push_back({"process ICC through tificc, " + mode,
                     throughTificc({"-t1", "-o" + (out / "process.icc").string()}, ramps.at("Gray Gamma 2.2"),
                                   out / "process-out.tif"),
                     process, 1});

    // The gray-ramp profile describes the linearized process, whose L* runs
    // straight from the darkest step (device 0) to the paper (device 1). Its
    // device-to-Lab side read as Gray Gamma 2.2 (relative to the paper),
    // back to absolute L*, placed between its own two ends, in levels.
    const auto gray = throughTificc({"-t1", "-i" + (out / "ramp.icc").string(), "-o*Gray22"},
                                    deviceRampFile(out / "device.tif"), out / "ramp-out.tif");
    std::vector<double> alongTheTarget, straightUp;
    if (gray.size() == std::size_t(steps)) {
      const auto absolute = [&](double g) { return lightnessOf(std::pow(g / 255, 2.2) * luminance(L.front())); };
      const double dark = absolute(gray.front()), paper = absolute(gray.back());
      for (const double g : gray) alongTheTarget.push_back(255 * (absolute(g) - dark) / (paper - dark));
    }
    for (int i = 0; i < steps; ++i) straightUp.push_back(255 * stepInput(i));
    roads.push_back({"gray-ramp ICC through tificc, " + mode, alongTheTarget, straightUp, 1});

    // Its other side: mid-gray of an image, through the profile and then the
    // linearized process (the ink the correction gives that device value),
    // prints the image's own L* relative to the paper.
    platform::Bitmap mid{1, 1, platform::PixelFormat::gray16, platform::BitmapColorSpace::grayGamma22, false, {0x00, 0x80}};
    platform::writeImageFile(mid, out / "mid.tif", {});
    if (ran("tificc", {"-t1", "-o" + (out / "ramp.icc").string(), (out / "mid.tif").string(), (out / "mid-out.tif").string()})) {
      const auto device = platform::readImageRaster(out / "mid-out.tif");
      const double x = device.sample(0, 0, 0) / (device.bitsPerSample == 16 ? 65535.0 : 255.0);
      const double ink = inkFor(L, 1 - x);
      double printedL = L.front();
      for (std::size_t k = 0; k + 1 < L.size(); ++k)
        if (ink * 20 >= double(k)) printedL = L[k] + (L[k + 1] - L[k]) * std::min(1.0, ink * 20 - double(k));
      const double image = lightnessOf(std::pow(32768 / 65535.0, 2.2));
      const double relativeL = lightnessOf(luminance(printedL) / luminance(L.front()));
      std::printf("gray-ramp ICC, %s: mid-gray of L* %.1f prints L* %.1f (relative to the paper)\n", mode.c_str(), image,
                  relativeL);
      EXPECT_NEAR(relativeL, image, 1.0) << mode;
    }

    // The plug-in's tool: its reduced point curve for the process file.
    roads.push_back({"sorvane-lr print curve, " + mode, toolPrintCurve(out / "process.sdn", out / "presets"), printed, 1});
    w.controller.reset();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<platform::SceneWindow*>(top)) delete top;
    platform::TestHarness::pump();
  }

  std::printf("%-58s %7s %7s %7s %7s %7s\n", "road", "0 %", "25 %", "50 %", "75 %", "100 %");
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_EQ(road.got.size(), std::size_t(steps));
    std::printf("%-58s", road.name.c_str());
    for (int i : {0, 5, 10, 15, 20}) std::printf(" %7.1f", road.got[std::size_t(i)]);
    std::printf("\n%-58s", "  wanted");
    for (int i : {0, 5, 10, 15, 20}) std::printf(" %7.1f", road.wanted[std::size_t(i)]);
    std::printf("\n");
    double worst = 0;
    int where = 0;
    for (int i = 0; i < steps; ++i)
      if (std::fabs(road.got[std::size_t(i)] - road.wanted[std::size_t(i)]) > worst)
        worst = std::fabs(road.got[std::size_t(i)] - road.wanted[std::size_t(i)]), where = i;
    EXPECT_LE(worst, road.tolerance) << "at step " << where << " (" << 5 * where << " %)";
  }
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  for (const auto& u : prints.panels.unexpected()) ADD_FAILURE() << u;
}

namespace {

// A gray profile as other programs tag their files with: a plain gamma on
// the D50 white.
std::vector<std::uint8_t> grayGammaProfile(double gamma, const char* description) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// 21 steps of `level(i)` (8-bit levels; a 16-bit file holds level × 257),
// black at the left, laid out as rampFile's, tagged with the profile.
fs::path taggedRampFile(const fs::path& file, bool sixteen, const std::vector<std::uint8_t>& profile,
                        const std::function<double(int)>& level) {
  platform::Bitmap b;
  b.width = steps * stepWidth;
  b.height = rampHeight;
  b.format = sixteen ? platform::PixelFormat::gray16 : platform::PixelFormat::gray8;
  b.colorSpace = platform::BitmapColorSpace::none;
  b.data.resize(b.bytesPerRow() * std::size_t(b.height));
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const double v = level(x / stepWidth);
      if (sixteen) {
        const auto w = std::uint16_t(std::lround(v * 257));
        b.row(y)[2 * x] = std::uint8_t(w & 0xFF);
        b.row(y)[2 * x + 1] = std::uint8_t(w >> 8);
      } else {
        b.row(y)[x] = std::uint8_t(std::lround(v));
      }
    }
  platform::ImageWriteOptions options;
  options.dpi = 720;
  options.iccProfile = profile;
  platform::writeImageFile(b, file, options);
  return file;
}

void printLevels(const std::string& name, const std::vector<double>& values) {
  std::printf("%-44s", name.c_str());
  for (const double v : values) std::printf(" %5.2f", v);
  std::printf("\n");
}

}  // namespace

// Gray files tagged with a profile, dark ramps (levels 0 to 20) and the
// 21-step ramp, through the digital-negative window without a curve and the
// layout's Save Sheet… without correction: the positive each negative
// stands for against an outside CMM's conversion of the file to Gray Gamma
// 2.2, which is what a device value means. The CMM runs without its
// precalculated 16-bit transform, which is itself a level off in the
// shadows of a gamma 1.8 file.
TEST(TaggedGrayRoads, NegativesKeepTheShadowsAnOutsideCMMFinds) {
  RoadState state;
  platform::ScriptedPresenter& presenter = state.presenter;
  const fs::path home = testsupport::temporaryHome();
  const auto gamma22 = grayGammaProfile(2.2, "Gray Gamma 2.2");
  const auto gamma18 = grayGammaProfile(1.8, "Gray Gamma 1.8");
  const fs::path gray22 = home / "GrayGamma22.icc";
  std::ofstream(gray22, std::ios::binary).write(reinterpret_cast<const char*>(gamma22.data()), std::streamsize(gamma22.size()));

  struct Kind {
    std::string name;
    bool sixteen;
    const std::vector<std::uint8_t>& profile;
  };
  const std::vector<Kind> kinds{{"Gray Gamma 2.2 16-bit", true, gamma22},
                                {"Gray Gamma 2.2 8-bit", false, gamma22},
                                {"gamma 1.8 16-bit", true, gamma18}};
  const std::vector<std::pair<std::string, std::function<double(int)>>> ramps{
      {"levels 0-20", [](int i) { return double(i); }},
      {"21 steps", [](int i) { return stepInput(i) * 255; }}};
  std::printf("positive minus the outside CMM's Gray Gamma 2.2, in 8-bit levels, step 0 to 20\n");
  int file = 0;
  for (const Kind& kind : kinds)
    for (const auto& [rampName, level] : ramps) {
      const fs::path out = home / ("run-" + std::to_string(file++));
      fs::create_directories(out);
      const fs::path ramp = taggedRampFile(out / "ramp.tif", kind.sixteen, kind.profile, level);
      const auto reference = throughTificc({"-c0", "-t1", "-o" + gray22.string()}, ramp, out / "reference.tif");
      ASSERT_EQ(reference.size(), std::size_t(steps));
      const auto negative = savedNegative(negativeWindow(presenter), presenter, ramp, std::nullopt, out / "n.tif");
      const auto sheet = layoutSheets(presenter, nullptr, ramp, std::nullopt, out).saved;
      for (const auto& [road, got] : {std::pair{"negative window", negative}, std::pair{"layout Save Sheet", sheet}}) {
        const std::string name = kind.name + ", " + rampName + ", " + road;
        SCOPED_TRACE(name);
        ASSERT_EQ(got.size(), std::size_t(steps));
        std::vector<double> difference;
        for (int i = 0; i < steps; ++i) {
          const double positive = 255 - got[std::size_t(i)];
          difference.push_back(positive - reference[std::size_t(i)]);
          EXPECT_NEAR(positive, reference[std::size_t(i)], 0.5) << "step " << i;
          if (i > 0) {
            EXPECT_GT(positive, 255 - got[std::size_t(i - 1)]) << "tone order at step " << i;
          }
        }
        printLevels(name, difference);
      }
    }
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

namespace {

// The test's print model of a warm one-ink wedge: L* from the paper's 95 down
// to 17 at full ink, falling fast at first and slowly in the shadows.
shared::CIELab warmPrint(double ink) {
  const double L = 95 - 78 * (1 - std::exp(-2.2 * ink)) / (1 - std::exp(-2.2));
  return shared::CIELab(L, 1 + 2 * ink, 4 + 5 * ink);
}

fs::path warmWedgeFile(const fs::path& file) {
  std::ofstream out(file);
  out << "CTI3\n\nDESCRIPTOR \"Argyll Calibration Target chart information 3\"\nORIGINATOR \"Argyll fakeread\"\n"
         "DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"CMYK_LAB\"\n\nNUMBER_OF_FIELDS 9\nBEGIN_DATA_FORMAT\n"
         "SAMPLE_ID SAMPLE_LOC CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B \nEND_DATA_FORMAT\n\n"
         "NUMBER_OF_SETS 21\nBEGIN_DATA\n";
  for (int i = 0; i < steps; ++i) {
    const shared::CIELab lab = warmPrint(i / 20.0);
    out << i + 1 << " \"A" << i + 1 << "\" 0 0 0 " << 5 * i << " " << lab.L << " " << lab.a << " " << lab.b << "\n";
  }
  out << "END_DATA\n";
  return file;
}

// L* of an sRGB-encoded 8-bit colour (D65 white).
double lightnessOfSRGB(double r, double g, double b) {
  const auto linear = [](double c) {
    c /= 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return lightnessOf(0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b));
}

}  // namespace

// The Corrected Proof stands for the print: a warm wedge linearized, handed
// to the digital-negative window, its Corrected Proof of the 21-step ramp
// saved and read as L*, against the L* the saved negative prints under the
// wedge's own model.
TEST(CorrectedProofRoad, TheProofShowsWhatTheSavedNegativePrints) {
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  app::DigitalNegativeViewController::registerScene();
  const fs::path home = testsupport::temporaryHome();
  const fs::path ramp = rampFile(home / "ramp.tif", false);
  Window w;
  ASSERT_TRUE(w.controller->openFile(warmWedgeFile(home / "warm-wedge.ti3")));
  w.settle();
  auto* negative = negativeWindow(presenter, w.controller.get());
  ASSERT_NE(negative, nullptr);
  presenter.answerPanel({ramp});
  negative->findChild<QPushButton*>("openImageIconButton")->click();
  platform::TestHarness::pump();
  auto* segments = negative->findChild<app::SegmentedControl*>("previewControl");
  ASSERT_NE(segments, nullptr);
  const auto save = [&](int segment, const fs::path& file) {
    segments->button(segment)->click();
    presenter.answerPanel({file});
    negative->findChild<QPushButton*>("saveButton")->click();
    EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return !negative->isSaving() && fs::exists(file); },
                                                 std::chrono::seconds(60)));
  };
  save(4, home / "proof.tif");
  save(2, home / "negative.tif");
  ASSERT_TRUE(fs::exists(home / "proof.tif") && fs::exists(home / "negative.tif"));

  const auto ink = stepLevels(home / "negative.tif", 0, 0, true);
  const std::vector<double> red = stepLevels(home / "proof.tif", 0, 0, false, 0),
                            green = stepLevels(home / "proof.tif", 0, 0, false, 1),
                            blue = stepLevels(home / "proof.tif", 0, 0, false, 2);
  std::vector<double> difference;
  for (int i = 0; i < steps; ++i) {
    const double printed = warmPrint(ink[std::size_t(i)] / 255).L;
    const double proof = lightnessOfSRGB(red[std::size_t(i)], green[std::size_t(i)], blue[std::size_t(i)]);
    difference.push_back(proof - printed);
    EXPECT_NEAR(proof, printed, 0.5) << "step " << i << " (" << 5 * i << " %)";
  }
  printLevels("Corrected Proof minus print, L*", difference);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  delete negative->window();
  platform::setDefaultPresenters(nullptr, nullptr);
}
