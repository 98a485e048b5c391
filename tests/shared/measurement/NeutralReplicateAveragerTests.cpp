#include "shared/measurement/NeutralReplicateAverager.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace shared;
namespace NRA = shared::NeutralReplicateAverager;

namespace {

std::vector<double> lightnessOf(const std::vector<CIELab>& values) {
  std::vector<double> L;
  for (const auto& v : values) L.push_back(v.L);
  return L;
}

// A chart of rows x columns named A1..., its device value and lightness chosen
// by the cell.
template <typename Device, typename Lightness>
void chart(const std::vector<std::string>& rows, int columns, Device device, Lightness lightness,
           std::vector<DeviceLabSample>& samples, std::vector<LocatedLabSample>& located) {
  int read = 0;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 1; c <= columns; ++c) {
      const CIELab lab = CIELab::fromL(lightness(static_cast<int>(r), c));
      samples.push_back({device(static_cast<int>(r), c), lab});
      located.push_back({rows[r] + std::to_string(c), read++, lab});
    }
}

}  // namespace

TEST(NeutralReplicateAverager, AveragesByDeviceAndSortsLightToDark) {
  const std::vector<DeviceLabSample> samples{{100, {10, 0, 0}}, {0, {90, 2, 0}}, {50, {50, 0, 0}},
                                             {0, {92, 0, 0}},   {100, {12, 0, 0}}, {50, {52, 0, 4}}};
  EXPECT_EQ(NRA::average(samples), (std::vector<CIELab>{{91, 1, 0}, {51, 0, 2}, {11, 0, 0}}));
  EXPECT_TRUE(NRA::average({}).empty());
}

TEST(NeutralReplicateAverager, SortedByDeviceKeepsFileOrderAmongEquals) {
  const std::vector<DeviceLabSample> samples{{5, {1, 0, 0}}, {9, {2, 0, 0}}, {5, {3, 0, 0}}, {9, {4, 0, 0}}};
  EXPECT_EQ(lightnessOf(NRA::sortedByDevice(samples)), (std::vector<double>{2, 4, 1, 3}));
}

TEST(NeutralReplicateAverager, MultiChannelCountsTable) {
  struct Case {
    int samples;
    int devices;
    std::size_t values;  // 0: no result
  };
  for (const Case& c : {Case{3, 3, 0}, Case{12, 2, 12}, Case{10, 4, 0}, Case{8, 4, 8}, Case{4, 4, 0}, Case{6, 1, 0}}) {
    SCOPED_TRACE(c.samples);
    std::vector<DeviceLabSample> samples;
    for (int i = 0; i < c.samples; ++i) samples.push_back({(i % c.devices) * 10, CIELab::fromL(90.0 - i)});
    const auto ordered = NRA::multiChannelOrdered(samples, {});
    if (c.values == 0) {
      EXPECT_FALSE(ordered.has_value());
    } else {
      ASSERT_TRUE(ordered.has_value());
      EXPECT_EQ(ordered->size(), c.values);
    }
  }
}

TEST(NeutralReplicateAverager, EightRowsThreeChannelsAreBandedByColumns) {
  // Rows A-H, columns 1-12; channel c lives in columns 4c+1...4c+4 and the
  // device value follows the row and the column within the band (32 values).
  std::vector<DeviceLabSample> samples;
  std::vector<LocatedLabSample> located;
  const std::vector<std::string> rows{"A", "B", "C", "D", "E", "F", "G", "H"};
  chart(
      rows, 12, [](int r, int c) { return r * 4 + (c - 1) % 4; },
      [](int r, int c) { return 100.0 - (r * 4 + (c - 1) % 4) * 2.0 - (c - 1) / 4 * 0.5; }, samples, located);
  const auto ordered = NRA::multiChannelOrdered(samples, located);
  ASSERT_TRUE(ordered.has_value());
  ASSERT_EQ(ordered->size(), 96u);
  // Device high to low runs dark to light here, so each ramp is reversed to
  // run light to dark; each band is 0.5 darker than the one before.
  EXPECT_DOUBLE_EQ((*ordered)[0].L, 100.0);
  EXPECT_DOUBLE_EQ((*ordered)[31].L, 100.0 - 31 * 2.0);
  EXPECT_DOUBLE_EQ((*ordered)[32].L, 99.5);
  EXPECT_DOUBLE_EQ((*ordered)[95].L, 100.0 - 31 * 2.0 - 1.0);
}

