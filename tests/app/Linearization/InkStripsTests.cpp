#include "LinearizationTestSupport.hpp"
#include "VelinorApp/Linearization/InkChannelClassifier.hpp"
#include "VelinorApp/Linearization/InkStripSeparation.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace app;
using namespace linearization_test;

namespace {

std::vector<std::string> locations(std::size_t inks, bool strided) {
  std::vector<std::string> texts;
  for (std::size_t a = 0; a < (strided ? 21 : inks); ++a)
    for (std::size_t b = 0; b < (strided ? inks : 21); ++b) {
      const std::size_t ink = strided ? b : a;
      const std::size_t step = strided ? a : b;
      texts.push_back(std::string(1, static_cast<char>('A' + ink)) + std::to_string(step + 1));
    }
  return texts;
}

// A strip of 21 patches from L* 95 to `dark` with a constant chroma at a hue.
std::shared_ptr<v2InkChannelSettings> strip(double dark, double chroma, double hue, double bOffset = 0) {
  auto s = std::make_shared<v2InkChannelSettings>();
  const double radians = hue * std::numbers::pi / 180;
  for (int i = 0; i < 21; ++i) {
    const double f = i / 20.0;
    s->measurements.emplace_back(95 + (dark - 95) * f, chroma * f * std::cos(radians),
                                 chroma * f * std::sin(radians) + bOffset);
  }
  s->densityRange = 95 - dark;
  return s;
}

std::shared_ptr<v2InkChannelSettings> neutral(double dark, double meanB) { return strip(dark, 0, 0, meanB); }

std::vector<std::string> names(const InkChannelClassifier& c) {
  std::vector<std::string> out;
  for (const auto& r : c.classifications) out.push_back(r.name);
  return out;
}

std::vector<CurveType> roles(const InkChannelClassifier& c) {
  std::vector<CurveType> out;
  for (const auto& r : c.classifications) out.push_back(r.curve);
  return out;
}

std::vector<std::string> sampleLocations(const std::string& fixtureName) {
  shared::ArgyllCIELab reader(measurementFile(fixtureName).measurementData, shared::MeasurementDataUsage::Partitioning);
  reader.processMeasurements();
  std::vector<std::string> texts;
  for (const auto& sample : reader.allLocatedSamples) texts.push_back(sample.sampleName);
  return texts;
}

}  // namespace

TEST(InkStripSeparation, SampleLocationHints) {
  EXPECT_EQ(parseSampleLocations(locations(3, false), 3), InkSeparationLayout::rowMajor);
  EXPECT_EQ(parseSampleLocations(locations(3, true), 3), InkSeparationLayout::strided);
  auto quoted = locations(3, true);
  quoted[4] = "  \"" + quoted[4] + "\" \n";
  EXPECT_EQ(parseSampleLocations(quoted, 3), InkSeparationLayout::strided);
  for (const std::string bad : {"A", "17", "A1x", ""}) {
    auto texts = locations(3, false);
    texts[5] = bad;
    EXPECT_EQ(parseSampleLocations(texts, 3), std::nullopt) << bad;
  }
  EXPECT_EQ(parseSampleLocations(locations(1, false), 1), std::nullopt);
  EXPECT_EQ(parseSampleLocations(locations(3, false), 2), std::nullopt);

  // What the Argyll files carry.
  EXPECT_EQ(parseSampleLocations(sampleLocations("kcmy-strips-rowmajor.ti3"), 4), InkSeparationLayout::rowMajor);
  EXPECT_EQ(parseSampleLocations(sampleLocations("kcmy-strips-strided.ti3"), 4), InkSeparationLayout::strided);
}

