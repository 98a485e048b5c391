#include "VelinorApp/CurveEditors/ui/ComponentCurveEditorViewController.hpp"
#include "VelinorApp/CurveEditors/ui/QuadSwappingViewController.hpp"
#include "VelinorApp/PrintQueue/ui/PrintHistoryWindowLauncher.hpp"
#include "VelinorApp/PrintQueue/ui/PrintQueueWindowLauncher.hpp"
#include "VelinorApp/MeasurementWindows/ui/TestLabVisViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v3LinearizationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2QuadCurveBlendingViewController.hpp"
#include "VelinorApp/ScannedTarget/ui/ScannedTargetViewController.hpp"
#include "VelinorApp/Negatives/ui/DigitalNegativeViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/MenuBarMirror.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/SceneWindow.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"
#include "tests/app/CurveEditors/Screenshots.hpp"
#include "tests/support/ScreenFrames.hpp"
#include "tests/support/TemporaryHome.hpp"
#include "tests/support/VirtualDisplay.hpp"
#include "tests/app/Shell/ui/FileReceiver.hpp"
#include "tests/app/Shell/ui/ApplicationWalk.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Process.hpp"
#include "platform/image/ImageWriter.hpp"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollBar>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::TestHarness;

using shell_test::Receiver;

class DesktopConventionsTest : public ::testing::Test {
 protected:
  platform::ScriptedPresenter presenter;
  // No shared store: the launch here must not touch the user's.
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  std::unique_ptr<MainWindow> main;
  void launch() {
    AppDelegate::applicationDidFinishLaunching();
    main = std::make_unique<MainWindow>();
    main->show();
  }
  void TearDown() override {
    std::vector<QPointer<platform::SceneWindow>> windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = qobject_cast<platform::SceneWindow*>(top); window && window != main.get())
        windows.emplace_back(window);
    for (const auto& window : windows) delete window.data();
    main.reset();
    platform::SceneRegistry::shared().removeAll();
    ApplicationBundle::setResourcesFolder(std::nullopt);
  }
  static QAction* menuItem(QWidget* window, const std::vector<QString>& titles) {
    auto* bar = qobject_cast<platform::SceneWindow*>(window)->menuBar();
    QAction* action = TestHarness::menuAction(bar, titles);
    EXPECT_NE(action, nullptr) << titles.back().toStdString();
    return action;
  }
  static bool activate(QWidget* window) {
    QApplication::setActiveWindow(window);
    return TestHarness::waitUntil([&] { return QApplication::activeWindow() == window; });
  }
  static fs::path chartFolder() {
    const fs::path resources = testsupport::temporaryHome() / "share/velinor";
    fs::create_directories(resources / "TestCharts");
    for (const auto& shipped : fs::directory_iterator(fs::path(VELINOR_SOURCE_DIR) / "VelinorApp/Resources/TestCharts"))
      fs::copy_file(shipped.path(), resources / "TestCharts" / shipped.path().filename(),
                    fs::copy_options::overwrite_existing);
    return resources;
  }
};

