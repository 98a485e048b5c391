// An add of photographs under an address-space limit too small for it, in a
// child process: the shortage is told and the images already placed stay.
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainQueueExecutor.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/ChildApplication.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/PhotoFiles.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Bytes of the process's address space.
std::uint64_t addressSpace() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return static_cast<std::uint64_t>(std::atoll(line.c_str() + 7)) * 1024;
  return 0;
}

}  // namespace

// Ten photographs placed, then the address space limited to 150 MB more
// than the window takes and a hundred more added: prints what the sheet
// holds and the status line.
VELINOR_TEST_CHILD(addPhotosUnderAnAddressSpaceLimit) {
  testsupport::ChildApplication child;
  platform::MainQueueExecutor::install();
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  // Undone last, after the window is gone.
  struct Undo {
    ~Undo() {
      platform::setDefaultPresenters(nullptr, nullptr);
      platform::MainQueueExecutor::uninstall();
    }
  } undo;
  NewImagePlacementPreference::setMode(NewImagePlacementMode::fixedResolution);
  NewImagePlacementPreference::setFixedPPI(6000);
  const fs::path home = fs::temp_directory_path();
  std::vector<fs::path> first, more;
  for (std::size_t k = 0; k < 110; ++k) {
    (k < 10 ? first : more).push_back(home / ("photo-" + std::to_string(k) + ".tif"));
    testsupport::writePhoto((k < 10 ? first : more).back(), 2000, 1500, k);
  }
  SheetLayoutViewController controller;
  controller.loadViewIfNeeded();
  controller.show();
  auto& model = controller.sheetView()->model();
  for (const auto& file : first) controller.openFile(file);
  if (!TestHarness::waitUntil([&] { return model.document().images.size() == 10 && model.anchorID(); }, 120s)) return 2;
  TestHarness::pump();
  const rlimit limit{addressSpace() + (150u << 20), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  const auto before = model.anchorID();
  for (const auto& file : more) controller.openFile(file);
  // Read once the add is placed and then chose its topmost image, or left
  // none of its own.
  if (!TestHarness::waitUntil([&] { return model.document().images.size() > 10; }, 60s)) return 4;
  if (!TestHarness::waitUntil([&] { return model.anchorID() != before || model.document().images.size() == 10; }, 600s))
    return 5;
  TestHarness::pump();
  std::size_t kept = 0;
  for (const auto& file : first)
    for (const auto& image : model.document().images)
      if (image.sourceURL == file && controller.cache()->cachedEntry(file)) ++kept;
  std::cout << "placed " << model.document().images.size() << "\nkept " << kept << "\nstatus "
            << controller.statusLabel->text().toStdString() << std::endl;
  return 0;
}

TEST(AddShortOfMemory, TheShortageIsToldAndWhatWasPlacedStays) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#endif
  const auto run = testsupport::runChild("addPhotosUnderAnAddressSpaceLimit");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("kept 10\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Not enough memory to read"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Could not read"), std::string::npos) << run.output;
}
