/*
 * Replaces a dense correction by a short list of control points on an integer grid, seeking a
 * small largest miss within the point limit. reduce() measures the miss left with a point at every
 * input, places points greedily, and tries moving and adding points only when the greedy result is
 * clearly worse than that full set. Reducer does the measuring for each stage: it turns positions
 * into a curve, renders it and compares it with tables sampled once from the correction. Misses
 * stay on the 0 ... 1 scale during the search and become eight-bit steps in result().
 * evenlySpaced() uses the same measuring without a search.
 */
#include "main/CurveReduction.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <vector>

namespace tool {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

struct Comparison {
  double worst, at, rms;
};

// largest, at and rms follow the chosen error basis; eightBit is the largest miss over the 256
// levels whatever the basis.
struct Evaluation {
  double largest, at, rms, eightBit;
  // Where the drawing falls most, when it falls at all (checked only when the
  // correction itself never falls).
  std::optional<double> fallsAt;
};

// The drawing is checked at 16 samples a level, so a fall between two levels
// is seen.
constexpr std::int64_t drawingSamplesPerLevel = 16;

class Reducer {
 public:
  // Keeps references to both arguments, so they must outlive the reducer. The correction is
  // sampled into dense_ and eight_ here once, and each candidate is then compared with these
  // tables.
  Reducer(const CorrectionCurve& correction, const CurveReduction::Options& options)
      : correction_(correction), options_(options) {
    const std::int64_t s = options.errorSampleCount;
    dense_.resize(static_cast<std::size_t>(s));
    for (std::int64_t k = 0; k < s; ++k) {
      const double v = correction.value(static_cast<double>(k) / static_cast<double>(s - 1));
      dense_[static_cast<std::size_t>(k)] = v;
      // clip_ is the furthest the correction leaves 0 ... 1 on either side: an output of 1.02
      // gives 0.02, reported as 5.1 steps.
      if (v < 0) clip_ = std::max(clip_, -v);
      if (v > 1) clip_ = std::max(clip_, v - 1);
    }
    eight_.resize(256);
    for (int k = 0; k < 256; ++k) eight_[static_cast<std::size_t>(k)] = correction.value(k / 255.0);
    // Decided once for the whole search: a correction that itself falls by more than rounding
    // turns the fall checks below off.
    keepsDrawingMonotone_ = !correction.fallsMostAt();
  }

  bool keepsDrawingMonotone() const { return keepsDrawingMonotone_; }

