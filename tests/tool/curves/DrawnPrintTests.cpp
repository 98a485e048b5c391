#include "main/curves/DrawnPrint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tool {
namespace {

CorrectionCurve sampled(double (*f)(double)) {
  std::vector<double> samples;
  for (int k = 0; k < 256; ++k) samples.push_back(f(k / 255.0));
  return CorrectionCurve(samples);
}

// A print through each drawing by a process whose response is the ink sent,
// measured at five steps: what the steps show is the drawing at the steps,
// and the judgement must find what the drawing does between them.
TEST(DrawnPrint, APrintIsJudgedAtEveryLevelOfItsDrawing) {
  const std::vector<double> steps = {0, 0.25, 0.5, 0.75, 1};
  const struct {
    const char* name;
    double (*drawing)(double);
    double largest, atInput;  // atInput -1: nowhere in particular
  } cases[] = {
      {"on aim", [](double x) { return x; }, 0, -1},
      // Held at paper over the first steps: they all sent the same value.
      {"held at paper", [](double x) { return std::max(0.0, (x - 0.3) / 0.7); }, 0.3, 77 / 255.0},
      // A bump between two steps that both land on the aim.
      {"bump between steps",
       [](double x) { return x + (x > 0.05 && x < 0.2 ? 0.08 * std::sin((x - 0.05) / 0.15 * M_PI) : 0.0); }, 0.08,
       32 / 255.0},
  };
  for (const auto& c : cases) {
    const auto drawing = sampled(c.drawing);
    const auto print = DrawnPrint::fromSheet(drawing, steps, drawing);
    ASSERT_TRUE(print) << c.name;
    const auto miss = print->missThrough(drawing, Aim::linearLightness);
    EXPECT_NEAR(miss.largest, c.largest, 0.005) << c.name;
    if (c.atInput >= 0) {
      EXPECT_NEAR(miss.atInput, c.atInput, 1.5 / 255) << c.name;
    }
  }
  // Every step sent the same value: nothing tells the process's response.
  const auto flat = CorrectionCurve({0.5, 0.5});
  EXPECT_FALSE(DrawnPrint::fromSheet(flat, steps, CorrectionCurve::identity()));
}

}  // namespace
}  // namespace tool