// File ▸ Open… (Ctrl+O) goes down the responder chain: the layout window in
// front adds images; with another window in front the application asks for
// a file of the router's types and routes it.
TEST_F(DesktopConventionsTest, FileOpenGoesToTheFrontWindowOrTheRouter) {
  SheetLayoutViewController::registerScene();
  platform::SceneRegistry::shared().registerScene("v3LinearizationScene", "Linearization", [] {
    return std::make_unique<Receiver>(std::set<std::string>{"txt", "csv", "ti3", "quad"});
  });
  launch();
  const fs::path folder = testsupport::temporaryHome();
  std::ofstream(folder / "wedge.ti3") << "CTI3\n";

  ASSERT_TRUE(activate(main.get()));
  QAction* open = menuItem(main.get(), {"File", "Open…"});
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_TRUE(open->isEnabled());
  presenter.answerPanel({folder / "wedge.ti3"});
  open->trigger();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return platform::WindowLauncher::openWindowOf<Receiver>() != nullptr; }));
  const auto asked = presenter.panelsShown().back();
  EXPECT_TRUE(asked.allowsMultipleSelection);
  for (const char* type : {"ti3", "quad", "tif", "sdn", "csv"})
    EXPECT_NE(std::find(asked.allowedTypes.begin(), asked.allowedTypes.end(), type), asked.allowedTypes.end()) << type;
  Receiver* linearization = platform::WindowLauncher::openWindowOf<Receiver>();
  ASSERT_NE(linearization, nullptr);
  EXPECT_EQ(linearization->opened, std::vector<fs::path>{folder / "wedge.ti3"});

  // The layout window in front: its own panel, and the image goes on its sheet.
  QAction* layoutItem = menuItem(main.get(), {"Window", "Print Layout…"});
  ASSERT_NE(layoutItem, nullptr);
  layoutItem->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto* layoutWindow = platform::SceneWindow::containing(layout);
  ASSERT_TRUE(activate(layoutWindow));
  presenter.answerPanel({chartFolder() / "TestCharts/Step Wedge 21.tif"});
  menuItem(layoutWindow, {"File", "Open…"})->trigger();
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().document().images.size() == 1; }));
  EXPECT_EQ(presenter.panelsShown().back().title, "Add images to the sheet");
  EXPECT_EQ(linearization->opened.size(), 1u);
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}

// The Window menu ends with the open windows by title, the front one
// checked; choosing one brings it forward. Windows take their controller's
// title.
TEST_F(DesktopConventionsTest, WindowsAreListedAndTitled) {
  v3LinearizationViewController::registerScene();
  DigitalNegativeViewController::registerScene();
  QuadSwappingViewController::registerScene();
  launch();

  menuItem(main.get(), {"Tools", "Ink Channel Remapping…"})->trigger();
  auto* remapping = platform::WindowLauncher::openWindowOf<QuadSwappingViewController>();
  ASSERT_NE(remapping, nullptr);
  EXPECT_EQ(platform::SceneWindow::containing(remapping)->windowTitle(), "Ink Channel Remapping");

  menuItem(main.get(), {"Window", "Linearization…"})->trigger();
  auto* linearization = platform::WindowLauncher::openWindowOf<v3LinearizationViewController>();
  ASSERT_NE(linearization, nullptr);
  auto* linearizationWindow = platform::SceneWindow::containing(linearization);
  EXPECT_EQ(linearizationWindow->windowTitle(), "Linearization");
  TestHarness::pump();

  // The digital negative from its button, titled.
  linearization->findChild<QPushButton*>("showDigitalNegativeButton")->click();
  auto* negative = platform::WindowLauncher::openWindowOf<DigitalNegativeViewController>();
  ASSERT_NE(negative, nullptr);
  auto* negativeWindow = platform::SceneWindow::containing(negative);
  EXPECT_EQ(negativeWindow->windowTitle(), "Digital Negative");
  curveeditors_test::screenshot(negativeWindow, "digital-negative-window");

  // The Window menu lists the open windows by title, the front one checked.
  ASSERT_TRUE(activate(negativeWindow));
  auto* bar = negativeWindow->menuBar();
  QMenu* window = TestHarness::menuAction(bar, {"Window"})->menu();
  std::vector<std::string> listed;
  bool checkedNegative = false;
  for (QAction* action : window->actions())
    if (action->objectName() == "openWindowItem" && !action->isSeparator()) {
      listed.push_back(action->text().toStdString());
      if (action->text() == "Digital Negative") checkedNegative = action->isChecked();
    }
  EXPECT_EQ(listed, (std::vector<std::string>{"Digital Negative", "Ink Channel Remapping", "Linearization", "Velinor"}));
  EXPECT_TRUE(checkedNegative);
  // Choosing one brings it forward.
  QAction* listedLinearization = nullptr;
  for (QAction* action : window->actions())
    if (action->objectName() == "openWindowItem" && action->text() == "Linearization") listedLinearization = action;
  ASSERT_NE(listedLinearization, nullptr);
  listedLinearization->trigger();
  EXPECT_TRUE(TestHarness::waitUntil([&] { return QApplication::activeWindow() == linearizationWindow; }));
  // A closed window leaves the list.
  delete negativeWindow;
  int stillListed = 0;
  for (QAction* action : TestHarness::menuAction(linearizationWindow->menuBar(), {"Window"})->menu()->actions())
    stillListed += action->objectName() == "openWindowItem" && action->text() == "Digital Negative";
  EXPECT_EQ(stillListed, 0);
}

