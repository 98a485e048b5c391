/*
 * Checks whole ICC profiles from the gray ramp, soft proof, digital negative and negative TRC
 * builders. A synthetic ramp goes into a builder, and the resulting bytes are read back through
 * the tag directory to check offsets, table entries and aliases. Many profiles are also written to
 * disk and handed to outside command line tools, so the builders are not judged only by their own
 * encoder. The last test drives the save actions through a scripted presenter, whose panel answers
 * must be queued before the save that uses them.
 */
#include "VelinorApp/CurveFiles/CurveFilesServices.hpp"
#include "VelinorApp/CurveFiles/DNProcessICC.hpp"
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/NegativeTRCGrayICCBuilder.hpp"
#include "VelinorApp/CurveFiles/SoftProofICC.hpp"

#include "ICCTestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace app;
using namespace curvefiles_test;
using Gray = GrayRampICCBuilder_TRC_LABPCS;

namespace {

// Size of a table tag with g grid points per axis: 52 header bytes, three 256-entry input tables,
// g³ nodes of three 16-bit values and three output tables, rounded up to a multiple of four. For g
// = 5 that is 52 + 1536 + 750 + 1536 = 3874, padded to 3876.
std::size_t tableSize(int g) { return (52 + 3 * 256 * 2 + 6 * std::size_t(g) * g * g + 3 * 256 * 2 + 3) / 4 * 4; }

// Dividing by 255 makes the ends exactly 0 and 1 for a positive gamma, so only the middle tones
// move and white stays white.
std::vector<double> gammaCurve(double gamma) {
  std::vector<double> curve(256);
  for (int i = 0; i < 256; ++i) curve[std::size_t(i)] = std::pow(i / 255.0, gamma);
  return curve;
}

// Keeps the order of the directory, because the tests compare tag order as well as content.
std::vector<std::string> signatures(const ICCBytes& profile) {
  std::vector<std::string> sigs;
  for (const auto& entry : tagDirectory(profile)) sigs.push_back(entry.sig);
  return sigs;
}

// Paper first, as the linearization stores its ramps.
std::vector<shared::CIELab> paperFirst(std::vector<shared::CIELab> ramp) {
  std::reverse(ramp.begin(), ramp.end());
  return ramp;
}

}  // namespace

TEST(GrayRampICC, LayoutAndRefusals) {
  const auto profile = Gray::makeProfileData(grayRamp(16), "0123456789", 5, std::nullopt);
  const auto tags = tagDirectory(profile);
  ASSERT_EQ(signatures(profile), (std::vector<std::string>{"desc", "cprt", "wtpt", "A2B0", "B2A0"}));
  // 128 header bytes, 4 for the tag count and 5 × 12 for the entries end at 192; eight zero bytes,
  // checked below, bring the first tag to 200.
  EXPECT_EQ(tags[0].offset, 200u);
  EXPECT_EQ(tags[0].size, 128u);  // 95 + 30, padded
  EXPECT_EQ(tags[1].offset, 328u);
  EXPECT_EQ(tags[1].size, 56u);
  EXPECT_EQ(tags[2].offset, 384u);
  // The white point takes 20 bytes, so the first table follows directly at 384 + 20 = 404.
  EXPECT_EQ(tags[3].offset, 404u);
  EXPECT_EQ(tags[3].size, tableSize(5));
  EXPECT_EQ(tags[4].offset, 404u + tableSize(5));
  EXPECT_EQ(profile.size(), 404u + 2 * tableSize(5));
  EXPECT_EQ(u32(profile, 0), profile.size());
  EXPECT_TRUE(std::all_of(profile.begin() + 192, profile.begin() + 200, [](std::uint8_t b) { return b == 0; }));

  // Each pair breaks one limit: 15 samples are too few, and grids of 4 and 34 fall just outside
  // the accepted 5 to 33.
  for (const auto& [count, grid] : std::vector<std::pair<int, int>>{{15, 17}, {16, 4}, {16, 34}})
    EXPECT_THROW(Gray::makeProfileData(grayRamp(count), "x", grid, std::nullopt), ICCBuildError) << count << " " << grid;
  auto nanRamp = grayRamp(16);
  nanRamp[3].a = NAN;
  EXPECT_THROW(Gray::makeProfileData(nanRamp, "x", 17, std::nullopt), ICCBuildError);
  auto nanCurve = gammaCurve(1.0);
  nanCurve[7] = NAN;
  EXPECT_THROW(Gray::makeProfileData(grayRamp(16), "x", 17, nanCurve), ICCBuildError);
  try {
    // The exception is caught by hand because its kind matters here. A curve of a single sample
    // must be reported as a bad curve and not as a bad ramp.
    Gray::makeProfileData(grayRamp(16), "x", 17, std::vector<double>{0.5});
    ADD_FAILURE();
  } catch (const ICCBuildError& error) {
    EXPECT_EQ(error.kind(), ICCBuildError::Kind::invalidTRC);
  }
}

