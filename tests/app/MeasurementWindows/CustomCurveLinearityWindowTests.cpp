// What the negative window's gray curve prints when its inks are not
// dilutions of one another: a measurement of inks with ramps of their own
// shapes is opened in the window, and the ink values of the curve it builds
// are printed through the inks themselves, under two ways inks can mix.

#include "VelinorApp/CurveMath/InkChannelIndex.hpp"
#include "VelinorApp/MeasurementWindows/ui/v2CustomCurveCreationViewController.hpp"
#include "platform/core/Numbers.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/ui/TestHarness.hpp"
#include "tests/app/Linearization/PrintedLinearity.hpp"
#include "tests/app/MeasurementWindows/CustomCurveTestSupport.hpp"
#include "tests/app/MeasurementWindows/MeasurementWindowsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace app;
using customcurve_test::lightnessOf;
using customcurve_test::luminance;
using linearization_test::largestDistanceFromLinear;

namespace {

// The print's L* through a negative carrying ink amount 0 … 1: no ink lets
// the whole exposure through (the process's deepest tone, L* 12), ink holds
// it back. Each ink lightens the print by a density of its own shape: the
// black nearly in proportion to its amount (2.5 % ahead at half), as a
// negative's ink does; one light ink saturates early, the other starts slowly.
using Lightness = std::function<double(double)>;
Lightness lightenedBy(std::function<double(double)> density) {
  return [density](double u) { return lightnessOf(luminance(12) * std::pow(10, density(std::clamp(u, 0.0, 1.0)))); };
}
const Lightness black = lightenedBy([](double u) { return 1.8 * (1 - std::exp(-0.1 * u)) / (1 - std::exp(-0.1)); });
const Lightness lightBlack = lightenedBy([](double u) { return 0.9 * (1 - std::exp(-2.5 * u)) / (1 - std::exp(-2.5)); });
const Lightness lightLightBlack = lightenedBy([](double u) { return 0.45 * u * u * (3 - 2 * u); });
constexpr double paperL = 95;

// The same inks read on the paper itself: each darkens it by a density of its
// own shape.
Lightness darkenedBy(std::function<double(double)> density) {
  return [density](double u) { return lightnessOf(luminance(paperL) * std::pow(10, -density(std::clamp(u, 0.0, 1.0)))); };
}
const Lightness blackOnPaper = darkenedBy([](double u) { return 1.6 * (1 - std::exp(-0.3 * u)) / (1 - std::exp(-0.3)); });
const Lightness lightBlackOnPaper = darkenedBy([](double u) { return 0.7 * (1 - std::exp(-2.5 * u)) / (1 - std::exp(-2.5)); });
const Lightness lightLightBlackOnPaper = darkenedBy([](double u) { return 0.3 * u * u * (3 - 2 * u); });

// The amount of `black` that prints as light as L*.
double blackEquivalent(const Lightness& black, double L) {
  const bool lightens = black(1) > black(0);
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    ((black(mid) < L) == lightens ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

struct Ink {
  const char* name;  // as the window names the strip
  Lightness lightness;
};

enum class Mixing { densitiesAdd, blackAmountsAdd };

// One ink amount per ink.
double printedL(const std::vector<Ink>& inks, const std::vector<double>& amounts, Mixing mixing) {
  // The first ink is the black.
  const Lightness& key = inks.front().lightness;
  if (mixing == Mixing::blackAmountsAdd) {
    double equivalent = 0;
    for (std::size_t i = 0; i < inks.size(); ++i) equivalent += blackEquivalent(key, inks[i].lightness(amounts[i]));
    return key(std::min(equivalent, 1.0));
  }
  // The print density each ink takes away (or adds) adds up; no print is
  // lighter than the paper.
  double density = 0;
  for (std::size_t i = 0; i < inks.size(); ++i)
    density += std::log10(luminance(inks[i].lightness(0)) / luminance(inks[i].lightness(amounts[i])));
  return lightnessOf(std::min(luminance(key(0)) * std::pow(10, -density), luminance(paperL)));
}

std::vector<double> printed(const std::vector<std::vector<double>>& quad, const std::vector<Ink>& inks, Mixing mixing) {
  std::vector<double> lightness;
  for (std::size_t j = 0; j < 256; ++j) {
    std::vector<double> amounts;
    for (const auto& ink : inks) {
      const int slot = inkChannelIndex(ink.name, PrinterModelType::P800);
      amounts.push_back(quad.at(static_cast<std::size_t>(slot)).at(j) / 65535);
    }
    lightness.push_back(printedL(inks, amounts, mixing));
  }
  return lightness;
}

// A Velinor measurement file: one 21-step strip per ink, strip after strip,
// each from no ink to full ink, neutral readings.
MeasurementFile measurementOf(const std::vector<Ink>& inks) {
  std::string text = "Velinor Measurement Data File\nStep\tLab_L\tLab_A\tLab_B\n";
  int step = 0;
  for (const auto& ink : inks)
    for (int i = 0; i <= 20; ++i)
      text += platform::formatC("%d\t%.3f\t0.2\t-0.4\n", ++step, ink.lightness(i / 20.0));
  return measurementwindows_test::fileOf("negative inks.txt", text);
}

}  // namespace

TEST(CustomCurveLinearityWindow, NegativeGrayCurveOfInksOfTheirOwnShapePrintsLinearLightness) {
  struct Case {
    const char* title;
    std::vector<Ink> inks;
  };
  const Case cases[] = {
      {"one ink", {{"Black", black}}},
      {"two inks", {{"Black", black}, {"Light Black", lightBlack}}},
      {"three inks", {{"Black", black}, {"Light Black", lightBlack}, {"Light Light Black", lightLightBlack}}},
      // The ink separation target printed on paper and read from the paper to
      // full ink.
      {"three inks read on the paper",
       {{"Black", blackOnPaper}, {"Light Black", lightBlackOnPaper}, {"Light Light Black", lightLightBlackOnPaper}}},
  };
  for (const auto& c : cases) {
    platform::ScriptedPresenter presenter;
    v2CustomCurveCreationViewController window;
    window.setPresenters(&presenter, &presenter);
    window.show();
    // The straight curve, before the window's dot-gain gamma bends it.
    window.session().model->withManager([](v2CustomCurveCreationManager& m) { m.dotGainGamma = 1.0; });
    window.loadChannels(measurementOf(c.inks));
    const auto quad = window.session().model->withManager([&](v2CustomCurveCreationManager& m) {
      EXPECT_EQ(m.correctionCurveType, CorrectionCurveType::negative);
      for (std::size_t i = 0; i < c.inks.size(); ++i)
        EXPECT_EQ(m.originalInkChannels.at(i)->inkName, c.inks[i].name) << c.title;
      return m.finalOutputQuad.value_or(std::vector<std::vector<double>>{});
    });
    ASSERT_FALSE(quad.empty()) << c.title;
    for (const Mixing mixing : {Mixing::densitiesAdd, Mixing::blackAmountsAdd}) {
      const bool stated = mixing == Mixing::densitiesAdd;
      const auto lightness = printed(quad, c.inks, mixing);
      const double distance = largestDistanceFromLinear(lightness);
      std::cout << platform::formatC("%s, %s: %.2f L* from linear\n", c.title,
                                     stated ? "densities add" : "black amounts add", distance);
      EXPECT_LE(distance, stated ? 1.0 : 3.0) << c.title << (stated ? ", densities add" : ", black amounts add");
      // From the black's no-ink tone to its full-ink tone (the process's
      // deepest tone to the paper through a negative, the paper to the black
      // on the paper), and under the stated rule every step on the way (by
      // more than a reading's rounding).
      const Lightness& key = c.inks.front().lightness;
      const double way = key(1) > key(0) ? 1 : -1;
      EXPECT_NEAR(lightness.front(), key(0), 0.5) << c.title;
      EXPECT_NEAR(lightness.back(), std::min(key(1), 94.0), 4.0) << c.title;
      EXPECT_GT(way * (lightness.back() - lightness.front()), 0.9 * std::fabs(std::min(key(1), paperL) - key(0)))
          << c.title;
      if (!stated) continue;
      for (std::size_t j = 1; j < 256; ++j)
        EXPECT_GE(way * (lightness[j] - lightness[j - 1]), -0.1) << c.title << " " << j;
    }
    for (const auto& u : presenter.unexpected()) ADD_FAILURE() << u;
  }
}
