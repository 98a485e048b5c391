/*
 * Runs queued work on per-class pools of detached threads, and main-queue work wherever it is
 * drained. A serial queue is owned by one thread at a time, a concurrent one gives each item
 * straight to its pool, and the main queue stores items and calls a wake hook. The `busy` flag,
 * guarded by the queue's mutex, marks a serial queue as owned, and drainers and sync callers hand
 * that ownership on. Delayed items wait with a single timer thread that enqueues them when due.
 * finishBackgroundWork() first shuts the timer, then waits within a bound for the pools to run
 * dry.
 */
#include "platform/core/DispatchQueue.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Queues (by identity) whose item or sync body the current thread is running.
thread_local std::vector<const DispatchQueue::Impl*> heldQueues;

// Marks a queue as held by this thread for the length of a scope. Scopes nest, so pop_back removes
// the right entry: an item of A that syncs into B holds [A, B], then [A] again.
struct Holding {
  explicit Holding(const DispatchQueue::Impl* impl) { heldQueues.push_back(impl); }
  ~Holding() { heldQueues.pop_back(); }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;
};

// Must be called from inside a catch block: the bare throw rethrows the exception being handled so
// that its type can be told apart, and would end the process if there were none.
void reportEscapedException(const std::string& label) {
  try {
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Uncaught exception in work item on queue %s: %s\n", label.c_str(), error.what());
  } catch (...) {
    std::fprintf(stderr, "Uncaught exception in work item on queue %s\n", label.c_str());
  }
}

int niceValue(QoS qos) {
  switch (qos) {
    case QoS::userInteractive:
    case QoS::userInitiated:
    case QoS::defaultQoS: return 0;
    case QoS::utility: return 5;
    case QoS::background: return 10;
  }
  return 0;
}

// Tasks of every pool submitted and not yet finished.
std::atomic<long> outstandingTasks{0};

// A pool of worker threads for one class. It grows when every worker is busy,
// so a work item that blocks on another one cannot starve the pool; idle
// workers leave after a while.
class WorkerPool {
 public:
  explicit WorkerPool(QoS qos) : qos_(qos) {}

  // A thread is started only when queued tasks outnumber idle workers. With one idle worker, the
  // first task gives 1 > 1, false, and wakes it; a second that arrives before it has woken gives 2
  // > 1 and starts a thread.
  void submit(std::function<void()> task) {
    ++outstandingTasks;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (static_cast<int>(tasks_.size()) > idle_ && threads_ < maxThreads) {
      try {
        std::thread([this] { work(); }).detach();
        ++threads_;
        return;
      } catch (const std::system_error&) {
        // Out of threads: a busy worker takes the task once it is free.
        if (threads_ == 0) std::fprintf(stderr, "No worker thread could be started.\n");
      }
    }
    wake_.notify_one();
  }

 private:
  static constexpr int maxThreads = 512;

  void work() {
    if (int nice = niceValue(qos_); nice != 0) {
      // Per-thread on Linux; lowering a thread's priority needs no rights.
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), nice);
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      while (tasks_.empty()) {
        ++idle_;
        // False only if the list is still empty after 15 seconds, so a task that arrives at the
        // last moment is taken. The mutex is held from that check until threads_ drops, so
        // submit() never counts on a worker that is leaving.
        const bool woke = wake_.wait_for(lock, std::chrono::seconds(15), [this] { return !tasks_.empty(); });
        --idle_;
        if (!woke) {
          --threads_;
          return;
        }
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      // What the task captured is destroyed outside the lock and before the count drops, so
      // finishBackgroundWork() doesn't report the end while those destructors still run.
      task = nullptr;
      // After the task: one it submitted is counted before it is let go.
      --outstandingTasks;
      lock.lock();
    }
  }

  QoS qos_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  int idle_ = 0;
  int threads_ = 0;
};

// The array follows the declaration order of QoS, since the enum value is the index.
WorkerPool& pool(QoS qos) {
  // Never destroyed: detached workers may still use them while the process exits.
  static std::array<WorkerPool*, 5> pools = {new WorkerPool(QoS::userInteractive), new WorkerPool(QoS::userInitiated),
                                             new WorkerPool(QoS::defaultQoS), new WorkerPool(QoS::utility),
                                             new WorkerPool(QoS::background)};
  return *pools[static_cast<std::size_t>(qos)];
}

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

