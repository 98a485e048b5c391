/*
 * Divides a tone range among inks, draws a raw curve for each and balances the set against the
 * tone scale. workingInks turns the darkest-first lists into lightest-first records, which feed
 * either the knot curves of slopePartitions or the formula curves of hermitePartition. The
 * constructor creates balancedInks from the knot curves, and update refills that same object, so
 * the tone scale stays the one set at construction.
 */
#include "VelinorApp/CurveMath/v1FinalPartition.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

struct WorkingInk {
  double start, peak, next, startingOverlap, endingOverlap;
};

// Lightest ink first: the gray values with 0 appended, reversed; the overlap
// lists reversed.
std::vector<WorkingInk> workingInks(const std::vector<double>& grayValues, const std::vector<double>& overlaps,
                                    const std::vector<double>& endingOverlaps) {
  const std::size_t count = grayValues.size();
  if (count == 0 || overlaps.size() < count || endingOverlaps.size() < count) return {};
  std::vector<double> r(grayValues);
  r.push_back(0);
  std::reverse(r.begin(), r.end());
  std::vector<double> so(overlaps), eo(endingOverlaps);
  std::reverse(so.begin(), so.end());
  std::reverse(eo.begin(), eo.end());
  std::vector<WorkingInk> inks;
  for (std::size_t m = 0; m < count; ++m) {
    const double peak = r[m + 1];
    // Gray values 100, 60, 30 give (0, 30, 60), (30, 60, 100) and (60, 100, 100) for start, peak
    // and next. The darkest ink has no successor and repeats its peak, which hermitePartition
    // takes as the sign not to fade.
    inks.push_back({r[m], peak, m + 2 < r.size() ? r[m + 2] : peak, so[m], eo[m]});
  }
  return inks;
}

std::vector<std::vector<double>> rawCurves(const std::vector<v1SingleInkSlopePartition>& partitions) {
  std::vector<std::vector<double>> curves;
  for (const auto& p : partitions) curves.push_back(p.rawInkCurve);
  return curves;
}

}  // namespace

std::vector<v1SingleInkSlopePartition> slopePartitions(const std::vector<double>& grayValues,
                                                       const std::vector<double>& overlaps,
                                                       const std::vector<double>& endingOverlaps) {
  std::vector<v1SingleInkSlopePartition> partitions;
  for (const WorkingInk& ink : workingInks(grayValues, overlaps, endingOverlaps)) {
    v1SingleInkSlopePartition p;
    p.start = ink.start;
    p.max = ink.peak;
    p.end = ink.next;
    p.startingOverlap = ink.startingOverlap;
    p.endingOverlap = ink.endingOverlap;
    p.computeSlopes();
    p.setStartKnot();
    p.setFirstRisingKnot(1);
    p.setSecondRisingKnotAndPeak(1);
    p.setFallingKnots(2.2);
    p.rawInkCurve = p.makeRawInkCurve(p.max);
    partitions.push_back(std::move(p));
  }
  return partitions;
}

std::vector<std::vector<double>> v1FinalPartition::hermitePartition(const std::vector<double>& grayValues,
                                                                    const std::vector<double>& startOverlaps,
                                                                    const std::vector<double>& endOverlaps) const {
  std::vector<std::vector<double>> curves;
  const double B = isDN ? 150 : 125;
  // The exponent must stay positive for the falling side to run down to 0.
  const double P = std::max(hermitePower, 0.1);
  for (const WorkingInk& ink : workingInks(grayValues, startOverlaps, endOverlaps)) {
    const double g = ink.start, f = ink.peak, e = ink.next;
    // The overlap is a fraction of the start: 30 with 0.2 begins at 24, and a fraction above 1
    // stops at 0.
    const double gPrime = std::max(g - ink.startingOverlap * g, 0.0);
    // The fade ends past the next peak by a fraction of the distance to B: next 60, overlap 0.1
    // and B 125 give 66.5.
    const double v = e + ink.endingOverlap * (B - e);
    std::vector<double> curve(100, 0.0);
    for (int step = 0; step < 100; ++step) {
      const double t = step;
      double value = 0;
      if (t <= gPrime) {
        value = 0;
      } else if (t < f) {
        const double s = std::clamp((t - gPrime) / (f - gPrime), 0.0, 1.0);
        // The cubic has zero slope at both ends and passes f / 2 halfway, so the curve leaves 0
        // and meets the peak without a kink.
        value = f * s * s * (3 - 2 * s);
      } else if (e == f) {
        // Must come before the test against v: with no ending overlap v equals f here, and the
        // darkest ink would drop to 0 at its peak.
        value = f;
      } else if (t >= v) {
        value = 0;
      } else {
        // Here f <= t < v, so the divisor is positive and the base lies above 0 and up to 1. With
        // f 30, v 60 and power 1.5, t 45 gives about 10.6.
        value = f * std::pow(1 - (t - f) / (v - f), P);
      }
      curve[static_cast<std::size_t>(step)] = value;
    }
    curves.push_back(std::move(curve));
  }
  return curves;
}

v1FinalPartition::v1FinalPartition() {
  rawPartitionedInks = slopePartitions(grayValueArray, overlaps, endingOverlaps);
  rawPartitionedQuadCurves = rawCurves(rawPartitionedInks);
  balancedInks.emplace(rawPartitionedQuadCurves);
  balancedPartitionedQuadCurves = balancedInks->balancedInkArrays;
}

void v1FinalPartition::update() {
  std::vector<std::vector<double>> raw;
  // The Hermite branch leaves rawPartitionedInks as the last knot run filled it; only the curve
  // lists are replaced.
  if (useHermite) {
    raw = hermitePartition(grayValueArray, overlaps, endingOverlaps);
  } else {
    rawPartitionedInks = slopePartitions(grayValueArray, overlaps, endingOverlaps);
    raw = rawCurves(rawPartitionedInks);
  }
  rawPartitionedQuadCurves = raw;
  // raw is moved from here, so the copy into rawPartitionedQuadCurves has to come first.
  balancedInks->update(std::move(raw));
  balancedPartitionedQuadCurves = balancedInks->balancedInkArrays;
}

}  // namespace app