TEST(InkStripSeparation, LayoutsGuessesAndOrientation) {
  // 64 patches: three inks, the last patch ignored; ink 1 of each layout.
  std::vector<shared::CIELab> m;
  for (int i = 0; i < 64; ++i) m.emplace_back(i, 0, 0);
  const auto rows = separateInks(m, InkSeparationLayout::rowMajor, false);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 101u);
  EXPECT_NEAR(rows[1].front().L, 21, 1e-9);
  const auto strides = separateInks(m, InkSeparationLayout::strided, false);
  EXPECT_NEAR(strides[1].front().L, 1, 1e-9);
  EXPECT_NEAR(strides[1][100].L, 1 + 60 * 100.0 / 101, 0.2);
  EXPECT_TRUE(separateInks(std::vector<shared::CIELab>(20), std::nullopt, false).empty());

  // Positive work without hint: nearly equal first patches mean strided.
  std::vector<shared::CIELab> guess(42, shared::CIELab(50, 0, 0));
  guess[0].L = 95;
  guess[1].L = 94;
  EXPECT_NEAR(separateInks(guess, std::nullopt, false)[1].front().L, 94, 1e-9);
  guess[1].L = 80;
  EXPECT_NEAR(separateInks(guess, std::nullopt, false)[1].front().L, 50, 1e-9);  // patch 21

  std::vector<shared::CIELab> lightToDark;
  for (int i = 0; i < 21; ++i) lightToDark.emplace_back(90 - 4.0 * i, 0, 0);
  EXPECT_EQ(orientForDN(lightToDark, 0).front().L, 10);
  std::vector<shared::CIELab> flat(21, shared::CIELab(50, 0, 0));
  flat[20].L = 49.4;
  flat[19].L = 49.4;
  flat[18].L = 49.4;
  EXPECT_EQ(orientForDN(flat, 0), flat);
  EXPECT_EQ(inferDNSeparationLayout(lightToDark, 1), InkSeparationLayout::rowMajor);

  // Noise-sized wiggles are evened out; a bend larger than noise keeps most
  // of itself.
  const std::pair<std::vector<double>, std::vector<double>> smoothing[] = {
      {{1, 1.6, 1, 1.6}, {1, 1.2, 1.4, 1.6}},
      {{1, 4, 1, 4}, {1, 3.5, 1.5, 4}},
  };
  for (const auto& [values, smoothed] : smoothing)
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(smoothedColumn(values)[i], smoothed[i], 1e-12) << i;
}

TEST(InkStripSeparation, InfersTheDNLayoutFromSmoothness) {
  // Four inks laid out step after step: the strided reading is smooth.
  std::vector<shared::CIELab> m;
  for (int step = 0; step < 21; ++step)
    for (int ink = 0; ink < 4; ++ink) m.emplace_back(10 + step * (3.0 + ink), 0, 0);
  EXPECT_EQ(inferDNSeparationLayout(m, 4), InkSeparationLayout::strided);
  std::vector<shared::CIELab> rows;
  for (int ink = 0; ink < 4; ++ink)
    for (int step = 0; step < 21; ++step) rows.emplace_back(10 + step * (3.0 + ink), 0, 0);
  EXPECT_EQ(inferDNSeparationLayout(rows, 4), InkSeparationLayout::rowMajor);
}

