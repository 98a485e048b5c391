// The correction curve exports of the linearization window, applied to a gray
// ramp as an image editor applies them, against the ramp the application's
// own renderer corrects with the same linearization.
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/SheetOutput/ProfileFiles.hpp"
#include "VelinorApp/SheetRendering/SheetRenderer.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/ImageWriter.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/CurveFiles/CurveFilesToolSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
namespace fs = std::filesystem;

namespace {

constexpr int correctionACVTag = 2;
constexpr int correctionCubeTag = 3;
constexpr int processFileTag = 12;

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
// draw it, clipped to 0 … 255.
std::vector<double> throughSpline(const std::vector<std::pair<int, int>>& points) {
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
  std::size_t s = 0;
  for (int v = 0; v < 256; ++v) {
    while (s + 2 < n && v > x[s + 1]) ++s;
    const double h = x[s + 1] - x[s];
    const double t = (v - x[s]) / h;
    const double value = (1 - t) * y[s] + t * y[s + 1] +
                         h * h / 6 * (((1 - t) * (1 - t) * (1 - t) - (1 - t)) * m[s] + (t * t * t - t) * m[s + 1]);
    out.push_back(std::clamp(value, 0.0, 255.0));
  }
  return out;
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