// Window menu items that open a window end in an ellipsis, and the window
// they open is listed once. The refinement items belong to the Linearization
// window: its File menu shows them above Quit, which ends every File menu;
// no other window's File menu shows them.
TEST_F(DesktopConventionsTest, WindowOpenersEndInAnEllipsisAndQuitEndsTheFileMenu) {
  v3LinearizationViewController::registerScene();
  v2CustomCurveCreationViewController::registerScene();
  v2QuadCurveBlendingViewController::registerScene();
  ScannedTargetViewController::registerScene();
  SheetLayoutViewController::registerScene();
  launch();
  // The visible titles of a window's File menu as it opens.
  const auto fileMenuOf = [](QWidget* window) {
    QMenu* file = TestHarness::menuAction(qobject_cast<platform::SceneWindow*>(window)->menuBar(), {"File"})->menu();
    platform::MenuBarMirror::prepareToShow(file);
    std::vector<std::string> titles;
    for (QAction* action : file->actions())
      if (action->isVisible() && !action->isSeparator()) titles.push_back(action->text().toStdString());
    return titles;
  };
  // The File menu as it pops up, for a look.
  const auto picture = [](QWidget* window, const std::string& name) {
    QMenu* file = TestHarness::menuAction(qobject_cast<platform::SceneWindow*>(window)->menuBar(), {"File"})->menu();
    file->popup(window->mapToGlobal(QPoint(0, 0)));
    curveeditors_test::screenshot(file, name);
    file->hide();
  };
  const auto refines = [](const std::vector<std::string>& titles) {
    return std::count(titles.begin(), titles.end(), "Refine Existing Correction…") +
           std::count(titles.begin(), titles.end(), "Stop Refining");
  };
  std::map<QString, QWidget*> windows;
  for (const QString title : {"Scanned Target", "Custom Curve Creation", "Curve Blending", "Linearization", "Print Layout"}) {
    QAction* opener = menuItem(main.get(), {"Window", title + "…"});
    ASSERT_NE(opener, nullptr);
    opener->trigger();
    QWidget* opened = nullptr;
    ASSERT_TRUE(TestHarness::waitUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == title) opened = top;
      return opened != nullptr;
    })) << title.toStdString();
    ASSERT_TRUE(activate(opened));
    windows[title] = opened;
    QMenu* window = TestHarness::menuAction(qobject_cast<platform::SceneWindow*>(opened)->menuBar(), {"Window"})->menu();
    emit window->aboutToShow();
    int shown = 0;
    for (QAction* action : window->actions())
      shown += action->isVisible() && (action->text() == title || action->text() == title + "…");
    EXPECT_EQ(shown, 1) << title.toStdString();
  }
  auto* linearization = platform::SceneWindow::containing(platform::WindowLauncher::openWindowOf<v3LinearizationViewController>());
  ASSERT_EQ(linearization, windows["Linearization"]);
  ASSERT_TRUE(activate(linearization));
  const auto titles = fileMenuOf(linearization);
  ASSERT_GE(titles.size(), 3u);
  EXPECT_EQ(titles.back(), "Quit");
  const auto at = [&](const std::string& t) { return std::find(titles.begin(), titles.end(), t) - titles.begin(); };
  EXPECT_LT(at("Refine Existing Correction…"), at("Stop Refining"));
  EXPECT_LT(at("Stop Refining"), at("Quit"));
  EXPECT_EQ(refines(titles), 2);
  picture(linearization, "linearization-file-menu");

  // Every other window, the main one too, read while it is the front window.
  windows.erase("Linearization");
  windows["Velinor"] = main.get();
  for (const auto& [title, window] : windows) {
    ASSERT_TRUE(activate(window)) << title.toStdString();
    const auto other = fileMenuOf(window);
    ASSERT_FALSE(other.empty()) << title.toStdString();
    EXPECT_EQ(other.back(), "Quit") << title.toStdString();
    EXPECT_EQ(refines(other), 0) << title.toStdString();
    picture(window, title.toStdString() + "-file-menu");
  }
  // The Linearization window still has them after the others were read.
  ASSERT_TRUE(activate(linearization));
  EXPECT_EQ(fileMenuOf(linearization), titles);
}

