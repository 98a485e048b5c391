/*
 * Pins how NotificationCenter delivers a post: whom it reaches, in what order, and when dropping a
 * token ends delivery. An observer added without a queue runs inside post, so results are read
 * straight after it. One added with the main queue runs when drainMainQueue is called. The token
 * returned by addObserver holds the registration, so each test keeps it in scope for as long as
 * calls are wanted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/DispatchQueue.hpp"
#include "platform/core/NotificationCenter.hpp"

using namespace std::chrono_literals;
using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, ObserversRunInOrderWithObjectAndUserInfo) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto first = center.addObserver("com.Ferrowind.didUpdateCorrectionCurve", [&](const Notification& n) {
    calls.push_back("first:" + std::any_cast<std::string>(n.object) + ":" + std::to_string(std::any_cast<int>(n.userInfo.at("steps"))));
  });
  auto all = center.addObserver("", [&](const Notification& n) { calls.push_back("all:" + n.name); });
  auto other = center.addObserver("other", [&](const Notification&) { calls.push_back("other"); });
  center.post("com.Ferrowind.didUpdateCorrectionCurve", std::string("curve"), {{"steps", std::any(256)}});
  EXPECT_EQ(calls, (std::vector<std::string>{"first:curve:256", "all:com.Ferrowind.didUpdateCorrectionCurve"}));
}

TEST(NotificationCenter, DestroyedTokenIsNeverCalledAgainEvenFromAQueuedDelivery) {
  NotificationCenter center;
  std::atomic<int> calls{0};
  {
    auto token = center.addObserver("n", [&](const Notification&) { ++calls; }, &platform::mainQueue());
    center.post("n");  // queued on the main queue, not yet run
    EXPECT_EQ(calls, 0);
  }
  // The delivery queued above is still pending although its token is gone; draining must drop it,
  // or the count would become 1.
  platform::drainMainQueue();
  center.post("n");
  platform::drainMainQueue();
  EXPECT_EQ(calls, 0);

  auto token = center.addObserver("n", [&](const Notification&) { ++calls; });
  center.post("n");
  token.reset();
  center.post("n");
  EXPECT_EQ(calls, 1);
  // An observer may drop its own token and post again from inside the call.
  platform::NotificationCenter::ObserverToken self;
  self = center.addObserver("m", [&](const Notification&) {
    // This reset happens inside the observer's own call, so waiting for that call to end would
    // deadlock. The nested post then finds no observer, and calls goes from 1 to 2 just once.
    self.reset();
    center.post("m");
    ++calls;
  });
  center.post("m");
  EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, DroppingATokenWaitsForACallOnAnotherThread) {
  NotificationCenter center;
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  auto token = center.addObserver("slow", [&](const Notification&) {
    inside = true;
    std::this_thread::sleep_for(50ms);
    finished = true;
  });
  std::thread poster([&] { center.post("slow"); });
  while (!inside) std::this_thread::yield();
  // The loop above proves the observer is running, so reset has to block through its 50 ms sleep.
  token.reset();
  EXPECT_TRUE(finished);  // the observer's owner may now go safely
  poster.join();
}
