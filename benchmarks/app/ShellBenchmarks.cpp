/*
 * Times how long the Load Test Chart submenu takes to refill from a throwaway folder tree. The
 * data home and the resources folder are pointed at that tree before the library is asked for its
 * folder, so the order of the setup matters. Writing the chart files stays outside the timed loop.
 */
#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "VelinorApp/Shell/ui/TestChartMenuController.hpp"
#include "platform/ui/Menu.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The Load Test Chart submenu as it opens: 20 shipped and 200 user charts,
// both folders listed afresh.
void TestChartSubmenuRebuild(benchmark::State& state) {
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/velinor-bench-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  app::ApplicationBundle::setResourcesFolder(root / "share/velinor");
  // std::ofstream creates files but no folders, so TestCharts has to exist first.
  fs::create_directories(root / "share/velinor/TestCharts");
  for (int i = 0; i < 20; ++i)
    std::ofstream(root / "share/velinor/TestCharts" / ("Wedge " + std::to_string(i) + ".tif")) << i;
  const auto library = *app::TestChartLibrary::libraryFolderURL();
  for (int i = 0; i < 200; ++i) std::ofstream(library / ("Mine " + std::to_string(i) + ".png")) << i;
  app::TestChartLibrary::seedLibraryIfNeeded();
  platform::Menu menu("Load Test Chart");
  for (auto _ : state) {
    app::TestChartMenuController::shared().menuNeedsUpdate(menu);
    benchmark::DoNotOptimize(menu.items().size());
  }
  // Clears the override before the folder it names is deleted.
  app::ApplicationBundle::setResourcesFolder(std::nullopt);
  fs::remove_all(root);
}
BENCHMARK(TestChartSubmenuRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
