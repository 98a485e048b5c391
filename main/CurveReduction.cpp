#include "main/CurveReduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

namespace tool {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Comparison {
  double worst, at, rms;
};

struct Evaluation {
  double largest, at, rms, eightBit;
};

class Reducer {
 public:
  Reducer(const CorrectionCurve& correction, const CurveReduction::Options& options)
      : correction_(correction), options_(options) {
    const std::int64_t s = options.errorSampleCount;
    dense_.resize(static_cast<std::size_t>(s));
    for (std::int64_t k = 0; k < s; ++k) {
      const double v = correction.value(static_cast<double>(k) / static_cast<double>(s - 1));
      dense_[static_cast<std::size_t>(k)] = v;
      if (v < 0) clip_ = std::max(clip_, -v);
      if (v > 1) clip_ = std::max(clip_, v - 1);
    }
    eight_.resize(256);
    for (int k = 0; k < 256; ++k) eight_[static_cast<std::size_t>(k)] = correction.value(k / 255.0);
  }

  ControlPoint pointAt(std::int64_t p) const {
    const PointCurveGrid& grid = options_.grid;
    return {p, grid.quantizeOutput(correction_.value(grid.normalizedInput(p)))};
  }

  PointCurve curveOf(const std::vector<std::int64_t>& positions) const {
    std::vector<ControlPoint> points;
    points.reserve(positions.size());
    for (std::int64_t p : positions) points.push_back(pointAt(p));
    return PointCurve(std::move(points), options_.grid);
  }

  Comparison compare(const PointCurve& curve, const std::vector<double>& reference) const {
    const std::int64_t c = static_cast<std::int64_t>(reference.size());
    const CorrectionCurve render = PointCurveInterpolation::render(options_.interpolation, curve, c);
    double worst = 0.0, at = 0.0, sumSquares = 0.0;
    for (std::int64_t k = 0; k < c; ++k) {
      const auto i = static_cast<std::size_t>(k);
      const double r = reference[i] <= 0 ? 0.0 : std::min(reference[i], 1.0);
      const double d = render.samples()[i] - r;
      if (std::abs(d) > worst) {
        worst = std::abs(d);
        at = static_cast<double>(k) / static_cast<double>(c - 1);
      }
      sumSquares += d * d;
    }
    return {worst, at, std::sqrt(sumSquares / static_cast<double>(c))};
  }

  Evaluation evaluate(const std::vector<std::int64_t>& positions) const {
    std::optional<PointCurve> curve;
    try {
      curve.emplace(curveOf(positions));
    } catch (const PointCurve::BuildError&) {
      return {infinity, 0.0, infinity, infinity};
    }
    const Comparison eight = compare(*curve, eight_);
    if (options_.errorBasis == ErrorBasis::eightBitLevels) return {eight.worst, eight.at, eight.rms, eight.worst};
    const Comparison dense = compare(*curve, dense_);
    return {dense.worst, dense.at, dense.rms, eight.worst};
  }

  double denseFit() const {
    std::vector<std::int64_t> all(static_cast<std::size_t>(options_.grid.maxInput() + 1));
    for (std::size_t p = 0; p < all.size(); ++p) all[p] = static_cast<std::int64_t>(p);
    return evaluate(all).largest;
  }

  ReducedCurve result(const std::vector<std::int64_t>& positions, const Evaluation& e, double denseFitError,
                      std::int64_t pointCap) const {
    return ReducedCurve{curveOf(positions),
                        e.largest * 255.0,
                        options_.errorBasis,
                        e.eightBit * 255.0,
                        denseFitError * 255.0,
                        e.at,
                        e.rms * 255.0,
                        options_.toleranceInEightBitSteps,
                        options_.interpolation,
                        pointCap,
                        clip_ * 255.0};
  }

 private:
  const CorrectionCurve& correction_;
  const CurveReduction::Options& options_;
  std::vector<double> dense_, eight_;
  double clip_ = 0.0;
};

}  // namespace

CurveReduction::Options::Options(std::int64_t pointCap_, double tolerance, PointCurveGrid grid_,
                                 PointCurveInterpolation::Model interpolation_, std::int64_t errorSampleCount_,
                                 ErrorBasis errorBasis_)
    : pointCap(std::max<std::int64_t>(2, pointCap_)),
      toleranceInEightBitSteps(std::isnan(tolerance) || tolerance < 0 ? 0.0 : tolerance),
      grid(grid_),
      interpolation(interpolation_),
      errorSampleCount(std::max<std::int64_t>(16, errorSampleCount_)),
      errorBasis(errorBasis_) {}

ReducedCurve CurveReduction::reduce(const CorrectionCurve& correction, const Options& options) {
  Reducer reducer(correction, options);
  const double denseFitError = reducer.denseFit();
  const std::int64_t m = options.grid.maxInput();
  std::vector<std::int64_t> working = {0, m};
  std::vector<std::int64_t> bestList = working;
  Evaluation best = reducer.evaluate(working);
  double target = best.at;
  while (true) {
    if (static_cast<std::int64_t>(working.size()) >= options.pointCap) break;
    if (!(best.largest > options.toleranceInEightBitSteps / 255.0)) break;
    const std::set<std::int64_t> used(working.begin(), working.end());
    const std::int64_t q = options.grid.quantizeInput(target);
    std::optional<std::int64_t> candidate;
    if (q >= 0 && q <= m && !used.count(q)) {
      candidate = q;
    } else {
      for (std::int64_t d = 1; d <= options.grid.inputLevels && !candidate; ++d) {
        if (q - d >= 0 && !used.count(q - d)) candidate = q - d;
        else if (q + d <= m && !used.count(q + d)) candidate = q + d;
      }
    }
    if (!candidate) break;
    working.insert(std::upper_bound(working.begin(), working.end(), *candidate), *candidate);
    const Evaluation e = reducer.evaluate(working);
    if (e.largest < best.largest) {
      bestList = working;
      best = e;
    }
    target = e.at;
  }
  return reducer.result(bestList, best, denseFitError, options.pointCap);
}

ReducedCurve CurveReduction::evenlySpaced(const CorrectionCurve& correction, std::int64_t pointCount,
                                          const Options& options) {
  const std::int64_t n = std::max<std::int64_t>(2, std::min(pointCount, options.grid.inputLevels));
  Reducer reducer(correction, options);
  const std::int64_t m = options.grid.maxInput();
  std::vector<std::int64_t> positions;
  for (std::int64_t i = 0; i < n; ++i) {
    const auto p = static_cast<std::int64_t>(
        std::round(static_cast<double>(m) * (static_cast<double>(i) / static_cast<double>(n - 1))));
    if (!positions.empty() && positions.back() == p) continue;
    positions.push_back(p);
  }
  const Evaluation e = reducer.evaluate(positions);
  return reducer.result(positions, e, reducer.denseFit(), n);
}

}  // namespace tool