TEST(InkChannelClassifier, PiezoProLayouts) {
  std::vector<std::shared_ptr<v2InkChannelSettings>> four{neutral(10, 0), neutral(30, 0), neutral(50, 0),
                                                          neutral(70, 0)};
  const InkChannelClassifier warm(four, "Study PZP warm.txt", true);
  EXPECT_EQ(warm.detectedPiezoProLayout, PiezoProInkLayout::singleWarm);
  EXPECT_EQ(names(warm), (std::vector<std::string>{"Black", "Magenta", "Light Magenta", "Yellow"}));
  EXPECT_EQ(roles(warm), std::vector<CurveType>(4, CurveType::GrayCurve1));

  auto five = four;
  five.push_back(neutral(80, 0));
  const InkChannelClassifier cool(five, "piezo pro cool 5.csv", true);
  EXPECT_EQ(cool.detectedPiezoProLayout, PiezoProInkLayout::singleCool);
  EXPECT_EQ(names(cool), (std::vector<std::string>{"Black", "Cyan", "Light Cyan", "Light Black", "Green"}));
  EXPECT_EQ(roles(cool), std::vector<CurveType>(5, CurveType::GrayCurve2));

  // Both markers: no marker, and the colour classification runs.
  const InkChannelClassifier mixed(four, "pzp warm ct.txt", true);
  EXPECT_EQ(mixed.detectedPiezoProLayout, std::nullopt);
  EXPECT_EQ(names(mixed)[0], "Black");
  EXPECT_EQ(names(mixed)[1], "Light Black");
  EXPECT_EQ(InkChannelClassifier(four, "Study PZP warm.txt", false).detectedPiezoProLayout, std::nullopt);

  // Ten strips, strip 5 not a repeat of strip 0 (mean L* 1.6 apart).
  std::vector<std::shared_ptr<v2InkChannelSettings>> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(neutral(10 + 7.0 * i, 0));
  ten[5] = neutral(10, 0);
  for (auto& lab : ten[5]->measurements) lab.L += 1.6;
  const InkChannelClassifier legacy(ten, "target.txt", true);
  EXPECT_EQ(legacy.detectedPiezoProLayout, PiezoProInkLayout::legacyQTRSlotOrder);
  EXPECT_EQ(legacy.classifications[0], (InkChannelClassifier::Result{"Black", CurveType::SharedGrayInk}));
  EXPECT_EQ(legacy.classifications[7], (InkChannelClassifier::Result{"Light Light Black", CurveType::NotUsed}));

  // A repeated black with a marker: dual, the warm black first.
  for (auto& lab : ten[5]->measurements) lab.L -= 1.0;
  const InkChannelClassifier dual(ten, "pzp warm.txt", true);
  EXPECT_EQ(dual.detectedPiezoProLayout, PiezoProInkLayout::dualWarmFirst);
  EXPECT_EQ(dual.detectedInkset, InksetType::Dual);
  EXPECT_EQ(dual.classifications[0].curve, CurveType::GrayCurve1);
  EXPECT_EQ(dual.classifications[5], (InkChannelClassifier::Result{"Black", CurveType::GrayCurve2}));
  EXPECT_EQ(InkChannelClassifier(ten, "pzp cool.txt", true).classifications[0].curve, CurveType::GrayCurve2);
  EXPECT_EQ(InkChannelClassifier(ten, "pzp.txt", true).detectedPiezoProLayout, std::nullopt);
}

// Strips whose printing channels the chart tells: each is named by its
// channel, whatever its density, with the role its colour gives; a layout
// guessed from slot order gives way, one the file name claims does not.
TEST(InkChannelClassifier, KnownChannelsNameTheirStrips) {
  using Names = std::vector<std::string>;
  // Five grays on K, LC, LM, LK and LLK, the second not the second darkest.
  const std::vector<std::shared_ptr<v2InkChannelSettings>> grays{neutral(20, 0), neutral(55, 0), neutral(70, 0),
                                                                 neutral(35, 0), neutral(85, 0)};
  const std::vector<std::optional<std::string>> channels{"Black", "Light Cyan", "Light Magenta", "Light Black",
                                                         "Light Light Black"};
  const InkChannelClassifier placed(grays, "Ink Separation Target.ti3", true, channels);
  EXPECT_EQ(names(placed), (Names{"Black", "Light Cyan", "Light Magenta", "Light Black", "Light Light Black"}));
  EXPECT_EQ(roles(placed), std::vector<CurveType>(5, CurveType::GrayCurve1));
  // Unknown channels: named by density.
  EXPECT_EQ(names(InkChannelClassifier(grays, "Ink Separation Target.ti3", true))[3], "Light Black");
  // A toner keeps its role under its channel's name; a strip with no known
  // channel keeps its density name.
  const std::vector<std::shared_ptr<v2InkChannelSettings>> mixed{neutral(20, 0), strip(60, 40, 200), neutral(50, 0)};
  const InkChannelClassifier toned(mixed, std::nullopt, true, {"Black", "Light Cyan", std::nullopt});
  EXPECT_EQ(names(toned), (Names{"Black", "Light Cyan", "Light Black"}));
  EXPECT_EQ(roles(toned), (std::vector<CurveType>{CurveType::GrayCurve1, CurveType::TonerCurve1, CurveType::GrayCurve1}));

  // Eight strips in slot order would be guessed as the legacy layout; the
  // chart's channels win. A file named for a layout keeps it.
  std::vector<std::shared_ptr<v2InkChannelSettings>> eight;
  std::vector<std::optional<std::string>> eightChannels;
  for (int i = 0; i < 8; ++i) eight.push_back(neutral(10 + 9.0 * i, 0)), eightChannels.push_back("Ink " + std::to_string(i));
  const InkChannelClassifier slots(eight, "target.txt", true, eightChannels);
  EXPECT_EQ(slots.detectedPiezoProLayout, std::nullopt);
  EXPECT_EQ(names(slots)[1], "Ink 1");
  const std::vector<std::shared_ptr<v2InkChannelSettings>> four(grays.begin(), grays.begin() + 4);
  const InkChannelClassifier named(four, "Study PZP warm.txt", true, {"Black", "Light Cyan", "Light Magenta", "Light Black"});
  EXPECT_EQ(names(named), (Names{"Black", "Magenta", "Light Magenta", "Yellow"}));
}

