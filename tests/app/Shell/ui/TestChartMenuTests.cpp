/*
 * Checks the test-chart submenu of the File menu by comparing its titles, as one list, with what
 * the chart files on disk should give. The test points the bundle at a temporary resources folder,
 * installs the menu once, then adds and removes files and refreshes the same submenu between
 * comparisons. The main menu and the resources folder are shared by the whole process, so the
 * steps depend on their order.
 */
#include "VelinorApp/Shell/ui/TestChartMenuController.hpp"

#include "VelinorApp/Shell/ApplicationBundle.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> titles(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items()) out.push_back(item->separator ? "-" : item->title);
  return out;
}

// The file holds only its own name, not image data: the expected titles rest on file names and
// folders.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << file.filename().string();
}

}  // namespace

TEST(TestChartMenu, GroupsHeadersAndTheFixedTail) {
  const fs::path resources = testsupport::temporaryHome() / "share/velinor";
  ApplicationBundle::setResourcesFolder(resources);
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  TestChartMenuController::shared().install();
  auto file = platform::MainMenu::shared().menu("File");
  ASSERT_EQ(file->items()[1]->title, "Load Test Chart");
  // Refers to the submenu of the first install; the second install replaces it, so nothing after
  // that may use this reference.
  auto& submenu = *file->items()[1]->submenu;
  const std::vector<std::string> tail{"-", "Add Charts to Library…", "Other Chart…", "Reveal Test Charts in File Manager"};
  auto shown = [&] {
    // Refreshes before reading, so each comparison sees the files as they are now.
    submenu.needsUpdate(submenu);
    return titles(submenu);
  };
  auto expect = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };

  EXPECT_EQ(shown(), expect({"No Test Charts Installed"}));
  EXPECT_FALSE(submenu.items()[0]->validate());

  touch(resources / "TestCharts/Ink Separation A.tif");
  touch(resources / "TestCharts/Step 10.tif");
  touch(resources / "TestCharts/Step 2.tif");
  // Numbers sort by value: plain text order would put "Step 10" before "Step 2".
  EXPECT_EQ(shown(), expect({"Ink Separation Targets", "Ink Separation A", "-", "Step Wedges & Targets", "Step 2", "Step 10"}));

  fs::remove(resources / "TestCharts/Step 10.tif");
  fs::remove(resources / "TestCharts/Step 2.tif");
  const auto userFolder = *TestChartLibrary::libraryFolderURL();
  touch(userFolder / "Mine.png");
  EXPECT_EQ(shown(), expect({"Ink Separation Targets", "Ink Separation A", "-", "Your Charts", "Mine"}));

  fs::remove(resources / "TestCharts/Ink Separation A.tif");
  // fs::remove returns false for a file that isn't there, so this line holds with or without a
  // copy in the user's folder.
  fs::remove(userFolder / "Ink Separation A.tif");
  EXPECT_EQ(shown(), expect({"Mine"}));  // one group: no header

  // Installing again finds the item and gives it a new submenu.
  TestChartMenuController::shared().install();
  const auto fileTitles = titles(*file);
  EXPECT_EQ(std::count(fileTitles.begin(), fileTitles.end(), "Load Test Chart"), 1);

  // A File menu without Open Recent takes it first.
  platform::MainMenu::shared().reset();
  platform::MenuItem quit;
  quit.title = "Quit";
  platform::MainMenu::shared().addMenu("File")->addItem(std::move(quit));
  TestChartMenuController::shared().install();
  EXPECT_EQ(platform::MainMenu::shared().menu("File")->items()[0]->title, "Load Test Chart");

  // Puts the standard menus back and drops the folder override, so later tests in this process
  // don't inherit either.
  platform::MainMenu::shared().reset();
  platform::installStandardMenus(platform::MainMenu::shared());
  ApplicationBundle::setResourcesFolder(std::nullopt);
}
