#pragma once
// For tests of readers that must never wait on a FIFO: should the reader
// block in open() or read(), the watchdog opens the FIFO for writing after a
// while and closes it, so the reader sees an end and the test ends and fails
// on `unblocked()` instead of hanging.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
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
    for (int i = 0; i < 200 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done_) return;
    unblocked_ = true;
    const int fd = ::open(fifo_.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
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
