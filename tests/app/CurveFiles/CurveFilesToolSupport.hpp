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

namespace curvefiles_test {

// Runs the tool with the file's contents on standard input (through bash,
// the paths passed as arguments, never as shell words).
inline platform::ProcessResult runToolWithInput(const std::string& tool, const std::vector<std::string>& arguments,
                                                const std::filesystem::path& input) {
  std::string script = "\"$0\"";
  for (std::size_t i = 0; i < arguments.size(); ++i) script += " \"${" + std::to_string(i + 1) + "}\"";
  script += " < \"${" + std::to_string(arguments.size() + 1) + "}\"";
  std::vector<std::string> words{"-c", script, toolPath(tool).string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(input.string());
  return runTool("bash", words);
}

}  // namespace curvefiles_test
