// One small window built the way the application's windows are, driven
// headless end to end: a panel and a drop add curves to a chart, each add is
// an undo step, and a refused file raises an alert.
#include "platform/core/Presenters.hpp"
#include "platform/ui/DropOverlay.hpp"
#include "platform/ui/FileDrag.hpp"
#include "platform/ui/LineChartView.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/ResponderChain.hpp"
#include "platform/ui/SceneRegistry.hpp"
#include "platform/ui/Sheets.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/WindowLauncher.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QAction>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The button and the drop overlay both end in add(), which either raises an alert or builds a
// longer list for setCurves(). Once the window is built, setCurves() alone writes curves, so the
// list, the undo stack and the chart change together.
class CurveWindowController : public QWidget {
 public:
  CurveWindowController(platform::AlertPresenter& alerts, platform::FilePanelPresenter& panels)
      : alerts_(alerts), panels_(panels) {
    setObjectName("CurveWindowController");
    auto* layout = new QVBoxLayout(this);
    auto* open = new QPushButton("Open…", this);
    open->setObjectName("openButton");
    chart_ = new platform::LineChartView(this);
    chart_->setObjectName("chart");
    chart_->xAxis().maximum = 100;
    chart_->xAxis().labelCount = 11;
    chart_->xAxis().forceLabelCount = true;
    // The two vertical axes get the same scale, so the 0 to 100 values setCurves() computes fill
    // the plot against either of them; 11 evenly spread labels stand 10 apart.
    for (auto* axis : {&chart_->leftAxis(), &chart_->rightAxis()}) {
      axis->minimum = 0;
      axis->maximum = 100;
      axis->labelCount = 11;
      axis->forceLabelCount = true;
    }
    chart_->setDrawsPlotBackground(true);
    chart_->setPlotBackgroundColor(Qt::white);
    layout->addWidget(open);
    layout->addWidget(chart_, 1);
    connect(open, &QPushButton::clicked, this, [this] { openPanel(); });

    auto* overlay = new platform::DropOverlay(this);
    // This looks only at whether the drag carries files, not at their type: a drag with a wrong
    // extension is still offered as a copy, and add() refuses it after the drop.
    overlay->operationFor = [](const QMimeData& data) {
      return platform::FileDrag::files(&data).empty() ? Qt::IgnoreAction : Qt::CopyAction;
    };
    overlay->handleDrop = [this](const QMimeData& data) {
      bool any = false;
      // The |= keeps calling add() after a success, so each dropped file gets its own curve or
      // alert. With one good and one refused file the drop still counts as handled.
      for (const auto& file : platform::FileDrag::files(&data)) any |= add(file);
      return any;
    };
  }

  std::vector<std::string> curves;

 private:
  void openPanel() {
    platform::FilePanelRequest request;
    request.title = "Choose a quad file";
    request.allowedTypes = {"quad"};
    platform::Sheets::beginPanel(panels_, request, window(), [this](platform::FilePanelResponse response) {
      // A cancelled panel leaves the list and the undo stack alone; the path is read only after
      // the confirmation.
      if (response.confirmed) add(response.paths.at(0));
    });
  }

  // Returns true only when a curve was added. The file is never opened: the name alone decides,
  // which lets the test use paths that need not exist.
  bool add(const std::filesystem::path& file) {
    if (platform::FileDrag::lowercasedExtension(file) != "quad") {
      platform::AlertRequest request;
      request.messageText = "Can't open Quad File";
      request.informativeText = "Could not read “" + file.filename().string() + "”.";
      request.style = platform::AlertStyle::informational;
      // The callback is empty because nothing depends on the answer; add() returns false without
      // waiting for it.
      platform::Sheets::beginAlert(alerts_, request, window(), {});
      return false;
    }
    // The longer list is built in a copy, since setCurves() still has to find the old list in
    // curves to record it for undo. The new name goes last and equal names are kept.
    setCurves([&] {
      auto next = curves;
      next.push_back(file.stem().string());
      return next;
    }(), "Add Curve");
    return true;
  }

  // Every change is one undo step that restores the old list under the same name.
  void setCurves(std::vector<std::string> next, const std::string& name) {
    // Copied before the assignment below overwrites it; this copy is what the undo step restores.
    auto previous = curves;
    curves = std::move(next);
    // Without an undo manager the list and the chart still change, just with no step recorded.
    if (auto* undo = platform::undoManagerFor(this)) {
      // Undoing calls setCurves() again, which registers the opposite change, and that becomes the
      // redo step. The list and name are captured by value because the closure outlives this call.
      undo->registerUndo(this, [this, previous, name] { setCurves(previous, name); });
      undo->setActionName(name);
    }
    std::vector<platform::ChartSeries> series;
    const QColor palette[] = {Qt::black, QColor(0, 160, 230), QColor(220, 0, 130)};
    for (std::size_t i = 0; i < curves.size(); ++i) {
      platform::ChartSeries s{curves[i], palette[i % 3], 2, {}};
      // The exponent grows with the position so that the curves differ: 0.6 for the first, 1.0 for
      // the second (a straight line), 1.4 for the third. The colors repeat after three.
      const double gamma = 0.6 + 0.4 * static_cast<double>(i);
      // Gives 101 points from (0, 0) to (100, 100) for whichever exponent; dividing by 100.0
      // avoids integer division, which would flatten the curve to 0 until its last point.
      for (int x = 0; x <= 100; ++x) s.points.emplace_back(x, 100 * std::pow(x / 100.0, gamma));
      series.push_back(std::move(s));
    }
    chart_->setSeries(std::move(series));
  }

