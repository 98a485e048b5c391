/*
 * Turns a ramp of Lab measurements into a strip of colours and maps an image's gray device values
 * through it. update() takes its inputs from the public fields, gradientColors() resamples,
 * converts and sorts the ramp, and applyColors() has the colours packed into a strip and stores
 * the mapped image in outputImage. softProofRamp() stands apart: it builds one ramp from two
 * others and touches no filter state.
 */
#include "VelinorApp/Negatives/FWGradientMapFilter.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB.hpp"
#include "VelinorApp/Negatives/DigitalNegativeRenderer.hpp"
#include "VelinorApp/Negatives/GradientStrip.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Interpolates linearly between neighbouring entries and keeps both ends. With three entries and
// five steps, step 1 lands at t = 0.5, halfway between entries 0 and 1, and step 4 at t = 2, where
// k and k2 are both 2 and f is 0. Fewer than two entries or steps return the ramp as it is, which
// also keeps steps - 1 from being zero.
std::vector<shared::CIELab> resampled(const std::vector<shared::CIELab>& ramp, int steps) {
  const std::size_t m = ramp.size();
  if (m < 2 || steps < 2) return ramp;
  std::vector<shared::CIELab> out;
  out.reserve(static_cast<std::size_t>(steps));
  for (int i = 0; i < steps; ++i) {
    const double t = static_cast<double>(i) / (steps - 1) * static_cast<double>(m - 1);
    const auto k = std::min(m - 1, static_cast<std::size_t>(std::floor(t)));
    const std::size_t k2 = std::min(m - 1, k + 1);
    const double f = t - static_cast<double>(k);
    const auto& a = ramp[k];
    const auto& b = ramp[k2];
    out.emplace_back(a.L + f * (b.L - a.L), a.a + f * (b.a - a.a), a.b + f * (b.b - a.b));
  }
  return out;
}

}  // namespace

std::vector<ARGB_f> FWGradientMapFilter::gradientColors(const std::vector<shared::CIELab>& ramp) const {
  std::vector<ARGB_f> colors;
  for (const auto& lab : resampled(ramp, gradientResolution)) {
    const CIEXYZ xyz = labToXYZ(lab.L, lab.a, lab.b);
    const SRGBComponents c = xyzToSRGB(xyz.x, xyz.y, xyz.z);
    colors.push_back({1, c.red, c.green, c.blue});
  }
  // Sorted on the unclamped values; equal luminances keep the ramp's order.
  std::stable_sort(colors.begin(), colors.end(), [](const ARGB_f& x, const ARGB_f& y) {
    return 0.2126 * x.r + 0.7152 * x.g + 0.0722 * x.b < 0.2126 * y.r + 0.7152 * y.g + 0.0722 * y.b;
  });
  return colors;
}

void FWGradientMapFilter::update() {
  if (!inputLabArray || inputLabArray->empty() || !inputImage) return;
  applyColors(gradientColors(*inputLabArray), *inputImage);
}

void FWGradientMapFilter::applyColors(const std::vector<ARGB_f>& colors, const platform::Image& image) {
  // Without a strip outputImage keeps its old value, whereas a false mapFilter below clears it.
  const auto strip = makeGradientImage(colors);
  if (!strip) return;
  // Keyed by the gray the negative is made of, so each tone of the proof is
  // the tone its negative prints.
  const platform::Image gray = DigitalNegativeRenderer().deviceGray(image);
  if (!mapFilter) {
    outputImage.reset();
    return;
  }
  outputImage = gray.colorMap(*strip);
}

std::optional<platform::Image> FWGradientMapFilter::makeGradientImage(const std::vector<ARGB_f>& colors) const {
  if (colors.empty() || !workingColorSpace) return std::nullopt;
  std::vector<std::array<double, 3>> rgb;
  rgb.reserve(colors.size());
  for (const ARGB_f& c : colors) rgb.push_back({c.r, c.g, c.b});  // the colour's own alpha is not used
  return gradientStrip(rgb, *workingColorSpace);
}

std::vector<shared::CIELab> softProofRamp(const std::vector<shared::CIELab>& corrected,
                                          const std::vector<shared::CIELab>& measured) {
  if (corrected.empty()) return {};
  if (measured.empty()) return corrected;
  const auto lighterFirst = [](const shared::CIELab& x, const shared::CIELab& y) { return x.L > y.L; };
  std::vector<shared::CIELab> c = corrected;
  std::vector<shared::CIELab> m = measured;
  std::stable_sort(c.begin(), c.end(), lighterFirst);
  std::stable_sort(m.begin(), m.end(), lighterFirst);
  const std::size_t n = c.size();
  // At least 1, so that a single corrected entry divides 0 by 1 and not 0 by 0.
  const double d = static_cast<double>(std::max<std::size_t>(1, n - 1));
  std::vector<shared::CIELab> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = 0;
    // Pairs entries by relative position, not by lightness: for five corrected and three measured
    // entries the positions 0, 0.5, 1, 1.5 and 2 round to j = 0, 1, 1, 2 and 2.
    if (m.size() != 1) j = static_cast<std::size_t>(std::round(static_cast<double>(i) / d * static_cast<double>(m.size() - 1)));
    j = std::min(j, m.size() - 1);
    out.emplace_back(c[i].L, m[j].a, m[j].b);
  }
  return out;
}

}  // namespace app
