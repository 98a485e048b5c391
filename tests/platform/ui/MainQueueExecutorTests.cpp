#include "platform/core/DispatchQueue.hpp"
#include "platform/ui/MainQueueExecutor.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs the Qt event loop (not the main queue by hand) until done or timed out.
bool runEventLoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace

TEST(MainQueueExecutor, WorkFromAnotherThreadRunsOnTheEventLoop) {
  platform::MainQueueExecutor::install();
  std::atomic<bool> ranOnMain{false};
  std::atomic<int> answer{0};
  std::thread worker([&] {
    platform::mainQueue().async([&] { ranOnMain = QThread::currentThread() == qApp->thread(); });
    // A blocking hop waits for the main thread and returns its value.
    answer = platform::mainQueue().sync([] { return 42; });
  });
  EXPECT_TRUE(runEventLoopUntil([&] { return answer.load() == 42; }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
  platform::MainQueueExecutor::uninstall();
}

TEST(MainQueueExecutor, ABlockingCallOnTheMainThreadRunsInline) {
  platform::MainQueueExecutor::install();
  int depth = 0;
  const int result = platform::mainQueue().sync([&] {
    ++depth;
    // Nested, still on the main thread: inline again instead of waiting on itself.
    return platform::mainQueue().sync([&] { return depth * 10; });
  });
  EXPECT_EQ(result, 10);
  platform::MainQueueExecutor::uninstall();
}
