#pragma once
// Helpers the diagnostics tests share: environment and locale for one test,
// a capture of the system log, file reads and writes, and a logger fixture.

#include "VelinorApp/Diagnostics/InProcessCrashReporter.hpp"
#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/SystemLog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace diagnostics_test {

// Sets an environment variable for one test (none: unsets it) and puts the
// old value back.
class EnvironmentGuard {
 public:
  EnvironmentGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value) ::setenv(name_.c_str(), value->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  ~EnvironmentGuard() {
    if (saved_) ::setenv(name_.c_str(), saved_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Sets TZ for one test and puts the old value back.
class TimeZoneGuard {
 public:
  explicit TimeZoneGuard(const char* zone) : variable_(std::make_unique<EnvironmentGuard>("TZ", zone)) { ::tzset(); }
  ~TimeZoneGuard() {
    variable_.reset();
    ::tzset();
  }
  TimeZoneGuard(const TimeZoneGuard&) = delete;
  TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

 private:
  std::unique_ptr<EnvironmentGuard> variable_;
};

// Every system-log record while it lives.
class LogCapture {
 public:
  LogCapture() {
    platform::SystemLog::captureForTesting([this](const platform::LogRecord& record) {
      std::lock_guard lock(mutex_);
      records_.push_back(record);
    });
  }
  ~LogCapture() { platform::SystemLog::captureForTesting({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<platform::LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& record : records()) result.push_back(record.message);
    return result;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<platform::LogRecord> records_;
};

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// 2024-03-05 13:07:09.123 UTC.
inline std::chrono::system_clock::time_point sampleTime() {
  using namespace std::chrono;
  return system_clock::time_point(seconds(1709644029) + milliseconds(123));
}


// Runs one test under de_DE.UTF-8 (decimal comma, German month names), for
// the C library and the C++ global locale, and puts the old ones back. The
// locale comes from scripts/install-deps; a machine without it fails the
// test rather than skipping it.
class GermanLocale {
 public:
  GermanLocale() {
    if (const char* current = std::setlocale(LC_ALL, nullptr)) saved_ = current;
    available_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (available_) previousGlobal_ = std::locale::global(std::locale("de_DE.UTF-8"));
  }
  ~GermanLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (available_) std::locale::global(previousGlobal_);
  }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;
  bool available() const { return available_; }

 private:
  std::string saved_ = "C";
  bool available_ = false;
  std::locale previousGlobal_;
};

inline std::string fixtureText(const std::string& name) {
  return fileText(std::filesystem::path(VELINOR_FIXTURES_DIR) / "diagnostics" / name);
}


// An installed in-process reporter that keeps what it is handed.
struct RecordingReporter : app::InProcessCrashReporter {
  std::vector<std::string> handed;
  void setCustomData(std::vector<std::uint8_t> bytes) override { handed.emplace_back(bytes.begin(), bytes.end()); }
};

// A logger without a Logs folder, stamped by a manual clock in the given
// zone, whose system-log records are captured.
class LoggerFixture : public ::testing::Test {
 protected:
  explicit LoggerFixture(const char* zone) : zone_(zone) {}

  // The messages logged so far, without time stamp, level and category.
  std::vector<std::string> loggedMessages() {
    log.waitUntilWritten();
    std::vector<std::string> messages;
    for (const auto& line : capture.messages()) messages.push_back(line.substr(line.rfind(" | ") + 3));
    return messages;
  }

  TimeZoneGuard zone_;
  LogCapture capture;
  platform::ManualClock clock{sampleTime()};
  app::VLNLog log{std::nullopt, clock};
};

}  // namespace diagnostics_test