TEST(GrayRampICC, TablesHoldTheMediaRelativeRamp) {
  const int g = 5;
  const auto profile = Gray::makeProfileData(grayRamp(21), "t", g, std::nullopt);
  const auto a2b0 = tagDirectory(profile)[3].offset;
  // The grid starts after the 52 header bytes and the three input tables of 512 bytes each.
  const std::size_t clut = a2b0 + 52 + 1536;
  // The second of 256 identity entries is 65535 / 255 = 257.
  EXPECT_EQ(u16(profile, a2b0 + 52 + 2), 257);  // identity input table
  const auto relative = ICCEncoding::mediaRelative(grayRamp(21));
  EXPECT_EQ(u16(profile, clut), ICCEncoding::encodeL(relative[0].L));
  const std::size_t lastNode = clut + 6 * (std::size_t(g) * g * g - 1);
  // In this 16-bit Lab encoding L* 100 is 65280 and a neutral a* or b* is 32768. The last node is
  // device white, so it must hold exactly these.
  EXPECT_EQ(u16(profile, lastNode), 65280);
  EXPECT_EQ(u16(profile, lastNode + 2), 32768);
  EXPECT_EQ(u16(profile, lastNode + 4), 32768);
  const auto b2a0 = tagDirectory(profile)[4].offset;
  const std::size_t bclut = b2a0 + 52 + 1536;
  // In the reverse table the first node has L* 0 and gives device 0, and the last has L* 100 and
  // gives full device value.
  EXPECT_EQ(u16(profile, bclut), 0);
  EXPECT_EQ(u16(profile, bclut + 6 * (std::size_t(g) * g * g - 1)), 65535);
  // The white point is the paper itself.
  const auto wtpt = tagDirectory(profile)[2].offset;
  // The white point keeps the measured paper colour. The tables are relative to that paper, so
  // this tag is where its absolute value remains.
  ICCBytes paper = ICCEncoding::xyzTag(grayRamp(21).back().L, grayRamp(21).back().a, grayRamp(21).back().b);
  EXPECT_EQ(ICCBytes(profile.begin() + wtpt, profile.begin() + wtpt + 20), paper);
}

TEST(GrayRampICC, ToneCurves) {
  // Values are clamped to 0 to 1 and then held at the highest so far: 0.4 after 0.5 becomes 0.5,
  // and the final -1 becomes 1.
  EXPECT_EQ(Gray::monotoneCurve({0, 0.5, 0.4, 1, 1.3, -1}), (std::vector<double>{0, 0.5, 0.5, 1, 1, 1}));
  const auto inverse = Gray::inverseCurve(std::vector<double>{0, 0.5, 0.5, 1});
  EXPECT_EQ(inverse[0], 0);
  EXPECT_EQ(inverse[255], 65535);
  // The four samples sit at 0, 1/3, 2/3 and 1, so each sloping part rises 1.5 per unit. Input
  // 128/255 is just above the flat 0.5 and lands past 2/3, near 43776, while 127/255 stays below
  // 1/3, near 21760.
  EXPECT_NEAR(inverse[128], 65535 * (2.0 / 3 + (128 / 255.0 - 0.5) / 1.5), 2);  // past the flat part
  EXPECT_NEAR(inverse[127], 65535 * (127 / 255.0) / 1.5, 2);
  EXPECT_EQ(Gray::sampledCurve(gammaCurve(1.0)), Gray::identity256());
}

