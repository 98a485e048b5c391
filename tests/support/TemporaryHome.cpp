#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {
namespace {

std::filesystem::path currentHome;
std::filesystem::path realTemporaryFolder;
std::filesystem::path startingFolder;

class TemporaryHomeListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    std::string templ = (realTemporaryFolder / "velinor-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    currentHome = templ;
    for (const char* sub : {".config", ".local/share", ".cache", "tmp"})
      std::filesystem::create_directories(currentHome / sub);
    ::setenv("HOME", currentHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (currentHome / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (currentHome / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (currentHome / ".cache").c_str(), 1);
    ::setenv("TMPDIR", (currentHome / "tmp").c_str(), 1);
    // A file written to a relative path (a command's default folder) lands
    // in the home and goes with it, never in the checkout or the build tree.
    std::filesystem::current_path(currentHome);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    std::filesystem::current_path(startingFolder, ec);
    std::filesystem::remove_all(currentHome, ec);
    currentHome.clear();
  }
};

}  // namespace

std::filesystem::path temporaryHome() { return currentHome; }

void installTemporaryHomes() {
  // Remember the real temporary folder before TMPDIR starts pointing inside homes.
  realTemporaryFolder = std::filesystem::temp_directory_path();
  startingFolder = std::filesystem::current_path();
  ::testing::UnitTest::GetInstance()->listeners().Append(new TemporaryHomeListener);
}

std::filesystem::path fixturesDir() { return VELINOR_FIXTURES_DIR; }

}  // namespace testsupport