std::atomic<bool> ending{false};

}  // namespace

// The state behind a queue handle. Pool tasks capture it by shared_ptr, so it outlives a handle
// that is destroyed from one of the queue's own items.
struct DispatchQueue::Impl : std::enable_shared_from_this<DispatchQueue::Impl> {
  enum class Mode { serial, concurrent, main };

  // Lives on the stack of the thread blocked in runSync(). drain() sets and signals it with the
  // queue's mutex held, so the waiter can't return and destroy it before the signal is done.
  struct SyncWaiter {
    std::condition_variable granted;
    bool isGranted = false;
  };
  struct Item {
    std::function<void()> work;
    SyncWaiter* waiter = nullptr;  // a sync caller waiting for its turn
  };

  Impl(std::string label, QoS qos, Mode mode) : label(std::move(label)), qos(qos), mode(mode) {}

  const std::string label;
  const QoS qos;
  const Mode mode;

  std::mutex mutex;
  std::condition_variable idle;
  std::deque<Item> items;
  bool busy = false;          // serial: someone owns the queue; main: a wake is pending
  int running = 0;            // concurrent: items submitted and not finished
  bool closed = false;        // the owning handle is gone; delayed items are dropped
  std::function<void()> mainWake;

  // The work is released while the queue is still held: what it captured
  // may own this queue, whose destruction must not wait for itself.
  void run(std::function<void()>& work) {
    Holding holding(this);
    try {
      work();
    } catch (...) {
      reportEscapedException(label);
    }
    work = nullptr;
  }

  void enqueue(std::function<void()> work) {
    switch (mode) {
      case Mode::serial: {
        std::lock_guard lock(mutex);
        items.push_back({std::move(work), nullptr});
        // If the queue already has an owner, it will reach the new item: drain() and
        // releaseAfterSync() look at the list under this mutex before they clear busy.
        if (!busy) {
          busy = true;
          startDrainer();
        }
        return;
      }
      case Mode::concurrent: {
        {
          std::lock_guard lock(mutex);
          ++running;
        }
        pool(qos).submit([self = shared_from_this(), work = std::move(work)]() mutable {
          self->run(work);
          std::lock_guard lock(self->mutex);
          if (--self->running == 0) self->idle.notify_all();
        });
        return;
      }
      case Mode::main: {
        std::function<void()> wake;
        {
          std::lock_guard lock(mutex);
          items.push_back({std::move(work), nullptr});
          // One wake covers all items added until drainMain() finds the list empty. Without a hook
          // busy is set all the same, and setMainQueueExecutor() wakes for the waiting items
          // later.
          if (!busy) {
            busy = true;
            wake = mainWake;
          }
        }
        if (wake) wake();
        return;
      }
    }
  }

  // Called with `mutex` held and `busy` set.
  void startDrainer() {
    pool(qos).submit([self = shared_from_this()] { self->drain(); });
  }

  // Owns the queue until the list is empty or a sync caller is next. With async B and then sync C
  // waiting, it runs B, grants C and returns with busy still true; C's releaseAfterSync() starts
  // another drainer if more items have come.
  void drain() {
    std::unique_lock lock(mutex);
    while (!items.empty()) {
      Item item = std::move(items.front());
      items.pop_front();
      if (item.waiter) {
        // Ownership passes to the sync caller, which restarts draining after its body.
        item.waiter->isGranted = true;
        item.waiter->granted.notify_one();
        return;
      }
      lock.unlock();
      run(item.work);
      item.work = nullptr;
      lock.lock();
    }
    busy = false;
    idle.notify_all();
  }

  void releaseAfterSync() {
    std::lock_guard lock(mutex);
    if (items.empty()) {
      busy = false;
      idle.notify_all();
    } else {
      startDrainer();
    }
  }

  std::size_t drainMain() {
    std::size_t count = 0;
    for (;;) {
      Item item;
      {
        std::lock_guard lock(mutex);
        if (items.empty()) {
          // Cleared under the same lock that saw the list empty, so the next enqueue() finds busy
          // false and calls the wake hook.
          busy = false;
          return count;
        }
        item = std::move(items.front());
        items.pop_front();
      }
      run(item.work);
      ++count;
    }
  }