TEST(GrayRampICC, OutsideToolsReadEveryGridAndCurve) {
  for (int grid : {5, 17, 33})
    for (bool withCurve : {false, true}) {
      SCOPED_TRACE(std::to_string(grid) + (withCurve ? " curve" : ""));
      const std::optional<std::vector<double>> curve = withCurve ? std::optional(gammaCurve(0.8)) : std::nullopt;
      const auto file = writeProfile(Gray::makeProfileData(grayRamp(21), "Gray Ramp — test", grid, curve), "gray.icc");
      expectToolsAccept(file);
      // Device white must read as exact media white with or without a curve, since the test curve
      // ends at 1.
      expectLab(xiccluLab(file, "1 1 1"), 100, 0, 0);
    }
}

TEST(SoftProofICC, NamesKindsAndBuilding) {
  // Known extensions are removed whatever their case, and only the last one: scan.ti3.icc keeps
  // its .ti3. The .cgats ending is not among them and stays in the name.
  EXPECT_EQ(SoftProofICC::defaultFileName(SoftProofICCKind::final, "Ramp.TXT"), "Ramp-final-softproof.icc");
  EXPECT_EQ(SoftProofICC::defaultFileName(SoftProofICCKind::measured, "scan.ti3.icc"), "scan.ti3-measured-softproof.icc");
  EXPECT_EQ(SoftProofICC::defaultFileName(SoftProofICCKind::measured, "ramp.cgats"), "ramp.cgats-measured-softproof.icc");
  EXPECT_EQ(softProofICCKindFromRawValue("final"), SoftProofICCKind::final);
  // Raw values are matched with their case, so a capital letter gives no kind.
  EXPECT_EQ(softProofICCKindFromRawValue("Final"), std::nullopt);
  EXPECT_EQ(label(SoftProofICCKind::measured), "measured soft proof");

  try {
    SoftProofICC::makeProfileData(grayRamp(15), SoftProofICCKind::final, "Glossy", std::nullopt);
    ADD_FAILURE();
  } catch (const SoftProofICCError& error) {
    EXPECT_EQ(error.count(), 15u);
  }
  const auto built = SoftProofICC::makeProfileData(grayRamp(16), SoftProofICCKind::final, "Glossy", std::nullopt);
  // The soft proof is the gray ramp profile with a grid of 33 and the kind added to the
  // description, so the bytes must be identical.
  EXPECT_EQ(built, Gray::makeProfileData(grayRamp(16), "Glossy final soft proof", 33, std::nullopt));
  // A ramp given paper first is turned round before building, so both directions give the same
  // profile.
  EXPECT_EQ(SoftProofICC::makeProfileData(paperFirst(grayRamp(16)), SoftProofICCKind::final, "Glossy", std::nullopt), built);
  std::vector<shared::CIELab> flat(16, shared::CIELab(50, 0, 0));
  flat[3].L = 70;
  // The first and last samples are equally light here, so the order stays as given even though
  // sample 3 is lighter.
  EXPECT_EQ(SoftProofICC::ascendingRamp(flat), flat);
  expectToolsAccept(writeProfile(built, "soft.icc"));
}

