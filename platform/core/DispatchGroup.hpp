#pragma once
// Tracks a set of work items so a caller can wait for all of them, or be
// called on a queue once they are done.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class DispatchQueue;

class DispatchGroup {
 public:
  DispatchGroup() = default;
  DispatchGroup(const DispatchGroup&) = delete;
  DispatchGroup& operator=(const DispatchGroup&) = delete;

  void enter();
  // Throws platform::Error when there is no matching enter().
  void leave();

  // Submits the work to the queue as a member of the group. The group must
  // outlive the work.
  void async(DispatchQueue& queue, std::function<void()> work);

  // Blocks until every entered item has left.
  void wait();
  // Returns false when the timeout passed first.
  bool wait(std::chrono::milliseconds timeout);

  // Submits the work to the queue once the group is empty (at once when it
  // already is).
  void notify(DispatchQueue& queue, std::function<void()> work);

 private:
  std::mutex mutex_;
  std::condition_variable emptied_;
  int count_ = 0;
  std::vector<std::pair<DispatchQueue*, std::function<void()>>> notifications_;
};

}  // namespace platform