  void waitUntilIdle() {
    std::unique_lock lock(mutex);
    // For a serial queue an empty list isn't enough, since the last item may still be running with
    // busy set.
    idle.wait(lock, [this] { return mode == Mode::concurrent ? running == 0 : (!busy && items.empty()); });
  }
};

namespace {

// One thread serves every delayed item of the process.
class Timer {
 public:
  void schedule(Clock::time_point when, std::weak_ptr<DispatchQueue::Impl> queue, std::function<void()> work) {
    std::unique_lock lock(mutex_);
    // finishBackgroundWork() sets `ending` before dropAll() takes this mutex, so an entry is
    // either refused here or already in the map that dropAll() empties.
    if (ending) {
      lock.unlock();
      return;  // `work` goes here, on the caller's thread
    }
    if (!started_) {
      started_ = true;
      std::thread([this] { loop(); }).detach();
    }
    entries_.emplace(when, Entry{std::move(queue), std::move(work)});
    changed_.notify_one();
  }

  // What the dropped items hold is released on the calling thread.
  void dropAll() {
    std::multimap<Clock::time_point, Entry> dropped;
    {
      std::lock_guard lock(mutex_);
      // The swap takes the entries out under the lock; they are destroyed after its release, so a
      // captured object's destructor may call asyncAfter() without deadlock.
      dropped.swap(entries_);
      changed_.notify_one();
    }
  }

 private:
  struct Entry {
    std::weak_ptr<DispatchQueue::Impl> queue;
    std::function<void()> work;
  };

