// Files written by Argyll CMS (see tests/fixtures/measurement/README.md).

#include "shared/measurement/ArgyllCIELab.hpp"
#include "shared/measurement/CgatsCIELab.hpp"

#include "tests/shared/measurement/MeasurementTestSupport.hpp"
#include "tests/support/TemporaryHome.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

using namespace shared;

namespace {

// Decodes the bytes before splitting them, so that encodings and line ends are settled before a
// reader sees the lines.
std::vector<std::string> fixtureLines(const std::string& name) {
  const auto bytes = platform::readFile(testsupport::fixturesDir() / "measurement" / name);
  return platform::splitLines(platform::decodeTextFile(bytes));
}

// Takes the reader type as a parameter because both readers are built from lines and a usage and
// are then run by `processMeasurements`.
template <typename Reader>
Reader read(const std::string& name, MeasurementDataUsage usage = MeasurementDataUsage::Correction) {
  Reader reader(fixtureLines(name), usage);
  reader.processMeasurements();
  return reader;
}

// Checks the shape of a neutral wedge rather than exact values: near paper white first, near black
// last, each step strictly darker than the one before, and a* and b* together under 4. The size
// check comes first and leaves the function on failure, so `front` and `back` are not reached on
// an unexpectedly empty list.
void expectFallingWedge(const std::vector<CIELab>& values, std::size_t steps) {
  ASSERT_EQ(values.size(), steps);
  EXPECT_GT(values.front().L, 95);
  EXPECT_LT(values.back().L, 3);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LT(values[i].L, values[i - 1].L) << i;
  for (const auto& v : values) EXPECT_LT(std::abs(v.a) + std::abs(v.b), 4) << v.debugDescription();
}

}  // namespace

TEST(ArgyllFixtures, DeviceValuesAverageTwoPassesIntoTwentyOneSteps) {
  measurementtest::AlertCounter alerts;
  const auto reader = read<ArgyllCIELab>("wedge21x2.ti3");
  EXPECT_EQ(alerts.count(), 0);
  EXPECT_EQ(reader.labLIndex, 4);
  EXPECT_EQ(reader.lumIndex, 1);
  EXPECT_EQ(reader.measuredLab.size(), 42u);
  ASSERT_EQ(reader.deviceSamples.size(), 42u);
  // The first pass runs from device 100 at index 0 to device 0 at index 20; the second pass fills
  // indexes 21 to 41.
  EXPECT_EQ(reader.deviceSamples.front().device, 100);
  EXPECT_EQ(reader.deviceSamples[20].device, 0);
  expectFallingWedge(reader.averagedMeasurements, 21);
  EXPECT_FALSE(reader.requiresReferenceSelection);
}

TEST(ArgyllFixtures, LineEndAndEncodingVariantsReadTheSame) {
  const auto plain = read<ArgyllCIELab>("wedge21x2.ti3");
  for (const char* name : {"wedge21x2-crlf.ti3", "wedge21x2-utf16.ti3", "wedge21x2-latin1.ti3"}) {
    SCOPED_TRACE(name);
    measurementtest::AlertCounter alerts;
    const auto variant = read<ArgyllCIELab>(name);
    EXPECT_EQ(alerts.count(), 0);
    // The variants are compared exactly, with no tolerance: a different encoding or line end must
    // not change a single digit.
    EXPECT_EQ(variant.measuredLab, plain.measuredLab);
    EXPECT_EQ(variant.averagedMeasurements, plain.averagedMeasurements);
    EXPECT_EQ(variant.deviceSamples, plain.deviceSamples);
  }
}

TEST(ArgyllFixtures, NamedReadingsWithoutDevicesGroupLikeTheDeviceValues) {
  const auto byDevice = read<ArgyllCIELab>("wedge21x2.ti3");
  const auto named = read<ArgyllCIELab>("wedge21x2-named.ti3");
  // Without device values the reader has to find the replicates from the readings and their names.
  // The averages below must still match those grouped by device.
  EXPECT_TRUE(named.deviceSamples.empty());
  // Guards the fixed indexes 0 and 41 that follow.
  ASSERT_EQ(named.allLocatedSamples.size(), 42u);
  EXPECT_EQ(named.allLocatedSamples[0].sampleName, "A1");
  EXPECT_EQ(named.allLocatedSamples[41].sampleName, "B21");
  EXPECT_FALSE(named.requiresReferenceSelection);
  ASSERT_EQ(named.averagedMeasurements.size(), 21u);
  // txt2ti3 rounds to six significant digits.
  for (std::size_t i = 0; i < 21; ++i) EXPECT_NEAR(named.averagedMeasurements[i].L, byDevice.averagedMeasurements[i].L, 1e-3);

  // The same readings as Logo CGATS text.
  const auto cgats = read<CgatsCIELab>("wedge21x2-lab.txt");
  EXPECT_EQ(cgats.labLIndex, 1);
  EXPECT_EQ(cgats.totalSamples, 42);
  // Index 21 is the first reading of the second pass, so the names start again at 1 under the
  // letter B.
  EXPECT_EQ(cgats.allLocatedSamples[21].sampleName, "B1");
  ASSERT_EQ(cgats.averagedMeasurements.size(), 21u);
  // The tolerance is the same as for the named file, because these numbers come from a text export
  // and not from the original .ti3.
  for (std::size_t i = 0; i < 21; ++i) EXPECT_NEAR(cgats.averagedMeasurements[i].L, byDevice.averagedMeasurements[i].L, 1e-3);
  EXPECT_FALSE(cgats.requiresReferenceSelection);
}
