/*
 * Checks the arithmetic that turns three patch lightnesses into levels, and the step-by-step state
 * that gathers them. Lightness becomes luminance, the white and black luminances become the end
 * points, and the mid patch fixes the gamma between them. The levels are then run on gray images
 * to see that each measured patch lands on its target. The last test walks one calibration through
 * white, mid and black in order, because each step builds on the state the step before it left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VelinorApp/ScannedTarget/LevelsCalibration.hpp"
#include "VelinorApp/ScannedTarget/ScanCalibration.hpp"
#include "platform/image/ImageContext.hpp"

using app::CalibrationState;
using app::ScanCalibration;

TEST(LevelsCalibration, PinnedLuminancesAndGammas) {
  // Above L* 8 the luminance is ((L* + 16) / 116)³; for 50 that is (66 / 116)³ = 0.184187.
  EXPECT_NEAR(app::luminanceFromLightness(95), 0.876183, 1e-6);
  EXPECT_NEAR(app::luminanceFromLightness(50), 0.184187, 1e-6);
  EXPECT_NEAR(app::luminanceFromLightness(10), 0.011260, 1e-6);
  // Below L* 8 the CIE inverse is a straight line, Y = L* / 903.3.
  for (double lightness : {0.0, 1.0, 5.0, 7.9, 8.0})
    EXPECT_NEAR(app::luminanceFromLightness(lightness), lightness / 903.2963, 2e-6) << lightness;
  // A black patch measured at L* 5 against a target of L* 2: the points the
  // scan is mapped between, and the gamma they give.
  const auto dark = app::levelsFromCalibration(92, 48, 5, 95, 50, 2);
  EXPECT_NEAR(dark.inputBlack, 5 / 903.2963, 1e-6);
  EXPECT_NEAR(dark.outputBlack, 2 / 903.2963, 1e-6);
  EXPECT_NEAR(dark.gamma, std::log((0.184187 - 2 / 903.2963) / (0.876183 - 2 / 903.2963)) /
                              std::log((0.167945 - 5 / 903.2963) / (0.807044 - 5 / 903.2963)),
              1e-4);

  const auto same = app::levelsFromCalibration(95, 50, 10, 95, 50, 10);
  EXPECT_NEAR(same.gamma, 1, 1e-12);
  EXPECT_DOUBLE_EQ(same.inputBlack, same.outputBlack);
  EXPECT_DOUBLE_EQ(same.inputWhite, same.outputWhite);

  const auto l = app::levelsFromCalibration(92, 48, 14, 95, 50, 10);
  EXPECT_NEAR(l.inputWhite, 0.807044, 1e-6);
  EXPECT_NEAR(l.inputBlack, 0.017298, 1e-6);
  // With black scaled to 0 and white to 1, the measured mid is (0.167945 - 0.017298) / (0.807044 -
  // 0.017298) = 0.1908 and the target mid is 0.1999. Gamma is ln 0.1999 / ln 0.1908, about 0.972;
  // below 1 it lightens the mid.
  EXPECT_NEAR(l.gamma, 0.971632, 1e-6);
  EXPECT_NEAR(app::levelsFromCalibration(90, 60, 20, 95, 50, 10).gamma, 1.503728, 1e-6);

  // A mid that is NaN or not strictly between 0 and 1 gives the neutral gamma 1. Other results are
  // held between 0.1 and 5: ln 0.2 / ln 0.999 is about 1609 and comes out as 5.
  struct Case { double m, o, gamma; };
  for (const Case c : {Case{1.2, 0.2, 1}, Case{0, 0.2, 1}, Case{0.5, 1, 1}, Case{0.999, 0.2, 5},
                       Case{0.2, 0.999, 0.1}, Case{std::nan(""), 0.2, 1}})
    EXPECT_DOUBLE_EQ(app::levelsGamma(c.m, c.o), c.gamma) << c.m << " " << c.o;
}

TEST(LevelsCalibration, KnownLightnessFields) {
  // Spaces around the number are accepted, but not one inside it, as in "9 5".
  EXPECT_EQ(app::knownLightness(" 95 "), 95);
  EXPECT_EQ(app::knownLightness("0"), 0);
  for (const char* bad : {"", "abc", "nan", "inf", "-1", "100.5", "9 5"}) EXPECT_FALSE(app::knownLightness(bad)) << bad;
}

TEST(LevelsCalibration, LevelsInLinearLightTakeMeasuredPatchesToTargets) {
  // Patches at the measured lightnesses, corrected in linear light.
  platform::ImageContext linear(platform::WorkingSpace::linear);
  const auto levels = app::levelsFromCalibration(92, 48, 14, 95, 50, 10);
  const struct { double measured, target; } cases[] = {{92, 95}, {48, 50}, {14, 10}};
  for (const auto& c : cases) {
    // Constants are sRGB-encoded: build the measured gray from its encoded value.
    const double y = app::luminanceFromLightness(c.measured);
    const double encoded = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    const auto image = platform::Image::constant({encoded, encoded, encoded, 1}).cropped({0, 0, 2, 2});
    const auto out = linear.areaAverage(platform::applyLevels(image, levels), {0, 0, 2, 2});
    const double expected = app::luminanceFromLightness(c.target);
    // The average comes back sRGB-encoded, so it is decoded before it is compared with a
    // luminance. For L* 48, 0.1908 to the power 0.9716 is 0.1999, which between the target black
    // and white gives 0.1842, the luminance of L* 50.
    const double outLinear = out.red <= 0.04045 ? out.red / 12.92 : std::pow((out.red + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(outLinear, expected, 2e-4) << c.measured;
  }
}

TEST(ScanCalibration, CompletedOnlyAfterTheCorrectedImageIsInPlace) {
  ScanCalibration c;
  EXPECT_EQ(c.status().text, "Not Calibrated");
  // One field that is not a number refuses the whole start and leaves the state untouched.
  EXPECT_FALSE(c.start("95", "fifty", "10"));
  EXPECT_EQ(c.calibrationState(), CalibrationState::notStarted);
  ASSERT_TRUE(c.start("95", "50", "10"));
  EXPECT_EQ(c.status().text, "Step 1/3: WHITE patch (step A)");
  // One colour serves every recording; the measured lightness is taken from the Lab value passed
  // beside it.
  const shared::ColorSample sample{{0.9, 0.9, 0.9}};
  EXPECT_EQ(c.recordSample(sample, {92, 0, 0}), ScanCalibration::Patch::white);
  EXPECT_EQ(c.confirmation(ScanCalibration::Patch::white)->informativeText,
            "Measured L*: 92.00\nTarget L*: 95.00\n\nNext: Draw a rectangle inside the MID patch (step M).");
  EXPECT_EQ(c.redo(ScanCalibration::Patch::white), "");
  EXPECT_FALSE(c.confirmation(ScanCalibration::Patch::white));
  c.recordSample(sample, {92, 0, 0});
  // Moves on to the mid patch, so the 48 recorded next counts as mid and not as another white.
  c.continueAfter(ScanCalibration::Patch::white);
  c.recordSample(sample, {48, 0, 0});
  // Redoing the mid drops that reading alone; the summary below still has the white's 92.
  EXPECT_EQ(c.redo(ScanCalibration::Patch::mid), "—");
  c.recordSample(sample, {48, 0, 0});
  c.continueAfter(ScanCalibration::Patch::mid);
  EXPECT_EQ(c.status().text, "Step 3/3: BLACK patch (step 19/Dmax)");
  // Without a black reading, levels() returns an error text in place of parameters.
  EXPECT_EQ(std::get<std::string>(c.levels()), "Calibration data incomplete");
  c.recordSample(sample, {14, 0, 0});
  const auto summary = c.confirmation(ScanCalibration::Patch::black);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->informativeText,
            "All three patches have been sampled:\n\nWhite: Measured L* 92.00 → Target L* 95.00\nMid:   Measured L* "
            "48.00 → Target L* 50.00\nBlack: Measured L* 14.00 → Target L* 10.00\n\nReady to apply calibration to "
            "the image.");
  // Choosing Apply does not claim the calibration yet.
  ASSERT_TRUE(std::holds_alternative<platform::LevelsParameters>(c.levels()));
  EXPECT_EQ(c.calibrationState(), CalibrationState::samplingBlack);
  // Completion is a separate call, so that the caller can make it once the corrected image has
  // replaced the old one.
  c.finish();
  EXPECT_EQ(c.status().text, "✓ Calibrated");
  EXPECT_EQ(c.recordSample(sample, {50, 0, 0}), std::nullopt);
  c.clear();
  EXPECT_EQ(c.calibrationState(), CalibrationState::notStarted);
  EXPECT_EQ(c.calibrationData.whitePatch.referenceLab.L, 95);
  // The measurements go and the confirmations with them, while the white reference still holds a
  // value.
  EXPECT_FALSE(c.calibrationData.whitePatch.measuredLab);
  EXPECT_FALSE(c.confirmation(ScanCalibration::Patch::black));
}