TEST(InkChannelClassifier, NeutralSetsSplitByWarmth) {
  struct Case {
    std::vector<double> meanB;
    bool dual;
    std::vector<CurveType> roles;
  };
  using C = CurveType;
  const std::vector<Case> cases{
      {{-3, -2.5, -2, 3, 3.5, 4}, true, {C::GrayCurve1, C::GrayCurve1, C::GrayCurve1, C::GrayCurve2, C::GrayCurve2, C::GrayCurve2}},
      {{3, -3, 2.5, -2.8}, true, {C::GrayCurve2, C::GrayCurve1, C::GrayCurve2, C::GrayCurve1}},
      {{-3, 2, 4}, false, {C::GrayCurve1, C::GrayCurve1, C::GrayCurve1}},
      {{-3, -2, 0, 4}, false, std::vector<C>(4, C::GrayCurve1)},  // largest gap 4, below 4.5
  };
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<v2InkChannelSettings>> strips;
    for (std::size_t i = 0; i < c.meanB.size(); ++i) strips.push_back(neutral(10 + 10.0 * static_cast<double>(i), c.meanB[i]));
    const InkChannelClassifier classifier(strips, std::nullopt, false);
    EXPECT_EQ(classifier.detectedInkset.has_value(), c.dual);
    EXPECT_EQ(roles(classifier), c.roles);
  }
  // Within a set, the widest range is "Black", then "Light Black".
  const InkChannelClassifier one({neutral(60, 0), neutral(10, 0), neutral(40, 0)}, std::nullopt, false);
  EXPECT_EQ(names(one), (std::vector<std::string>{"Light Light Black", "Black", "Light Black"}));
}

TEST(InkChannelClassifier, ColourFamiliesAndTonerRoles) {
  struct Case {
    double chroma;
    double hue;
    std::string name;
  };
  for (const Case& c : {Case{16, 200, "Cyan"}, Case{15.99, 200, "Black"}, Case{30, 135, "Cyan"},
                        Case{30, 290, "Magenta"}, Case{30, 44.9, "Magenta"}, Case{30, 45, "Yellow"},
                        Case{30, 134.9, "Yellow"}}) {
    const InkChannelClassifier classifier({strip(40, c.chroma, c.hue)}, std::nullopt, false);
    EXPECT_EQ(names(classifier), std::vector<std::string>{c.name}) << c.chroma << " " << c.hue;
  }
  const InkChannelClassifier my({strip(60, 40, 90), strip(40, 40, 350), strip(50, 40, 0)}, std::nullopt, false);
  EXPECT_EQ(names(my), (std::vector<std::string>{"Yellow", "Magenta", "Light Magenta"}));
  EXPECT_EQ(roles(my), (std::vector<CurveType>{CurveType::TonerCurve2, CurveType::TonerCurve1, CurveType::TonerCurve1}));

  EXPECT_TRUE(InkChannelClassifier::isYellowStrip(*strip(60, 40, 90)));
  EXPECT_FALSE(InkChannelClassifier::isYellowStrip(*strip(60, 10, 90)));
  EXPECT_FALSE(InkChannelClassifier::isYellowStrip(v2InkChannelSettings{}));
  EXPECT_TRUE(InkChannelClassifier({}, std::nullopt, true).classifications.empty());
  // A strip without measurements is neutral.
  EXPECT_EQ(InkChannelClassifier({std::make_shared<v2InkChannelSettings>()}, std::nullopt, false).classifications[0].name,
            "Black");
}

