#pragma once
// Child processes. A program is always started by its absolute path with an
// argument vector; no shell ever sees the words, so nothing in them can
// change what runs.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ProcessError.hpp"

namespace platform {

struct ProcessRequest {
  std::filesystem::path executable;   // absolute
  std::vector<std::string> arguments;  // without the program name
  // Set on top of this process's environment (for example LC_ALL and LANG = C).
  std::map<std::string, std::string> environmentAdditions;
  // Standard error into standardOutput, interleaved as written.
  bool mergeStderr = false;
  // Past it, the child and everything it started are killed.
  std::optional<std::chrono::milliseconds> timeout;
};

struct ProcessResult {
  // The exit status; 128 + the signal number when a signal ended the child.
  int exitStatus = 0;
  // The signal that ended the child, 0 when it exited.
  int terminationSignal = 0;
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};

// Runs the program with standard input from /dev/null and reads its output
// to the end. Throws platform::ProcessError when it cannot be started.
ProcessResult runProcess(const ProcessRequest& request);

// The environment additions that make a tool's output locale-free.
std::map<std::string, std::string> cLocaleEnvironment();

}  // namespace platform

#include "platform/core/AdministratorRunner.hpp"