// File ▸ Load Test Chart ▸ Step Wedge 21 on a new (Letter) sheet: the chart
// lies whole inside the printable area, with no note. The menu shows its
// section header as written.
TEST_F(DesktopConventionsTest, TheShippedWedgeFitsANewSheetAndTheMenuShowsItsAmpersand) {
  SheetLayoutViewController::registerScene();
  ApplicationBundle::setResourcesFolder(chartFolder());
  launch();
  QAction* chart = menuItem(main.get(), {"File", "Load Test Chart", "Step Wedge 21"});
  ASSERT_NE(chart, nullptr);
  // The header as the menu draws it, mnemonic markers taken out.
  auto* charts = qobject_cast<QMenu*>(chart->parent());
  ASSERT_NE(charts, nullptr);
  bool headerShown = false;
  for (QAction* action : charts->actions()) headerShown = headerShown || action->iconText() == "Step Wedges & Targets";
  EXPECT_TRUE(headerShown);
  chart->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto* status = layout->findChild<QLabel*>("statusLabel");
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().selectedIDs().size() == 1; },
                                      std::chrono::seconds(20)));
  const auto& document = layout->sheetView()->model().document();
  ASSERT_EQ(document.images.size(), 1u);
  const auto& frame = document.images[0].frame;
  const auto& printable = document.layout.imageableBounds;
  EXPECT_EQ(document.layout.paperSize, (Size{612, 792}));
  EXPECT_GE(frame.minX(), printable.minX());
  EXPECT_GE(frame.minY(), printable.minY());
  EXPECT_LE(frame.maxX(), printable.maxX());
  EXPECT_LE(frame.maxY(), printable.maxY());
  EXPECT_FALSE(status->text().contains("larger than the printable area")) << status->text().toStdString();
  EXPECT_FALSE(status->text().contains("did not fit")) << status->text().toStdString();
  // The chart fits A4's printable area at the same inset too.
  EXPECT_LE(frame.width, 595 - 36);
  EXPECT_LE(frame.height, 842 - 36);
  curveeditors_test::screenshot(platform::SceneWindow::containing(layout), "layout-step-wedge-21");
  for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
}


