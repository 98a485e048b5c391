// Save Sheet… ended by the session: a SIGTERM (what a logout sends) quits
// the application during the render, a kill -9 ends it at once. Neither may
// leave the sheet's raster in the temporary folder for good.
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/Shell/ui/SignalQuit.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/SheetLayout/GrainImage.hpp"
#include "tests/support/ChildApplication.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const endVariable = "VELINOR_SAVE_ENDED_BY";

std::vector<fs::path> sheetFolders() {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error))
    if (entry.path().filename().string().starts_with("velinor-sheet-")) found.push_back(entry.path());
  return found;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The application's signal handling around a layout window: Save Sheet…
// to "target.tif" in the temporary folder's parent, and once the raster is
// being written, the signal the parent asked for. Prints how the loop ended.
VELINOR_TEST_CHILD(saveSheetEndedBySignal) {
  const bool kill = std::string(std::getenv(endVariable)) == "kill";
  catchQuitSignals();
  testsupport::ChildApplication child;
  watchQuitSignals();
  platform::MainQueueExecutor::install();
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  const fs::path home = fs::temp_directory_path().parent_path();
  // Opened as the application opens it, in a window that lives to the end.
  SheetLayoutViewController::registerScene();
  SheetLayoutViewController* opened = SheetLayoutWindowLauncher::showLayoutWindow();
  if (!opened) return 1;
  SheetLayoutViewController& controller = *opened;
  auto& model = controller.sheetView()->model();
  // A Letter page: as a 16-bit sheet a raster of 97 MB, seconds to render.
  const fs::path image = sheettest::grain(home);
  if (!model.cache()->entry(image)) return 2;
  model.mutateDocument([&](SheetDocument& d) {
    d.layout.use16BitOutput = true;
    d.images.push_back(PlacedImage(UUID::random(), image, {0, 0, 612, 792}));
  });
  presenter.answerPanel({home / "target.tif"});
  controller.saveSheetButton->click();
  if (!controller.isRendering()) return 3;
  // The raster's folder made and its partial file begun (it gets its name
  // only once whole): the render is under way.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const auto folders = sheetFolders();
    if (folders.empty()) return;
    std::error_code error;
    const auto entries = std::distance(fs::directory_iterator(folders.front(), error), fs::directory_iterator());
    if (error || entries < 2) return;
    poll.stop();
    std::printf("signalled while %s\n", controller.isRendering() ? "rendering" : "idle");
    std::fflush(stdout);
    ::raise(kill ? SIGKILL : SIGTERM);
  });
  poll.start(5);
  QTimer::singleShot(120s, [] { QCoreApplication::exit(4); });
  const int status = child.application.exec();
  std::printf("quit with %d\n", status);
  platform::MainQueueExecutor::uninstall();
  platform::setDefaultPresenters(nullptr, nullptr);
  return status;
}

TEST(SheetSaveEnded, AQuitOrAKillDuringTheRenderLeavesNoSheetFolderBehind) {
  const fs::path target = testsupport::temporaryHome() / "target.tif";
  {
    std::ofstream(target) << "the sheet saved before";
  }
  ASSERT_TRUE(sheetFolders().empty());

  // SIGTERM: the quit ends the render and removes its raster; the target keeps its old contents.
  auto ended = testsupport::runChild("saveSheetEndedBySignal", {{{endVariable, "term"}}, {}});
  EXPECT_EQ(ended.exitStatus, 0) << ended.output;
  EXPECT_NE(ended.output.find("signalled while rendering"), std::string::npos) << ended.output;
  EXPECT_EQ(contents(target), "the sheet saved before");
  EXPECT_EQ(sheetFolders(), std::vector<fs::path>{});

  // kill -9 leaves the folder; the next launch removes it, as no running copy holds it.
  ended = testsupport::runChild("saveSheetEndedBySignal", {{{endVariable, "kill"}}, {}});
  EXPECT_EQ(ended.exitStatus, 128 + SIGKILL) << ended.output;
  const auto left = sheetFolders();
  ASSERT_EQ(left.size(), 1u) << ended.output;
  EXPECT_EQ(contents(target), "the sheet saved before");
  const fs::path runtime = testsupport::temporaryHome() / "run";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  testsupport::StartedProcess launch(VELINOR_APP_PATH, {}, {{"XDG_RUNTIME_DIR", runtime.string()}},
                                     (testsupport::temporaryHome() / "launch.log").string());
  EXPECT_TRUE(platform::TestHarness::waitUntil([&] { return sheetFolders().empty() || !launch.running(); }, 60s));
  EXPECT_TRUE(launch.running()) << launch.output();
  EXPECT_EQ(sheetFolders(), std::vector<fs::path>{});
  EXPECT_EQ(launch.stop(SIGTERM, 30s), std::optional(0)) << launch.output();
}

}  // namespace
}  // namespace app
