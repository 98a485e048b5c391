#pragma once
// Work queues. A serial queue runs one item at a time, in submission order; a
// concurrent queue runs items on a shared pool of worker threads. The main
// queue's items run wherever the installed executor drains them (the Qt event
// loop in the application; tests drain it by hand).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// Worker threads of the lower classes run at a higher nice value.
enum class QoS { userInteractive, userInitiated, defaultQoS, utility, background };

class DispatchQueue {
 public:
  enum class Kind { serial, concurrent };

  explicit DispatchQueue(std::string label, QoS qos = QoS::defaultQoS, Kind kind = Kind::serial);
  // Waits for the items already submitted (unless called from one of them);
  // delayed items that are not yet due are dropped.
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const;
  QoS qos() const;

  // Queues the work and returns at once. An exception that escapes it is
  // written to standard error and otherwise dropped.
  void async(std::function<void()> work);
  void asyncAfter(std::chrono::milliseconds delay, std::function<void()> work);

  // Runs the body as one item of this queue and returns its result; the
  // body's exception reaches the caller. A serial queue runs the body on the
  // calling thread once every earlier item is done; when the caller already
  // runs on this queue (inside one of its items or sync bodies) the body runs
  // inline at once. The main queue runs the body on the main thread.
  template <class F>
  auto sync(F&& body) -> decltype(body()) {
    using R = decltype(body());
    if (isCurrent()) return body();
    if constexpr (std::is_void_v<R>) {
      runSync([&] { body(); });
    } else if constexpr (std::is_lvalue_reference_v<R>) {
      std::remove_reference_t<R>* result = nullptr;
      runSync([&] { result = &body(); });
      return *result;
    } else {
      std::optional<R> result;
      runSync([&] { result.emplace(body()); });
      return std::move(*result);
    }
  }

  // True when the calling thread runs an item or a sync body of this queue.
  // For the main queue: true on the process's main thread.
  bool isCurrent() const;

  // The process-wide concurrent queue of a class.
  static DispatchQueue& global(QoS qos = QoS::defaultQoS);

  struct Impl;

 private:
  friend DispatchQueue& mainQueue();
  explicit DispatchQueue(std::shared_ptr<Impl> impl);
  void runSync(const std::function<void()>& body);
  std::shared_ptr<Impl> impl_;
};

// The queue of the main thread.
DispatchQueue& mainQueue();

// Installs the hook that is called (from any thread) when the main queue gets
// work while none is pending; it must arrange for drainMainQueue() to run on
// the main thread. Pass an empty function to remove it.
void setMainQueueExecutor(std::function<void()> wake);

// Runs the main queue's pending items, including those they add, on the
// calling thread; returns how many ran.
std::size_t drainMainQueue();

// Drains the main queue until the condition holds or the timeout passes;
// returns whether the condition held. For tests that wait for work that
// hops to the main queue.
bool runMainQueueUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The end of the process's background work, called on the main thread at the
// end of main while everything the work uses still exists. The workers are
// detached threads: work left running when main returns goes on into statics
// being destroyed. From the call on, delayed items are dropped (those waiting
// are destroyed here) and loops that ask backgroundWorkEnding() stop between
// their steps; it returns true once no worker pool has an item queued or
// running, running the main queue's items meanwhile so that a worker waiting
// on the main thread goes on. False when that did not happen within `bound`.
bool finishBackgroundWork(std::chrono::milliseconds bound);
bool backgroundWorkEnding();

// Test seam: background work passes named points (an image decode, a header
// read); a test's observer may hold it there to quit while it is under way.
// Without an observer a point costs one atomic read.
void setWorkPointObserver(std::function<void(const std::string& point)> observer);
void workPoint(const std::string& point);

}  // namespace platform

// Callers of the queues usually need these as well.
#include "platform/core/DispatchGroup.hpp"
#include "platform/core/ThreadDictionary.hpp"