  // Both presenters are held by reference and must outlive the controller.
  platform::AlertPresenter& alerts_;
  platform::FilePanelPresenter& panels_;
  platform::LineChartView* chart_;
};

}  // namespace

TEST(HeadlessWindow, PanelDropUndoAlertAndChart) {
  platform::ScriptedPresenter presenter;
  // Launched windows mirror the application's own menu model.
  platform::installStandardMenus(platform::MainMenu::shared());
  // One scripted presenter plays both roles. The factory keeps a reference to this local in a
  // shared registry, hence the removeAll() at the end of the test.
  platform::SceneRegistry::shared().registerScene("CurveScene", "CurveWindowController", [&presenter] {
    return std::make_unique<CurveWindowController>(presenter, presenter);
  });
  platform::WindowSpec spec{"CurveScene", "CurveWindowController", QSize(520, 380), "TestCurveWindow", "Curves", false};
  auto* controller = platform::WindowLauncher::show<CurveWindowController>(spec);
  ASSERT_NE(controller, nullptr);
  platform::SceneWindow* window = platform::SceneWindow::containing(controller);
  auto* chart = window->findChild<platform::LineChartView*>("chart");
  ASSERT_NE(chart, nullptr);

  // A panel.
  presenter.answerPanel({"/curves/Warm Tone.quad"});
  // The answer is scripted before the click that asks for it. It arrives through a callback, so
  // the test waits for the curve instead of reading the list at once.
  window->findChild<QPushButton*>("openButton")->click();
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return controller->curves.size() == 1; }));
  ASSERT_EQ(presenter.panelsShown().size(), 1u);
  EXPECT_EQ(presenter.panelsShown()[0].allowedTypes, (std::vector<std::string>{"quad"}));

  // A drop over the button, with a file it refuses.
  ASSERT_TRUE(platform::TestHarness::dropFiles(window, controller->mapTo(window, QPoint(20, 10)),
                                               {"/curves/Neutral.quad", "/curves/notes.pdf"}));
  // No wait is needed here, as the drop handler calls add() directly. The refused file left no
  // entry, and the names are the file names without their extension.
  EXPECT_EQ(controller->curves, (std::vector<std::string>{"Warm Tone", "Neutral"}));
  presenter.answerAlert("OK");
  ASSERT_TRUE(platform::TestHarness::waitUntil([&] { return presenter.alertsShown().size() == 1; }));
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Can't open Quad File");
  EXPECT_EQ(presenter.alertsShown()[0].informativeText, "Could not read “notes.pdf”.");
  // An empty list here means that the panel and the alert both met a scripted answer.
  EXPECT_TRUE(presenter.unexpected().empty());

  // The chart shows both curves.
  EXPECT_EQ(chart->series().size(), 2u);
  EXPECT_EQ(chart->series()[1].label, "Neutral");
  if (const char* keep = std::getenv("VELINOR_SCREENSHOTS")) {
    platform::TestHarness::saveScreenshot(window, std::filesystem::path(keep) / "headless-window.png");
  }
  // Saved on each run, whether or not a copy was asked for above, so painting the window is always
  // exercised.
  ASSERT_TRUE(platform::TestHarness::saveScreenshot(window, testsupport::temporaryHome() / "window.png"));

  // Undo from the Edit menu, step by step, and redo.
  platform::TestHarness::pump();  // the event turn ends each step
  // Items are looked up by title anew for each step, because the title carries the name of the
  // step on top and falls back to a plain "Undo" when none is left.
  auto editItem = [&](const char* title) {
    return platform::TestHarness::menuAction(window->menuBar(), {"Edit", title});
  };
  QAction* undo = editItem("Undo Add Curve");
  ASSERT_NE(undo, nullptr);
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(controller->curves, (std::vector<std::string>{"Warm Tone"}));
  EXPECT_EQ(chart->series().size(), 1u);
  // The second undo takes back the panel's curve: two names, then one, then none. The redo below
  // brings back just that first one.
  editItem("Undo Add Curve")->trigger();
  EXPECT_TRUE(controller->curves.empty());
  ASSERT_NE(editItem("Undo"), nullptr);
  EXPECT_FALSE(editItem("Undo")->isEnabled());
  editItem("Redo Add Curve")->trigger();
  EXPECT_EQ(controller->curves, (std::vector<std::string>{"Warm Tone"}));

  window->close();
  platform::SceneRegistry::shared().removeAll();
}