TEST(DNProcessICC, RefusalsInOrder) {
  using Kind = DNProcessICCError::Kind;
  // Returns the builder's error, or nullopt when the profile was built, so that one expression can
  // check kind, count and message.
  auto build = [](std::vector<shared::CIELab> response, std::vector<shared::CIELab> target,
                  DNRampOrientation orientation = DNRampOrientation::paperFirst) {
    try {
      DNProcessICC::makeProfileData(response, target, orientation, DNProcessPolarity::negativeWorking, "d", 2.2, true);
    } catch (const DNProcessICCError& error) {
      return std::optional(error);
    }
    return std::optional<DNProcessICCError>();
  };
  const auto good = paperFirst(grayRamp(16));
  EXPECT_EQ(build(paperFirst(grayRamp(15)), good)->kind(), Kind::responseTooShort);
  EXPECT_EQ(build(paperFirst(grayRamp(15)), good)->count(), 15u);
  EXPECT_EQ(std::string(build(good, paperFirst(grayRamp(15)))->what()),
            "The profile needs at least 16 steps; this measurement has 15.");
  // A ramp that starts with its darkest sample contradicts the declared paperFirst order. The
  // builder refuses it and does not turn it round, unlike the soft proof.
  EXPECT_EQ(build(grayRamp(16), good)->kind(), Kind::responseOrientationMismatch);
  EXPECT_EQ(build(good, grayRamp(16))->kind(), Kind::targetOrientationMismatch);
  EXPECT_EQ(build(grayRamp(16), grayRamp(16), DNRampOrientation::paperLast), std::nullopt);
  std::vector<shared::CIELab> level(16, shared::CIELab(60, 0, 0));
  // A level ramp has no lighter end, so it cannot confirm the declared direction and is refused as
  // a mismatch.
  EXPECT_EQ(build(level, good)->kind(), Kind::responseOrientationMismatch);
  auto nan = good;
  nan[5].L = NAN;
  EXPECT_EQ(build(nan, good)->kind(), Kind::invalidRamp);
  EXPECT_EQ(DNProcessICC::defaultFileName("Step21.TXT", DNProcessPolarity::negativeWorking), "Step21-digital-negative.icc");
  EXPECT_EQ(DNProcessICC::defaultFileName("a.sdn", DNProcessPolarity::positiveWorking), "a-digital-positive.icc");
}

TEST(DNProcessICC, LayoutIsSortedWithAliases) {
  const auto profile = DNProcessICC::makeProfileData(paperFirst(grayRamp(21)), paperFirst(grayRamp(21, 96)),
                                                     DNRampOrientation::paperFirst, DNProcessPolarity::negativeWorking,
                                                     "0123456789", 2.2, false);
  const auto tags = tagDirectory(profile);
  // The directory is sorted by signature, but the data blocks follow another order: desc, cprt,
  // wtpt, A2B0, B2A0. The map below therefore looks tags up by name.
  EXPECT_EQ(signatures(profile), (std::vector<std::string>{"A2B0", "A2B1", "A2B2", "B2A0", "B2A1", "B2A2", "cprt",
                                                           "desc", "gamt", "wtpt"}));
  std::map<std::string, TagEntry> by;
  for (const auto& t : tags) by[t.sig] = t;
  // Ten entries: 128 + 4 + 10 × 12 = 252, with no filler before the first tag.
  EXPECT_EQ(by["desc"].offset, 252u);
  EXPECT_EQ(by["cprt"].offset, 380u);
  EXPECT_EQ(by["wtpt"].offset, 436u);
  EXPECT_EQ(by["A2B0"].offset, 456u);
  // Both curve sets have only two entries per channel, 3 × 2 × 2 = 12 bytes each, around a grid of
  // 33³ nodes.
  const std::size_t a2b0 = (52 + 12 + 6 * 33 * 33 * 33 + 12 + 3) / 4 * 4;
  EXPECT_EQ(by["A2B0"].size, a2b0);
  EXPECT_EQ(by["B2A0"].offset, 456u + a2b0);
  // Here the precision lies in three input curves of 4096 entries. The grid needs only 3³ = 27
  // nodes of 6 bytes, which is 162.
  EXPECT_EQ(by["B2A0"].size, (52u + 3 * 4096 * 2 + 162 + 12 + 3) / 4 * 4);
  EXPECT_EQ(by["gamt"].size, 84u);
  // Aliases share offset and size with the perceptual table, so the data is stored once.
  EXPECT_EQ(by["A2B1"].offset, by["A2B0"].offset);
  EXPECT_EQ(by["A2B2"].size, by["A2B0"].size);
  EXPECT_EQ(by["B2A2"].offset, by["B2A0"].offset);
  EXPECT_EQ(u32(profile, 0), profile.size());
}

