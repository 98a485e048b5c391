#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace tool {

// SplitMix64. Every recorded chart is rebuilt from its seed, so the stepping,
// the bounded draw and the shuffle must stay exactly as they are.
struct SeededGenerator {
  std::uint64_t state;

  explicit SeededGenerator(std::uint64_t seed) : state(seed) {}

  std::uint64_t next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // 0 ... upperBound - 1 by modulo with rejection above the largest multiple;
  // upperBound must be positive.
  std::int64_t next(std::int64_t upperBound);

  template <typename T>
  void shuffle(std::vector<T>& items) {
    if (items.size() < 2) return;
    for (std::size_t i = items.size() - 1; i >= 1; --i) {
      auto j = static_cast<std::size_t>(next(static_cast<std::int64_t>(i + 1)));
      if (i != j) std::swap(items[i], items[j]);
    }
  }
};

}  // namespace tool
