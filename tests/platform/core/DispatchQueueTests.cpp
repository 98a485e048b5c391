/*
 * Exercises serial, global and main queues, dispatch groups and per-thread values with real
 * threads. The tests often let items touch plain locals, so the queue's own ordering is what keeps
 * those free of races, and a sync or a group wait is what makes them ready to read. The main queue
 * runs only when the test's thread drains it, so a worker that syncs to it needs that thread to
 * keep draining. Ending background work affects the whole process, so that part runs in a child
 * whose printed lines the parent checks.
 */
#include "platform/core/DispatchQueue.hpp"

#include <gtest/gtest.h>

#include "platform/core/Error.hpp"
#include "tests/support/ChildProcesses.hpp"

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::DispatchQueue;

TEST(DispatchQueue, SerialQueueRunsItemsInOrderOneAtATime) {
  DispatchQueue queue("test.serial");
  // Deliberately without a lock: only the queue keeps the items from writing to it at the same
  // time.
  std::vector<int> order;
  std::atomic<int> concurrent{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    queue.async([&, i] {
      // fetch_add returns the count before this item came in, so anything but 0 means another item
      // is still inside.
      if (concurrent.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      concurrent.fetch_sub(1);
    });
  }
  // A sync from another thread waits for every earlier item.
  const auto size = queue.sync([&] { return order.size(); });
  EXPECT_EQ(size, 200u);
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(DispatchQueue, SyncIsReentrantOnItsOwnQueue) {
  DispatchQueue queue("test.reentrant");
  // Nested sync inside sync, and sync inside an async item, both run inline.
  int value = queue.sync([&] { return queue.sync([&] { return queue.isCurrent() ? 7 : -1; }); });
  EXPECT_EQ(value, 7);
  std::promise<int> fromItem;
  // If the inner sync queued its body instead, the item would wait for itself and the get() below
  // would never return.
  queue.async([&] { fromItem.set_value(queue.sync([] { return 3; })); });
  EXPECT_EQ(fromItem.get_future().get(), 3);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(DispatchQueue, SyncRunsInlineWhenCalledThroughAnotherQueueThatHoldsIt) {
  DispatchQueue outer("test.outer");
  DispatchQueue inner("test.inner");
  // outer -> inner.sync -> outer.sync must not deadlock: the sync body runs on
  // the caller's thread, which still holds outer.
  int value = outer.sync([&] { return inner.sync([&] { return outer.sync([] { return 5; }); }); });
  EXPECT_EQ(value, 5);
}

TEST(DispatchQueue, SyncRethrowsTheBodysExceptionAndTheQueueGoesOn) {
  DispatchQueue queue("test.throw");
  // The `-> int` keeps the value-returning form of sync under test; a lambda that only throws
  // would deduce void.
  EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(queue.sync([] { return 1; }), 1);
  // An exception escaping an async item does not stop the queue either.
  queue.async([] { throw std::runtime_error("lost"); });
  // Sync waits for earlier items, so this result also shows that the throwing item was passed.
  EXPECT_EQ(queue.sync([] { return 2; }), 2);
}

TEST(DispatchQueue, SyncFromAnotherThreadWaitsForARunningItem) {
  DispatchQueue queue("test.wait");
  std::atomic<bool> itemDone{false};
  std::promise<void> started;
  queue.async([&] {
    started.set_value();
    std::this_thread::sleep_for(50ms);
    itemDone = true;
  });
  // Waits until the item is really running, so that the sync below meets a busy queue and not
  // merely a filled one.
  started.get_future().wait();
  bool sawDone = queue.sync([&] { return itemDone.load(); });
  EXPECT_TRUE(sawDone);
}

TEST(DispatchQueue, AsyncAfterRunsLaterAndInDeadlineOrder) {
  DispatchQueue queue("test.after");
  std::mutex mutex;
  std::vector<int> order;
  platform::DispatchGroup group;
  // Both entries are made before anything is posted; otherwise the group could be empty, and the
  // wait over, between the two items.
  group.enter();
  group.enter();
  // The later deadline is posted first, so running in posting order would give {2, 1} and fail.
  queue.asyncAfter(60ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(2);
    group.leave();
  });
  queue.asyncAfter(10ms, [&] {
    std::lock_guard lock(mutex);
    order.push_back(1);
    group.leave();
  });
  ASSERT_TRUE(group.wait(5s));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DispatchQueue, DestroyedQueueDropsDelayedItemsButFinishesQueuedOnes) {
  // Shared with the items by value, so that a delayed item running after the queue is gone would
  // still count in live memory.
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    DispatchQueue queue("test.destroyed");
    queue.asyncAfter(50ms, [ran] { *ran += 100; });
    // The sleep keeps this item unfinished when the block ends, so the queue's destructor has to
    // wait for it. A result of 0 after the block would mean that it didn't.
    queue.async([ran] {
      std::this_thread::sleep_for(20ms);
      *ran += 1;
    });
  }
  EXPECT_EQ(*ran, 1);
  // Goes past the 50 ms deadline; a delayed item that survived the queue would make the count 101.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(*ran, 1);
}

TEST(DispatchQueue, AQueueWhoseLastOwnerIsItsOwnItemGoesWhenTheItemDoes) {
  // Members go in reverse order: `ended` is told once the queue's destructor returned.
  struct Ended {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Ended() { *flag = true; }
  };
  struct Owner {
    explicit Owner(std::shared_ptr<std::atomic<bool>> flag) : ended{std::move(flag)} {}
    // Declared before the queue and so destroyed after it. If the queue's destructor hung, the
    // flag would stay false.
    Ended ended;
    DispatchQueue queue{"test.self-owned"};
  };
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto ran = std::make_shared<std::atomic<bool>>(false);
  {
    auto owner = std::make_shared<Owner>(ended);
    // The item's copy of `owner` outlives the block during the sleep. The queue's destructor is
    // therefore set off by the release of its own item, where waiting for that item would never
    // end.
    owner->queue.async([owner, ran] {
      std::this_thread::sleep_for(20ms);
      *ran = true;
    });
  }
  // The bound turns a hang into a failed expectation.
  const auto bound = std::chrono::steady_clock::now() + 10s;
  while (!*ended && std::chrono::steady_clock::now() < bound) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(*ran);
  EXPECT_TRUE(*ended);
}

// The end of a process's background work: what is queued runs, delayed items
// do not, a loop that asks stops between steps, and a worker waiting on the
// main thread goes on. Prints what happened; ending is for the process's life.
VELINOR_TEST_CHILD(finishBackgroundWork) {
  std::atomic<bool> queuedRan{false}, delayedRan{false}, syncRan{false};
  std::atomic<int> steps{0};
  // Lets the main thread wait until the loop is under way, so that ending has a running loop to
  // stop.
  std::atomic<bool> looping{false};
  auto serial = std::make_unique<DispatchQueue>("test.finish");
  // Still asleep when ending begins. It then needs the main thread, which is inside
  // finishBackgroundWork by that time, and afterwards queues one more item that has to be waited
  // for too.
  serial->async([&] {
    std::this_thread::sleep_for(200ms);
    platform::mainQueue().sync([&] { syncRan = true; });
    platform::DispatchQueue::global().async([&] {
      std::this_thread::sleep_for(100ms);
      queuedRan = true;
    });
  });
  // Falls due at 100 ms, while ending is still waiting for the 200 ms item, and must be dropped
  // all the same.
  serial->asyncAfter(100ms, [&] { delayedRan = true; });
  platform::DispatchQueue::global(platform::QoS::background).async([&] {
    looping = true;
    // Left alone the loop would take 10000 x 10 ms = 100 s, far beyond the 20 s bound, so an early
    // finish shows that it saw the ending.
    for (int i = 0; i < 10000 && !platform::backgroundWorkEnding(); ++i) {
      ++steps;
      std::this_thread::sleep_for(10ms);
    }
  });
  while (!looping) std::this_thread::sleep_for(1ms);
  const bool finished = platform::finishBackgroundWork(20s);
  std::printf("finished %d queued %d sync %d delayed %d stopped %d\n", finished, queuedRan.load(), syncRan.load(),
              delayedRan.load(), steps.load() < 10000);
  // A 2 s item against a bound of 100 ms: the call gives up and returns false, printed as 0.
  serial->async([&] { std::this_thread::sleep_for(2s); });
  std::printf("bounded %d\n", platform::finishBackgroundWork(100ms));
  serial->asyncAfter(1ms, [&] { delayedRan = true; });
  std::this_thread::sleep_for(50ms);
  std::printf("later delayed %d\n", delayedRan.load());
  // Writes the lines out before the last wait, as output to a pipe is otherwise held in a buffer.
  std::fflush(stdout);
  // Gives the 2 s item time to end before the return destroys `serial`.
  platform::finishBackgroundWork(20s);
  return 0;
}

TEST(DispatchQueue, FinishingBackgroundWorkWaitsForQueuedWorkAndDropsDelayedItems) {
  const auto run = testsupport::runChild("finishBackgroundWork");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("finished 1 queued 1 sync 1 delayed 0 stopped 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("bounded 0"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("later delayed 0"), std::string::npos) << run.output;
}

TEST(DispatchQueue, GlobalQueueRunsConcurrentlyAndGroupsWaitForAll) {
  // Four items that wait for each other can only finish if they run at once.
  auto& global = DispatchQueue::global(platform::QoS::userInitiated);
  std::atomic<int> arrived{0};
  platform::DispatchGroup group;
  for (int i = 0; i < 4; ++i) {
    group.async(global, [&] {
      ++arrived;
      while (arrived.load() < 4) std::this_thread::yield();
    });
  }
  ASSERT_TRUE(group.wait(10s));
  EXPECT_EQ(arrived, 4);
  EXPECT_FALSE(global.isCurrent());
  EXPECT_TRUE(global.sync([&] { return global.isCurrent(); }));
}

TEST(DispatchQueue, GroupNotifyRunsOnceEmptyAndUnbalancedLeaveIsAnError) {
  platform::DispatchGroup group;
  DispatchQueue queue("test.notify");
  std::promise<void> notified;
  // Entered before notify is called, because an empty group has nothing to hold the callback back.
  group.enter();
  group.notify(queue, [&] { notified.set_value(); });
  auto future = notified.get_future();
  // The timeout is the expected result: one entry is still open.
  EXPECT_EQ(future.wait_for(20ms), std::future_status::timeout);
  group.leave();
  EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
  // The count is back at zero, so this leave has no matching enter.
  EXPECT_THROW(group.leave(), platform::Error);
}

TEST(MainQueue, ItemsRunOnlyWhenDrainedInOrder) {
  // Clears what earlier tests may have left, so that the count of 3 below is exact.
  platform::drainMainQueue();
  std::vector<int> order;
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    platform::mainQueue().async([&] { order.push_back(1); });
    platform::mainQueue().async([&] {
      order.push_back(2);
      platform::mainQueue().async([&] { order.push_back(3); });
    });
    posted = true;
  });
  poster.join();
  EXPECT_TRUE(order.empty());
  // The third item is posted by the second during the drain; the same drain still runs and counts
  // it.
  EXPECT_EQ(platform::drainMainQueue(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The test's thread counts as the main queue's even outside a drain, so the sync below runs
  // inline.
  EXPECT_TRUE(platform::mainQueue().isCurrent());
  EXPECT_EQ(platform::mainQueue().sync([] { return 4; }), 4);
}

TEST(MainQueue, SyncFromAWorkerRunsOnTheMainThreadAndRethrows) {
  std::thread::id mainId = std::this_thread::get_id();
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> rethrown{false};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    platform::mainQueue().sync([&] { ranOnMain = std::this_thread::get_id() == mainId; });
    try {
      platform::mainQueue().sync([] { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
      rethrown = true;
    }
    finished = true;
  });
  // Must come before the join: the worker blocks in sync until this thread runs its body, so
  // joining first would deadlock.
  EXPECT_TRUE(platform::runMainQueueUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(rethrown);
}

TEST(MainQueue, InstalledExecutorIsWokenOncePerBatch) {
  platform::drainMainQueue();
  std::atomic<int> wakes{0};
  platform::setMainQueueExecutor([&] { ++wakes; });
  platform::mainQueue().async([] {});
  platform::mainQueue().async([] {});
  // The second item joined a batch whose wake-up was already sent. Only after a drain does the
  // next item wake the executor again.
  EXPECT_EQ(wakes, 1);
  platform::drainMainQueue();
  platform::mainQueue().async([] {});
  EXPECT_EQ(wakes, 2);
  // The executor refers to the local `wakes`, so it is removed before that goes out of scope.
  platform::setMainQueueExecutor({});
  platform::drainMainQueue();
}

TEST(ThreadDictionary, ValuesBelongToTheirThread) {
  platform::ThreadDictionary::set("token", std::make_shared<int>(5));
  auto here = platform::ThreadDictionary::get("token");
  // The pointer form of any_cast gives null on a wrong type, where the value form would throw.
  ASSERT_NE(std::any_cast<std::shared_ptr<int>>(&here), nullptr);
  EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(here), 5);
  // Starts as true, so the check fails if the thread never assigns it.
  bool seenElsewhere = true;
  std::thread([&] { seenElsewhere = platform::ThreadDictionary::get("token").has_value(); }).join();
  EXPECT_FALSE(seenElsewhere);
  // A value of another type is still there but does not cast.
  platform::ThreadDictionary::set("token", std::string("other"));
  auto other = platform::ThreadDictionary::get("token");
  EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(&other), nullptr);
  // Storing an empty value leaves the key as if it had never been set.
  platform::ThreadDictionary::set("token", std::any());
  EXPECT_FALSE(platform::ThreadDictionary::get("token").has_value());
}

TEST(ThreadDictionary, SyncBodyRunsWithTheCallersValues) {
  DispatchQueue queue("test.dictionary");
  platform::ThreadDictionary::set("k", 9);
  int seen = queue.sync([] {
    auto value = platform::ThreadDictionary::get("k");
    return value.has_value() ? std::any_cast<int>(value) : -1;
  });
  EXPECT_EQ(seen, 9);
  // Leaves this thread's values as they were for the tests that follow.
  platform::ThreadDictionary::remove("k");
}

TEST(DispatchQueue, ManyThreadsMixingSyncAndAsyncNeverOverlap) {
  DispatchQueue queue("test.stress");
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int total = 0;  // guarded by the queue alone
  auto body = [&] {
    if (inside.fetch_add(1) != 0) overlapped = true;
    ++total;
    inside.fetch_sub(1);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        // Mixes the two kinds within each thread: for t = 0, 167 of the 500 items are async and
        // 333 nested syncs.
        if ((i + t) % 3 == 0) queue.async(body);
        else queue.sync([&] { queue.sync(body); });  // nested: inline
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Joining the threads only ends the posting; this waits for async items that are still queued
  // before `overlapped` is read.
  queue.sync([] {});
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(queue.sync([&] { return total; }), 8 * 500);
}
