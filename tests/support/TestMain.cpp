/*
 * Runs all tests in fresh homes, unless runChildIfAsked gives a status, which ends the process
 * before GoogleTest starts.
 */
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (const auto status = testsupport::runChildIfAsked(argc, argv)) return *status;
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installTemporaryHomes();
  return RUN_ALL_TESTS();
}
