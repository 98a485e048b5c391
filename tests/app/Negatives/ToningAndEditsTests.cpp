/*
 * Checks the colour side of the negatives code: tonal edits applied through a lookup cube,
 * conversion from XYZ to sRGB, gradient maps that tone a gray image, soft-proof ramps and toning
 * recipes. The numeric parts are tested directly on single values, the image parts by rendering a
 * tiny gray patch at 16 bits. Where an operation should leave its image alone, the tests compare
 * nodes, because equal nodes prove that no step was added. Recipes are also sent through JSON and
 * back, with damaged input expected to throw.
 */
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"
#include "VelinorApp/Negatives/ImageEditCube.hpp"
#include "VelinorApp/Negatives/ToningRecipe.hpp"
#include "platform/core/Error.hpp"
#include "platform/image/ImageContext.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

using app::ImageEdits;
using app::Levels;
using platform::Bitmap;
using platform::Image;
using platform::PixelFormat;
using shared::CIELab;

// The crop is needed because a constant image has no bounds. A flat 2 × 2 patch makes any pixel as
// good as another for sampling.
Image gray(double v) { return Image::constant({v, v, v, 1}).cropped({0, 0, 2, 2}); }

Bitmap render(const Image& image) {
  return platform::ImageContext(platform::WorkingSpace::sRGB).render(image, PixelFormat::rgba16);
}

struct TransferCase {
  const char* name;
  ImageEdits edits;
  double input;
  double expected;
};

// Starts from neutral edits and lets the callback change what the case is about, so the remaining
// controls cannot affect the result.
ImageEdits with(std::function<void(ImageEdits&)> f) {
  ImageEdits e;
  f(e);
  return e;
}