// Run by the tests below in a process of its own whose only screen is a
// laptop's 1366 × 768, offscreen or on an X display with a window manager.
// Every window the walk of the application opens, as it opens it: its frame
// (under a window manager its title bar too) within the screen's available
// area, its minimum size too, and each of its buttons and pop-ups shown whole
// inside it (or inside a scroll area that can be scrolled to it).
class LaptopScreenInAChild : public shell_walk::ApplicationWalk {
 protected:
  static bool underWindowManager() { return QGuiApplication::platformName() == "xcb"; }
  void SetUp() override {
    if (underWindowManager()) {
      // The window manager started with the display; a window it has framed
      // says it is running.
      QWidget probe;
      probe.resize(200, 100);
      probe.show();
      ASSERT_TRUE(TestHarness::waitUntil([&] { return probe.frameGeometry().height() > probe.height(); },
                                         std::chrono::seconds(20)))
          << "no window manager framed a window";
    }
    shell_walk::ApplicationWalk::SetUp();
  }
  static std::vector<std::string> outOfReach(QWidget* window) {
    std::vector<std::string> found;
    std::vector<QWidget*> controls;
    for (auto* b : window->findChildren<QAbstractButton*>()) controls.push_back(b);
    for (auto* c : window->findChildren<QComboBox*>()) controls.push_back(c);
    for (QWidget* control : controls) {
      if (!control->isVisibleTo(window) || qobject_cast<QMenuBar*>(control->parentWidget())) continue;
      const std::string name = control->objectName().isEmpty() ? control->metaObject()->className()
                                                                : control->objectName().toStdString();
      // Whole means its full title or current item: the full minimum hint.
      const int needed = control->minimumWidth() > 0 ? control->minimumWidth() : control->minimumSizeHint().width();
      if (control->width() < needed || control->height() < 8) {
        found.push_back(name + " is squeezed to " + std::to_string(control->width()) + " × " +
                        std::to_string(control->height()));
        continue;
      }
      // The innermost scroll area around the control, if any, must show it or
      // scroll to it, and must itself be in the window.
      QWidget* clip = window;
      QRect within = window->rect();
      for (QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->viewport()->isAncestorOf(control)) {
          const QRect inContent(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
          const QRect view = area->viewport()->rect();
          const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
          const bool down = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
          if ((!across && (inContent.left() < view.left() || inContent.right() > view.right())) ||
              (!down && (inContent.top() < view.top() || inContent.bottom() > view.bottom())))
            found.push_back(name + " is cut off in a scroll area that cannot scroll to it");
          clip = area;
          within = QRect(area->mapTo(window, QPoint(0, 0)), area->size());
          break;
        }
      const QRect shown = clip == window ? QRect(control->mapTo(window, QPoint(0, 0)), control->size()) : within;
      if (!window->rect().contains(shown))
        found.push_back(name + " lies outside the window at " + std::to_string(shown.x()) + "," +
                        std::to_string(shown.y()) + " " + std::to_string(shown.width()) + " × " +
                        std::to_string(shown.height()));
    }
    return found;
  }

  // The window's frame and content where the user sees them: under a window
  // manager as the X server has them (the toolkit's own idea of its frame can
  // lag behind), offscreen as the toolkit placed them.
  static std::pair<QRect, QRect> frameAndContent(QWidget* window) {
    if (underWindowManager()) {
      if (const auto shown = testsupport::frameOnScreen(window->winId()))
        return {QRect(shown->frame.x, shown->frame.y, shown->frame.width, shown->frame.height),
                QRect(shown->content.x, shown->content.y, shown->content.width, shown->content.height)};
      return {};
    }
    return {window->frameGeometry(), window->geometry()};
  }

  // True once the window's frame has stayed where it is for `still`; false
  // when it is still moving after `patience`.
  static bool frameSettles(QWidget* window, std::chrono::milliseconds still, std::chrono::milliseconds patience) {
    QRect last = frameAndContent(window).first;
    auto since = std::chrono::steady_clock::now();
    return TestHarness::waitUntil(
        [&] {
          const QRect now = frameAndContent(window).first;
          if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - since >= still;
        },
        patience);
  }

  void windowOpened(QWidget* window, const std::string& road) override {
    TestHarness::pump();
    const std::string what = window->windowTitle().toStdString() + " (" + road + ")";
    if (underWindowManager()) {
      // Framed by the window manager, then placed again with that frame;
      // measured once it has stopped moving.
      const bool framed = TestHarness::waitUntil(
          [&] {
            const auto [frame, content] = frameAndContent(window);
            return content.top() - frame.top() >= 10;
          },
          std::chrono::seconds(15));
      ASSERT_TRUE(framed) << what << " got no title bar from the window manager in 15 s";
      // Placed on the screen within a second; where it is not, the check
      // below says where it stayed.
      TestHarness::waitUntil(
          [&] { return window->screen()->availableGeometry().contains(frameAndContent(window).first); },
          std::chrono::seconds(1));
      ASSERT_TRUE(frameSettles(window, std::chrono::milliseconds(150), std::chrono::seconds(5)))
          << what << " was still moving 5 s after it was framed";
    }
    const QRect available = window->screen()->availableGeometry();
    const auto [frame, content] = frameAndContent(window);
    const QSize decorations = frame.size() - content.size();
    QSize minimum = window->minimumSize();
    if (minimum.width() == 0) minimum.setWidth(window->minimumSizeHint().width());
    if (minimum.height() == 0) minimum.setHeight(window->minimumSizeHint().height());
    // Named in its title bar, not by the application's name.
    if (road != "Lab pair view") {
      EXPECT_FALSE(window->windowTitle().isEmpty()) << what << " has no title";
    }
    sizes_.push_back(what + ": " + std::to_string(frame.width()) + " × " + std::to_string(frame.height()) +
                     ", at least " + std::to_string(minimum.width()) + " × " + std::to_string(minimum.height()));
    EXPECT_TRUE(available.contains(frame)) << what << " opens at " << frame.x() << "," << frame.y() << " "
                                           << frame.width() << " × " << frame.height();
    // The title bar, above the content: there to drag the window by.
    if (underWindowManager()) {
      EXPECT_GE(content.top() - frame.top(), 10) << what << " has no title bar";
    }
    // A desktop keeps a panel and the window manager a title bar in that height.
    EXPECT_LE(minimum.width() + decorations.width(), available.width()) << what;
    EXPECT_LE(minimum.height() + decorations.height(), available.height() - desktopAllowance) << what;
    for (const auto& problem : outOfReach(window)) ADD_FAILURE() << what << ": " << problem;
    if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS")) {
      std::string name = window->windowTitle().toStdString();
      for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
      if (underWindowManager()) {  // the screen as the user sees it, frames and all
        window->screen()->grabWindow(0).save(
            QString::fromStdString((std::filesystem::path(folder) / ("laptop-framed-" + name + ".png")).string()));
      } else {
        TestHarness::saveScreenshot(window, std::filesystem::path(folder) / ("laptop-" + name + ".png"));
      }
    }
  }
  static constexpr int desktopAllowance = 64;
  std::vector<std::string> sizes_;
};

