// Memory a finished render took is given back: a sheet of photographs saved
// leaves the window about as large as before the save.
#include "VelinorApp/SheetLayout/NewImagePlacement.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/PhotoFiles.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace app;
using platform::TestHarness;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// AddressSanitizer's allocator, where there is one.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

namespace {

double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
  return 0;
}

}  // namespace

// Sixty 2000 × 1500 photographs on a Letter sheet, saved as a 16-bit TIFF:
// within 10 s after "Sheet saved" the window is resident in at most 1.2 times
// what it was before the save.
TEST(SheetSaveMemory, WhatTheRenderTookIsGivenBack) {
  // Resident memory is the process's: measured where no earlier test ran,
  // and, in a sanitized build, without the sanitizer's quarantine of freed
  // memory, which would count as resident what the program gave back.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  if (testsupport::ranInAProcessOfItsOwn(
          {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0:"
                                "allocator_release_to_os_interval_ms=50"}}))
    return;
  platform::ScriptedPresenter presenter;
  platform::setDefaultPresenters(&presenter, &presenter);
  NewImagePlacementPreference::setMode(NewImagePlacementMode::fixedResolution);
  NewImagePlacementPreference::setFixedPPI(2000);
  const fs::path home = testsupport::temporaryHome();
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < 60; ++i) {
    files.push_back(home / ("photo-" + std::to_string(i) + ".tif"));
    testsupport::writePhoto(files.back(), 2000, 1500, i);
  }
  SheetLayoutViewController controller;
  controller.loadViewIfNeeded();
  controller.show();
  auto& model = controller.sheetView()->model();
  model.addImages(files, false);
  ASSERT_TRUE(TestHarness::waitUntil([&] { return model.anchorID().has_value(); }, 120s));
  ASSERT_EQ(model.document().images.size(), files.size());
  TestHarness::pump();
  if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
  const double before = residentMiB();

  presenter.answerPanel({home / "sheet.tif"});
  controller.saveSheetButton->click();
  ASSERT_TRUE(TestHarness::waitUntil([&] {
    return controller.statusLabel->text().contains("Sheet saved to");
  }, 300s)) << controller.statusLabel->text().toStdString();
  ASSERT_TRUE(fs::exists(home / "sheet.tif"));
  const double saved = residentMiB();
  double now = saved;
  TestHarness::waitUntil([&] {
    // The program hands freed memory back with malloc_trim; the sanitizer's
    // allocator, which glibc's call does not reach, hands it back only when
    // it is next busy, which an idle window may never be.
    if (__sanitizer_purge_allocator) __sanitizer_purge_allocator();
    return (now = residentMiB()) <= 1.2 * before;
  }, 10s);
  EXPECT_LE(now, 1.2 * before) << "MiB resident before the save " << before << ", at \"Sheet saved\" " << saved;
}
