/*
 * Draws a bounded integer from the generator's stream, redrawing raw values that would favour
 * small results, so one call may advance the state more than once.
 */
#include "main/charts/SeededGenerator.hpp"

#include <cstdlib>
#include <limits>

namespace tool {

std::int64_t SeededGenerator::next(std::int64_t upperBound) {
  if (upperBound <= 0) std::abort();  // a programming error of the caller
  const auto n = static_cast<std::uint64_t>(upperBound);
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  // A multiple of n: for n = 10 the largest value ends in 5, so the last six raw values are
  // redrawn.
  const std::uint64_t limit = largest - (largest % n);
  std::uint64_t x = next();
  while (x >= limit) x = next();
  return static_cast<std::int64_t>(x % n);
}

}  // namespace tool