namespace {

// An ink strip of 101 readings printed on a paper of the given a*, b*: the
// ink's own colour grows with coverage, and the paper's tint shows through
// in proportion to the light the ink lets through.
std::vector<shared::CIELab> printedStrip(double darkL, double inkA, double inkB, double paperA, double paperB) {
  std::vector<shared::CIELab> lab;
  for (int k = 0; k <= 100; ++k) {
    const double coverage = 1 - std::pow(1 - k / 100.0, 2);
    const double L = 95 + (darkL - 95) * coverage;
    const double through = (L + 16) / (95 + 16);
    lab.emplace_back(L, inkA * coverage + paperA * through, inkB * coverage + paperB * through);
  }
  return lab;
}

}  // namespace

TEST(InkChannelClassifier, NeutralInkOnBrightPaperIsTheBlackOfTheGrayCurve) {
  // Paper with optical brighteners reads bluish: chroma 18.8 at hue 261°.
  for (const auto& [paperA, paperB] : {std::pair{0.0, 0.0}, std::pair{-3.0, -18.6}}) {
    v2CustomCurveCreationManager manager;
    manager.makeInkChannels({printedStrip(15, 0, 0, paperA, paperB), printedStrip(55, -37, -50, paperA, paperB),
                             printedStrip(48, 74, -3, paperA, paperB), printedStrip(88, -5, 90, paperA, paperB)});
    manager.withManager([&](auto& m) {
      std::vector<std::string> names;
      for (const auto& channel : m.originalInkChannels) names.push_back(channel->inkName.value_or(""));
      EXPECT_EQ(names, (std::vector<std::string>{"Black", "Cyan", "Magenta", "Yellow"})) << paperB;
      ASSERT_EQ(m.grayCurve1InkChannelSettings.size(), 1u) << paperB;
      EXPECT_EQ(m.grayCurve1InkChannelSettings[0], m.originalInkChannels[0]) << paperB;
      // The black strip's curve is in the K channel of the .quad, the cyan
      // strip's alone in C.
      ASSERT_TRUE(m.grayCurve1Partition && m.grayCurve1Partition->positionedQuadArray) << paperB;
      const auto& gray = *m.grayCurve1Partition->positionedQuadArray;
      EXPECT_GT(gray[0].back(), 30000) << paperB;
      for (std::size_t slot = 1; slot < gray.size(); ++slot)
        EXPECT_EQ(*std::max_element(gray[slot].begin(), gray[slot].end()), 0) << paperB << " " << slot;
      ASSERT_TRUE(m.tonerCurve1Partition && m.tonerCurve1Partition->positionedQuadArray) << paperB;
      const auto& cyan = *m.tonerCurve1Partition->positionedQuadArray;
      EXPECT_GT(*std::max_element(cyan[1].begin(), cyan[1].end()), 0) << paperB;
      EXPECT_EQ(*std::max_element(cyan[0].begin(), cyan[0].end()), 0) << paperB;
    });
  }
}

