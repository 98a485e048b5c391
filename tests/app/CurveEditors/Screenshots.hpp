#pragma once
// Where the curve-editor tests put their pictures: the test's temporary home,
// or VELINOR_SCREENSHOTS when a developer wants to look at them.
#include "platform/ui/TestHarness.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace curveeditors_test {

inline bool screenshot(QWidget* widget, const std::string& name) {
  const char* keep = std::getenv("VELINOR_SCREENSHOTS");
  const std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) : testsupport::temporaryHome();
  std::filesystem::create_directories(folder);
  return platform::TestHarness::saveScreenshot(widget, folder / (name + ".png"));
}

}  // namespace curveeditors_test
