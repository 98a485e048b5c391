/*
 * Turns control points into a callable curve under one of four interpolation models, and samples
 * such a curve into a correction. makeEvaluator() copies the points into shared storage, prepares
 * slopes or second derivatives once, and wraps the chosen inner function in a guard that holds the
 * end values. The inner functions find their segment through locate(), except where MonotoneCurve
 * does the evaluation. They rely on at least two points with increasing x, so shorter lists are
 * answered before they are built.
 */
#include "main/PointCurveInterpolation.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "main/curves/MonotoneCurve.hpp"

namespace tool {
namespace {

using Points = std::vector<std::pair<double, double>>;

struct Location {
  std::size_t i;
  double t;
};

// Finds the segment holding x and the fraction t of the way across it; needs at least two entries.
// The bisection keeps xs[lo] <= x < xs[hi] until the two are neighbours. For xs 0, 0.25, 1 and x =
// 0.5 it returns segment 1 with t = 0.25 / 0.75, a third.
Location locate(const std::vector<double>& xs, double x) {
  const std::size_t n = xs.size();
  if (x <= xs[0]) return {0, 0.0};
  if (x >= xs[n - 1]) return {n - 2, 1.0};
  std::size_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (x >= xs[mid]) lo = mid; else hi = mid;
  }
  const double width = xs[lo + 1] - xs[lo];
  return {lo, width > 0 ? (x - xs[lo]) / width : 0.0};
}

struct Samples {
  std::vector<double> x, y;
  explicit Samples(const Points& points) {
    for (const auto& [px, py] : points) {
      x.push_back(px);
      y.push_back(py);
    }
  }
};

std::function<double(double)> linearInner(std::shared_ptr<const Samples> s) {
  return [s](double x) {
    const Location at = locate(s->x, x);
    return s->y[at.i] + at.t * (s->y[at.i + 1] - s->y[at.i]);
  };
}

std::function<double(double)> hermiteInner(std::shared_ptr<const Samples> s, std::vector<double> m) {
  return [s, m = std::move(m)](double x) {
    const Location at = locate(s->x, x);
    const std::size_t i = at.i;
    const double t = at.t, h = s->x[i + 1] - s->x[i];
    const double t2 = t * t, t3 = t2 * t;
    // The four cubic Hermite weights. The slopes are per unit of x while t runs from 0 to 1, so
    // each slope term is multiplied by the segment width h. At t = 0 only y[i] remains, at t = 1
    // only y[i + 1].
    const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
    return h00 * s->y[i] + h10 * h * m[i] + h01 * s->y[i + 1] + h11 * h * m[i + 1];
  };
}

std::vector<double> catmullRomSlopes(const Samples& s) {
  const std::size_t n = s.x.size();
  auto secant = [&](std::size_t a, std::size_t b) {
    const double width = s.x[b] - s.x[a];
    return width > 0 ? (s.y[b] - s.y[a]) / width : 0.0;
  };
  std::vector<double> m(n);
  m[0] = secant(0, 1);
  // An inner slope is the secant between the two neighbours, skipping the point itself; the ends
  // have one neighbour and use a one-sided secant. Points (0, 0), (0.25, 0.5), (1, 1) give the
  // slopes 2, 1 and about 0.67.
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = secant(k - 1, k + 1);
  m[n - 1] = secant(n - 2, n - 1);
  return m;
}

std::vector<double> limitedSlopes(const Samples& s) {
  const std::size_t n = s.x.size();
  std::vector<double> d(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double width = s.x[k + 1] - s.x[k];
    d[k] = width > 0 ? (s.y[k + 1] - s.y[k]) / width : 0.0;
  }
  std::vector<double> m(n);
  m[0] = d[0];
  m[n - 1] = d[n - 2];
  // Where the secants change sign or one is flat, the slope is zero, so the curve turns at the
  // control point and does not overshoot it.
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (d[k] == 0) {
      m[k] = m[k + 1] = 0;
      continue;
    }
    const double a = m[k] / d[k], b = m[k + 1] / d[k];
    // Keeps the slope pair, measured against the secant, within a circle of radius 3, which is
    // enough for a monotone segment. Ratios 4 and 3 give 25 > 9, so tau is 0.6 and they become 2.4
    // and 1.8. Slopes only shrink here, so a segment already handled stays within its limit.
    if (a * a + b * b > 9) {
      const double tau = 3 / std::sqrt(a * a + b * b);
      m[k] = tau * a * d[k];
      m[k + 1] = tau * b * d[k];
    }
  }
  return m;
}

