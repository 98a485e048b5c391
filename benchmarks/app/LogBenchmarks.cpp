// The logger seen from its callers: eight threads logging at once must each
// return in microseconds, whatever the disk does. Figures per call come from
// timing every call; counters give the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VelinorApp/Diagnostics/VLNLog.hpp"
#include "platform/core/Dates.hpp"
#include "platform/core/Folders.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A private Logs folder, removed when the program ends.
std::filesystem::path logsFolder() {
  struct Scratch {
    std::filesystem::path folder = platform::makePrivateTemporaryDirectory("velinor-log-bench-");
    ~Scratch() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  static const Scratch scratch;
  return scratch.folder;
}

// Without journald or syslog the system log writes to standard error; point
// it at /dev/null so the write still happens but the output stays readable.
struct QuietStandardError {
  int saved = ::dup(STDERR_FILENO);
  QuietStandardError() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
};

constexpr int threadCount = 8;
constexpr int callsPerThread = 2000;

void reportPercentiles(benchmark::State& state, std::vector<double>& nanoseconds) {
  if (nanoseconds.empty()) return;
  std::sort(nanoseconds.begin(), nanoseconds.end());
  auto at = [&](double fraction) {
    return nanoseconds[std::min(nanoseconds.size() - 1, static_cast<std::size_t>(fraction * nanoseconds.size()))];
  };
  state.counters["median_ns"] = at(0.5);
  state.counters["p99_ns"] = at(0.99);
  state.counters["max_ns"] = nanoseconds.back();
}

// Eight threads log 2000 lines each; every call is timed. The queue is
// drained between rounds, outside the timing.
void logFromEightThreads(benchmark::State& state, app::VLNLogLevel level) {
  QuietStandardError quiet;
  app::VLNLog log(logsFolder());
  const std::string message = "VLNLinearization: smoothed 21 patches of wedge.txt; dMax 1.84, L* 96.12 to 4.07";
  std::vector<double> all;
  for (auto _ : state) {
    std::vector<std::vector<double>> timings(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        auto& mine = timings[static_cast<std::size_t>(t)];
        mine.reserve(callsPerThread);
        for (int i = 0; i < callsPerThread; ++i) {
          const auto start = Clock::now();
          log.log(level, app::VLNLogCategory::linearization, message);
          mine.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        }
      });
    }
    for (auto& thread : threads) thread.join();
    state.PauseTiming();
    log.waitUntilWritten();
    for (auto& mine : timings) all.insert(all.end(), mine.begin(), mine.end());
    state.ResumeTiming();
  }
  reportPercentiles(state, all);
  state.SetItemsProcessed(state.iterations() * threadCount * callsPerThread);
}

void BM_LogInfoFromEightThreads(benchmark::State& state) { logFromEightThreads(state, app::VLNLogLevel::info); }
BENCHMARK(BM_LogInfoFromEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_LogDebugFromEightThreads(benchmark::State& state) { logFromEightThreads(state, app::VLNLogLevel::debug); }
BENCHMARK(BM_LogDebugFromEightThreads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// 100 000 lines wait behind a held queue; the timing is from the release to
// the last line on disk (rotations included).
void BM_DrainHundredThousandLines(benchmark::State& state) {
  QuietStandardError quiet;
  app::VLNLog log(logsFolder());
  for (auto _ : state) {
    state.PauseTiming();
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    log.queue().async([&] {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return go; });
    });
    for (int i = 0; i < 100000; ++i)
      log.log(app::VLNLogLevel::info, app::VLNLogCategory::measurement, "queued line " + std::to_string(i));
    state.ResumeTiming();
    {
      std::lock_guard lock(mutex);
      go = true;
    }
    released.notify_one();
    log.waitUntilWritten();
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_DrainHundredThousandLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The time stamp alone, from one thread and from eight: glibc's localtime_r
// takes a process-wide lock.
void BM_FormatLogTimestamp(benchmark::State& state) {
  const auto now = std::chrono::system_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(platform::formatLogTimestamp(now));
}
BENCHMARK(BM_FormatLogTimestamp)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
