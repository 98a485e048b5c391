#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (const auto status = testsupport::runChildIfAsked(argc, argv)) return *status;
  // Windows are tested headless unless the developer asks for a real display.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  testsupport::installTemporaryHomes();
  return RUN_ALL_TESTS();
}
