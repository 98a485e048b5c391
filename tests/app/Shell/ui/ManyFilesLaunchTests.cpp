// Images handed to the application together, as a launch gives them (its
// own files) and as a later launch hands them over, reach the layout sheet
// through the application's router as they do in the running program.
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/InstanceChannel.hpp"

#include "VelinorApp/PrintQueue/ui/ImageSelectionTableViewRowViewController.hpp"
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Sheets/ImageReads.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"
#include "tests/support/PhotoFiles.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <thread>

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::TestHarness;

class ManyFilesLaunchTest : public ::testing::Test {
 protected:
  platform::ScriptedPresenter presenter;
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  // Where a launch of the program looks for the running one.
  fs::path runtime = testsupport::temporaryHome() / "run";
  fs::path socket = runtime / "velinor/instance";
  std::unique_ptr<InstanceChannel> channel;
  platform::PrintInfo savedPrintInfo = SheetLayoutViewController::sharedPrintInfo();

  void SetUp() override {
    platform::RecentDocuments::shared().clear();
    fs::create_directories(socket.parent_path());
    ::chmod(runtime.c_str(), 0700);
    ::chmod(socket.parent_path().c_str(), 0700);
    SheetLayoutViewController::registerScene();  // main.cpp's
    AppDelegate::applicationDidFinishLaunching();
    // This process is the running instance, as main.cpp makes it.
    channel = std::make_unique<InstanceChannel>(socket);
    ASSERT_EQ(channel->claim({}, [](std::vector<fs::path> files) { AppDelegate::openURLs(files); }),
              InstanceChannel::Claim::first);
  }
  void TearDown() override {
    channel.reset();
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top)) windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
    SheetLayoutViewController::sharedPrintInfo() = savedPrintInfo;
  }

  enum class Way { launch, handOver };
  // The files as the launch's own, or handed over by a later launch in one hand-over.
  void give(const std::vector<fs::path>& files, Way way) {
    if (way == Way::launch) {
      channel->openOwnFiles(files);
      return;
    }
    std::atomic<bool> done{false};
    bool handed = false;
    std::thread later([&] {
      InstanceChannel second(socket);
      handed = second.forward(files);
      done = true;
    });
    const bool ended = TestHarness::waitUntil([&] { return done.load(); }, 20s);
    later.join();
    ASSERT_TRUE(ended && handed);
  }

  static SheetLayoutViewController* layout() { return platform::WindowLauncher::openWindowOf<SheetLayoutViewController>(); }
  // Every file on the sheet and read.
  static bool placed(const std::vector<fs::path>& files) {
    SheetLayoutViewController* window = layout();
    if (!window) return false;
    const auto& images = window->sheetView()->model().document().images;
    if (images.size() != files.size()) return false;
    for (const auto& file : files)
      if (!window->cache()->cachedEntry(file)) return false;
    return window->sheetView()->model().anchorID().has_value();
  }
  static std::map<fs::path, Rect> frames() {
    std::map<fs::path, Rect> out;
    for (const auto& image : layout()->sheetView()->model().document().images) out[image.sourceURL] = image.frame;
    return out;
  }
  static std::string status() { return layout()->statusLabel->text().toStdString(); }

  // The layout window closed, and a new one from Window ▸ Print Layout…, in front.
  platform::SceneWindow* freshLayoutWindow() {
    if (layout()) delete platform::SceneWindow::containing(layout());
    TestHarness::pump();
    platform::MainMenu::shared().menu("Window")->itemWithTitle("Print Layout\u2026")->action();
    platform::SceneWindow* window = layout() ? platform::SceneWindow::containing(layout()) : nullptr;
    EXPECT_TRUE(window);
    if (!window) return nullptr;
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; }));
    // Its first paint done, so the timings below are the files' alone.
    window->repaint();
    TestHarness::pump();
    return window;
  }
  // A fresh layout window from Window ▸ Print Layout…, and the same files
  // chosen in its File ▸ Open…: what one add of them gives.
  std::pair<std::map<fs::path, Rect>, std::string> throughTheOpenPanel(const std::vector<fs::path>& files) {
    platform::SceneWindow* window = freshLayoutWindow();
    if (!window) return {};
    presenter.answerPanel(files);
    TestHarness::menuAction(window->menuBar(), {"File", "Open\u2026"})->trigger();
    EXPECT_TRUE(TestHarness::waitUntil([&] { return placed(files); }, 60s));
    TestHarness::pump();
    return {frames(), status()};
  }
  // Images no earlier case was given: in this process a file handed over
  // again would come from a launch started before it was opened.
  static std::vector<fs::path> images(const std::string& prefix, std::size_t count, int width, int height) {
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < count; ++i)
      out.push_back(sheettest::grayImage(prefix + std::to_string(i) + ".tif", width, height, 360,
                                         static_cast<std::uint8_t>(i)));
    return out;
  }
};

