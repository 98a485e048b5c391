#pragma once

#include "platform/core/Presenters.hpp"
#include "platform/ui/MainMenu.hpp"
#include "platform/ui/StandardMenus.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace app::shell_test {

// For a test's lifetime: launches cannot open the shared store (its data
// folder is a file), the standard menus are fresh and the presenters are
// the test's. Everything is put back when it ends.
class LaunchWithoutSharedStore {
 public:
  explicit LaunchWithoutSharedStore(platform::AlertPresenter& alerts, platform::FilePanelPresenter& panels) {
    if (const char* data = std::getenv("XDG_DATA_HOME")) savedDataHome_ = data;
    const auto data = testsupport::temporaryHome() / "data-is-a-file";
    std::ofstream(data) << "x";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    platform::setDefaultPresenters(&alerts, &panels);
  }
  ~LaunchWithoutSharedStore() {
    platform::setDefaultPresenters(nullptr, nullptr);
    platform::MainMenu::shared().reset();
    platform::installStandardMenus(platform::MainMenu::shared());
    if (savedDataHome_.empty()) ::unsetenv("XDG_DATA_HOME");
    else ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
  }
  LaunchWithoutSharedStore(const LaunchWithoutSharedStore&) = delete;
  LaunchWithoutSharedStore& operator=(const LaunchWithoutSharedStore&) = delete;

 private:
  std::string savedDataHome_;
};

}  // namespace app::shell_test