TEST_F(LaptopScreenInAChild, EveryWindowOpensWithinIt) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  std::cout << "screen: " << available.width() << " x " << available.height() << "\n";
  walk();
  // The scenes the walk does not reach, opened as the application opens them:
  // the print queue by its launcher (its menu item is off in this product),
  // the image editor on an image of the layout window, the component curve
  // editor as Save Curves shows it, and the Lab pair view as a window.
  const auto features = PrintHistoryWindowLauncher::features();
  PrintHistoryWindowLauncher::setFeatures({features.jobHistory, true});
  step("Print Queue", [] { PrintQueueWindowLauncher::showQueue(); });
  PrintHistoryWindowLauncher::setFeatures(features);
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  platform::Bitmap pixels;
  pixels.width = pixels.height = 60;
  pixels.format = platform::PixelFormat::gray8;
  pixels.colorSpace = platform::BitmapColorSpace::grayGamma22;
  pixels.data.assign(3600, 128);
  const auto image = testsupport::temporaryHome() / "placed.tif";
  platform::writeImageFile(pixels, image, {});
  layout->sheetView()->model().addImages({image}, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return layout->sheetView()->model().anchorImage() != nullptr; }));
  step("Print Layout ▸ Edit Image…", [&] { layout->editImage(layout->sheetView()->model().anchorImage()->id()); });
  step("Custom Curve Creation ▸ Save", [] {
    auto editor = ComponentCurveEditorViewController::present(std::make_shared<VLN_Profile>());
    ASSERT_TRUE(editor);
    auto* window = new platform::SceneWindow(std::move(editor));
    window->setWindowTitle("Component Curve Editor");
    window->bringToFront();
  });
  step("Lab pair view", [] {
    auto view = platform::SceneRegistry::shared().instantiate(TestLabVisViewController::sceneName,
                                                              TestLabVisViewController::identifier);
    ASSERT_TRUE(view);
    (new platform::SceneWindow(std::move(view)))->bringToFront();
  });
  for (const auto& line : sizes_) std::cout << line << "\n";
  const auto registered = platform::SceneRegistry::shared().registeredScenes();
  for (const auto& scene : registered) {
    if (scene == "ImageSelectionTableViewRowViewController/") continue;  // a row of the layout window's table
    EXPECT_TRUE(reached_.count(scene)) << scene << " was not opened";
  }
}

