// The application as a user meets it: launched as main() launches it, then
// every menu item of the menu bar and every button and pop-up item of each
// window that opens, breadth first. Every registered scene must open on
// that walk, and the commands listed below must answer from a button and a
// menu item of their window.
#include "tests/app/Shell/ui/ApplicationWalk.hpp"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace app {
namespace {

using platform::TestHarness;

class Reachability : public shell_walk::ApplicationWalk {};

TEST_F(Reachability, EveryRegisteredSceneOpensFromAMenuItemOrAButton) {
  // Scenes no menu item or button opens, and why.
  const std::map<std::string, std::string> exceptions{
      {"TestLabVisViewController/TestLabVisViewController", "a drawing test of the Lab pair view; nothing opens it"},
      {"PrintQueueScene/PrintQueueViewController", "the print queue is hidden while the batch queue is off"},
      {"ImageSelectionTableViewRowViewController/", "a row of the layout window's image table, not a window"},
      {"ComponentCurveEditor/ComponentCurveEditorViewController",
       "opens on Save Curves once curves were generated from measurements (the custom curve creation window tests)"},
      {"ImageEditorScene/ImageEditorViewController",
       "opens on an image placed on the sheet (the layout window's image tests)"},
  };
  walk();
  const auto registered = platform::SceneRegistry::shared().registeredScenes();
  // The windows the application has; a window whose scene nobody registers
  // cannot open at all.
  const std::set<std::string> windows{"DNCurveContainerViewController/DNCurveContainerViewController",
                                      "DigitalNegativeViewController/DigitalNegativeViewController",
                                      "ImagePreviewViewController/ImagePreviewViewController",
                                      "InkDescriptorReaderScene/InkDescriptorReaderViewController",
                                      "PrintHistoryScene/PrintHistoryViewController",
                                      "ProfileLibraryScene/ProfileLibraryViewController",
                                      "QuadEditor/QuadEditorViewController",
                                      "showOpenBiteTest/VLNOpenBiteTestViewController"};
  for (const auto& scene : windows)
    EXPECT_NE(std::find(registered.begin(), registered.end(), scene), registered.end()) << scene << " is not registered";
  for (const auto& scene : registered) {
    if (exceptions.count(scene)) continue;
    EXPECT_TRUE(reached_.count(scene)) << scene << " is registered but no menu item or button opens it";
  }
  for (const auto& [scene, road] : reached_) std::cout << scene << "  <-  " << road << "\n";
}

TEST_F(Reachability, EveryCommandHasAButtonAndAMenuItem) {
  walk();
  // A command answers in a way only it does: saving an empty sheet warns.
  const struct {
    const char* command;
    const char* answer;
    const char* button;
    const char* menuItem;
  } commands[] = {
      {"Save Sheet", "Nothing to save", "Print Layout… ▸ Save Sheet…", "File ▸ Save Sheet…"},
  };
  platform::SceneWindow* layout = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<platform::SceneWindow*>(top); window && window->windowTitle() == "Print Layout")
      layout = window;
  if (QAction* file = layout ? TestHarness::menuAction(layout->menuBar(), {"File"}) : nullptr; file && file->menu()) {
    file->menu()->adjustSize();
    keepScreenshot(file->menu(), "Print-Layout-File-menu");
  }
  for (const auto& c : commands) {
    const auto& roads = answers_[c.answer];
    EXPECT_TRUE(std::any_of(roads.begin(), roads.end(),
                            [&](const std::string& r) { return r.find(c.button) != std::string::npos; }))
        << c.command << ": no button";
    EXPECT_TRUE(roads.count(c.menuItem)) << c.command << ": no menu item";
  }
}

}  // namespace
}  // namespace app
