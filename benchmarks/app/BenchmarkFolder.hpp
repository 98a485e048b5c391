#pragma once
#include "platform/core/Folders.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

// A private folder for a benchmark's files, removed at exit. The user
// defaults live in it, so the runner's own stay untouched, and no print
// server is asked.
struct BenchmarkFolder {
  std::filesystem::path path;
  explicit BenchmarkFolder(const std::string& prefix) : path(platform::makePrivateTemporaryDirectory(prefix)) {
    ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    ::setenv("CUPS_SERVER", (path / "no-print-server").c_str(), 1);
  }
  ~BenchmarkFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
  }
  BenchmarkFolder(const BenchmarkFolder&) = delete;
  BenchmarkFolder& operator=(const BenchmarkFolder&) = delete;
};

}  // namespace bench