TEST(InkChannelClassifier, WarmAndCoolBlacksOnBrightPaper) {
  // Neutral inks lean warm or cool by a few b* of their own; a bright paper
  // shows through the light inks more than through the dark ones. The names
  // and roles follow the inks, whatever the paper, and no .quad slot is
  // asked for more than a .quad value holds, though in positive work the two
  // gray curves' blacks add in slot 0.
  struct Ink {
    double darkL, a, b;
  };
  struct Case {
    const char* title;
    std::vector<Ink> inks;
    bool dual;
    std::vector<std::string> names;
    std::vector<CurveType> roles;
  };
  using C = CurveType;
  const Case cases[] = {
      {"two warm and two cool",
       {{15, 0, -6}, {50, 0, -5}, {16, 1, 6}, {52, 1, 5}},
       true,
       {"Black", "Light Black", "Black", "Light Black"},
       {C::GrayCurve1, C::GrayCurve1, C::GrayCurve2, C::GrayCurve2}},
      {"five neutral",
       {{12, 0, 0}, {18, 0, 0}, {55, 0, 0}, {70, 0, 0}, {80, 0, 0}},
       false,
       {"Black", "Light Black", "Light Light Black", "Light Light Light Black", "Light Light Light Light Black"},
       std::vector<C>(5, C::GrayCurve1)},
  };
  for (const auto& c : cases)
    for (const auto& [paperA, paperB] : {std::pair{0.0, 0.0}, std::pair{-3.0, -18.6}}) {
      std::vector<std::vector<shared::CIELab>> strips;
      for (const auto& ink : c.inks) strips.push_back(printedStrip(ink.darkL, ink.a, ink.b, paperA, paperB));
      v2CustomCurveCreationManager manager;
      manager.makeInkChannels(strips);
      manager.withManager([&](auto& m) {
        const std::string title = std::string(c.title) + " on paper b* " + std::to_string(paperB);
        EXPECT_EQ(m.inkset == InksetType::Dual, c.dual) << title;
        std::vector<std::string> names;
        for (const auto& channel : m.originalInkChannels) names.push_back(channel->inkName.value_or(""));
        EXPECT_EQ(names, c.names) << title;
        for (std::size_t i = 0; i < c.roles.size(); ++i) {
          const auto& list = c.roles[i] == C::GrayCurve1 ? m.grayCurve1InkChannelSettings : m.grayCurve2InkChannelSettings;
          EXPECT_NE(std::find(list.begin(), list.end(), m.originalInkChannels[i]), list.end()) << title << " " << i;
        }
        ASSERT_TRUE(m.finalOutputQuad) << title;
        const auto& quad = *m.finalOutputQuad;
        for (const auto& channel : quad)
          for (double v : channel) ASSERT_LE(v, 65535) << title;
        // Black ink in K and light black in LK, rising to the end.
        EXPECT_GT(quad[0][255], 30000) << title;
        EXPECT_GT(*std::max_element(quad[6].begin(), quad[6].end()), 10000) << title;
        for (std::size_t slot : {1, 2, 3, 4, 5})
          EXPECT_EQ(*std::max_element(quad[slot].begin(), quad[slot].end()), 0) << title << " slot " << slot;
      });
    }
}

