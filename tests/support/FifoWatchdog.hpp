#pragma once
// For tests of readers that must never wait on a FIFO: should the reader
// block in open() or read(), the watchdog opens the FIFO for writing after a
// while and closes it, so the reader sees an end and the test ends and fails
// on `unblocked()` instead of hanging.
//
// The watchdog's own open never blocks: with no reader it fails (ENXIO) and
// is tried again until a reader appears, the watch ends or a minute passes,
// so the watchdog itself never hangs when no reader opens the FIFO.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace testsupport {

class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::filesystem::path fifo) : fifo_(std::move(fifo)), thread_([this] { watch(); }) {}
  ~FifoWatchdog() { stop(); }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  // Ends the watch; true when the watchdog had to unblock a reader.
  bool unblocked() {
    stop();
    return unblocked_;
  }

 private:
  void watch() {
    using namespace std::chrono;
    const auto started = steady_clock::now();
    // A reader that is not waiting has long finished by then.
    while (!done_ && steady_clock::now() - started < seconds(10)) std::this_thread::sleep_for(milliseconds(50));
    while (!done_ && steady_clock::now() - started < seconds(60)) {
      const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        unblocked_ = true;
        ::close(fd);
        return;
      }
      if (errno != ENXIO) return;
      std::this_thread::sleep_for(milliseconds(50));
    }
  }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::filesystem::path fifo_;
  std::atomic<bool> done_{false};
  std::atomic<bool> unblocked_{false};
  std::thread thread_;
};

}  // namespace testsupport
