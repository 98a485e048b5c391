#pragma once
// Runs the outside tools the curve-file tests check files with. A missing
// tool fails the test.
#include "platform/core/Process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace curvefiles_test {

inline std::filesystem::path toolPath(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const auto path = std::filesystem::path(dir) / name;
    if (std::filesystem::exists(path)) return path;
  }
  ADD_FAILURE() << name << " is not installed (scripts/install-deps)";
  return std::filesystem::path("/usr/bin") / name;
}

inline platform::ProcessResult runTool(const std::string& name, std::vector<std::string> arguments) {
  platform::ProcessRequest request;
  request.executable = toolPath(name);
  request.arguments = std::move(arguments);
  request.environmentAdditions = platform::cLocaleEnvironment();
  request.timeout = std::chrono::seconds(60);
  return platform::runProcess(request);
}

}  // namespace curvefiles_test