bool overlap(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() - 0.01 && b.minX() < a.maxX() - 0.01 && a.minY() < b.maxY() - 0.01 &&
         b.minY() < a.maxY() - 0.01;
}

// Images of different sizes given together are tiled as the layout's own
// add tiles them: side by side from the top left, not each below the
// others nor stacked, with the note that add gives.
TEST_F(ManyFilesLaunchTest, ImagesGivenTogetherArePlacedAsOneAdd) {
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  for (const Way way : {Way::launch, Way::handOver}) {
    SCOPED_TRACE(way == Way::launch ? "one launch" : "one hand-over");
    const std::string name = way == Way::launch ? "launch-" : "handed-";
    // 2 × 1.5 in, 1 × 1 in and 1.5 × 2 in at 300 ppi, and seven 1 in squares.
    std::vector<fs::path> files{sheettest::grayImage(name + "wide.tif", 600, 450, 300),
                                sheettest::grayImage(name + "square.tif", 300, 300, 300),
                                sheettest::grayImage(name + "tall.png", 450, 600, 300, 90, platform::ImageFileType::png)};
    for (const auto& small : images(name + "small-", 7, 360, 360)) files.push_back(small);
    give(files, way);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return placed(files); }, 60s));
    TestHarness::pump();
    const auto given = frames();
    const std::string note = status();
    const auto [added, addedNote] = throughTheOpenPanel(files);
    EXPECT_EQ(given, added);
    EXPECT_EQ(note, addedNote);
    EXPECT_EQ(note.find("stacked"), std::string::npos) << note;
    // All three first images in the top row, left to right.
    EXPECT_EQ(given.at(files[0]).maxY(), given.at(files[1]).maxY());
    EXPECT_EQ(given.at(files[1]).maxY(), given.at(files[2]).maxY());
    EXPECT_LT(given.at(files[0]).maxX(), given.at(files[1]).minX());
    EXPECT_LT(given.at(files[1]).maxX(), given.at(files[2]).minX());
    for (const auto& [a, frame] : given)
      for (const auto& [b, other] : given)
        if (a < b) {
          EXPECT_FALSE(overlap(frame, other)) << a.filename() << " and " << b.filename();
        }
    delete platform::SceneWindow::containing(layout());
    TestHarness::pump();
  }
}

// 300 images in one launch and in one hand-over: the window keeps answering
// (a 10 ms timer is held up by more than 100 ms at most once in 100 ticks,
// never for a second) while they are
// read and placed, none lies on another, and 300 cost no more than about
// three times 100.
TEST_F(ManyFilesLaunchTest, ManyImagesKeepTheWindowAnswering) {
  NewImagePlacementPreference::setMode(NewImagePlacementMode::actualSize);
  // Tabloid: room for 300 images of the smallest placed size.
  auto& paper = SheetLayoutViewController::sharedPrintInfo();
  paper.paperName = "Tabloid";
  paper.localizedPaperName = "Tabloid";
  paper.paperSize = {792, 1224};
  paper.imageablePageBounds = {18, 18, 756, 1188};
  const struct {
    std::size_t count;
    Way way;
  } cases[] = {{100, Way::launch}, {300, Way::launch}, {300, Way::handOver}};
  std::map<std::size_t, qint64> launchTime;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.way == Way::launch ? " in one launch" : " in one hand-over"));
    const auto files = images(std::to_string(c.count) + (c.way == Way::launch ? "-launched-" : "-handed-"), c.count, 16, 12);
    ASSERT_TRUE(freshLayoutWindow());
    QElapsedTimer sinceTick, took;
    qint64 longestWait = 0;
    int ticks = 0, lateTicks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 waited = sinceTick.restart();
      longestWait = std::max(longestWait, waited);
      ++ticks;
      lateTicks += waited > 100;
    });
    sinceTick.start();
    took.start();
    tick.start();
    give(files, c.way);
    ASSERT_TRUE(TestHarness::waitUntil([&] { return placed(files); }, 120s));
    const qint64 elapsed = took.elapsed();
    tick.stop();
    if (c.way == Way::launch) launchTime[c.count] = elapsed;
    // A loaded machine may hold a sanitized build back now and then on its
    // own; a sheet filled in one go holds the window for seconds.
    EXPECT_LE(lateTicks * 100, ticks) << lateTicks << " waits of over 100 ms of " << ticks << ", the longest "
                                      << longestWait << " ms, in " << elapsed << " ms";
    EXPECT_LE(longestWait, 1000) << "ms without an answer, of " << elapsed << " ms";
    TestHarness::pump();
    const auto given = frames();
    ASSERT_EQ(given.size(), c.count);
    EXPECT_EQ(status().find("did not fit"), std::string::npos) << status();
    std::size_t overlapping = 0;
    for (auto a = given.begin(); a != given.end(); ++a)
      for (auto b = std::next(a); b != given.end(); ++b) overlapping += overlap(a->second, b->second);
    EXPECT_EQ(overlapping, 0u);
    // The table lists them all (its rows come a slice at a time).
    EXPECT_TRUE(TestHarness::waitUntil([&] { return layout()->imageQueueTableView->count() == static_cast<int>(c.count); }));
    delete platform::SceneWindow::containing(layout());
    TestHarness::pump();
  }
  EXPECT_LE(launchTime[300], 4 * launchTime[100]) << "100 images in " << launchTime[100] << " ms";
}

