// What a linearized .quad prints when the wedge it was solved from is noisy:
// the single-channel correction is solved from measured L*, applied to a
// straight one-ink channel, and the ink values it writes are printed through
// the process without the noise.

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/Linearization/SingleChannelLinearizationState.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using namespace app;

namespace {

using Process = std::function<double(double)>;  // L* printed at ink 0 … 1

// L* falls from 95 to 15; a steep process darkens most in its first inks.
Process falloff(double power) {
  return [power](double x) { return 95 - 80 * (1 - std::pow(1 - std::clamp(x, 0.0, 1.0), power)); };
}
const Process steep = falloff(3);
const Process gentle = falloff(1.5);
// The densest inks print lighter again (bronzing).
const Process bronzing = [](double x) {
  const double over = std::max(0.0, (std::clamp(x, 0.0, 1.0) - 0.9) / 0.1);
  return steep(x) + 2.5 * over * over;
};
// The shadows stop darkening at L* 22.
const Process flatShadows = [](double x) { return std::max(gentle(x), 22.0); };

// Seeded Gaussian noise (Box–Muller over a fixed generator, so every library
// gives the same numbers).
std::vector<double> noise(std::size_t n, double sigma, std::uint64_t seed) {
  std::uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  auto uniform = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
  };
  std::vector<double> values;
  for (std::size_t i = 0; i < n; ++i)
    values.push_back(sigma * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * std::numbers::pi * uniform()));
  return values;
}

struct Wedge {
  std::string name;
  Process process;
  std::vector<double> measured;
};

Wedge read(std::string name, const Process& process, std::size_t steps) {
  Wedge wedge{std::move(name), process, {}};
  for (std::size_t i = 0; i < steps; ++i) wedge.measured.push_back(process(double(i) / double(steps - 1)));
  return wedge;
}

Wedge withNoise(std::string name, const Process& process, std::size_t steps, std::uint64_t seed) {
  Wedge wedge = read(std::move(name), process, steps);
  const auto n = noise(steps, 0.3, seed);
  for (std::size_t i = 0; i < steps; ++i) wedge.measured[i] += n[i];
  return wedge;
}

// A patch read 0.9 L* lighter than the one before it, where the true steps
// are small enough for that to be a misreading of about 2 L*.
Wedge reversed(std::string name, const Process& process, std::size_t steps, std::size_t patch) {
  Wedge wedge = read(std::move(name), process, steps);
  wedge.measured[patch] = wedge.measured[patch - 1] + 0.9;
  return wedge;
}

std::vector<Wedge> wedges() {
  std::vector<Wedge> all;
  for (const auto& [name, process] : {std::pair{"steep", steep}, std::pair{"gentle", gentle}}) {
    all.push_back(read(std::string(name) + " 21", process, 21));
    for (std::size_t steps : {21u, 51u})
      for (std::uint64_t seed : {1u, 2u, 3u})
        all.push_back(withNoise(std::string(name) + " " + std::to_string(steps) + ", noise seed " +
                                    std::to_string(seed),
                                process, steps, seed));
  }
  all.push_back(read("very steep 21", falloff(6), 21));
  all.push_back(reversed("gentle 51, mid patch 26 above patch 25", gentle, 51, 25));
  all.push_back(reversed("steep 21, patch 15 above patch 14", steep, 21, 14));
  all.push_back(reversed("steep 51, mid patch 26 above patch 25", steep, 51, 25));
  all.push_back(read("bronzing 21", bronzing, 21));
  all.push_back(withNoise("bronzing 51, noise", bronzing, 51, 4));
  all.push_back(read("flat shadows 21", flatShadows, 21));
  all.push_back(withNoise("flat shadows 51, noise", flatShadows, 51, 5));
  return all;
}

struct Printed {
  std::vector<double> correction;
  std::vector<double> ink;     // the linearized channel, 0 … 65535
  std::vector<double> target;  // L* per step
  std::vector<double> lightness;
};

// Solved and applied as the linearization window does with its defaults
// (averaging window 3, decimation 1).
Printed solveAndPrint(const Wedge& wedge) {
  SingleChannelLinearizationState s;
  const std::size_t n = wedge.measured.size();
  s.originalSeparatedLABArrays = SingleChannelLinearizationState::Channels{wedge.measured, std::vector<double>(n, 0.0),
                                                                           std::vector<double>(n, 0.0)};
  s.cachedXScale = linearRamp(static_cast<long>(n), 0, 100);
  s.inputQuadValues = SingleChannelLinearizationState::Channels{linearRamp(256, 0, 65535)};
  Printed out;
  EXPECT_TRUE(setupCorrectionCurve(s)) << wedge.name;
  if (!s.correctionCurve || !s.correctionCurve->correctionCurveArray || !s.finalOutputLabL) return out;
  out.correction = *s.correctionCurve->correctionCurveArray;
  out.target = *s.finalOutputLabL;
  const auto quad = createLinearizedQuad(s, out.correction);
  EXPECT_TRUE(quad) << wedge.name;
  if (!quad) return out;
  out.ink = quad->front();
  for (double v : out.ink) out.lightness.push_back(wedge.process(v / 65535));
  return out;
}

double largestFall(const std::vector<double>& values) {
  double fall = 0;
  for (std::size_t i = 1; i < values.size(); ++i) fall = std::max(fall, values[i - 1] - values[i]);
  return fall;
}

double largestMiss(const Printed& p) {
  double miss = 0;
  for (std::size_t k = 0; k < p.lightness.size() && k < p.target.size(); ++k)
    miss = std::max(miss, std::fabs(p.lightness[k] - p.target[k]));
  return miss;
}

}  // namespace

TEST(NoisyWedgeCorrection, EveryCorrectionRisesAndPrintsNearItsTarget) {
  for (const auto& wedge : wedges()) {
    const Printed p = solveAndPrint(wedge);
    ASSERT_EQ(p.ink.size(), 256u) << wedge.name;
    ASSERT_EQ(p.target.size(), 256u) << wedge.name;
    EXPECT_EQ(largestFall(p.correction), 0) << wedge.name << ": the correction falls";
    EXPECT_EQ(largestFall(p.ink), 0) << wedge.name << ": the .quad lays down less ink at a later step";
    EXPECT_LE(largestMiss(p), 3.5) << wedge.name;
  }
}
