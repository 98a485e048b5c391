#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::installTemporaryHomes();
  return RUN_ALL_TESTS();
}
