#pragma once
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "platform/core/Process.hpp"
#include "platform/core/SystemLog.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace storetest {

// Runs the sqlite3 shell on the file, as a user inspecting the store would.
inline std::string sqlite3(const std::filesystem::path& file, const std::string& sql) {
  platform::ProcessRequest request;
  request.executable = "/usr/bin/sqlite3";
  request.arguments = {file.string(), sql};
  request.environmentAdditions = platform::cLocaleEnvironment();
  const auto result = platform::runProcess(request);
  EXPECT_EQ(result.exitStatus, 0) << sql << ": " << result.standardError;
  return result.standardOutput;
}

// A file at `version`, made by the sqlite3 shell from the store's own steps
// (each ending in its user_version), plus any extra SQL.
inline void makeFileAtVersion(const std::filesystem::path& file, int version, const std::string& extra = "") {
  std::string script;
  for (const auto& step : app::SorvaneStore::migrations()) {
    if (step.version > version) break;
    for (const auto& statement : step.statements) script += statement + ";\n";
    script += "PRAGMA user_version = " + std::to_string(step.version) + ";\n";
  }
  sqlite3(file, script + extra);
}

// The system-log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  ~LogCapture() { platform::SystemLog::captureForTesting({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace storetest
