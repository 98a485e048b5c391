/*
 * Builds a monotone curve from a stack of blocks, each a mean and the count of values it covers.
 * Falling fits negate the values going in and coming out, so one rising pass serves both.
 */
#include "VelinorApp/CurveMath/IsotonicFit.hpp"

namespace app {

std::vector<double> isotonicFit(const std::vector<double>& values, bool rising) {
  if (values.size() < 2) return values;
  const double sign = rising ? 1 : -1;
  struct Block {
    double mean;
    double weight;
  };
  std::vector<Block> blocks;
  blocks.reserve(values.size());
  for (double v : values) {
    blocks.push_back({sign * v, 1});
    // A merge can drop the mean below the block before it, hence the loop. Rising 1, 3, 2 gives 1,
    // 2.5, 2.5.
    while (blocks.size() >= 2 && blocks[blocks.size() - 2].mean > blocks.back().mean) {
      const Block top = blocks.back();
      blocks.pop_back();
      Block& below = blocks.back();
      below.mean = (below.mean * below.weight + top.mean * top.weight) / (below.weight + top.weight);
      below.weight += top.weight;
    }
  }
  std::vector<double> fitted;
  fitted.reserve(values.size());
  for (const Block& block : blocks)
    for (double i = 0; i < block.weight; ++i) fitted.push_back(sign * block.mean);
  return fitted;
}

}  // namespace app
