/*
 * Follows a soft proof from lists of Lab colours to a finished preset and its report. proofRamp
 * merges measured colours with target lightness, proofLab looks up a colour along such a ramp, and
 * build yields a Result holding the preset, the endpoints and the fit of each channel curve. The
 * endpoints exist twice, as sRGB and in the space the curves are written in, and the report needs
 * both.
 */
#include "main/presets/SoftProofPreset.hpp"

#include <gtest/gtest.h>

namespace tool {
namespace {

using shared::CIELab;

TEST(SoftProofPreset, ProofRampTakesTargetLightnessAndMeasuredColour) {
  // The measurements are listed out of order; sorted lightest first, their a values run 1, 2, 3.
  // Spreading five target steps over them gives positions 0, 0.5, 1, 1.5 and 2, and the expected
  // values take each half upwards. Blending neighbours would give 1.5 at the second step instead
  // of 2.
  const std::vector<CIELab> target = {{90, 0, 0}, {70, 0, 0}, {50, 0, 0}, {30, 0, 0}, {10, 0, 0}};
  const std::vector<CIELab> measured = {{20, 3, 30}, {95, 1, 10}, {60, 2, 20}};
  const auto ramp = SoftProofPreset::proofRamp(measured, target);
  ASSERT_EQ(ramp.size(), 5u);
  const double expectedA[] = {1, 2, 2, 3, 3};  // measured 0, 1, 1, 2, 2 lightest first
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ramp[i].L, target[i].L);
    EXPECT_EQ(ramp[i].a, expectedA[i]) << i;
  }
  // With one list empty, the other serves as the ramp; the measured one comes back sorted, so 95
  // leads.
  EXPECT_EQ(SoftProofPreset::proofRamp(measured, {}).front().L, 95);
  EXPECT_EQ(SoftProofPreset::proofRamp({}, target), target);
  EXPECT_TRUE(SoftProofPreset::proofRamp({}, {}).empty());
}

TEST(SoftProofPreset, ProofLabInterpolatesFromLightToDark) {
  const std::vector<CIELab> ramp = {{10, 0, 0}, {90, 0, 0}};
  EXPECT_EQ(SoftProofPreset::proofLab(1, ramp)->L, 90);
  EXPECT_EQ(SoftProofPreset::proofLab(0, ramp)->L, 10);
  // A quarter of the way up from the dark end: 10 + 0.25 * (90 - 10) = 30.
  EXPECT_EQ(SoftProofPreset::proofLab(0.25, ramp)->L, 30);
  // Input below 0 is held at the dark end rather than extrapolated, which would give -70.
  EXPECT_EQ(SoftProofPreset::proofLab(-1, ramp)->L, 10);
  EXPECT_FALSE(SoftProofPreset::proofLab(0.5, {}));
}

TEST(SoftProofPreset, NeutralRampsGiveNeutralEndpointsAndPaperWhiteClampsTo255) {
  const auto result = SoftProofPreset::build("Neutral", {}, {{95, 0, 0}, {50, 0, 0}, {12, 0, 0}}, std::nullopt);
  // L 95 is a luminance of about 0.876, which the sRGB transfer turns into 0.943, or 241 of 255. A
  // neutral keeps equal channels under either set of primaries, so the curve space shows the same
  // number.
  EXPECT_EQ(result.paperWhite, (SoftProofPreset::RoundedRGB{241, 241, 241}));
  EXPECT_EQ(result.paperWhiteInCurves, (SoftProofPreset::RoundedRGB{241, 241, 241}));
  EXPECT_EQ(result.preset.group, "SorvaneDN Proof");
  EXPECT_TRUE(result.preset.convertToGrayscale);
  EXPECT_FALSE(result.preset.toneCurve);
  EXPECT_LE(result.preset.redCurve->points.size(), 16u);
  EXPECT_EQ(result.worstFit(), std::max({result.fitRed, result.fitGreen, result.fitBlue}));
  const auto white = SoftProofPreset::sRGB({100, 0, 0});
  for (double channel : white) EXPECT_NEAR(channel, 1.0, 1e-3);
  // With a single step, the lightest and darkest colours are the same one, so both endpoints
  // agree.
  const auto single = SoftProofPreset::build("One", {{60, 2, 8}}, {}, std::nullopt);
  EXPECT_EQ(single.paperWhite, single.maximumBlack);
  EXPECT_THROW(SoftProofPreset::build("None", {}, {}, std::nullopt), SoftProofPreset::ProofError);
}

TEST(SoftProofPreset, ReportFormatsTheEndpointsAndTheWorstFitFirst) {
  SoftProofPreset::Result result{DevelopPreset(DevelopPreset::Kind::correction, "p")};
  result.fitRed = 0.3;
  result.fitGreen = 0.7;
  result.fitBlue = 0.5;
  result.paperWhite = {250, 248, 240};
  result.maximumBlack = {20, 18, 15};
  result.paperWhiteInCurves = {255, 255, 255};
  result.maximumBlackInCurves = {10, 9, 8};
  // The percentages must come from the endpoints in curve space: 255 / 255 is 100.0%, whereas the
  // sRGB red of 250 would print 98.0%.
  EXPECT_EQ(result.report(),
            "Paper white proofs as sRGB 250/248/240 and maximum black as 20/18/15 — the same colors SorvaneDN's proof "
            "shows. The curves themselves are written in Lightroom's curve space (ProPhoto primaries, sRGB transfer), "
            "where those endpoints are 255/255/255 and 10/9/8 — Lightroom's RGB readout over the proofed image should "
            "show about 100.0/100.0/100.0% at paper white. The three channel curves match the proof ramp within 0.70 "
            "of an 8-bit step (red 0.30, green 0.70, blue 0.50).");
}

}  // namespace
}  // namespace tool
