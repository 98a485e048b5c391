#pragma once
// Locks seen from outside the process, as another program sees them.
#include <filesystem>

#include "platform/core/Process.hpp"

namespace testsupport {

// Whether another process holds the lock on `file`: flock(1) cannot take it.
inline bool lockHeldElsewhere(const std::filesystem::path& file) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/flock";
  request.arguments = {"-n", "-E", "77", file.string(), "true"};
  return platform::runProcess(request).exitStatus == 77;
}

}  // namespace testsupport