TEST(DNProcessICC, NegativeWorkingCurves) {
  // The target's paper as light as the response's: paper (L* 100) is the densest film.
  const auto response = paperFirst(grayRamp(21));
  const auto plain = DNProcessICC::makeProfileData(response, response, DNRampOrientation::paperFirst,
                                                   DNProcessPolarity::negativeWorking, "n", 2.2, false);
  std::map<std::string, TagEntry> by;
  for (const auto& t : tagDirectory(plain)) by[t.sig] = t;
  const std::size_t b2a0 = by["B2A0"].offset;
  const std::size_t curve = b2a0 + 52;
  // Device 0 at L* 100, stored as 65535 - 32767.5 t: rising.
  EXPECT_EQ(u16(plain, curve + 2 * 4095), 65535);
  // At the dark end t is near 1, so the entry is close to 65535 - 32767.5 = 32767.5. The curve
  // uses only the upper half of the L* axis.
  EXPECT_LT(u16(plain, curve), 32800);
  const std::size_t clut = curve + 3 * 4096 * 2;
  // Each node holds three values and L* varies slowest, so value 27 starts node 9, the middle L*
  // layer, and value 54 starts node 18, the top layer. Full device value in the middle and 0 at
  // the top turn the rising curve back into a falling device value.
  EXPECT_EQ(u16(plain, clut + 2 * 27), 65535);
  EXPECT_EQ(u16(plain, clut + 2 * 54), 0);

  // With the option every L* from the threshold on is clear film.
  EXPECT_NEAR(DNProcessICC::whiteThreshold(2.2), 99.83311525533094, 1e-12);
  const auto option = DNProcessICC::makeProfileData(response, response, DNRampOrientation::paperFirst,
                                                    DNProcessPolarity::negativeWorking, "n", 2.2, true);
  // The offset comes from the profile without the option, which works because the option changes
  // curve values and not tag sizes.
  const std::size_t top = b2a0 + 52 + 2 * 4095;
  EXPECT_EQ(u16(option, top), 65535);  // rising: 65535 × 0.5 × (1 + 1)

  for (const auto* profile : {&plain, &option}) {
    const auto file = writeProfile(*profile, "dn-neg.icc");
    expectToolsAccept(file);
    // For a negative-working process device 0 is paper white; the positive-working test below
    // expects white at 1 1 1.
    expectLab(xiccluLab(file, "0 0 0"), 100, 0, 0);
  }
}

TEST(DNProcessICC, PositiveWorkingPaperIsAtTheTop) {
  const auto response = paperFirst(grayRamp(21));
  const auto profile = DNProcessICC::makeProfileData(response, paperFirst(grayRamp(16, 97)), DNRampOrientation::paperFirst,
                                                     DNProcessPolarity::positiveWorking, "p", 2.2, true);
  // The white option makes no difference to a positive-working profile. The target also has 16
  // steps against 21 in the response, so the two lengths may differ.
  EXPECT_EQ(profile, DNProcessICC::makeProfileData(response, paperFirst(grayRamp(16, 97)), DNRampOrientation::paperFirst,
                                                   DNProcessPolarity::positiveWorking, "p", 2.2, false));
  const auto file = writeProfile(profile, "dn-pos.icc");
  expectToolsAccept(file);
  expectLab(xiccluLab(file, "1 1 1"), 100, 0, 0);
  const auto dark = xiccluLab(file, "0 0 0");
  EXPECT_NEAR(dark[0], ICCEncoding::mediaRelative(grayRamp(21))[0].L, 0.1);
}

