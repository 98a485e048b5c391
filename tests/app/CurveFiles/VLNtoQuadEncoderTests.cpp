/*
 * Runs synthetic ink profiles through VLNtoQuadEncoder and checks the sampled channels, the header
 * lines and which profiles are turned down. The samples from profileOf show which component and
 * input position they came from, so a misplaced value is visible at once. The last test sends the
 * encoded channels through QuadDataFile as text and back, so both classes must agree on the
 * channel layout.
 */
#include "VelinorApp/CurveFiles/QuadDataFile.hpp"
#include "VelinorApp/CurveFiles/VLNtoQuadEncoder.hpp"
#include "VelinorApp/CurveMath/InkList.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;

namespace {

// Sample s of component c is 1000 * (c + 1) + s in each channel, so 2000 is the first sample of
// component 1 and 12255 the last of component 11. The ranges cannot overlap because s stays below
// 1000.
VLN_Profile profileOf(int components, int channels) {
  VLN_Profile profile;
  for (int c = 0; c < components; ++c) {
    auto component = std::make_shared<VLN_InkComponent>("component " + std::to_string(c));
    std::vector<std::vector<double>> curves;
    for (int i = 0; i < channels; ++i) {
      std::vector<double> channel(256);
      for (int s = 0; s < 256; ++s) channel[std::size_t(s)] = 1000.0 * (c + 1) + s;
      curves.push_back(channel);
    }
    component->curveArray = curves;
    profile.inkComponents.push_back(component);
  }
  return profile;
}

}  // namespace

TEST(VLNtoQuadEncoder, PacksComponentsOneAfterAnother) {
  const auto encoder = VLNtoQuadEncoder::encode(profileOf(12, 8), nSteps::n21, "Velinor");
  ASSERT_TRUE(encoder);
  ASSERT_EQ(encoder->encodedQuad->size(), 8u);
  const auto& channel = encoder->encodedQuad->at(3);
  ASSERT_EQ(channel.size(), 256u);
  // Twelve components of 21 steps fill 252 of the 256 places. Component c starts at index 21 * c,
  // and its first and last steps read samples 0 and 255.
  EXPECT_EQ(channel[0], 1000);
  EXPECT_EQ(channel[20], 1255);
  EXPECT_EQ(channel[21], 2000);
  EXPECT_EQ(channel[251], 12255);
  EXPECT_EQ(std::vector<double>(channel.begin() + 252, channel.end()), std::vector<double>(4, 0.0));
  EXPECT_EQ(encoder->headerInfo.front(), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(encoder->headerInfo[1], "# Velinor Encoded Quad Data");
  EXPECT_EQ(encoder->headerInfo[2], "# Profile: Velinor");
  EXPECT_EQ(encoder->headerInfo[3], "# Encoded to nSteps : 21");
  EXPECT_EQ(encoder->headerInfo[4], "# Curve 0: component 0");
  EXPECT_EQ(encoder->headerInfo.back(), "# Begin Quad Data");
  EXPECT_EQ(encoder->lut51.size(), 51u);
  // Entry i is i * 255 / 50 rounded to the nearest sample: entry 5 is 25.5 and goes up to 26,
  // entry 6 is 30.6 and gives 31.
  EXPECT_EQ(std::vector<int>(encoder->lut51.begin(), encoder->lut51.begin() + 7), (std::vector<int>{0, 5, 10, 15, 20, 26, 31}));
  EXPECT_EQ(encoder->lut51.back(), 255);
}

TEST(VLNtoQuadEncoder, RefusesWhatAQuadCannotHold) {
  // Six components of 51 steps need 306 values a channel.
  EXPECT_EQ(VLNtoQuadEncoder::encode(profileOf(6, 8), nSteps::n51, std::nullopt), nullptr);
  EXPECT_TRUE(VLNtoQuadEncoder::encode(profileOf(5, 8), nSteps::n51, std::nullopt));
  // One component without curves, or one channel cut to 100 samples, fails the whole encode with a
  // null result.
  auto missing = profileOf(2, 4);
  missing.inkComponents[1]->curveArray.reset();
  EXPECT_EQ(VLNtoQuadEncoder::encode(missing, nSteps::n21, std::nullopt), nullptr);
  auto shortChannel = profileOf(1, 4);
  (*shortChannel.inkComponents[0]->curveArray)[2].resize(100);
  EXPECT_EQ(VLNtoQuadEncoder::encode(shortChannel, nSteps::n21, std::nullopt), nullptr);
  // Having no components is not a failure, so a non-null encoder may still hold no channels.
  const auto empty = VLNtoQuadEncoder::encode(VLN_Profile(), nSteps::n21, std::nullopt);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->encodedQuad->empty());
}

