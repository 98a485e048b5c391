// What a multi-ink gray curve prints: measured ink strips go through the whole
// builder (classification, partition, linearization), and the ink values of
// its final curve are printed through the strips they were built from.

#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/Linearization/v2CustomCurveCreationManager.hpp"
#include "tests/app/Linearization/PrintedLinearity.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace app;
using linearization_test::largestDistanceFromLinear;

namespace {

using Lightness = std::function<double(double)>;  // L* at ink 0 … 1

// A black ink that darkens fast in its first drops.
const Lightness black = [](double u) { return 95 - 78 * (1 - std::pow(1 - std::clamp(u, 0.0, 1.0), 2.2)); };
// A light ink is the black diluted: u of it prints as strength × u of black.
Lightness diluted(double strength) {
  return [strength](double u) { return black(strength * std::clamp(u, 0.0, 1.0)); };
}

// A strip as the builder holds it: 101 readings from no ink to full ink.
std::vector<shared::CIELab> strip(const Lightness& ink) {
  std::vector<shared::CIELab> lab;
  for (int k = 0; k <= 100; ++k) lab.emplace_back(ink(k / 100.0), 0, 0);
  return lab;
}

// The black amount that prints as dark as L*.
double blackEquivalent(double lightness) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (black(mid) > lightness ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

struct Ink {
  std::string name;  // as the builder names the strip
  Lightness lightness;
};

// Each ink darkens as much as its black equivalent; the equivalents add.
std::vector<double> printed(const std::vector<std::vector<double>>& quad, const std::vector<Ink>& inks) {
  std::vector<double> lightness;
  for (std::size_t j = 0; j < 256; ++j) {
    double equivalent = 0;
    for (const auto& ink : inks) {
      const int slot = inkChannelIndex(ink.name, PrinterModelType::P800);
      const double amount = quad[static_cast<std::size_t>(slot)][j] / 65535;
      equivalent += blackEquivalent(ink.lightness(amount));
    }
    lightness.push_back(black(std::min(equivalent, 1.0)));
  }
  return lightness;
}

}  // namespace

TEST(MultiInkLinearity, FinalGrayCurvePrintsLinearLightnessBeforeGamma) {
  struct Case {
    std::string name;
    std::vector<Ink> inks;
  };
  const Case cases[] = {
      {"one ink", {{"Black", black}}},
      {"three inks", {{"Black", black}, {"Light Black", diluted(0.45)}, {"Light Light Black", diluted(0.2)}}},
  };
  for (const auto& c : cases) {
    v2CustomCurveCreationManager manager;
    manager.withManager([](auto& m) { return m.dotGainGamma = 1.0; });
    std::vector<std::vector<shared::CIELab>> strips;
    for (const auto& ink : c.inks) strips.push_back(strip(ink.lightness));
    manager.makeInkChannels(strips);
    manager.withManager([&](auto& m) {
      for (std::size_t i = 0; i < c.inks.size(); ++i) EXPECT_EQ(m.originalInkChannels[i]->inkName, c.inks[i].name);
      ASSERT_TRUE(m.finalOutputQuad) << c.name;
      const auto lightness = printed(*m.finalOutputQuad, c.inks);
      EXPECT_NEAR(lightness.front(), 95, 0.01) << c.name;
      EXPECT_LT(lightness.back(), 25) << c.name;
      EXPECT_LE(largestDistanceFromLinear(lightness), 2.0) << c.name;
      for (std::size_t j = 1; j < 256; ++j) EXPECT_LE(lightness[j], lightness[j - 1] + 1e-9) << c.name << " " << j;
    });
  }
}
