// A quit (SIGTERM, or File ▸ Quit) while background work is under way: the
// work is held at its point until the quit has begun, then goes on a while.
// Main may return only once it has ended; work still running when the
// process exits is caught in the act.
#include "VelinorApp/PrintQueue/PrintRequestFollowing.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/ui/AppDelegate.hpp"
#include "VelinorApp/Shell/ui/ApplicationLaunch.hpp"
#include "VelinorApp/Shell/ui/MainWindow.hpp"
#include "VelinorApp/Shell/ui/SignalQuit.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/app/SheetLayout/SheetLayoutTestSupport.hpp"
#include "tests/app/Shell/ui/LaunchWithoutSharedStore.hpp"
#include "tests/support/ChildApplication.hpp"
#include "tests/support/ChildProcesses.hpp"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const pointVariable = "VELINOR_HELD_POINT";
const char* const quitVariable = "VELINOR_QUIT_BY";
const char* const imagesVariable = "VELINOR_HELD_IMAGES";

// The held work and the process's exit, which may not overlap.
struct Hold {
  std::string point;
  bool byMenu = false;
  MainWindow* window = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false;
  bool inside = false;
  bool exitBegan = false;

  void at(const std::string& passed) {
    {
      std::lock_guard lock(mutex);
      if (passed != point || reached) return;
      reached = inside = true;
    }
    std::printf("held at %s\n", point.c_str());
    std::fflush(stdout);
    if (byMenu) {
      platform::mainQueue().async([this] {
        platform::TestHarness::menuAction(window->menuBar(), {"File", "Quit"})->trigger();
      });
    } else {
      ::kill(::getpid(), SIGTERM);
    }
    std::unique_lock lock(mutex);
    while (!platform::backgroundWorkEnding() && !exitBegan) changed.wait_for(lock, 5ms);
    lock.unlock();
    // The work goes on for a while once the quit has begun.
    std::this_thread::sleep_for(300ms);
    lock.lock();
    if (exitBegan) {
      std::printf("the held %s ran on after main returned\n", point.c_str());
      std::fflush(stdout);
      std::_Exit(70);
    }
    inside = false;
    changed.notify_all();
  }
  // At exit, as the statics go: work still held runs on into it.
  void exiting() {
    std::unique_lock lock(mutex);
    exitBegan = true;
    changed.notify_all();
    changed.wait_for(lock, 10s, [this] { return !inside; });
  }
};

Hold* hold = nullptr;

// The application as main() runs it, with the work of the point asked for
// started: a launch's images opened (their headers read, then decoded), the
// launch's raster sweep, or a print request followed. Held there, the work
// quits the application as asked; the end is main()'s.
VELINOR_TEST_CHILD(quitWhileWorkIsHeld) {
  hold = new Hold;
  hold->point = std::getenv(pointVariable);
  hold->byMenu = std::string(std::getenv(quitVariable)) == "menu";
  std::atexit([] { hold->exiting(); });
  platform::setWorkPointObserver([](const std::string& point) { hold->at(point); });
  catchQuitSignals();
  testsupport::ChildApplication child;
  watchQuitSignals();
  platform::MainQueueExecutor::install();
  platform::ScriptedPresenter presenter;
  // The layout with images placed asks before it closes.
  presenter.answerAlert("Close");
  shell_test::LaunchWithoutSharedStore sandbox{presenter, presenter};
  platform::Workspace::setSeams({[](const std::vector<std::string>&) { return true; },
                                 [](const std::string&, const std::vector<std::string>&) { return true; }});
  launchApplication();
  MainWindow window;
  hold->window = &window;
  window.show();
  if (hold->point == "job follow") {
    PrintRequestFollowing following;
    following.jobStatus = [](const std::string&) { return platform::PrintJobStatus{}; };
    following.pollInterval = 10ms;
    followPrintRequest("velinor-7", nullptr, std::nullopt, [](PrintRequestEnd) {}, following);
  } else if (const char* images = std::getenv(imagesVariable)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(images)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    AppDelegate::openURLs(files);
  }
  QTimer::singleShot(60s, [] { QCoreApplication::exit(4); });
  const int status = child.application.exec();
  endApplication(status);
  std::printf("quit with %d\n", status);
  std::fflush(stdout);
  platform::MainQueueExecutor::uninstall();
  return status;
}

TEST(QuitDrainsBackgroundWork, AQuitDuringHeldWorkEndsWithStatusZeroOnceTheWorkHasEnded) {
  const fs::path images = testsupport::temporaryHome() / "launch-images";
  fs::create_directories(images);
  for (int i = 0; i < 6; ++i) {
    const auto made = sheettest::grayImage("image-" + std::to_string(i) + ".tif", 2000, 1500, 300);
    fs::rename(made, images / made.filename());
  }
  for (const char* point : {"image decode", "header read", "raster sweep", "job follow"}) {
    for (const char* quitBy : {"signal", "menu"}) {
      SCOPED_TRACE(std::string(point) + ", quit by " + quitBy);
      const auto run = testsupport::runChild(
          "quitWhileWorkIsHeld",
          {{{pointVariable, point}, {quitVariable, quitBy}, {imagesVariable, images.string()}}, {}});
      EXPECT_EQ(run.exitStatus, 0) << run.output;
      EXPECT_NE(run.output.find(std::string("held at ") + point), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("ran on after main returned"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("quit with 0"), std::string::npos) << run.output;
    }
  }
}

}  // namespace
}  // namespace app