TEST(VLNtoQuadEncoder, NegativeAndNaNSamplesAreZero) {
  // Samples 13 and 26 are the ones steps 1 and 2 read (12.75 and 25.5, rounded up). Bad values at
  // positions that are not sampled would prove nothing.
  auto profile = profileOf(1, 4);
  (*profile.inkComponents[0]->curveArray)[0][13] = -12;
  (*profile.inkComponents[0]->curveArray)[0][26] = NAN;
  const auto encoder = VLNtoQuadEncoder::encode(profile, nSteps::n21, std::nullopt);
  EXPECT_EQ(encoder->encodedQuad->at(0)[1], 0.0);
  EXPECT_EQ(encoder->encodedQuad->at(0)[2], 0.0);
}

TEST(VLNtoQuadEncoder, Headers) {
  const InkList inks;
  auto coded = profileOf(2, 8);
  coded.printerModelCode = 13;
  coded.inkList = inks.inkListfor8Ink;
  EXPECT_EQ(VLNtoQuadEncoder::encode(coded, nSteps::n21, std::nullopt)->QTRHeader, "## QuadToneRIP MK,C,M,Y,R,OR,PK,GL");
  auto seven = profileOf(2, 7);
  seven.inkList = inks.inkListfor7Ink;
  EXPECT_EQ(VLNtoQuadEncoder::encode(seven, nSteps::n21, std::nullopt)->QTRHeader, "## QuadToneRIP K,C,M,Y,LC,LM,LK");
  auto reordered = seven;
  // The match depends on ink order: after the swap the list is no longer recognised and the header
  // falls back to the eight-ink default, even with seven channels.
  std::swap((*reordered.inkList)[0], (*reordered.inkList)[1]);
  EXPECT_EQ(VLNtoQuadEncoder::encode(reordered, nSteps::n21, std::nullopt)->QTRHeader,
            "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(VLNtoQuadEncoder::quadHeader(std::optional<long>(5)), "## QuadToneRIP K,C,M,Y,LC,LM,LK,LLK");
  EXPECT_EQ(VLNtoQuadEncoder::quadHeader(std::optional<long>(4)), "## QuadToneRIP K,C,M,Y");
}

TEST(VLNtoQuadEncoder, EncodedCurvesWriteAsAQuad) {
  const InkList inks;
  auto profile = profileOf(12, 8);
  profile.inkList = inks.inkListfor8Ink;
  const auto encoder = VLNtoQuadEncoder::encode(profile, nSteps::n21, "P");
  QuadDataFile document;
  document.inkList = inks.inkListfor8Ink;
  document.printerInfo = *encoder->QTRHeader;
  const auto text = std::get<QuadText>(document.makeQuadText(*encoder->encodedQuad)).text;
  QuadDataFile back;
  back.rawQuadData = QuadDataFile::linesOfText(text);
  back.parseQuadData(back.rawQuadData);
  // The ramps hold whole numbers, so exact equality does not depend on how fractions are written.
  EXPECT_EQ(back.inputQuadCurveArray, encoder->encodedQuad);
}