// The first window, as launching shows it: its menu bar and one line naming
// where a new user starts, nothing below that to look like a window that
// failed to load.
TEST_F(LaptopScreenInAChild, TheFirstWindowIsItsMenuBarAndOneLine) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  std::cout << "screen: " << available.width() << " x " << available.height() << "\n";
  MainWindow* window = main_.get();
  if (underWindowManager()) {
    ASSERT_TRUE(TestHarness::waitUntil(
        [&] {
          const auto [frame, content] = frameAndContent(window);
          return content.top() - frame.top() >= 10;
        },
        std::chrono::seconds(15)))
        << "the first window got no title bar in 15 s";
  }
  ASSERT_TRUE(frameSettles(window, std::chrono::milliseconds(150), std::chrono::seconds(5)));
  auto* line = window->findChild<QLabel*>("MainContent");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text().toStdString(), MainWindow::hint);
  // It names the road's first steps by the menu items this menu bar has.
  for (const std::vector<QString>& path : {std::vector<QString>{"File", "Load Test Chart"},
                                           std::vector<QString>{"Window", "Linearization\u2026"}}) {
    EXPECT_TRUE(line->text().contains(path[0] + " \u25B8 " + path[1])) << line->text().toStdString();
    EXPECT_NE(TestHarness::menuAction(window->menuBar(), path), nullptr) << path[1].toStdString();
  }
  EXPECT_LT(line->height(), 2 * line->fontMetrics().lineSpacing() + line->contentsMargins().top() +
                                line->contentsMargins().bottom());
  const auto [frame, content] = frameAndContent(window);
  const int bar = window->menuBar()->height();
  const int widest = std::max(window->menuBar()->sizeHint().width(), line->sizeHint().width());
  std::cout << "first window: " << content.width() << " x " << content.height() << ", menu bar " << bar
            << ", line " << line->sizeHint().width() << " x " << line->sizeHint().height() << "\n";
  EXPECT_LE(content.height(), bar + line->sizeHint().height());
  EXPECT_LE(content.width(), widest);
  EXPECT_TRUE(available.contains(frame));
  const fs::path shot = testsupport::temporaryHome() / "first-window.png";
  if (underWindowManager()) {
    window->screen()->grabWindow(0).copy(frame.adjusted(-20, -20, 20, 20)).save(QString::fromStdString(shot.string()));
    if (const char* folder = std::getenv("VELINOR_KEEP_SCREENSHOTS"))
      fs::copy_file(shot, fs::path(folder) / "first-window-framed.png", fs::copy_options::overwrite_existing);
  }
}

