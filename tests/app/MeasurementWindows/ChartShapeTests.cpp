/*
 * Builds sample lists of known structure and checks what ChartShape::detect reads from them: kind,
 * counts, confidence and summary text. The expected shape follows from how often a device value
 * repeats and how far apart its readings lie in lightness. The last two tests turn to patch names:
 * whether a named chart looks like an ink separation, and how a name splits into letters and
 * digits.
 */
#include "VelinorApp/MeasurementWindows/ChartShape.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace app;
using shared::CIELab;
using shared::DeviceLabSample;
using shared::LocatedLabSample;

namespace {

// steps device values, each read once per ink, inks in passes.
std::vector<DeviceLabSample> inks(int count, int steps, double apart) {
  std::vector<DeviceLabSample> samples;
  // Inks are the outer loop, so device values run 0, 5 … 100 and then start over. With apart 10,
  // device value 0 reads L* 95, 85, 75 and 65 over four inks.
  for (int ink = 0; ink < count; ++ink)
    for (int step = 0; step < steps; ++step)
      samples.push_back({step * 5, CIELab::fromL(95 - step * 3 - ink * apart)});
  return samples;
}

}  // namespace

TEST(ChartShape, SingleChannelWithReplicates) {
  // The three readings of a device value span just 1 L* (95, 94.5, 94 at the first), so they count
  // as replicates rather than channels.
  const auto shape = ChartShape::detect(inks(3, 21, 0.5));
  EXPECT_EQ(shape.kind, ChartShape::Kind::singleChannel);
  EXPECT_EQ(shape.steps, 21);
  EXPECT_EQ(shape.replicates, 3);
  EXPECT_EQ(shape.confidence, 1.0);
  EXPECT_FALSE(shape.isEncoded);
  EXPECT_EQ(shape.summary(), "1 channel \u00D7 21 steps (\u00D73 replicates)");
  EXPECT_EQ(ChartShape::detect(inks(1, 21, 0)).summary(), "1 channel \u00D7 21 steps");
}

TEST(ChartShape, MultiChannel) {
  auto samples = inks(4, 21, 10);
  auto shape = ChartShape::detect(samples);
  EXPECT_EQ(shape.kind, ChartShape::Kind::multiChannel);
  EXPECT_EQ(shape.channels, 4);
  EXPECT_EQ(shape.steps, 21);
  EXPECT_EQ(shape.confidence, 1.0);
  EXPECT_EQ(shape.summary(), "4 channels \u00D7 21 steps");
  samples.pop_back();  // one device value read on three inks only
  shape = ChartShape::detect(samples);
  // The incomplete device value costs confidence, not a channel.
  EXPECT_EQ(shape.channels, 4);
  EXPECT_DOUBLE_EQ(shape.confidence, 0.6);
}

TEST(ChartShape, EncodedAndUnknown) {
  std::vector<DeviceLabSample> zigzag;
  // Each device value occurs once, so repeats can't reveal the channels; the lightness jumps
  // between 30 and 70 instead, and 512 patches make 2 channels of 256.
  for (int i = 0; i < 512; ++i) zigzag.push_back({i, CIELab::fromL(i % 2 == 0 ? 30 : 70)});
  const auto encoded = ChartShape::detect(zigzag);
  EXPECT_TRUE(encoded.isEncoded);
  EXPECT_EQ(encoded.kind, ChartShape::Kind::multiChannel);
  EXPECT_EQ(encoded.channels, 2);
  EXPECT_EQ(encoded.steps, 256);
  EXPECT_DOUBLE_EQ(encoded.confidence, 0.9);
  EXPECT_EQ(encoded.summary(), "an encoded 2-channel chart (256 patches each)");
  // 100 patches don't fill one 256-patch channel, and the summary gives the patch count instead.
  zigzag.resize(100);
  EXPECT_EQ(ChartShape::detect(zigzag).summary(), "an encoded 100-patch chart");

  const auto single = ChartShape::detect({{0, CIELab::fromL(50)}});
  EXPECT_EQ(single.kind, ChartShape::Kind::unknown);
  EXPECT_EQ(single.confidence, 0);
  EXPECT_EQ(single.steps, 1);
  EXPECT_EQ(single.summary(), "unknown shape");
  EXPECT_EQ(ChartShape::detect({}).steps, 0);
}

TEST(ChartShape, InkSeparationByPatchNames) {
  const auto named = [](double apart, bool letters) {
    std::vector<LocatedLabSample> samples;
    int index = 0;
    for (int row = 0; row < 21; ++row)
      for (int column = 1; column <= 4; ++column) {
        const std::string rowName = letters ? std::string(1, static_cast<char>('A' + row % 26)) + (row >= 26 ? "A" : "")
                                            : std::to_string(row);
        // The blank and the tab around names such as A1 must not keep a chart from being
        // recognized.
        samples.push_back({" " + rowName + std::to_string(column) + "\t", index++,
                           CIELab::fromL(90 - row * 3 - column * apart)});
      }
    return samples;
  };
  EXPECT_TRUE(looksLikeInkSeparation(named(10, true)));
  EXPECT_FALSE(looksLikeInkSeparation(named(0.5, true)));
  // Same lightnesses as the first case, but names such as 01 hold no letter to mark the row.
  EXPECT_FALSE(looksLikeInkSeparation(named(10, false)));
  EXPECT_FALSE(looksLikeInkSeparation({}));
}

TEST(ChartShape, SplitSampleName) {
  using Split = std::optional<std::pair<std::string, std::string>>;
  EXPECT_EQ(splitSampleName("B12"), (Split{{"B", "12"}}));
  EXPECT_EQ(splitSampleName("\u00C9\u0661"), (Split{{"\u00C9", "\u0661"}}));  // any letters, any digits
  EXPECT_EQ(splitSampleName("A1B"), std::nullopt);
  EXPECT_EQ(splitSampleName("AB"), std::nullopt);
  EXPECT_EQ(splitSampleName("12"), std::nullopt);
  EXPECT_EQ(splitSampleName(""), std::nullopt);
}
