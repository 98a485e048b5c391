/*
 * Pins down when a develop preset counts as having a bent curve, then checks the fixed limits and
 * names of AdobeCameraRaw and the setting lists of PinnedSettings. Those settings are read in two
 * forms, as name and value pairs and as one text of entries joined by semicolons. The expected
 * counts are exact, so adding or removing a setting means changing the numbers here as well.
 */
#include "main/presets/DevelopPreset.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using tool::AdobeCameraRaw;
using tool::DevelopPreset;
using tool::PinnedSettings;
using tool::PointCurve;
using tool::PointCurveGrid;

TEST(DevelopPreset, BentCurveTest) {
  DevelopPreset plain(DevelopPreset::Kind::correction, "Plain");
  EXPECT_FALSE(plain.hasBentCurve());
  EXPECT_EQ(plain.group, "SorvaneDN");
  EXPECT_EQ(plain.processVersion, "11.0");
  // A curve that is present but lies on the diagonal is not bent, so hasBentCurve cannot simply
  // ask whether a curve was given.
  DevelopPreset straight(DevelopPreset::Kind::correction, "Straight", "SorvaneDN", PointCurve::identity());
  EXPECT_FALSE(straight.hasBentCurve());
  DevelopPreset inverted(DevelopPreset::Kind::correction, "Negative", "SorvaneDN", PointCurve::inversion());
  EXPECT_TRUE(inverted.hasBentCurve());
  // With no master curve, the red curve alone must be enough: its middle point lies 28 steps below
  // the diagonal.
  DevelopPreset redOnly(DevelopPreset::Kind::correction, "Red", "SorvaneDN", std::nullopt,
                        PointCurve({{0, 0}, {128, 100}, {255, 255}}));
  EXPECT_TRUE(redOnly.hasBentCurve());

  // The test is strict: exactly half an output step off the diagonal is bent.
  PointCurveGrid fine(256, 512);
  // The diagonal at input 1 is 511 / 255, about 2.0039, so output 2 is the nearest step and output
  // 1 is a whole step away.
  EXPECT_TRUE(PointCurve({{0, 0}, {1, 2}, {255, 511}}, fine).isIdentity());  // 0.0039 off
  EXPECT_FALSE(PointCurve({{0, 0}, {1, 1}, {255, 511}}, fine).isIdentity());  // 1.0039 off
  PointCurveGrid odd(3, 4);  // the diagonal at input 1 is 1.5
  EXPECT_FALSE(PointCurve({{0, 0}, {1, 1}, {2, 3}}, odd).isIdentity());
  EXPECT_FALSE(PointCurve({{0, 0}, {1, 2}, {2, 3}}, odd).isIdentity());
  EXPECT_TRUE(PointCurve({{0, 0}, {2, 3}}, odd).isIdentity());
}

TEST(AdobeCameraRaw, NamesAndLimits) {
  EXPECT_EQ(AdobeCameraRaw::format({64, 80}), "64, 80");
  EXPECT_EQ(AdobeCameraRaw::maxControlPoints, 16);
  EXPECT_EQ(AdobeCameraRaw::curveGrid(), PointCurveGrid::adobeToneCurvePV2012());
  // Comparing vectors also fixes the order of the versions, not just which ones are present.
  EXPECT_EQ(AdobeCameraRaw::knownProcessVersions(), (std::vector<std::string>{"10.0", "11.0", "15.4"}));
  EXPECT_EQ(AdobeCameraRaw::userPresetsFolder().filename(), "Settings");
}

TEST(PinnedSettings, ListsAndCaptureText) {
  auto names = [](const PinnedSettings::Pairs& pairs) {
    std::vector<std::string> result;
    for (const auto& pair : pairs) result.push_back(pair.first);
    return result;
  };
  auto has = [](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  const auto identity = names(PinnedSettings::identityFields());
  const auto capture = names(PinnedSettings::rawCaptureFields());
  EXPECT_EQ(identity.size(), 39u);
  EXPECT_EQ(capture.size(), 41u);
  EXPECT_FALSE(has(capture, "crs:IncrementalTemperature"));
  EXPECT_FALSE(has(capture, "crs:IncrementalTint"));
  EXPECT_FALSE(has(identity, "crs:Temperature"));
  EXPECT_FALSE(has(identity, "crs:WhiteBalance"));
  EXPECT_EQ(PinnedSettings::deliberatelyOmitted().size(), 4u);

  const std::string& text = PinnedSettings::rawCaptureSettingsList();
  // No semicolon follows the last entry, so 46 separators stand for 47 entries.
  EXPECT_EQ(std::count(text.begin(), text.end(), ';'), 46);
  // Searching backwards from position 0 can match only at the start, which makes this a
  // starts-with test.
  EXPECT_EQ(text.rfind("Exposure2012=0.00;", 0), 0u);
  // The leading semicolon ties the match to a whole entry; without it, a longer key ending in the
  // same letters would match too.
  EXPECT_NE(text.find(";EnableLensCorrections=false;"), std::string::npos);
  EXPECT_NE(text.find(";SharpenRadius=1.0;"), std::string::npos);
  EXPECT_NE(text.find(";CameraProfile=Adobe Standard;EnableToneCurve=true;"), std::string::npos);
  EXPECT_TRUE(text.ends_with(";ToneCurvePV2012Blue=0,0,255,255"));
}