// Photographs as a camera makes them (2000 × 1500 RGB TIFFs), many more
// than the cache keeps whole previews of, placed small (24 × 18 pt at 6000
// pixels per inch) on a Tabloid sheet so that every one can be seen.
class ManyPhotosTest : public ManyFilesLaunchTest {
 protected:
  void SetUp() override {
    ManyFilesLaunchTest::SetUp();
    NewImagePlacementPreference::setMode(NewImagePlacementMode::fixedResolution);
    NewImagePlacementPreference::setFixedPPI(6000);
    auto& paper = SheetLayoutViewController::sharedPrintInfo();
    paper.paperName = "Tabloid";
    paper.localizedPaperName = "Tabloid";
    paper.paperSize = {792, 1224};
    paper.imageablePageBounds = {18, 18, 756, 1188};
  }
  // Photo k is of photoColor(k).
  static std::vector<fs::path> photos(const std::string& prefix, std::size_t from, std::size_t count) {
    std::vector<fs::path> out;
    for (std::size_t k = from; k < from + count; ++k) {
      out.push_back(testsupport::temporaryHome() / (prefix + std::to_string(k) + ".tif"));
      testsupport::writePhoto(out.back(), 2000, 1500, k);
    }
    return out;
  }
  // What a user sees of every photo: placed once, listed with a thumbnail,
  // drawn in its own colour in the middle of its tile, and no file called
  // unreadable.
  static void expectEveryPhotoShown(const std::vector<fs::path>& files) {
    SheetLayoutViewController* window = layout();
    ASSERT_TRUE(window);
    EXPECT_EQ(status().find("Could not read"), std::string::npos) << status();
    EXPECT_EQ(status().find("did not fit"), std::string::npos) << status();
    const auto& model = window->sheetView()->model();
    ASSERT_EQ(model.document().images.size(), files.size());
    ASSERT_TRUE(TestHarness::waitUntil(
        [&] { return window->imageQueueTableView->count() == static_cast<int>(files.size()); }));
    std::map<fs::path, std::size_t> index;
    for (std::size_t k = 0; k < files.size(); ++k) index[files[k]] = k;
    // Nothing drawn over the tiles.
    window->sheetView()->model().setSelection({}, std::nullopt);
    TestHarness::pump();
    window->sheetView()->repaint();
    const QImage shot = window->sheetView()->grab().toImage();
    std::size_t wrong = 0, unlisted = 0;
    std::string first;
    for (const auto& image : model.document().images) {
      const auto want = testsupport::photoColor(index.at(image.sourceURL));
      const QColor shown = shot.pixelColor(widgetPoint(image.frame.center()));
      if (std::abs(shown.red() - want[0]) > 6 || std::abs(shown.green() - want[1]) > 6 ||
          std::abs(shown.blue() - want[2]) > 6) {
        if (wrong++ == 0)
          first = image.sourceURL.filename().string() + " shows " + std::to_string(shown.red()) + "," +
                  std::to_string(shown.green()) + "," + std::to_string(shown.blue());
      }
    }
    for (int i = 0; i < window->imageQueueTableView->count(); ++i) {
      const auto* holder = window->imageQueueTableView->itemWidget(window->imageQueueTableView->item(i));
      const auto* row = holder ? holder->findChild<ImageSelectionTableViewRowViewController*>() : nullptr;
      unlisted += !row || row->thumbnailImageView()->pixmap().isNull();
    }
    EXPECT_EQ(wrong, 0u) << "photos not drawn in their colour, the first " << first;
    EXPECT_EQ(unlisted, 0u) << "rows without a thumbnail";
  }
  // A sheet point in the sheet view's widget coordinates (y down).
  static QPoint widgetPoint(const Point& sheet) {
    const Point p = layout()->sheetView()->model().sheetToViewTransform().apply(sheet);
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(layout()->sheetView()->height() - p.y))};
  }
  // The first photo clicked on the sheet: the inspector gives its resolution.
  static std::string ppiOfTheFirstClicked() {
    SheetLayoutViewController* window = layout();
    const auto& model = window->sheetView()->model();
    QTest::mouseClick(window->sheetView(), Qt::LeftButton, Qt::NoModifier,
                      widgetPoint(model.document().images.front().frame.center()));
    TestHarness::pump();
    return window->ppiField ? window->ppiField->text().toStdString() : "";
  }
};

