/*
 * Checks the arithmetic behind the library's drawings without any widget. Lab samples become XYZ
 * and sRGB values, a ramp becomes lightness-sorted swatches with whole-pixel edges, and curve
 * values become points in a plot rectangle cut out of the view's bounds. Plot coordinates run
 * y-up, so maxY() is the top, where full-scale values land. Channel colours come from the ink
 * label first and from the palette position second.
 */
#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "VelinorApp/ProfileLibrary/ProfileLibraryDrawing.hpp"
#include "VelinorApp/QuadToneRIP/QuadToneRIPInstallation.hpp"

#include <gtest/gtest.h>

namespace {

namespace drawing = app::ProfileLibraryDrawing;

TEST(ProfileLibraryDrawing, ColourConversionsFollowD50) {
  const auto white = app::labToXYZ(100, 0, 0);
  EXPECT_NEAR(white.x, 96.42, 1e-9);
  EXPECT_NEAR(white.y, 100, 1e-9);
  EXPECT_NEAR(white.z, 82.49, 1e-9);
  // Below the cube threshold the linear branch applies.
  EXPECT_NEAR(app::labToXYZ(0, 0, 0).y, (16.0 / 116 - 16.0 / 116) / 7.787 * 100, 1e-12);
  // L* 5 gives 21/116 ≈ 0.181, below the threshold of 6/29 ≈ 0.207, so Y comes out near 0.554.
  EXPECT_NEAR(app::labToXYZ(5, 0, 0).y, ((21.0 / 116) - 16.0 / 116) / 7.787 * 100, 1e-12);
  const auto rgb = app::xyzToSRGB(white.x, white.y, white.z);
  EXPECT_NEAR(rgb.red, 1, 0.01);
  EXPECT_NEAR(rgb.green, 1, 0.01);
  EXPECT_NEAR(rgb.blue, 1, 0.01);
  // No clamping either way.
  EXPECT_GT(app::xyzToSRGB(0, 0, 100).blue, 1);
  EXPECT_LT(app::xyzToSRGB(0, 0, 100).red, 0);
}

TEST(ProfileLibraryDrawing, RampSwatchesRunLightestFirstAtRoundedEdges) {
  auto swatches = drawing::rampSwatches({{50, 0, 0}}, 300);
  ASSERT_EQ(swatches.size(), 1u);
  EXPECT_EQ(swatches[0].x, 0);
  EXPECT_EQ(swatches[0].width, 300);

  swatches = drawing::rampSwatches({{10, 0, 0}, {90, 0, 0}, {50, 1, 0}, {50, 2, 0}}, 5);
  ASSERT_EQ(swatches.size(), 4u);
  EXPECT_GT(swatches[0].red, swatches[1].red);
  // Equal L* keep their order: the a* 1 sample comes before the redder a* 2.
  EXPECT_LT(swatches[1].red, swatches[2].red);
  // Edges round(5·i/4): 0, 1.25→1, 2.5→3, 3.75→4, 5.
  std::vector<long> xs, widths;
  for (const auto& s : swatches) {
    xs.push_back(s.x);
    widths.push_back(s.width);
  }
  EXPECT_EQ(xs, (std::vector<long>{0, 1, 3, 4}));
  EXPECT_EQ(widths, (std::vector<long>{1, 2, 1, 1}));

  std::vector<shared::CIELab> many;
  // With 1000 samples on 300 pixels a sample spans 0.3 pixel, so both its edges can round to the
  // same x. The width is then raised to 1 and neighbours overlap: sample 2 runs from round(0.6) =
  // 1 to round(0.9) = 1.
  for (int i = 0; i < 1000; ++i) many.push_back({100.0 - i * 0.1, 0, 0});
  swatches = drawing::rampSwatches(many, 300);
  EXPECT_EQ(swatches[1].x, 0);  // round(0.3)
  EXPECT_EQ(swatches[2].x, 1);  // round(0.6)
  for (const auto& s : swatches) EXPECT_EQ(s.width, 1);
  EXPECT_EQ(swatches.back().x, 300);  // round(299.7)
}

TEST(ProfileLibraryDrawing, PlotAndCurvePointsStayInsideThePlot) {
  // The margins are 24 left, 15 below and 6 on the other two sides: 200 − 24 − 6 = 170 and 100 −
  // 15 − 6 = 79.
  const auto plot = drawing::plotRect({0, 0, 200, 100});
  EXPECT_EQ(plot.x, 24);
  EXPECT_EQ(plot.y, 15);
  EXPECT_EQ(plot.width, 170);
  EXPECT_EQ(plot.height, 79);
  // Here the margins exceed the view (20 − 30 = −10), so both sizes are held at 1.
  EXPECT_EQ(drawing::plotRect({0, 0, 20, 10}).width, 1);
  EXPECT_EQ(drawing::plotRect({0, 0, 20, 10}).height, 1);

  // Values are clamped to 0…65535 before scaling: −5 lands on the bottom edge and 70000 on the
  // top. The three x positions split the 170 pixels evenly.
  const auto points = drawing::curvePoints({-5, 70000, 32767.5}, plot, 65535);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (drawing::Point{24, 15}));
  EXPECT_EQ(points[1], (drawing::Point{24 + 85, 15 + 79}));
  EXPECT_DOUBLE_EQ(points[2].x, 194);
  // A single value makes no line, hence no points.
  EXPECT_TRUE(drawing::curvePoints({42}, plot, 100).empty());
  EXPECT_DOUBLE_EQ(drawing::curvePoints({150, 0}, plot, 100)[0].y, plot.maxY());
}

TEST(ProfileLibraryDrawing, ChannelColoursComeFromLabelsThenThePalette) {
  const auto& palette = app::inkCurvePalette();
  ASSERT_EQ(palette.size(), 14u);
  const std::vector<std::string> three{"# K Curve", "# C Curve", "#LLK curve"};
  EXPECT_EQ(drawing::channelColor(0, three), palette[0]);
  EXPECT_EQ(drawing::channelColor(1, three), palette[1]);
  EXPECT_EQ(drawing::channelColor(2, three), palette[7]);
  for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(drawing::channelColor(i, three), palette[i]);
  // An index past the palette takes the last entry; wrapping round would give entry 1.
  EXPECT_EQ(drawing::channelColor(15, three), palette[13]);
  // A bare ink name is unknown to the lookup: black.
  EXPECT_EQ(drawing::channelColor(0, {"LK"}), palette[0]);

  const std::vector<std::pair<std::string, std::size_t>> labels{
      {"# MK Curve", 0}, {"# Light Cyan Curve", 4}, {"# LM Curve", 5}, {"# OR Curve", 8},
      {"# GR Curve", 9}, {"# V Curve", 10},          {"# R Curve", 11}, {"# B Curve", 12}, {"# GL Curve", 13},
      {"#Y Curve", 3},   {"# Gloss Curve", 13},      {"# something", 0}};
  for (const auto& [label, index] : labels)
    EXPECT_EQ(app::QuadToneRIPInstallation::normalizedChannelName(label), palette[index]) << label;
}

}  // namespace
