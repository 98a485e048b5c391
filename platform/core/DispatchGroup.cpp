/*
 * Counts outstanding work and, when the count falls to zero, wakes the waiters and queues the
 * stored notifications. The mutex guards both count and list.
 */
#include "platform/core/DispatchGroup.hpp"

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/Error.hpp"

namespace platform {

void DispatchGroup::enter() {
  std::lock_guard lock(mutex_);
  ++count_;
}

void DispatchGroup::leave() {
  std::vector<std::pair<DispatchQueue*, std::function<void()>>> due;
  {
    std::lock_guard lock(mutex_);
    if (count_ == 0) throw Error("A dispatch group was left more often than it was entered.");
    if (--count_ > 0) return;
    // Taking the list under the lock makes each notification run once; queueing happens after the
    // lock is released.
    due.swap(notifications_);
    emptied_.notify_all();
  }
  for (auto& [queue, work] : due) queue->async(std::move(work));
}

void DispatchGroup::async(DispatchQueue& queue, std::function<void()> work) {
  // Entering before queueing lets a wait that follows at once see this work. The group must
  // outlive it.
  enter();
  queue.async([this, work = std::move(work)] {
    // The destructor leaves the group even when the work throws.
    struct Leave {
      DispatchGroup* group;
      ~Leave() { group->leave(); }
    } leave{this};
    work();
  });
}

void DispatchGroup::wait() {
  std::unique_lock lock(mutex_);
  emptied_.wait(lock, [this] { return count_ == 0; });
}

bool DispatchGroup::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return emptied_.wait_for(lock, timeout, [this] { return count_ == 0; });
}

void DispatchGroup::notify(DispatchQueue& queue, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (count_ > 0) {
      notifications_.emplace_back(&queue, std::move(work));
      return;
    }
  }
  // An empty group has nothing to wait for, so the work is queued immediately.
  queue.async(std::move(work));
}

}  // namespace platform