TEST(NegativeTRCGrayICC, NeutralTablesAndAliases) {
  const int g = 5;
  const auto profile = NegativeTRCGrayICCBuilder::makeProfileData(grayRamp(21), "neg", g, std::nullopt, false);
  EXPECT_EQ(profile, NegativeTRCGrayICCBuilder::makeProfileData(paperFirst(grayRamp(21)), "neg", g, std::nullopt, false));
  EXPECT_EQ(signatures(profile), (std::vector<std::string>{"desc", "wtpt", "A2B0", "B2A0", "cprt", "A2B1", "A2B2",
                                                           "B2A1", "B2A2"}));
  const auto tags = tagDirectory(profile);
  // Nine entries end at 128 + 4 + 9 × 12 = 240, and eight zero bytes bring the first tag to 248.
  EXPECT_EQ(tags[0].offset, 248u);
  EXPECT_TRUE(std::all_of(profile.begin() + 240, profile.begin() + 248, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(tags[5].offset, tags[2].offset);
  EXPECT_EQ(tags[6].size, tags[2].size);
  EXPECT_EQ(tags[2].size, tableSize(g));
  EXPECT_EQ(tags[3].size, tableSize(g));
  const std::size_t clut = tags[2].offset + 52 + 1536;
  const std::size_t last = clut + 6 * (std::size_t(g) * g * g - 1);
  // Walks the grid six bytes per node, the last node included, so no node may carry a tint even
  // though the ramp is slightly warm.
  for (std::size_t node = clut; node <= last; node += 6) {
    ASSERT_EQ(u16(profile, node + 2), 32768);
    ASSERT_EQ(u16(profile, node + 4), 32768);
  }
  // This builder stores L* as measured and not relative to the paper: 18 × 652.8 = 11750.4,
  // rounded to 11750. Inverting swaps the dark and light ends.
  EXPECT_EQ(u16(profile, clut), std::round(18.0 * 65280 / 100));
  EXPECT_EQ(u16(profile, last), std::round(95.0 * 65280 / 100));
  const auto inverted = NegativeTRCGrayICCBuilder::makeProfileData(grayRamp(21), "neg", g, std::nullopt, true);
  EXPECT_EQ(u16(inverted, clut), std::round(95.0 * 65280 / 100));
  EXPECT_EQ(u16(inverted, last), std::round(18.0 * 65280 / 100));
  const auto wtpt = tags[1].offset;
  // The ramp's paper has a* and b* of 1, but the white point keeps only its L*.
  EXPECT_EQ(ICCBytes(profile.begin() + wtpt, profile.begin() + wtpt + 20), ICCEncoding::xyzTag(95, 0, 0));

  for (bool invert : {false, true})
    for (bool withCurve : {false, true}) {
      const std::optional<std::vector<double>> curve = withCurve ? std::optional(gammaCurve(1.3)) : std::nullopt;
      const auto file =
          writeProfile(NegativeTRCGrayICCBuilder::makeProfileData(grayRamp(21), "neg", 17, curve, invert), "neg.icc");
      expectToolsAccept(file);
    }
}

TEST(ICCSaveActions, StandAloneSavesProposeTheirNames) {
  platform::ScriptedPresenter presenter;
  CurveFilesServices services;
  // One presenter plays both roles, so the panels and alerts of every save below are recorded in
  // the same object.
  services.alerts = &presenter;
  services.panels = &presenter;
  const auto neutral = testsupport::temporaryHome() / "neutral.icc";
  presenter.answerPanel({neutral});
  Gray::saveNeutralProfile(grayRamp(21), std::nullopt, services);
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "FW-Neutral.icc");
  EXPECT_EQ(platform::readFile(neutral), Gray::makeProfileData(grayRamp(21), "FW Neutral Output (LAB PCS + TRC)", 17, std::nullopt));

  const auto darkroom = testsupport::temporaryHome() / "darkroom.icc";
  presenter.answerPanel({darkroom});
  NegativeTRCGrayICCBuilder::saveWithPanel(grayRamp(21), std::nullopt, true, "Dark", 17, services);
  EXPECT_EQ(presenter.panelsShown().back().suggestedName, "Darkroom-Neg-TRC.icc");
  EXPECT_TRUE(std::filesystem::exists(darkroom));

  // A ramp the builder refuses shows no panel; a failed write says so.
  NegativeTRCGrayICCBuilder::saveWithPanel(grayRamp(15), std::nullopt, true, "Dark", 17, services);
  // Still the two panels from the saves above, so the 15-step ramp was refused before asking for a
  // place.
  EXPECT_EQ(presenter.panelsShown().size(), 2u);
  // The missing folder makes the write fail. One alert in total also shows that the refused ramp
  // raised none.
  presenter.answerPanel({testsupport::temporaryHome() / "missing" / "x.icc"});
  NegativeTRCGrayICCBuilder::saveWithPanel(grayRamp(21), std::nullopt, false, "Dark", 17, services);
  ASSERT_EQ(presenter.alertsShown().size(), 1u);
  EXPECT_EQ(presenter.alertsShown()[0].messageText, "Could not save file");
}
