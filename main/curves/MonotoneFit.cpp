/*
 * Turns a list into its closest non-decreasing version by merging neighbouring blocks that are out
 * of order, and reports the largest change to any value.
 */
#include "main/curves/MonotoneFit.hpp"

#include <algorithm>
#include <cmath>

namespace tool {

MonotoneFit::Result MonotoneFit::isotonic(const std::vector<double>& values) {
  if (values.size() < 2) return {values, 0.0};
  struct Block {
    double mean;
    double weight;
  };
  std::vector<Block> blocks;
  for (double v : values) {
    blocks.push_back({v, 1.0});
    // A merge lowers the block below, which may now undercut its own predecessor, hence the loop.
    // For 1, 3, 2 the last two merge to mean 2.5 and weight 2, giving 1, 2.5, 2.5 and a largest
    // adjustment of 0.5.
    while (blocks.size() >= 2 && blocks[blocks.size() - 2].mean > blocks.back().mean) {
      const Block top = blocks.back();
      blocks.pop_back();
      Block& below = blocks.back();
      const double weight = below.weight + top.weight;
      below.mean = (below.mean * below.weight + top.mean * top.weight) / weight;
      below.weight = weight;
    }
  }
  Result result{{}, 0.0};
  // Each weight is the number of values merged, so expanding the blocks restores the input's
  // length and order.
  for (const Block& block : blocks)
    for (int i = 0; i < static_cast<int>(block.weight); ++i) result.values.push_back(block.mean);
  for (std::size_t i = 0; i < values.size(); ++i)
    result.largestAdjustment = std::max(result.largestAdjustment, std::abs(values[i] - result.values[i]));
  return result;
}

}  // namespace tool
