#pragma once
// File ▸ Load Test Chart: the library's charts in up to three groups, rebuilt
// each time the submenu opens, and the commands that load, add and show
// charts. Charts go onto the print layout window's sheet. Main thread.
#include "VelinorApp/Shell/TestChartLibrary.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Menu;
struct MenuItem;
}

namespace app {

class TestChartMenuController {
 public:
  static TestChartMenuController& shared();

  // Puts the submenu on an item titled "Load Test Chart" (found anywhere in
  // the main menu, else made after "Open Recent" in File, or first in File).
  void install();
  void menuNeedsUpdate(platform::Menu& menu);
  static void presentLoadPanel();
  static void revealChartsFolder();

  // The charts onto the print layout sheet, noted in Open Recent when asked.
  static void openCharts(const std::vector<std::filesystem::path>& files, bool noteRecent);
  static void presentAddPanel();

  static std::shared_ptr<platform::MenuItem> findItem(const std::string& title, const platform::Menu& menu);
  void addSection(const std::vector<TestChartLibrary::Chart>& charts, const std::optional<std::string>& title,
                  platform::Menu& menu);
};

}  // namespace app