  ControlPoint pointAt(std::int64_t p) const {
    // The output is the correction's own value at that input, rounded to the grid, so the search
    // chooses positions only and never adjusts an output.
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
      // The reference is held to 0 ... 1, so a correction reaching 1.02 is fully matched by an
      // output of 1. The part beyond is told through clip_ instead.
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

  // checkFalls false leaves fallsAt unset: for a caller that checks only the
  // candidates worth keeping.
  Evaluation evaluate(const std::vector<std::int64_t>& positions, bool checkFalls = true) const {
    std::optional<PointCurve> curve;
    try {
      curve.emplace(curveOf(positions));
    } catch (const PointCurve::BuildError&) {
      // A list that no curve can be built from gets an infinite miss, so it loses in better()
      // rather than ending the search with an exception.
      return {infinity, 0.0, infinity, infinity, std::nullopt};
    }
    const Comparison eight = compare(*curve, eight_);
    const auto falls = keepsDrawingMonotone_ && checkFalls ? fallOf(*curve) : std::nullopt;
    if (options_.errorBasis == ErrorBasis::eightBitLevels)
      return {eight.worst, eight.at, eight.rms, eight.worst, falls};
    const Comparison dense = compare(*curve, dense_);
    return {dense.worst, dense.at, dense.rms, eight.worst, falls};
  }

  bool falls(const std::vector<std::int64_t>& positions) const {
    return keepsDrawingMonotone_ && fallOf(curveOf(positions)).has_value();
  }

  std::optional<double> fallOf(const PointCurve& curve) const {
    // With a maxInput() of 255 this makes 4081 samples, and every 16th lies on an input level.
    const std::int64_t c = options_.grid.maxInput() * drawingSamplesPerLevel + 1;
    return PointCurveInterpolation::render(options_.interpolation, curve, c).fallsMostAt();
  }

  // The miss that remains with a point at every input position. reduce() uses it as the yardstick
  // for what more points could still gain, so falls are not checked.
  double denseFit() const {
    std::vector<std::int64_t> all(static_cast<std::size_t>(options_.grid.maxInput() + 1));
    for (std::size_t p = 0; p < all.size(); ++p) all[p] = static_cast<std::int64_t>(p);
    return evaluate(all, false).largest;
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
  // Points whose drawing runs backwards print two tones as one; a correction
  // that never falls is only ever given points whose drawing never does.
  bool keepsDrawingMonotone_ = false;
};

}  // namespace

// The limits keep the later arithmetic valid: the search starts from two end points, and positions
// are divided by the sample count minus one. A NaN or negative tolerance becomes 0, so points are
// added until the limit is reached, the miss is gone or no position is left.
CurveReduction::Options::Options(std::int64_t pointCap_, double tolerance, PointCurveGrid grid_,
                                 PointCurveInterpolation::Model interpolation_, std::int64_t errorSampleCount_,
                                 ErrorBasis errorBasis_)
    : pointCap(std::max<std::int64_t>(2, pointCap_)),
      toleranceInEightBitSteps(std::isnan(tolerance) || tolerance < 0 ? 0.0 : tolerance),
      grid(grid_),
      interpolation(interpolation_),
      errorSampleCount(std::max<std::int64_t>(16, errorSampleCount_)),
      errorBasis(errorBasis_) {}

namespace {

struct Search {
  std::vector<std::int64_t> list;
  Evaluation evaluation;
};

// The greedy placement: each point where the latest candidate misses most
// (the nearest free position whose drawing never falls, when the correction
// never does).
Search greedy(const Reducer& reducer, const CurveReduction::Options& options) {
  const std::int64_t m = options.grid.maxInput();
  std::vector<std::int64_t> working = {0, m};
  // working gains a point each round, while best changes only when the largest miss shrinks. A
  // point that makes the fit worse for a while can so still lead to a better list.
  Search best{working, reducer.evaluate(working)};
  double target = best.evaluation.at;
  while (true) {
    if (static_cast<std::int64_t>(working.size()) >= options.pointCap) break;
    if (!(best.evaluation.largest > options.toleranceInEightBitSteps / 255.0)) break;
    const std::set<std::int64_t> used(working.begin(), working.end());
    const std::int64_t q = options.grid.quantizeInput(target);
    // Free positions nearest the target first: q, q - 1, q + 1, q - 2, ...
    std::vector<std::int64_t> order;
    // With q = 10 already in use the order is 9, 11, 8, 12 and so on, until the grid's ends.
    if (q >= 0 && q <= m && !used.count(q)) order.push_back(q);
    for (std::int64_t d = 1; d <= options.grid.inputLevels; ++d) {
      if (q - d >= 0 && !used.count(q - d)) order.push_back(q - d);
      if (q + d <= m && !used.count(q + d)) order.push_back(q + d);
    }
    std::optional<Search> next;
    for (std::int64_t p : order) {
      auto trial = working;
      trial.insert(std::upper_bound(trial.begin(), trial.end(), p), p);
      auto evaluation = reducer.evaluate(trial);
      // The first list whose drawing does not fall is taken, even if a position further off would
      // miss less.
      if (evaluation.fallsAt) continue;
      next = Search{std::move(trial), evaluation};
      break;
    }
    if (!next) break;
    working = next->list;
    target = next->evaluation.at;
    // working and target have already been copied out of next, so it can be moved from here.
    if (next->evaluation.largest < best.evaluation.largest) best = std::move(*next);
  }
  return best;
}

// Near a correction that bends sharply (the steep end of a process that
// saturates early, a run that noise left flat) the greedy placement is stuck
// between misses and drawings that fall, and the largest miss stays where no
// drawing that never falls can reach. Then the points are moved, and added
// where they help most, among the lists whose drawing never falls; a largest
// miss within a twentieth of a step counts as the same, so the rest of the
// range is still fitted.
bool better(const Evaluation& a, const Evaluation& b) {
  // Misses of 1.00 and 1.03 steps count as the same and the smaller rms decides, so the list with
  // 1.03 can win. Such a small rise may be accepted more than once, but the rms falls each time.
  constexpr double same = 0.05 / 255.0;
  if (a.largest < b.largest - same) return true;
  return a.largest <= b.largest + same && a.rms < b.rms;
}

std::optional<Search> tried(const Reducer& reducer, std::vector<std::int64_t> list, const Search& against) {
  const auto evaluation = reducer.evaluate(list, false);
  // better() is asked first: it needs no further rendering, and it turns away lists with an
  // infinite miss, for which falls() would throw.
  if (!better(evaluation, against.evaluation) || reducer.falls(list)) return std::nullopt;
  return Search{std::move(list), evaluation};
}

Search movedPoints(const Reducer& reducer, Search best, std::int64_t m) {
  // At most three passes, fewer when one moves nothing. The inner loop skips the first and last
  // entries, so the end points stay where they are.
  for (int pass = 0; pass < 3; ++pass) {
    bool moved = false;
    for (std::size_t i = 1; i + 1 < best.list.size(); ++i) {
      for (std::int64_t reach : {1, 2, 4, 8}) {
        // For a point at 50 the tries are 49, 51, 48, 52, 46, 54, 42 and 58 as long as none is
        // accepted. Both positions of a pair are worked out before either is tried, so after an
        // accepted step down the second still counts from the old place.
        for (std::int64_t p : {best.list[i] - reach, best.list[i] + reach}) {
          if (p <= 0 || p >= m || std::binary_search(best.list.begin(), best.list.end(), p)) continue;
          auto list = best.list;
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          // A jump may pass a neighbouring point, so the position goes in where it sorts, not back
          // at i; the binary searches need the ascending order.
          list.insert(std::upper_bound(list.begin(), list.end(), p), p);
          if (auto next = tried(reducer, std::move(list), best)) {
            best = std::move(*next);
            moved = true;
          }
        }
      }
    }
    if (!moved) break;
  }
  return best;
}

// Tries each free position between the ends. The first list that does not fall becomes the
// candidate without being compared with current, and later ones have to beat it, so the result may
// be no better than current. Empty when no position is free or each list falls.
std::optional<Search> withOneMore(const Reducer& reducer, const Search& current, std::int64_t m) {
  std::optional<Search> next;
  for (std::int64_t p = 1; p < m; ++p) {
    if (std::binary_search(current.list.begin(), current.list.end(), p)) continue;
    auto list = current.list;
    list.insert(std::upper_bound(list.begin(), list.end(), p), p);
    if (!next) {
      const auto evaluation = reducer.evaluate(list, false);
      if (!reducer.falls(list)) next = Search{std::move(list), evaluation};
    } else if (auto trial = tried(reducer, std::move(list), *next)) {
      next = std::move(trial);
    }
  }
  return next;
}

Search rearranged(const Reducer& reducer, Search start, const CurveReduction::Options& options) {
  const std::int64_t m = options.grid.maxInput();
  auto current = std::move(start);
  while (true) {
    // Moving comes before the limit test, so a list already at the point limit is still rearranged
    // once. Each further round adds one point, which bounds the loop.
    current = movedPoints(reducer, std::move(current), m);
    if (static_cast<std::int64_t>(current.list.size()) >= options.pointCap ||
        !(current.evaluation.largest > options.toleranceInEightBitSteps / 255.0))
      break;
    auto next = withOneMore(reducer, current, m);
    if (!next) break;
    current = std::move(*next);
  }
  return current;
}

}  // namespace

ReducedCurve CurveReduction::reduce(const CorrectionCurve& correction, const Options& options) {
  Reducer reducer(correction, options);
  const double denseFitError = reducer.denseFit();
  auto best = greedy(reducer, options);
  const double largest = best.evaluation.largest * 255.0;
  // Rearranging runs only for a correction that never falls, with a miss above the tolerance and
  // clearly above what a point at every input leaves. If that is 0.4 steps, the greedy miss must
  // exceed 1.05 * 0.4 + 0.05 = 0.47. denseFitError is still on the 0 ... 1 scale, hence the factor
  // 255.
  if (reducer.keepsDrawingMonotone() && largest > options.toleranceInEightBitSteps &&
      largest > 1.05 * denseFitError * 255.0 + 0.05) {
    // best is passed as a copy because it still has to be compared with the outcome, which need
    // not be better.
    auto other = rearranged(reducer, best, options);
    if (better(other.evaluation, best.evaluation)) best = std::move(other);
  }
  return reducer.result(best.list, best.evaluation, denseFitError, options.pointCap);
}

ReducedCurve CurveReduction::evenlySpaced(const CorrectionCurve& correction, std::int64_t pointCount,
                                          const Options& options) {
  const std::int64_t n = std::max<std::int64_t>(2, std::min(pointCount, options.grid.inputLevels));
  Reducer reducer(correction, options);
  const std::int64_t m = options.grid.maxInput();
  std::vector<std::int64_t> positions;
  // For 5 points and a maxInput() of 255 the positions are 0, 64, 128, 191 and 255.
  for (std::int64_t i = 0; i < n; ++i) {
    const auto p = static_cast<std::int64_t>(
        std::round(static_cast<double>(m) * (static_cast<double>(i) / static_cast<double>(n - 1))));
    // Equal neighbours after rounding are kept once, so the list ascends strictly and may be
    // shorter than n.
    if (!positions.empty() && positions.back() == p) continue;
    positions.push_back(p);
  }
  const Evaluation e = reducer.evaluate(positions);
  // The limit reported is n, the count asked for after clamping, not options.pointCap, which plays
  // no part in this placement.
  return reducer.result(positions, e, reducer.denseFit(), n);
}

}  // namespace tool
