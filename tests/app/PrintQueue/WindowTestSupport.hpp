#pragma once
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace printqueuetest {

template <class W>
W* child(QWidget* controller, const char* name) {
  auto* widget = controller->findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

inline QString cell(QWidget* controller, const char* table, int row, int column) {
  return child<QTableWidget>(controller, table)->item(row, column)->text();
}

// The window as a PNG in the test's home; also kept in
// VELINOR_SCREENSHOT_DIR when set, to be looked at.
inline void screenshot(QWidget* widget, const std::string& name) {
  const auto file = testsupport::temporaryHome() / name;
  EXPECT_TRUE(platform::TestHarness::saveScreenshot(widget->window(), file));
  if (const char* folder = std::getenv("VELINOR_SCREENSHOT_DIR"))
    std::filesystem::copy_file(file, std::filesystem::path(folder) / name,
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace printqueuetest
