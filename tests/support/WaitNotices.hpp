#pragma once

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/ui/TestHarness.hpp"

namespace testsupport {

// The wait notice on screen as "title: text", its screenshot saved to
// `screenshot`; none while no notice shows.
inline std::optional<std::string> shownWaitNotice(const std::filesystem::path& screenshot) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "waitNotice" && top->isVisible())
      if (auto* text = top->findChild<QLabel*>("waitNoticeText")) {
        platform::TestHarness::saveScreenshot(top, screenshot);
        return top->windowTitle().toStdString() + ": " + text->text().toStdString();
      }
  return std::nullopt;
}

inline bool aWaitNoticeShows() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "waitNotice" && top->isVisible()) return true;
  return false;
}

}  // namespace testsupport
