#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace shared {

// Runs body(i) for every i below count on up to one thread per processor (at
// most 16); each call writes only its own result, and the call returns when
// all are done. A call that throws stops the rest from starting; the failure
// of the lowest index is rethrown, as a plain loop would have met it first.
template <class Body>
void forEachIndexInParallel(std::size_t count, Body body) {
  const std::size_t threads =
      std::min<std::size_t>(count, std::max(1u, std::min(16u, std::thread::hardware_concurrency())));
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::exception_ptr failure;
  std::size_t failedAt = count;
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        body(i);
      } catch (...) {
        const std::lock_guard guard(lock);
        if (i < failedAt) {
          failedAt = i;
          failure = std::current_exception();
        }
        next = count;
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace shared
