/*
 * Hangs a submenu of test charts on the main menu and puts chosen charts on the print layout
 * sheet. Installing finds or makes the menu item and gives it a submenu whose update hook refills
 * it from the chart library. Chart items and both file panels end in the same opening step, which
 * filters by extension before it shows the layout window. The controller holds no data of its own:
 * the state lives in the main menu and the library.
 */
#include "VelinorApp/Shell/ui/TestChartMenuController.hpp"

#include "VelinorApp/SheetLayout/ui/SheetLayoutViewController.hpp"
#include "VelinorApp/SheetLayout/ui/SheetLayoutWindowLauncher.hpp"
#include "VelinorApp/SheetLayout/ui/SheetView.hpp"
#include "VelinorApp/Shell/FileOpenDestination.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/RecentDocuments.hpp"
#include "platform/ui/Workspace.hpp"

#include <QWidget>

namespace app {

namespace fs = std::filesystem;

namespace {

// Also the key by which install finds the item again, so a second install reuses the item instead
// of inserting another.
constexpr const char* submenuTitle = "Load Test Chart";

// Serves for group headings and the empty-library line: it has no action, and its validate answers
// false.
platform::MenuItem disabledItem(const std::string& title) {
  platform::MenuItem item;
  item.title = title;
  item.validate = [] { return false; };
  return item;
}

std::vector<std::string> chartTypes() {
  return {TestChartLibrary::chartImageExtensions().begin(), TestChartLibrary::chartImageExtensions().end()};
}

}  // namespace

TestChartMenuController& TestChartMenuController::shared() {
  static TestChartMenuController controller;
  return controller;
}

// Depth first: an item's own title is tested before its submenu, and the first match in menu order
// wins. Null when no title matches exactly.
std::shared_ptr<platform::MenuItem> TestChartMenuController::findItem(const std::string& title,
                                                                     const platform::Menu& menu) {
  for (const auto& item : menu.items()) {
    if (item->title == title) return item;
    if (item->submenu)
      if (auto found = findItem(title, *item->submenu)) return found;
  }
  return nullptr;
}

void TestChartMenuController::install() {
  auto& main = platform::MainMenu::shared();
  auto item = findItem(submenuTitle, main.root());
  if (!item) {
    auto file = main.menu("File");
    if (!file) return;
    // With "Open Recent" at index 2 the new item goes in at 3; without it, this stays 0 and the
    // item comes first.
    std::size_t at = 0;
    for (std::size_t i = 0; i < file->items().size(); ++i)
      if (file->items()[i]->title == "Open Recent") {
        at = i + 1;
        break;
      }
    platform::MenuItem made;
    made.title = submenuTitle;
    made.objectName = "loadTestChart";
    item = file->insertItem(std::move(made), at);
  }
  // A found item may carry a command of its own; it is cleared so that the item only opens the
  // submenu.
  item->action = nullptr;
  item->selector.clear();
  item->submenu = std::make_shared<platform::Menu>(submenuTitle);
  // Keeps a bare this, so the controller must outlive the submenu; the one from shared() is
  // static.
  item->submenu->needsUpdate = [this](platform::Menu& menu) { menuNeedsUpdate(menu); };
  main.notifyChanged();
}

void TestChartMenuController::addSection(const std::vector<TestChartLibrary::Chart>& charts,
                                         const std::optional<std::string>& title, platform::Menu& menu) {
  if (charts.empty()) return;
  if (title) menu.addItem(disabledItem(*title));
  for (const auto& chart : charts) {
    platform::MenuItem item;
    item.title = chart.name;
    // The url is copied because the chart lists are locals of menuNeedsUpdate, gone by the time
    // the item is chosen. Charts picked here are not noted in Open Recent.
    item.action = [url = chart.url] { openCharts({url}, false); };
    menu.addItem(std::move(item));
  }
}

void TestChartMenuController::menuNeedsUpdate(platform::Menu& menu) {
  // Starting from empty keeps repeated updates from listing charts twice.
  menu.removeAllItems();
  std::vector<TestChartLibrary::Chart> inkSeparation, wedges;
  const auto builtIn = TestChartLibrary::builtInCharts();
  for (const auto& chart : builtIn) (chart.isCalibrationTarget ? inkSeparation : wedges).push_back(chart);
  const auto user = TestChartLibrary::userCharts();
  if (builtIn.empty() && user.empty()) menu.addItem(disabledItem("No Test Charts Installed"));
  // Headings appear only when there are groups to tell apart. With no ink separation targets,
  // three wedges and one user chart, this is 2: both groups get a heading, with one separator
  // between them. With wedges alone it is 1, and they are listed without a heading.
  const int groups = int(!inkSeparation.empty()) + int(!wedges.empty()) + int(!user.empty());
  if (groups >= 2) {
    addSection(inkSeparation, "Ink Separation Targets", menu);
    if (!inkSeparation.empty() && (!wedges.empty() || !user.empty())) menu.addSeparator();
    addSection(wedges, "Step Wedges & Targets", menu);
    if (!wedges.empty() && !user.empty()) menu.addSeparator();
    addSection(user, "Your Charts", menu);
  } else {
    addSection(inkSeparation, std::nullopt, menu);
    addSection(wedges, std::nullopt, menu);
    addSection(user, std::nullopt, menu);
  }
  menu.addSeparator();
  // Captured by value below, so both validators answer as of this rebuild until the next one.
  const bool haveLibrary = TestChartLibrary::libraryFolderURL().has_value();
  platform::MenuItem add;
  add.title = "Add Charts to Library…";
  add.action = [] { presentAddPanel(); };
  add.validate = [haveLibrary] { return haveLibrary; };
  menu.addItem(std::move(add));
  platform::MenuItem other;
  other.title = "Other Chart…";
  other.action = [] { presentLoadPanel(); };
  menu.addItem(std::move(other));
  platform::MenuItem reveal;
  reveal.title = "Reveal Test Charts in File Manager";
  reveal.action = [] { revealChartsFolder(); };
  reveal.validate = [haveLibrary] { return haveLibrary; };
  menu.addItem(std::move(reveal));
}

void TestChartMenuController::presentLoadPanel() {
  TestChartLibrary::seedLibraryIfNeeded();
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = submenuTitle;
  request.startFolder = TestChartLibrary::libraryFolderURL();
  request.allowedTypes = chartTypes();
  request.allowsMultipleSelection = true;
  const auto answer = platform::defaultFilePanelPresenter().runModal(request);
  // Unlike charts chosen from the submenu, files picked in a panel are noted in Open Recent.
  if (answer.confirmed && !answer.paths.empty()) openCharts(answer.paths, true);
}

void TestChartMenuController::revealChartsFolder() {
  TestChartLibrary::seedLibraryIfNeeded();
  if (const auto folder = TestChartLibrary::libraryFolderURL()) platform::Workspace::revealFile(*folder);
}

void TestChartMenuController::presentAddPanel() {
  TestChartLibrary::seedLibraryIfNeeded();
  // Without a library folder there is nowhere to copy to, so the panel is not shown.
  if (!TestChartLibrary::libraryFolderURL()) return;
  platform::FilePanelRequest request;
  request.kind = platform::FilePanelKind::open;
  request.title = "Add Charts to Library";
  request.prompt = "Add";
  request.message = "The charts are copied into the test-chart library and listed under Your Charts.";
  request.allowedTypes = chartTypes();
  request.allowsMultipleSelection = true;
  const auto answer = platform::defaultFilePanelPresenter().runModal(request);
  if (!answer.confirmed || answer.paths.empty()) return;
  // Opens the paths addCharts returns, not the ones the user picked.
  openCharts(TestChartLibrary::addCharts(answer.paths), true);
}

void TestChartMenuController::openCharts(const std::vector<fs::path>& files, bool noteRecent) {
  std::vector<fs::path> charts;
  for (const auto& file : files)
    if (TestChartLibrary::chartImageExtensions().count(FileOpenDestination::routingExtension(file))) charts.push_back(file);
  // Checked before the layout window is asked for, so a selection without a single chart image
  // does not bring it up.
  if (charts.empty()) return;
  auto* controller = SheetLayoutWindowLauncher::showLayoutWindow();
  if (!controller || !controller->sheetView()) return;
  controller->sheetView()->model().addImages(charts, noteRecent);
}

}  // namespace app