  // Looks afresh at the earliest entry after each wake, so an earlier one added during a wait, or
  // an emptied map, needs no special handling.
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (entries_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto first = entries_.begin();
      if (const Clock::time_point when = first->first; when > Clock::now()) {
        // A copy: dropAll may take the entry while this waits.
        changed_.wait_until(lock, when);
        continue;
      }
      Entry entry = std::move(first->second);
      entries_.erase(first);
      lock.unlock();
      // The weak pointer yields null once the queue's state is gone; `closed` covers a state that
      // its own items keep alive after the handle went.
      if (auto queue = entry.queue.lock(); queue && !ending) {
        bool closed;
        {
          std::lock_guard queueLock(queue->mutex);
          closed = queue->closed;
        }
        if (!closed) queue->enqueue(std::move(entry.work));
      }
      entry.work = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, Entry> entries_;
  bool started_ = false;
};

Timer& timer() {
  static Timer* instance = new Timer;
  return *instance;
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, QoS qos, Kind kind)
    : impl_(std::make_shared<Impl>(std::move(label), qos,
                                   kind == Kind::serial ? Impl::Mode::serial : Impl::Mode::concurrent)) {}

DispatchQueue::DispatchQueue(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closed = true;
  }
  // An item that destroys its own queue's handle would wait here for itself to finish.
  if (impl_->mode != Impl::Mode::main && !isCurrent()) impl_->waitUntilIdle();
}

const std::string& DispatchQueue::label() const { return impl_->label; }
QoS DispatchQueue::qos() const { return impl_->qos; }

void DispatchQueue::async(std::function<void()> work) {
  if (!work) return;
  impl_->enqueue(std::move(work));
}

void DispatchQueue::asyncAfter(std::chrono::milliseconds delay, std::function<void()> work) {
  if (!work) return;
  if (delay <= std::chrono::milliseconds(0)) return async(std::move(work));
  // The timer holds the queue weakly, so a pending delay doesn't keep it alive.
  timer().schedule(Clock::now() + delay, impl_, std::move(work));
}

bool DispatchQueue::isCurrent() const {
  if (impl_->mode == Impl::Mode::main && onMainThread()) return true;
  return std::find(heldQueues.begin(), heldQueues.end(), impl_.get()) != heldQueues.end();
}

void DispatchQueue::runSync(const std::function<void()>& body) {
  Impl& impl = *impl_;
  switch (impl.mode) {
    case Impl::Mode::concurrent: {
      Holding holding(&impl);
      body();
      return;
    }
    case Impl::Mode::main: {
      // Views may only be touched on the main thread, so the body goes there.
      std::mutex doneMutex;
      std::condition_variable doneSignal;
      bool done = false;
      std::exception_ptr failure;
      // Captures locals by reference, which holds because runSync() doesn't return before `done`
      // is set. The exception is caught here so that it reaches the caller and not
      // reportEscapedException().
      impl.enqueue([&] {
        try {
          body();
        } catch (...) {
          failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
      });
      std::unique_lock lock(doneMutex);
      doneSignal.wait(lock, [&] { return done; });
      if (failure) std::rethrow_exception(failure);
      return;
    }
    case Impl::Mode::serial: {
      {
        std::unique_lock lock(impl.mutex);
        // Not busy implies that no items are waiting, so taking the queue directly can't overtake
        // earlier work and needs no pool thread.
        if (!impl.busy) {
          impl.busy = true;
        } else {
          Impl::SyncWaiter waiter;
          impl.items.push_back({nullptr, &waiter});
          waiter.granted.wait(lock, [&] { return waiter.isGranted; });
        }
      }
      try {
        Holding holding(&impl);
        body();
      } catch (...) {
        // Without a release on this path too, the queue would stay busy and later items would
        // never run.
        impl.releaseAfterSync();
        throw;
      }
      impl.releaseAfterSync();
      return;
    }
  }
}

DispatchQueue& DispatchQueue::global(QoS qos) {
  static std::array<DispatchQueue*, 5> queues = [] {
    std::array<DispatchQueue*, 5> made{};
    const char* names[] = {"global.userInteractive", "global.userInitiated", "global.default", "global.utility",
                           "global.background"};
    for (std::size_t i = 0; i < made.size(); ++i)
      made[i] = new DispatchQueue(names[i], static_cast<QoS>(i), Kind::concurrent);
    return made;
  }();
  return *queues[static_cast<std::size_t>(qos)];
}

namespace {

const std::shared_ptr<DispatchQueue::Impl>& mainQueueImpl() {
  static auto* impl = new std::shared_ptr<DispatchQueue::Impl>(
      std::make_shared<DispatchQueue::Impl>("main", QoS::userInteractive, DispatchQueue::Impl::Mode::main));
  return *impl;
}

}  // namespace

DispatchQueue& mainQueue() {
  static DispatchQueue* queue = new DispatchQueue(mainQueueImpl());
  return *queue;
}

// Recomputes busy for the new hook: true only if items wait and there is a hook to call. Without
// one it is cleared, and the next item sets it again.
void setMainQueueExecutor(std::function<void()> wake) {
  auto& impl = *mainQueueImpl();
  bool pending;
  {
    std::lock_guard lock(impl.mutex);
    impl.mainWake = wake;
    pending = !impl.items.empty();
    impl.busy = pending && wake;
  }
  if (pending && wake) wake();
}

std::size_t drainMainQueue() { return mainQueueImpl()->drainMain(); }

// Each pass drains first and counts afterwards. A pass that ran main-queue items is never the
// last, because they may have submitted more work. Away from the main thread nothing is drained.
bool finishBackgroundWork(std::chrono::milliseconds bound) {
  ending = true;
  timer().dropAll();
  const auto deadline = Clock::now() + bound;
  const bool onMain = onMainThread();
  for (;;) {
    const std::size_t ran = onMain ? drainMainQueue() : 0;
    if (ran == 0 && outstandingTasks == 0) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool backgroundWorkEnding() { return ending; }

namespace {

std::atomic<bool> observed{false};
std::mutex observerMutex;
std::shared_ptr<const std::function<void(const std::string&)>> pointObserver;

}  // namespace

void setWorkPointObserver(std::function<void(const std::string& point)> observer) {
  std::lock_guard lock(observerMutex);
  pointObserver = observer ? std::make_shared<const std::function<void(const std::string&)>>(std::move(observer))
                           : nullptr;
  observed = pointObserver != nullptr;
}

void workPoint(const std::string& point) {
  if (!observed) return;
  std::shared_ptr<const std::function<void(const std::string&)>> observer;
  {
    std::lock_guard lock(observerMutex);
    // The copy keeps the observer alive for the call and lets it run without the mutex, so it may
    // block or be replaced meanwhile.
    observer = pointObserver;
  }
  if (observer) (*observer)(point);
}

// The condition is tested at least once, even with a zero timeout, and each time after a drain.
bool runMainQueueUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    drainMainQueue();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace platform
