/*
 * Feeds short text tables to the density reader and checks what its result lists hold for each
 * usage. The read helper splits the text into lines, builds a reader and runs processMeasurements
 * before handing it back, since the tests look only at filled results. Correction, partitioning
 * and ICC profiling are judged by their Lab lists, transmissive correction by plain densities.
 */
#include "VelinorApp/MeasurementWindows/DensityMeasurementFile.hpp"
#include "platform/core/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using shared::MeasurementDataUsage;

namespace {

DensityMeasurementFile read(const std::string& text, MeasurementDataUsage usage = MeasurementDataUsage::Correction) {
  DensityMeasurementFile reader(platform::splitLinesLF(text), usage);
  reader.processMeasurements();
  return reader;
}

}  // namespace

TEST(DensityMeasurementFile, ReadsDensitiesAsNeutralLab) {
  const auto reader = read("Density\n0,05\n0,35\n1,20");
  ASSERT_EQ(reader.averagedMeasurements.size(), 3u);
  const double densities[] = {0.05, 0.35, 1.20};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(reader.averagedMeasurements[i].L, shared::convertDensityToLab(densities[i]));
    EXPECT_EQ(reader.averagedMeasurements[i].a, 0);
    EXPECT_EQ(reader.averagedMeasurements[i].b, 0);
  }
  ASSERT_EQ(reader.allLocatedSamples.size(), 3u);
  EXPECT_EQ(reader.allLocatedSamples[2].readIndex, 2);
  EXPECT_EQ(reader.allLocatedSamples[2].sampleName, "");

  // Three numbers survive: the header matches in capitals, text after the tab is dropped, and
  // neither the notes line nor the second header yields a sample. Density 1 means Y = 0.1, so L* =
  // 116 * cbrt(0.1) - 16, about 37.84.
  const auto mixed = read("DENSITY\n0\n1\t(step 2)\nnotes\nDensity again\n0.5\n");
  ASSERT_EQ(mixed.measuredLab.size(), 3u);
  EXPECT_DOUBLE_EQ(mixed.measuredLab[0].L, 100);
  EXPECT_NEAR(mixed.measuredLab[1].L, 37.84, 0.005);
  EXPECT_DOUBLE_EQ(mixed.measuredLab[2].L, shared::convertDensityToLab(0.5));
  EXPECT_TRUE(read("Density\nnan\ninf\n").averagedMeasurements.empty());
}

TEST(DensityMeasurementFile, AveragesReplicatesForCorrection) {
  std::string text = "Density";
  // Replicates differ by 0.001 and steps by 0.1, so 63 readings fall into 21 clear groups of
  // three.
  for (int step = 0; step < 21; ++step)
    for (int replicate = 0; replicate < 3; ++replicate) text += "\n" + std::to_string(step * 0.1 + replicate * 0.001);
  const auto correction = read(text);
  EXPECT_EQ(correction.samplesPerStep, 3);
  EXPECT_EQ(correction.averagedMeasurements.size(), 21u);
  EXPECT_EQ(correction.measuredLab, correction.averagedMeasurements);
  EXPECT_EQ(correction.allLocatedSamples.size(), 21u);
  EXPECT_EQ(read(text, MeasurementDataUsage::Partitioning).averagedMeasurements.size(), 63u);
  EXPECT_TRUE(read(text, MeasurementDataUsage::ICCProfiling).averagedMeasurements.empty());
}

TEST(DensityMeasurementFile, TransmissiveKeepsDensities) {
  // The empty line after the final break is no step; an unreadable cell is.
  const auto reader = read("Density\n0.05\n\nsmudge\n1,5\n", MeasurementDataUsage::TransmissiveCorrection);
  // The assertion guards the dereference below. The blank line and the smudge together leave a
  // single 0.01 between 0.05 and 1.5.
  ASSERT_TRUE(reader.densityMeasurements);
  EXPECT_EQ(*reader.densityMeasurements, (std::vector<double>{0.05, 0.01, 1.5}));
  EXPECT_TRUE(reader.measuredLab.empty());
  EXPECT_TRUE(reader.averagedMeasurements.empty());
}
