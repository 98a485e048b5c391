#include "VelinorApp/Linearization/InkStripSeparation.hpp"

#include "VelinorApp/CurveMath/ArrayHelpers.hpp"
#include "VelinorApp/CurveMath/AutoInkLimitDistributor.hpp"
#include "VelinorApp/CurveMath/FWInterpolateD.hpp"
#include "VelinorApp/CurveMath/LabColumns.hpp"
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace app {

namespace {

struct Location {
  std::string row;
  long column = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<Location> parsedLocation(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  while (begin < end && text[begin] == '"') ++begin;
  while (end > begin && text[end - 1] == '"') --end;
  std::size_t split = begin;
  while (split < end && isLetter(text[split])) ++split;
  Location location{text.substr(begin, split - begin), 0};
  const std::string rest = text.substr(split, end - split);
  if (location.row.empty() || rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return std::nullopt;
  const auto column = platform::parseInteger(rest);
  if (!column) return std::nullopt;
  location.column = static_cast<long>(*column);
  return location;
}

std::vector<shared::CIELab> strip(const std::vector<shared::CIELab>& m, InkSeparationLayout layout, std::size_t ink,
                                  std::size_t inks) {
  std::vector<shared::CIELab> patches;
  patches.reserve(inkStripSteps);
  for (std::size_t k = 0; k < inkStripSteps; ++k)
    patches.push_back(layout == InkSeparationLayout::rowMajor ? m[ink * inkStripSteps + k] : m[ink + k * inks]);
  return patches;
}

double roughness(const std::vector<shared::CIELab>& patches) {
  double sum = 0;
  for (std::size_t k = 1; k + 1 < patches.size(); ++k)
    sum += std::fabs(patches[k + 1].L - 2 * patches[k].L + patches[k - 1].L);
  return sum;
}

double meanL(const std::vector<shared::CIELab>& ramp, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += ramp[i].L;
  return sum / static_cast<double>(count);
}

}  // namespace

std::optional<InkSeparationLayout> parseSampleLocations(const std::vector<std::string>& texts, std::size_t c) {
  if (c <= 1 || texts.size() != inkStripSteps * c) return std::nullopt;
  std::vector<Location> locations;
  locations.reserve(texts.size());
  for (const auto& text : texts) {
    auto location = parsedLocation(text);
    if (!location) return std::nullopt;
    locations.push_back(std::move(*location));
  }
  bool rows = true;
  for (std::size_t g = 0; g < c && rows; ++g)
    for (std::size_t k = 0; k < inkStripSteps && rows; ++k) {
      const auto& location = locations[g * inkStripSteps + k];
      rows = location.row == locations[g * inkStripSteps].row && location.column == static_cast<long>(k) + 1;
    }
  bool steps = true;
  for (std::size_t w = 0; w < inkStripSteps && steps; ++w) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < c && steps; ++i) {
      const auto& location = locations[c * w + i];
      steps = location.column == locations[c * w].column && names.insert(location.row).second;
    }
  }
  if (rows == steps) return std::nullopt;
  return rows ? InkSeparationLayout::rowMajor : InkSeparationLayout::strided;
}

InkSeparationLayout inferDNSeparationLayout(const std::vector<shared::CIELab>& m, std::size_t c) {
  if (c <= 1 || m.size() != inkStripSteps * c) return InkSeparationLayout::rowMajor;
  double rowSum = 0;
  double stepSum = 0;
  for (std::size_t e = 0; e < c; ++e) {
    rowSum += roughness(strip(m, InkSeparationLayout::rowMajor, e, c));
    stepSum += roughness(strip(m, InkSeparationLayout::strided, e, c));
  }
  return (stepSum < rowSum || std::isnan(stepSum)) ? InkSeparationLayout::strided : InkSeparationLayout::rowMajor;
}

std::vector<shared::CIELab> orientForDN(const std::vector<shared::CIELab>& ramp, std::size_t /*channel*/) {
  if (ramp.size() <= 5) return ramp;
  const double start = meanL(ramp, 0, 3);
  const double end = meanL(ramp, ramp.size() - 3, 3);
  if (std::fabs(end - start) < 1 || !(start > end)) return ramp;
  return std::vector<shared::CIELab>(ramp.rbegin(), ramp.rend());
}

std::vector<double> smoothedColumn(const std::vector<double>& values) {
  std::vector<double> out = values;
  for (std::size_t i = 1; i + 1 < values.size(); ++i) {
    const double mean = (values[i - 1] + values[i] + values[i + 1]) / 3;
    // Noise moves a reading off its neighbours' mean by a fraction of an L*;
    // an ink that darkens fast bends its ramp further, and that bend is the
    // ink's.
    out[i] = values[i] + std::clamp(mean - values[i], -stripSmoothingReach, stripSmoothingReach);
  }
  return out;
}

InkSeparationLayout separationLayout(const std::vector<shared::CIELab>& m, std::optional<InkSeparationLayout> hint,
                                     bool isDN) {
  if (hint) return *hint;
  if (isDN) return inferDNSeparationLayout(m, m.size() / inkStripSteps);
  const double l0 = m[0].L;
  const double l1 = m[1].L;
  const double difference = std::fabs(l0 - (l0 + l1) / 2);
  return (difference <= 1.0 || std::isnan(difference)) ? InkSeparationLayout::strided : InkSeparationLayout::rowMajor;
}

std::vector<std::vector<shared::CIELab>> inkStrips(const std::vector<shared::CIELab>& m, InkSeparationLayout layout) {
  const std::size_t c = m.size() / inkStripSteps;
  std::vector<std::vector<shared::CIELab>> strips;
  strips.reserve(c);
  for (std::size_t e = 0; e < c; ++e) strips.push_back(strip(m, layout, e, c));
  return strips;
}

namespace {

// The value at i of a parabola fitted through i and its neighbours (seven
// readings, five near an end; the readings beside an end stay): noise is
// evened out, while an ink that darkens fast keeps its bend, which a plain
// mean of neighbours flattens by a steady amount.
double quadraticFit(const std::vector<double>& v, std::size_t i) {
  const std::size_t n = v.size();
  if (i >= 3 && i + 3 < n)
    return (-2 * v[i - 3] + 3 * v[i - 2] + 6 * v[i - 1] + 7 * v[i] + 6 * v[i + 1] + 3 * v[i + 2] - 2 * v[i + 3]) / 21;
  if (i >= 2 && i + 2 < n)
    return (-3 * v[i - 2] + 12 * v[i - 1] + 17 * v[i] + 12 * v[i + 1] - 3 * v[i + 2]) / 35;
  return v[i];
}

// Between the no-ink patch and the first with ink nothing was read, and the
// spline runs nearly straight there; an ink that lays down half its density
// by its first patch bends most just there. The samples of that first step
// follow the parabola through the first three readings, where it rises all
// the way.
void followBendIntoFirstStep(const std::vector<double>& knots, std::vector<double>& samples) {
  if (knots.size() < 3) return;
  const double d0 = knots[0], d1 = knots[1], d2 = knots[2];
  const double slope = (-3 * d0 + 4 * d1 - d2) / 2, bend = (d0 - 2 * d1 + d2) / 2;
  if (!(slope >= 0) || !(slope + 2 * bend >= 0)) return;
  const double stepsPerSample = static_cast<double>(knots.size() - 1) / static_cast<double>(samples.size());
  for (std::size_t j = 0; j < samples.size(); ++j) {
    const double u = static_cast<double>(j) * stepsPerSample;
    if (u >= 1) break;
    samples[j] = d0 + slope * u + bend * u * u;
  }
}

// Strips that all run from light to dark and agree at their first patch
// more than at their last. The first patch alone: every strip's no-ink patch
// is the paper, while the next few are already dark for an ink that
// saturates early.
bool readFromThePaper(const std::vector<std::vector<shared::CIELab>>& strips) {
  if (strips.size() < 2) return false;
  double startLow = 1e9, startHigh = -1e9, endLow = 1e9, endHigh = -1e9;
  for (const auto& patches : strips) {
    if (patches.size() <= 5) return false;
    if (!(meanL(patches, 0, 3) - meanL(patches, patches.size() - 3, 3) >= 1)) return false;
    const double start = patches.front().L, end = patches.back().L;
    startLow = std::min(startLow, start), startHigh = std::max(startHigh, start);
    endLow = std::min(endLow, end), endHigh = std::max(endHigh, end);
  }
  return startHigh - startLow < endHigh - endLow;
}

}  // namespace

std::vector<std::vector<shared::CIELab>> separateInks(const std::vector<shared::CIELab>& m,
                                                      std::optional<InkSeparationLayout> hint, bool isDN,
                                                      double* noise) {
  if (noise) *noise = 0;
  if (m.size() < inkStripSteps) return {};
  const std::vector<double> xs = normalizedToUnitRange(ramp(static_cast<long>(inkStripSteps), 0, 1));
  std::vector<std::vector<shared::CIELab>> ramps;
  std::size_t e = 0;
  const auto strips = inkStrips(m, separationLayout(m, hint, isDN));
  // Readings that scatter more are evened out further.
  const double deviation = readingNoise(strips);
  if (noise) *noise = deviation;
  const double reach = std::max(stripSmoothingReach, 2 * deviation);
  // Every ramp starts with no ink. Strips that all start at one L* and fall to
  // depths of their own are inks read on the paper, listed from no ink: they
  // stay. Otherwise a DN strip that falls is a print listed from full ink, and
  // turns round.
  const bool fromThePaper = isDN && readFromThePaper(strips);
  for (auto patches : strips) {
    if (isDN && !fromThePaper) patches = orientForDN(patches, e++);
    auto columns = labColumns(patches);
    // An ink's lightness follows its optical density, which bends far less
    // than L* where the ink darkens fast: L* is smoothed and resampled by
    // density.
    std::vector<double> densities;
    for (double L : columns[0])
      if (const auto d = shared::CIELab::logD(shared::CIELab::fromL(L)); d && std::isfinite(*d)) densities.push_back(*d);
    const bool byDensity = densities.size() == columns[0].size();
    if (byDensity) {
      const auto& lightness = columns[0];
      std::vector<double> smoothed = densities;
      for (std::size_t i = 1; i + 1 < densities.size(); ++i) {
        const double fitted = shared::convertDensityToLab(quadraticFit(densities, i));
        const double L = lightness[i] + std::clamp(fitted - lightness[i], -reach, reach);
        smoothed[i] = shared::CIELab::logD(shared::CIELab::fromL(L)).value_or(densities[i]);
      }
      columns[0] = std::move(smoothed);
    } else {
      columns[0] = smoothedColumn(columns[0]);
    }
    columns[1] = smoothedColumn(columns[1]);
    columns[2] = smoothedColumn(columns[2]);
    const std::vector<double> knots = columns[0];
    for (auto& column : columns) column = FWInterpolateD::resample(xs, column, 1.0 / 101, "Spline");
    if (byDensity) {
      followBendIntoFirstStep(knots, columns[0]);
      for (double& L : columns[0]) L = shared::convertDensityToLab(L);
    }
    ramps.push_back(labTriples(columns));
  }
  return ramps;
}

std::optional<double> turnBackLimit(const std::vector<shared::CIELab>& ramp, double readingNoise) {
  if (ramp.size() < 2) return std::nullopt;
  // Measured the other way round (a negative's print lightens with ink), the
  // furthest reading is the lightest.
  const double way = ramp.back().L < ramp.front().L ? 1 : -1;
  std::vector<double> darkness;
  darkness.reserve(ramp.size());
  for (const auto& lab : ramp) darkness.push_back(way * lab.L);
  const double furthest = *std::min_element(darkness.begin(), darkness.end());
  // A flat shoulder read with noise ends a few deviations off its furthest
  // reading; an ink that really turns back goes on lightening.
  const double explained = std::max(inkStripNoise, turnBackDeviations * readingNoise);
  if (!(darkness.back() - furthest > explained)) return std::nullopt;
  return saturationLimit(darkness).first;
}

std::string inkStripName(std::size_t strip, std::size_t strips, InkSeparationLayout layout) {
  const std::string name = "strip " + std::to_string(strip + 1) + " of " + std::to_string(strips);
  if (layout == InkSeparationLayout::rowMajor || strips == 1)
    return name + " (patches " + std::to_string(strip * inkStripSteps + 1) + "\u2013" +
           std::to_string(strip * inkStripSteps + inkStripSteps) + ")";
  return name + " (every " + std::to_string(strips) + (strips == 2 ? "nd" : strips == 3 ? "rd" : "th") +
         " patch from patch " + std::to_string(strip + 1) + ")";
}

namespace {

std::string lightness(double value) { return platform::formatC("%.1f", value); }

// How far a strip going one way goes back before its furthest reading: the
// step that climbs back furthest, against the furthest reading before it.
// Past the furthest reading the ink has turned back at full ink, which its
// ink limit cuts off.
struct Reversal {
  double back = 0;
  double from = 0, to = 0;
  std::size_t fromStep = 0, toStep = 0;
};
Reversal reversal(const std::vector<shared::CIELab>& patches, bool lightToDark) {
  std::size_t furthest = 0;
  for (std::size_t k = 1; k < patches.size(); ++k)
    if (lightToDark ? patches[k].L < patches[furthest].L : patches[k].L > patches[furthest].L) furthest = k;
  Reversal worst;
  double extreme = patches.front().L;
  std::size_t at = 0;
  for (std::size_t k = 1; k <= furthest; ++k) {
    const double back = lightToDark ? patches[k].L - extreme : extreme - patches[k].L;
    if (back > worst.back) worst = {back, extreme, patches[k].L, at, k};
    if (lightToDark ? patches[k].L < extreme : patches[k].L > extreme) extreme = patches[k].L, at = k;
  }
  return worst;
}

std::string told(const Reversal& r, bool lightToDark) {
  return std::string(lightToDark ? "falls and rises" : "rises and falls") + ": L* " + lightness(r.from) +
         " at step " + std::to_string(r.fromStep + 1) + ", then " + lightness(r.to) + " at step " +
         std::to_string(r.toStep + 1) + ", " + lightness(r.back) + " back";
}

}  // namespace

double readingNoise(const std::vector<std::vector<shared::CIELab>>& strips) {
  // A reading's noise shows in how far it leaves the line through its
  // neighbours; the median keeps the bend of a fast ink and a single bad
  // reading out. One instrument read every strip: they share it.
  std::vector<double> bends;
  for (const auto& patches : strips)
    for (std::size_t k = 1; k + 1 < patches.size(); ++k) {
      const double bend = std::fabs(patches[k + 1].L - 2 * patches[k].L + patches[k - 1].L);
      if (std::isfinite(bend)) bends.push_back(bend);
    }
  if (bends.empty()) return 0;
  const auto middle = bends.begin() + static_cast<std::ptrdiff_t>(bends.size() / 2);
  std::nth_element(bends.begin(), middle, bends.end());
  // The median of |a − 2b + c| for readings of deviation σ is 0.6745 · √6 · σ.
  return *middle / (0.6745 * std::sqrt(6.0));
}

InkStripReview reviewInkStrips(const std::vector<std::vector<shared::CIELab>>& strips, InkSeparationLayout layout,
                               bool isDN) {
  InkStripReview review;
  const double noise = readingNoise(strips);
  // Paper read with noise spans a few deviations; an ink darkens further.
  const double blankRange = std::max(blankStripRange, blankStripDeviations * noise);
  review.blankRange = blankRange;
  std::optional<bool> firstLightToDark;
  double noted = 0;
  for (std::size_t e = 0; e < strips.size(); ++e) {
    const auto& patches = strips[e];
    if (patches.size() < 2) continue;
    double low = patches.front().L, high = patches.front().L;
    for (const auto& patch : patches) low = std::min(low, patch.L), high = std::max(high, patch.L);
    if (!(high - low >= blankRange)) {
      review.blankStrips.push_back(e);
      continue;
    }
    const std::string name = inkStripName(e, strips.size(), layout);
    std::string named = name;
    named[0] = 'S';
    const auto refuse = [&](const std::string& why) {
      review.refusal = named + " " + why + ". A strip runs from the paper to full ink, and the file lists the strips "
                                           "one after the other or step after step.";
      return review;
    };
    const bool lightToDark = patches.front().L > patches.back().L;
    const std::string ends = " (L* " + lightness(patches.front().L) + " to " + lightness(patches.back().L) + ")";
    if (!lightToDark && !isDN) return refuse("runs from dark to light" + ends);
    if (firstLightToDark && *firstLightToDark != lightToDark)
      return refuse(std::string(lightToDark ? "runs from light to dark" : "runs from dark to light") + ends +
                    ", the other way from the strips before it");
    if (!firstLightToDark) firstLightToDark = lightToDark;
    // Noisy readings of a flat toe or shoulder go back by a few of their
    // deviations; a strip read out of order, or a patch misread, goes back
    // by far more than its readings scatter, and by a good part of its fall.
    const Reversal back = reversal(patches, lightToDark);
    const double allowed =
        std::max(inkStripNoise, std::min(reversalDeviations * noise, reversalShareOfFall * (high - low)));
    if (back.back > allowed)
      return refuse(told(back, lightToDark) + ", more than its readings' noise allows (" + lightness(allowed) +
                    " L* here)");
    if (back.back > inkStripNoise && back.back > noted) {
      noted = back.back;
      review.noiseNote = named + " " + told(back, lightToDark) + ". That is within the noise of this file's readings "
                                                                 "(about " + platform::formatC("%.2f", noise) +
                         " L* a reading), so the strip was loaded and smoothed.";
    }
  }
  if (review.blankStrips.size() == strips.size() && !strips.empty()) {
    review.refusal = "No strip carries a ramp: the L* of every strip spans less than " + lightness(blankRange) +
                     ", as on unprinted paper.";
    review.noiseNote.reset();
  }
  return review;
}

}  // namespace app