TEST(ImageEditCube, TransferFollowsTheFixedOrder) {
  // Contrast turns about 0.5, so 0.6 becomes 0.5 + 2 · 0.1 = 0.7. The shadows value is 0.25 + 0.5
  // · 1.8 · 0.25 · 0.75³, and highlights mirror it at 0.75. The second tone curve lists its points
  // out of order and must still give the smooth curve through the sorted ones.
  const std::vector<TransferCase> cases = {
      {"neutral clamps high", {}, 1.3, 1},
      {"neutral clamps low", {}, -0.2, 0},
      {"brightness", with([](auto& e) { e.brightness = 0.1; }), 0.2, 0.3},
      {"brightness clamps", with([](auto& e) { e.brightness = 0.1; }), 0.95, 1},
      {"contrast low", with([](auto& e) { e.contrast = 2; }), 0.25, 0},
      {"contrast high", with([](auto& e) { e.contrast = 2; }), 0.6, 0.7},
      {"shadows", with([](auto& e) { e.shadows = 0.5; }), 0.25, 0.344921875},
      {"highlights", with([](auto& e) { e.highlights = -0.5; }), 0.75, 0.655078125},
      {"levels gamma", with([](auto& e) { e.levels = Levels{0.1, 0.9, 2, 0, 1}; }), 0.5, 0.7071067811865476},
      {"levels below black", with([](auto& e) { e.levels = Levels{0.1, 0.9, 2, 0, 1}; }), 0.05, 0},
      {"levels without range", with([](auto& e) { e.levels = Levels{0.5, 0.5, 1, 0, 1}; }), 0.5000001, 0.1},
      {"tone curve low", with([](auto& e) { e.toneCurve = std::vector<app::Point>{{0, 0}, {0.5, 0.7}, {1, 1}}; }),
       0.25, 0.375},
      {"tone curve high", with([](auto& e) { e.toneCurve = std::vector<app::Point>{{1, 1}, {0, 0}, {0.5, 0.7}}; }),
       0.75, 0.875},
      {"NaN brightness counts as set and stays in range", with([](auto& e) { e.brightness = NAN; }), 0.5, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(app::imageEditsTransfer(c.edits, c.input), c.expected, 1e-5) << c.name;
  // Overshoot between points is clamped by the curve, not limited by slopes.
  EXPECT_NEAR(app::toneCurveValue({{0, 0}, {0.1, 0.9}, {0.2, 0.9}, {1, 1}}, 0.15), 0.9549, 1e-4);
}

TEST(ImageEditCube, TransferKeepsOnlyWhatTakesPart) {
  ImageEdits edits;
  edits.levels = Levels{};
  edits.toneCurve = std::vector<app::Point>{{0.3, 0.6}};
  // Default levels change nothing and a single point makes no curve, so both are left out of the
  // prepared transfer and cost nothing per value.
  const app::EditTransfer t = app::makeEditTransfer(edits);
  EXPECT_FALSE(t.levels);
  EXPECT_FALSE(t.curve);
  EXPECT_EQ(t.strength, 1.8);
}

TEST(ImageEditCube, NeutralEditsReturnTheSameImageOthersGoThroughTheCube) {
  const Image source = gray(0.5);
  EXPECT_EQ(app::applyImageEdits(ImageEdits{}, source).node(), source.node());
  ImageEdits present;
  present.levels = Levels{};
  // Levels that are present but hold their defaults still count as neutral.
  EXPECT_EQ(app::applyImageEdits(present, source).node(), source.node());

  // One tone-curve point is not neutral: the image goes through an identity cube.
  ImageEdits onePoint;
  onePoint.toneCurve = std::vector<app::Point>{{0.5, 0.5}};
  const Image cubed = app::applyImageEdits(onePoint, source);
  EXPECT_NE(cubed.node(), source.node());
  // The tolerance of 64 out of 65535 leaves room for the small error of passing through the cube.
  EXPECT_NEAR(render(cubed).component(0, 0, 0), render(source).component(0, 0, 0), 64);

  ImageEdits bright;
  bright.brightness = 0.25;
  const Bitmap out = render(app::applyImageEdits(bright, source));
  // Brightness is added to the encoded value, not to the light: 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(out.component(0, 0, 0) / 65535.0, 0.75, 0.002);
  EXPECT_EQ(out.component(0, 0, 0), out.component(0, 0, 2));

  const auto data = app::editCubeData([](double x) { return x; });
  // 33³ entries of four floats at 4 bytes each make 574992 bytes.
  EXPECT_EQ(data.size() * sizeof(float), 574'992u);
  // Red fastest: entry (r = 1, g = 0, b = 0) is the second.
  EXPECT_FLOAT_EQ(data[4], 1.0f / 32);
  EXPECT_FLOAT_EQ(data[5], 0);
}

TEST(XYZToSRGB, D50WhiteIsWhite) {
  // The inputs are on a 0 to 100 scale and relative to D50, while sRGB white is D65. Without
  // adapting the white point, this would come out yellowish rather than neutral.
  const auto white = app::xyzToSRGB(96.42, 100, 82.49);
  EXPECT_NEAR(white.red, 1, 0.001);
  EXPECT_NEAR(white.green, 1, 0.001);
  EXPECT_NEAR(white.blue, 1, 0.001);
  const auto black = app::xyzToSRGB(0, 0, 0);
  EXPECT_EQ(black.red, 0);
}

std::vector<CIELab> neutralRamp(int n, bool whiteFirst) {
  std::vector<CIELab> ramp;
  for (int i = 0; i < n; ++i) {
    // Needs n of at least 2, since n - 1 is the divisor. With 21 entries the lightness moves in
    // steps of 5.
    const double L = 100.0 * i / (n - 1);
    ramp.emplace_back(whiteFirst ? 100 - L : L, 0, 0);
  }
  return ramp;
}

TEST(FWGradientMapFilter, ResamplesConvertsAndSortsByLuminance) {
  app::FWGradientMapFilter filter;
  // Two colours are spread out to 256 entries. They are given light first on purpose, so that the
  // sort has something to do.
  const auto two = filter.gradientColors({CIELab(95, 0, 0), CIELab(10, 0, 0)});
  ASSERT_EQ(two.size(), 256u);
  EXPECT_LT(two.front().r, two.back().r);  // darkest first after sorting
  const auto wb = filter.gradientColors(neutralRamp(21, true));
  const auto bw = filter.gradientColors(neutralRamp(21, false));
  ASSERT_EQ(wb.size(), bw.size());
  // The direction of the measured ramp must not matter: both orders have to end in the same
  // gradient.
  for (std::size_t i = 0; i < wb.size(); ++i) EXPECT_NEAR(wb[i].g, bw[i].g, 1e-12);
  // A single colour has nothing to interpolate towards and stays a single entry.
  EXPECT_EQ(filter.gradientColors({CIELab(50, 10, 10)}).size(), 1u);

  // Out of gamut: unclamped in the colours, clamped in the strip.
  const auto vivid = filter.gradientColors({CIELab(50, 90, 0)});
  EXPECT_LT(vivid[0].g, 0);
  // 1.4 is cut to full scale, -0.3 to zero, and 0.5 lands on about 32768.
  const Bitmap strip = render(*filter.makeGradientImage({{1, 1.4, -0.3, 0.5}}));
  EXPECT_EQ(strip.component(0, 0, 0), 65535u);
  EXPECT_EQ(strip.component(0, 0, 1), 0u);
  EXPECT_NEAR(strip.component(0, 0, 2), 32768, 1);
}

TEST(FWGradientMapFilter, UpdateTonesTheImageAndKeepsTheOldOutputWithoutInputs) {
  app::FWGradientMapFilter filter;
  filter.update();
  EXPECT_FALSE(filter.outputImage);
  filter.inputImage = gray(0.5);
  // One colour is enough to tone an image; its positive a and b give the warm cast tested below.
  filter.inputLabArray = std::vector<CIELab>{CIELab(60, 20, 30)};
  filter.update();
  ASSERT_TRUE(filter.outputImage);
  const Bitmap toned = render(*filter.outputImage);
  EXPECT_GT(toned.component(0, 0, 0), toned.component(0, 0, 2));  // warm: more red than blue

  const auto previous = filter.outputImage->node();
  filter.inputLabArray = std::vector<CIELab>{};
  filter.update();
  // An empty list counts as a missing input, so the update returns early and the last good picture
  // stays in place. The same holds further down when the image is missing.
  EXPECT_EQ(filter.outputImage->node(), previous);
  filter.inputLabArray = std::vector<CIELab>{CIELab(60, 0, 0)};
  filter.inputImage.reset();
  filter.update();
  EXPECT_EQ(filter.outputImage->node(), previous);
}

TEST(SoftProofRamp, PairsLightnessWithMeasuredChroma) {
  std::vector<CIELab> corrected, measured;
  for (int i = 0; i < 21; ++i) corrected.emplace_back(100 - i * 4.5, 0, 0);
  for (int j = 0; j < 11; ++j) measured.emplace_back(j * 9.0, j, -j);  // dark first; sorted light first: b = 10 - j
  // Lightness comes from the corrected list, and a and b from the measured one after it is sorted
  // light first. Positions are scaled by 10 / 20, so entry 10 pairs with measured entry 5, where a
  // is 5, and entry 1 falls on 0.5, which rounds to entry 1, where a is 9.
  const auto ramp = app::softProofRamp(corrected, measured);
  ASSERT_EQ(ramp.size(), 21u);
  EXPECT_EQ(ramp[10].L, corrected[10].L);
  EXPECT_EQ(ramp[10].a, 10 - 5);
  EXPECT_EQ(ramp[1].a, 10 - 1);  // 0.5 rounds away from zero
  EXPECT_TRUE(app::softProofRamp({}, measured).empty());
  const std::vector<CIELab> unsorted{CIELab(10, 0, 0), CIELab(90, 0, 0)};
  // With nothing measured the corrected ramp passes through unchanged and is not reordered.
  EXPECT_EQ(app::softProofRamp(unsorted, {}), unsorted);
  // A single measurement supplies its a and b to both entries.
  EXPECT_EQ(app::softProofRamp(unsorted, {CIELab(50, 3, 4)})[1].b, 4);
}

TEST(ToningRecipe, EvaluatesTheBuiltInRecipes) {
  using R = app::ToningRecipe;
  struct Case {
    // A reference is enough here because the built-in recipes are static and outlive the table.
    const R& recipe;
    double at;
    std::array<double, 3> expected;
  };
  // Platinum maps lightness through its own curve, which holds its end values: -5 gives 14 and 120
  // gives 98. Selenium passes lightness straight through, even at -10 and 110, while its a and b
  // stop at the ends of the trajectory.
  const std::vector<Case> cases = {
      {R::neutral, 50, {50, 0, 0}},          {R::warmTone, 60, {60, 4.5, 13}},
      {R::platinum, 25, {34, 2.0556, 6.2222}}, {R::platinum, -5, {14, 1.5, 4}},
      {R::platinum, 120, {98, 1.1333, 4.2667}}, {R::cyanotype, 100, {99, -1.2, -5.6}},
      {R::cyanotype, 50, {58.5, -6.55, -26.6}}, {R::selenium, -10, {-10, 2.5, -5}},
      {R::selenium, 110, {110, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto got = c.recipe.color(c.at);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.expected[k], 1e-4) << c.recipe.name << " at " << c.at;
  }
  R given{"Steps", std::nullopt, {}, {{0, 10}, {50, 20}, {50, 40}, {100, 60}}};
  // Two points share the input 50, which makes a jump. At 50 itself the first one answers with 20;
  // just above, the second takes over, so 60 gives 40 + 20 · 10 / 50 = 44.
  EXPECT_EQ(given.color(50)[0], 20);
  EXPECT_NEAR(given.color(60)[0], 44, 1e-12);
  R shuffled = given;
  std::swap(shuffled.characteristicCurve[0], shuffled.characteristicCurve[3]);
  // Points are put in order before use. The two at 50 must keep their relative order, or 75 would
  // start from 20 and give 40 instead of 50.
  EXPECT_EQ(shuffled.color(75), given.color(75));
}

TEST(ToningRecipe, PresetsAreBuiltOnceFromAnyThread) {
  std::vector<const std::vector<app::ToningRecipe>*> seen(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start and each thread writes its own slot, so
  // no lock is needed.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &app::ToningRecipe::presets(); });
  for (auto& t : threads) t.join();
  // Equal addresses show that the callers share one list, which is read only after the joins.
  for (const auto* p : seen) EXPECT_EQ(p, seen[0]);
  ASSERT_EQ(seen[0]->size(), 5u);
  EXPECT_EQ((*seen[0])[4].name, "Cyanotype");
  EXPECT_EQ(*app::ToningRecipe::neutral.notes, "No toning \u2014 straight neutral gray through the paper profile.");
}

TEST(ToningRecipe, JSONRoundTripAndStrictReading) {
  const app::ToningRecipe bare{"Bare", std::nullopt, {{10, 1, 2}}, {}};
  const nlohmann::json json = bare.toJSON();
  EXPECT_FALSE(json.contains("notes"));
  EXPECT_EQ(app::ToningRecipe::fromJSON(json), bare);
  EXPECT_EQ(app::ToningRecipe::fromJSON(app::ToningRecipe::platinum.toJSON()), app::ToningRecipe::platinum);
  auto nullNotes = json;
  nullNotes["notes"] = nullptr;
  nullNotes["extra"] = 1;
  // A null note reads the same as an absent one, and unknown keys are ignored.
  EXPECT_EQ(app::ToningRecipe::fromJSON(nullNotes), bare);
  for (const char* key : {"name", "trajectory", "characteristicCurve"}) {
    auto missing = json;
    missing.erase(key);
    EXPECT_THROW(app::ToningRecipe::fromJSON(missing), platform::DecodingError) << key;
  }
  auto wrongType = json;
  // A number written as a string is refused, not converted.
  wrongType["trajectory"][0]["L"] = "10";
  EXPECT_THROW(app::ToningRecipe::fromJSON(wrongType), platform::DecodingError);
  auto missingB = json;
  missingB["trajectory"][0].erase("b");
  EXPECT_THROW(app::ToningRecipe::fromJSON(missingB), platform::DecodingError);
}

}  // namespace
