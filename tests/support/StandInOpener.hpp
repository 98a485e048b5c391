#pragma once
// PATH holds only a stand-in xdg-open, which records its first argument and
// its process id, then stays running (as xdg-open does without a desktop
// session while the handler it started runs) or exits with a status. The
// workspace uses its real opener while this lives; the openers still
// running are killed at the end.
#include "platform/ui/TestHarness.hpp"
#include "platform/ui/Workspace.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <QTimer>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

class StandInOpener {
 public:
  StandInOpener() {
    std::filesystem::create_directories(bin_);
    const char* saved = std::getenv("PATH");
    previousPath_ = saved ? saved : "";
    ::setenv("PATH", bin_.c_str(), 1);
    // No file manager on the bus: every reveal goes to the opener.
    platform::Workspace::setSeams(
        {[](const std::vector<std::string>&) { return false; }, platform::Workspace::runOpener});
  }
  ~StandInOpener() {
    for (const auto& pid : recorded("pids")) ::kill(static_cast<pid_t>(std::stol(pid)), SIGKILL);
    platform::Workspace::resetSeams();
    ::setenv("PATH", previousPath_.c_str(), 1);
  }
  StandInOpener(const StandInOpener&) = delete;
  StandInOpener& operator=(const StandInOpener&) = delete;

  // "stay" keeps it running until the test ends; a number is its exit status.
  void behave(const std::string& how) const {
    std::ofstream(bin_ / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << (bin_ / "args").string() << "'\necho $$ >> '"
                                     << (bin_ / "pids").string() << "'\n"
                                     << (how == "stay" ? std::string("exec /bin/sleep 60\n") : "exit " + how + "\n");
    std::filesystem::permissions(bin_ / "xdg-open", std::filesystem::perms::owner_all);
  }
  void remove() const { std::filesystem::remove(bin_ / "xdg-open"); }
  // "args" or "pids", one line per start.
  std::vector<std::string> recorded(const char* name) const {
    std::vector<std::string> lines;
    std::ifstream in(bin_ / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::filesystem::path bin_ = temporaryHome() / "opener-bin";
  std::string previousPath_;
};

// A 10 ms timer counting its ticks: events that keep flowing while the
// opener runs keep it counting.
class EventTicks {
 public:
  EventTicks() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { ++ticks_; });
    timer_.start(10);
  }
  // Runs events for half a second; true when the timer kept ticking.
  bool keepComing() {
    const int before = ticks_;
    platform::TestHarness::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    return ticks_ > before + 10;
  }

 private:
  QTimer timer_;
  int ticks_ = 0;
};

}  // namespace testsupport