// Solves a tridiagonal system for the second derivative M at each point. The first and last rows
// keep diagonal 1 and right side 0, which makes the curve straight at both ends. For (0, 0), (0.5,
// 1), (1, 0) the middle row reads 2 * M = -24, so M is -12 and the curve passes 0.6875 at x =
// 0.25.
std::function<double(double)> naturalCubicInner(std::shared_ptr<const Samples> s) {
  const std::size_t n = s->x.size();
  std::vector<double> h(n - 1);
  // The floor keeps each width above zero, because h is a divisor both in the right-hand side and
  // in the evaluator.
  for (std::size_t k = 0; k + 1 < n; ++k) h[k] = std::max(s->x[k + 1] - s->x[k], 2.2250738585072014e-308);
  std::vector<double> lower(n, 0.0), diagonal(n, 1.0), upper(n, 0.0), rhs(n, 0.0);
  for (std::size_t k = 1; k + 1 < n; ++k) {
    lower[k] = h[k - 1];
    diagonal[k] = 2 * (h[k - 1] + h[k]);
    upper[k] = h[k];
    rhs[k] = 6 * ((s->y[k + 1] - s->y[k]) / h[k] - (s->y[k] - s->y[k - 1]) / h[k - 1]);
  }
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double w = lower[k + 1] / diagonal[k];
    diagonal[k + 1] -= w * upper[k];
    rhs[k + 1] -= w * rhs[k];
  }
  std::vector<double> M(n);
  M[n - 1] = rhs[n - 1] / diagonal[n - 1];
  for (std::size_t k = n - 1; k-- > 0;) M[k] = (rhs[k] - upper[k] * M[k + 1]) / diagonal[k];
  M[0] = 0;
  M[n - 1] = 0;
  return [s, h = std::move(h), M = std::move(M)](double x) {
    const std::size_t i = locate(s->x, x).i;
    const double width = h[i];
    const double A = (s->x[i + 1] - x) / width, B = (x - s->x[i]) / width;
    return A * s->y[i] + B * s->y[i + 1] + width * width * ((A * A * A - A) * M[i] + (B * B * B - B) * M[i + 1]) / 6;
  };
}

}  // namespace

const std::vector<PointCurveInterpolation::Model>& PointCurveInterpolation::allCases() {
  static const std::vector<Model> cases = {linear, catmullRom, naturalCubic, monotoneCubic};
  return cases;
}

std::string PointCurveInterpolation::rawValue(Model model) {
  switch (model) {
    case linear: return "linear";
    case catmullRom: return "catmullRom";
    case naturalCubic: return "naturalCubic";
    case monotoneCubic: return "monotoneCubic";
  }
  return "linear";
}

std::optional<PointCurveInterpolation::Model> PointCurveInterpolation::fromRawValue(const std::string& raw) {
  for (Model model : allCases())
    if (rawValue(model) == raw) return model;
  return std::nullopt;
}

std::function<double(double)> PointCurveInterpolation::makeEvaluator(Model model, const Points& points) {
  if (points.empty()) return [](double) { return 0.0; };
  if (points.size() == 1) return [y = points[0].second](double) { return y; };
  auto samples = std::make_shared<const Samples>(points);
  std::function<double(double)> inner;
  switch (model) {
    case linear:
      inner = linearInner(samples);
      break;
    case catmullRom:
      inner = hermiteInner(samples, catmullRomSlopes(*samples));
      break;
    case naturalCubic:
      // With two points both second derivatives are zero, so the natural cubic is the straight
      // line between them.
      inner = points.size() == 2 ? linearInner(samples) : naturalCubicInner(samples);
      break;
    case monotoneCubic:
      try {
        auto curve = std::make_shared<const MonotoneCurve>(samples->x, samples->y);
        inner = [curve](double x) { return curve->value(x); };
      } catch (const MonotoneCurve::BuildError&) {
        inner = hermiteInner(samples, limitedSlopes(*samples));
      }
      break;
  }
  const double x0 = points.front().first, y0 = points.front().second;
  const double xn = points.back().first, yn = points.back().second;
  // The guard is needed because the natural cubic works from x itself and would carry its end
  // polynomial on beyond the points.
  return [inner = std::move(inner), x0, y0, xn, yn](double x) {
    if (x <= x0) return y0;
    if (x >= xn) return yn;
    return inner(x);
  };
}

CorrectionCurve PointCurveInterpolation::render(Model model, const PointCurve& curve, std::int64_t sampleCount) {
  const auto evaluate = makeEvaluator(model, curve.normalizedPoints());
  // At least two samples, since n - 1 is the divisor below. Three samples fall at 0, 0.5 and 1.
  const std::int64_t n = std::max<std::int64_t>(2, sampleCount);
  std::vector<double> samples(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    const double v = evaluate(static_cast<double>(k) / static_cast<double>(n - 1));
    samples[static_cast<std::size_t>(k)] = v <= 0 ? 0.0 : std::min(v, 1.0);
  }
  return CorrectionCurve(std::move(samples));
}

}  // namespace tool