// Runs one test of this binary in a child on the given platform and checks
// that it saw the screen it was given and passed.
void expectChildPasses(const std::string& test, const std::string& platformName, const std::string& display,
                       const std::string& screen) {
  platform::ProcessRequest request;
  request.executable = fs::read_symlink("/proc/self/exe");
  request.arguments = {"--gtest_filter=" + test};
  request.environmentAdditions = {{"QT_QPA_PLATFORM", platformName}};
  if (!display.empty()) request.environmentAdditions["DISPLAY"] = display;
  request.mergeStderr = true;
  request.timeout = std::chrono::seconds(280);
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("screen: " + screen + "\n"), std::string::npos) << result.standardOutput;
  EXPECT_NE(result.standardOutput.find("[  PASSED  ] 1 test."), std::string::npos) << result.standardOutput;
}

// An offscreen platform whose only screen has that size.
std::string offscreenOf(const std::string& name, int width, int height) {
  const fs::path config = testsupport::temporaryHome() / (name + "-screen.json");
  platform::writeFileAtomically(config, R"({"screens": [{"name": ")" + name + R"(", "x": 0, "y": 0, "width": )" +
                                            std::to_string(width) + R"(, "height": )" + std::to_string(height) +
                                            R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  return "offscreen:configfile=" + config.string();
}

// The same walk on an X display of that size with a window manager, which
// frames each window only after it is shown.
TEST_F(DesktopConventionsTest, EveryWindowFitsALaptopScreenWithItsTitleBar) {
  std::string whyNot;
  auto display = testsupport::VirtualDisplay::start(1366, 768, whyNot);
  if (!display) GTEST_SKIP() << whyNot;
  expectChildPasses("LaptopScreenInAChild.EveryWindowOpensWithinIt", "xcb", display->name(), "1366 x 768");
}

TEST_F(DesktopConventionsTest, TheFirstWindowIsItsMenuBarAndOneLineUnderAWindowManager) {
  std::string whyNot;
  auto display = testsupport::VirtualDisplay::start(1366, 768, whyNot);
  if (!display) GTEST_SKIP() << whyNot;
  expectChildPasses("LaptopScreenInAChild.TheFirstWindowIsItsMenuBarAndOneLine", "xcb", display->name(), "1366 x 768");
}

// Run by the test below on a 1920 × 1200 screen: the layout window opens
// tall enough for its side panel, which then needs no scroll bar.
class TallScreenInAChild : public DesktopConventionsTest {};

TEST_F(TallScreenInAChild, TheLayoutWindowsSidePanelIsWhole) {
  SheetLayoutViewController::registerScene();
  launch();
  menuItem(main.get(), {"Window", "Print Layout…"})->trigger();
  auto* layout = platform::WindowLauncher::openWindowOf<SheetLayoutViewController>();
  ASSERT_NE(layout, nullptr);
  auto* window = platform::SceneWindow::containing(layout);
  TestHarness::waitUntil([&] { return window->isVisible(); });
  TestHarness::pump();
  auto* side = layout->findChild<QAbstractScrollArea*>("sidePanelScroll");
  ASSERT_NE(side, nullptr);
  const QRect available = window->screen()->availableGeometry();
  std::cout << "screen: " << available.width() << " x " << available.height() << "\n";
  EXPECT_TRUE(available.contains(window->frameGeometry()));
  EXPECT_EQ(side->verticalScrollBar()->maximum(), 0) << "the side panel scrolls in a window of "
                                                     << window->height() << " px";
  EXPECT_FALSE(side->verticalScrollBar()->isVisible());
}

TEST_F(DesktopConventionsTest, ThePrintLayoutUsesATallScreensHeight) {
  expectChildPasses("TallScreenInAChild.TheLayoutWindowsSidePanelIsWhole", offscreenOf("tall", 1920, 1200), "",
                    "1920 x 1200");
}

TEST_F(DesktopConventionsTest, EveryWindowFitsALaptopScreen) {
  expectChildPasses("LaptopScreenInAChild.EveryWindowOpensWithinIt", offscreenOf("laptop", 1366, 768), "",
                    "1366 x 768");
}

}  // namespace
}  // namespace app