TEST(NeutralReplicateAverager, RowsSortByLengthThenName) {
  // 30 rows A...Z, AA...AD of 2 columns; two channels of 15 rows each; the
  // first channel holds rows A...O, which a plain string sort would not give.
  std::vector<std::string> rows;
  for (char c = 'A'; c <= 'Z'; ++c) rows.push_back(std::string(1, c));
  for (const char* r : {"AA", "AB", "AC", "AD"}) rows.push_back(r);
  std::vector<DeviceLabSample> samples;
  std::vector<LocatedLabSample> located;
  chart(
      rows, 2, [](int r, int c) { return (r % 15) * 2 + (c - 1); },
      [](int r, int c) { return 95.0 - ((r % 15) * 2 + (c - 1)) - (r >= 15 ? 3.0 : 0.0); }, samples, located);
  const auto buckets = NRA::bandedChannelBuckets(samples, located, 2, [&] {
    std::set<int> devices;
    for (const auto& s : samples) devices.insert(s.device);
    return devices;
  }());
  ASSERT_TRUE(buckets.has_value());
  ASSERT_EQ(buckets->size(), 2u);
  double darkestFirst = 100, lightestSecond = 0;
  for (const auto& s : (*buckets)[0]) darkestFirst = std::min(darkestFirst, s.lab.L);
  for (const auto& s : (*buckets)[1]) lightestSecond = std::max(lightestSecond, s.lab.L);
  EXPECT_DOUBLE_EQ(darkestFirst, 95.0 - 29);
  EXPECT_DOUBLE_EQ(lightestSecond, 95.0 - 3.0);
  EXPECT_EQ((*buckets)[0].size(), 30u);
}

TEST(NeutralReplicateAverager, FallsBackToColumnsThenConsecutiveBlocks) {
  // Two rows of four columns; devices run along each row (0, 1, 2, 3), so
  // banding rows works: each row is a channel.
  std::vector<DeviceLabSample> samples;
  std::vector<LocatedLabSample> located;
  chart(
      {"A", "B"}, 4, [](int, int c) { return c - 1; }, [](int r, int c) { return 90.0 - c * 10 - r; }, samples,
      located);
  auto ordered = NRA::multiChannelOrdered(samples, located);
  ASSERT_TRUE(ordered.has_value());
  EXPECT_EQ(lightnessOf(*ordered), (std::vector<double>{80, 70, 60, 50, 79, 69, 59, 49}));

  // Devices run down the columns instead: rows fail, columns 1-2 and 3-4 band.
  samples.clear();
  located.clear();
  chart(
      {"A", "B"}, 4, [](int r, int c) { return r * 2 + (c - 1) % 2; },
      [](int r, int c) { return 90.0 - (r * 2 + (c - 1) % 2) * 10 - (c > 2 ? 1 : 0); }, samples, located);
  ordered = NRA::multiChannelOrdered(samples, located);
  ASSERT_TRUE(ordered.has_value());
  EXPECT_EQ(lightnessOf(*ordered), (std::vector<double>{90, 80, 70, 60, 89, 79, 69, 59}));

  // Names that do not parse: consecutive blocks, a dark-to-light block reversed.
  for (auto& l : located) l.sampleName = "?";
  const std::vector<DeviceLabSample> blocks{{0, {10, 0, 0}}, {1, {20, 0, 0}}, {0, {30, 0, 0}}, {1, {40, 0, 0}}};
  ordered = NRA::multiChannelOrdered(blocks, std::vector<LocatedLabSample>(located.begin(), located.begin() + 4));
  ASSERT_TRUE(ordered.has_value());
  EXPECT_EQ(lightnessOf(*ordered), (std::vector<double>{20, 10, 40, 30}));
}

TEST(NeutralReplicateAverager, BucketsAreValidOnlyWithExactlyTheRequiredDevices) {
  const std::set<int> required{0, 1};
  EXPECT_TRUE(NRA::bucketsAreValid({}, required));
  EXPECT_TRUE(NRA::bucketsAreValid({{{0, {}}, {1, {}}}}, required));
  EXPECT_FALSE(NRA::bucketsAreValid({{{0, {}}, {0, {}}}}, required));
  EXPECT_FALSE(NRA::bucketsAreValid({{{0, {}}, {1, {}}, {2, {}}}}, required));
}
