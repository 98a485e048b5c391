#pragma once
// What the curve-file operations show and post through. Empty members mean
// the application's defaults; tests pass their own.
#include "VelinorApp/CurveFiles/CurveFilesDesktop.hpp"
#include "platform/core/NotificationCenter.hpp"
#include "platform/core/Presenters.hpp"

#include <chrono>

namespace app {

struct CurveFilesServices {
  platform::AlertPresenter* alerts = nullptr;
  platform::FilePanelPresenter* panels = nullptr;
  platform::NotificationCenter* notifications = nullptr;
  CurveFilesDesktop* desktop = nullptr;
  // How long quadinstall may run before it is stopped.
  std::chrono::milliseconds installerTimeout{60000};

  platform::AlertPresenter& alertPresenter() const { return alerts ? *alerts : platform::defaultAlertPresenter(); }
  platform::FilePanelPresenter& panelPresenter() const {
    return panels ? *panels : platform::defaultFilePanelPresenter();
  }
  platform::NotificationCenter& notificationCenter() const {
    return notifications ? *notifications : platform::NotificationCenter::defaultCenter();
  }
  CurveFilesDesktop& desktopServices() const { return desktop ? *desktop : CurveFilesDesktop::current(); }
};

}  // namespace app