TEST(InkStripReview, DirectionNoiseAndBlankStrips) {
  // A 21-step strip from L* `from` to `to`, one reading moved by `bump`.
  const auto ramp = [](double from, double to, std::size_t at = 0, double bump = 0) {
    std::vector<shared::CIELab> patches;
    for (std::size_t k = 0; k < 21; ++k) patches.emplace_back(from + (to - from) * double(k) / 20, 0.3, -1);
    patches[at].L += bump;
    return patches;
  };
  // Flat at the paper for seven patches, then falling; one toe reading back.
  const auto toe = [](double back) {
    std::vector<shared::CIELab> patches(7, shared::CIELab(95, 0.3, -1));
    for (std::size_t k = 7; k < 21; ++k) patches.emplace_back(95 - 4.5 * double(k - 6), 0.3, -1);
    patches[4].L += back;
    return patches;
  };
  // One reading above the paper, one below.
  const auto blotched = [](std::vector<shared::CIELab> patches) {
    patches[3].L += 1.7, patches[15].L -= 1.7;
    return patches;
  };
  // Six strips of paper, then the strips given, all read with noise of
  // 0.45 L* (a fixed draw).
  const auto noisy = [&](std::vector<std::vector<shared::CIELab>> inked) {
    std::vector<std::vector<shared::CIELab>> strips(6, ramp(95, 95));
    strips.insert(strips.end(), inked.begin(), inked.end());
    std::uint32_t state = 7;
    const auto uniform = [&] { return double((state = state * 1664525u + 1013904223u) >> 8) / 16777216.0; };
    for (auto& patches : strips)
      for (auto& patch : patches)
        patch.L += 0.45 * std::sqrt(-2 * std::log(1 - uniform())) * std::cos(2 * std::numbers::pi * uniform());
    return strips;
  };
  // Two halves of a ramp, the second starting 20 L* above where the first ends.
  std::vector<shared::CIELab> outOfOrder = ramp(95, 30);
  for (std::size_t k = 11; k < 21; ++k) outOfOrder[k].L += 20;
  struct Case {
    const char* what;
    std::vector<std::vector<shared::CIELab>> strips;
    bool isDN;
    std::optional<std::string> refusal;  // the start of the reason
    std::vector<std::size_t> blank;
  };
  const Case cases[] = {
      {"light to dark", {ramp(95, 20), ramp(95, 50)}, false, std::nullopt, {}},
      {"a reading back by the noise", {ramp(95, 20, 10, 4.7)}, false, std::nullopt, {}},
      {"a reading back by more", {ramp(95, 20, 10, 5.2)}, false, "Strip 1 of 1 (patches 1\u201321) falls and rises", {}},
      {"back by more after the darkest reading", {ramp(95, 20, 20, 5)}, false, std::nullopt, {}},
      {"dark to light in positive work", {ramp(20, 95), ramp(50, 95)}, false,
       "Strip 1 of 2 (patches 1\u201321) runs from dark to light (L* 20.0 to 95.0).", {}},
      {"dark to light, all alike, in DN work", {ramp(20, 95), ramp(50, 95)}, true, std::nullopt, {}},
      {"one the other way in DN work", {ramp(20, 95), ramp(95, 50)}, true,
       "Strip 2 of 2 (patches 22\u201342) runs from light to dark (L* 95.0 to 50.0), the other way", {}},
      {"a strip without ink", {ramp(95, 20), ramp(95.2, 94.8), ramp(95, 40)}, true, std::nullopt, {1}},
      {"no strip with ink", {ramp(95.2, 94.8), ramp(95, 94)}, false, "No strip carries a ramp", {0, 1}},
      // Read with noise: six strips of paper, then strips with ink.
      {"a flat toe back by 1.4 among noisy readings", noisy({toe(1.4)}), true, std::nullopt, {0, 1, 2, 3, 4, 5}},
      {"noisy paper spanning more than 3", noisy({ramp(95, 40), blotched(ramp(95, 95))}), true, std::nullopt, {0, 1, 2, 3, 4, 5, 7}},
      {"a strip out of order among noisy readings", noisy({outOfOrder}), true,
       "Strip 7 of 7 (patches 127\u2013147) falls and rises", {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto review = reviewInkStrips(c.strips, InkSeparationLayout::rowMajor, c.isDN);
    EXPECT_EQ(review.refusal.has_value(), c.refusal.has_value()) << review.refusal.value_or("");
    if (c.refusal && review.refusal) {
      EXPECT_EQ(review.refusal->rfind(*c.refusal, 0), 0u) << *review.refusal;
    }
    EXPECT_EQ(review.blankStrips, c.blank);
  }
  EXPECT_EQ(inkStripName(1, 3, InkSeparationLayout::strided), "strip 2 of 3 (every 3rd patch from patch 2)");
  // A reading back by more than 1 L* within the noise loads, and is told.
  const auto toeStrips = noisy({toe(1.4)});
  EXPECT_NEAR(readingNoise(toeStrips), 0.45, 0.1);
  const auto toeReview = reviewInkStrips(toeStrips, InkSeparationLayout::rowMajor, true);
  ASSERT_TRUE(toeReview.noiseNote);
  EXPECT_EQ(toeReview.noiseNote->rfind("Strip 7 of 7 (patches 127\u2013147) falls and rises: L* ", 0), 0u)
      << *toeReview.noiseNote;
  const auto paper = noisy({ramp(95, 40), blotched(ramp(95, 95))});
  double low = 100, high = 0;
  for (const auto& patch : paper.back()) low = std::min(low, patch.L), high = std::max(high, patch.L);
  EXPECT_GT(high - low, blankStripRange);
  EXPECT_FALSE(reviewInkStrips({ramp(95, 20, 10, 4.7)}, InkSeparationLayout::rowMajor, false).noiseNote);
}