// 600 photographs in one launch: all placed and drawn, none called unreadable.
TEST_F(ManyPhotosTest, SixHundredInOneLaunchAreAllPlacedAndDrawn) {
  platform::SceneWindow* window = freshLayoutWindow();
  ASSERT_TRUE(window);
  window->resize(1400, 1000);
  const auto files = photos("launched-", 0, 600);
  give(files, Way::launch);
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return placed(files) || status().find("Could not read") != std::string::npos; }, 900s));
  expectEveryPhotoShown(files);
  EXPECT_EQ(ppiOfTheFirstClicked(), "6000");
}

// 300 photographs handed over, then 300 more: the first ones keep their
// pictures, thumbnails and resolution.
TEST_F(ManyPhotosTest, ThreeHundredAndThreeHundredMoreByHandOverAreAllDrawn) {
  platform::SceneWindow* window = freshLayoutWindow();
  ASSERT_TRUE(window);
  window->resize(1400, 1000);
  const auto first = photos("handed-", 0, 300), more = photos("handed-", 300, 300);
  give(first, Way::handOver);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return placed(first); }, 900s));
  // The first photos' anchor stays: placed() alone does not wait for the
  // second read to reach the window.
  give(more, Way::handOver);
  std::vector<fs::path> all = first;
  all.insert(all.end(), more.begin(), more.end());
  ASSERT_TRUE(TestHarness::waitUntil(
      [&] { return placed(all) || status().find("Could not read") != std::string::npos; }, 900s));
  ASSERT_TRUE(sheettest::readsHandedOver(*layout()->cache()));
  expectEveryPhotoShown(all);
  EXPECT_EQ(ppiOfTheFirstClicked(), "6000");
}

// Opened, its window closed, and opened again by a launch of the program a
// moment later: the file opens again. Only launches started together share
// one opening.
TEST_F(ManyFilesLaunchTest, AFileOpenedAgainAfterItsWindowClosedOpens) {
  const fs::path file = sheettest::grayImage("again.tif", 300, 200, 300);
  give({file}, Way::launch);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return placed({file}); }, 20s));
  const UUID first = layout()->sheetView()->model().document().images.back().id();
  QPointer<QWidget> window = layout()->window();
  window->close();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return !window || !window->isVisible(); }));

  QProcess later;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  later.setProcessEnvironment(environment);
  later.setProcessChannelMode(QProcess::MergedChannels);
  later.start(VELINOR_APP_PATH, {QString::fromStdString(file.string())});
  ASSERT_TRUE(later.waitForStarted());
  ASSERT_TRUE(TestHarness::waitUntil([&] { return later.state() == QProcess::NotRunning; }, 30s));
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0) << later.readAll().toStdString();
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    SheetLayoutViewController* shown = layout();
    return shown && shown->window()->isVisible() && !shown->sheetView()->model().document().images.empty() &&
           shown->sheetView()->model().document().images.back().sourceURL == file &&
           shown->sheetView()->model().document().images.back().id() != first;
  }, 10s));
}

}  // namespace
}  // namespace app
