#pragma once
// A piecewise cubic Hermite spline over any DataPoint type (numbers, plane
// points, vectors): one tangent per point from a linear system that depends on
// the boundary condition (fixed end tangents, natural ends, or a closed
// curve), solved per coordinate. Tangents are per unit of each segment's local
// parameter, whatever the spacing of the arguments.

#include "VelinorApp/CurveMath/Point.hpp"
#include "VelinorApp/CurveMath/TridiagonalSolver.hpp"
#include "platform/core/Error.hpp"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// How a type exposes its coordinates to the spline.
template <typename P>
struct DataPointTraits;

template <std::floating_point T>
struct DataPointTraits<T> {
  using Scalar = T;
  static constexpr int dimensions = 1;
  // Every index reads and writes the value itself.
  static T get(const T& p, int) { return p; }
  static void set(T& p, int, T v) { p = v; }
};

// Plane points: index 0 is x, any other index is y.
template <typename P>
struct PlanePointTraits {
  using Scalar = double;
  static constexpr int dimensions = 2;
  static double get(const P& p, int i) { return i == 0 ? p.x : p.y; }
  static void set(P& p, int i, double v) { (i == 0 ? p.x : p.y) = v; }
};

template <>
struct DataPointTraits<point> : PlanePointTraits<point> {};
template <>
struct DataPointTraits<CGPoint> : PlanePointTraits<CGPoint> {};

template <>
struct DataPointTraits<CGVector> {
  using Scalar = double;
  static constexpr int dimensions = 2;
  static double get(const CGVector& p, int i) { return i == 0 ? p.dx : p.dy; }
  static void set(CGVector& p, int i, double v) { (i == 0 ? p.dx : p.dy) = v; }
};

template <typename P>
concept DataPoint = requires(P p, const P q, typename DataPointTraits<P>::Scalar s, int i) {
  requires std::floating_point<typename DataPointTraits<P>::Scalar>;
  { DataPointTraits<P>::dimensions } -> std::convertible_to<int>;
  { DataPointTraits<P>::get(q, i) } -> std::convertible_to<typename DataPointTraits<P>::Scalar>;
  DataPointTraits<P>::set(p, i, s);
  { s * q } -> std::convertible_to<P>;
  { q + q } -> std::convertible_to<P>;
};

// The left point plus -1 times the right one.
template <DataPoint P>
P dataPointDifference(const P& l, const P& r) {
  using Scalar = typename DataPointTraits<P>::Scalar;
  return l + Scalar(-1) * r;
}

// A broken precondition of the spline; what() names the source and the fault.
class SplineError : public platform::Error {
 public:
  explicit SplineError(const std::string& text) : Error("VelinorApp/Spline: " + text) {}
};

// A square matrix in compressed-column form, as the tangent systems are listed.
struct SparseMatrix {
  std::int32_t size = 0;
  bool isSymmetric = false;
  std::vector<long> columnStarts;
  std::vector<std::int32_t> rowIndices;
  std::vector<double> values;

  enum class System { fixedTangentials, smooth, circular };
  // The tangent system of n points (n >= 2).
  static SparseMatrix tangentSystem(std::int32_t n, System system);
  // A x, entries listed twice counting twice.
  std::vector<double> multiply(const std::vector<double>& x) const;
  std::string debugDescription() const;
};

namespace detail {
// Tangents of one coordinate (see Spline::solveCoefficients).
std::vector<double> solveTangentCoordinate(const std::vector<double>& y, SparseMatrix::System system,
                                           double startTangent, double endTangent);
}  // namespace detail

template <DataPoint P>
class Spline {
 public:
  using Scalar = typename DataPointTraits<P>::Scalar;
  using Traits = DataPointTraits<P>;

  struct BoundaryCondition {
    enum class Kind { fixedTangentials, smooth, circular };
    Kind kind = Kind::smooth;
    P dAtStart{};
    P dAtEnd{};

    static BoundaryCondition fixedTangentials(P dAtStart, P dAtEnd) {
      return {Kind::fixedTangentials, dAtStart, dAtEnd};
    }
    static BoundaryCondition smooth() { return {Kind::smooth, P{}, P{}}; }
    static BoundaryCondition circular() { return {Kind::circular, P{}, P{}}; }
  };

  struct CubicPoly {
    P a{}, b{}, c{}, d{};
    P value(Scalar u) const { return a + u * b + (u * u) * c + (u * u * u) * d; }
  };

  BoundaryCondition boundary;
  std::vector<Scalar> controlPoints;
  std::vector<CubicPoly> coefficients;

  // Without arguments they are 0, 1, 2, ... Throws SplineError when the counts
  // differ or there are fewer than two values.
  Spline(const std::optional<std::vector<Scalar>>& arguments, const std::vector<P>& values,
         BoundaryCondition boundary)
      : Spline(checkedArguments(arguments, values), values, solveCoefficients(values, boundary), boundary) {}

  Spline(std::vector<Scalar> arguments, const std::vector<P>& values, const std::vector<P>& derivatives,
         BoundaryCondition condition)
      : boundary(condition) {
    if (values.size() != derivatives.size() || values.size() != arguments.size())
      throw SplineError("The number of control points needs to be equal lentgh to the number of derivatives");
    if (values.size() < 2) throw SplineError("Can't create piece wise spline with less then 2 control points");
    controlPoints = std::move(arguments);
    coefficients = makeCubicPolys(values, derivatives);
    if (boundary.kind == BoundaryCondition::Kind::circular)
      coefficients.push_back(hermite(values.back(), values.front(), derivatives.back(), derivatives.front()));
  }

  // One tangent per value; all 0 for fewer than two values.
  static std::vector<P> solveCoefficients(const std::vector<P>& values, const BoundaryCondition& boundary) {
    std::vector<P> tangents(values.size());
    if (values.size() < 2) return tangents;
    const auto system = boundary.kind == BoundaryCondition::Kind::smooth     ? SparseMatrix::System::smooth
                        : boundary.kind == BoundaryCondition::Kind::circular ? SparseMatrix::System::circular
                                                                             : SparseMatrix::System::fixedTangentials;
    for (int k = 0; k < Traits::dimensions; ++k) {
      std::vector<double> y;
      y.reserve(values.size());
      for (const P& v : values) y.push_back(static_cast<double>(Traits::get(v, k)));
      const auto x = detail::solveTangentCoordinate(y, system, static_cast<double>(Traits::get(boundary.dAtStart, k)),
                                                    static_cast<double>(Traits::get(boundary.dAtEnd, k)));
      for (std::size_t i = 0; i < values.size(); ++i) Traits::set(tangents[i], k, static_cast<Scalar>(x[i]));
    }
    return tangents;
  }

  static std::vector<CubicPoly> makeCubicPolys(const std::vector<P>& values, const std::vector<P>& derivatives) {
    std::vector<CubicPoly> polys;
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
      polys.push_back(hermite(values[i], values[i + 1], derivatives[i], derivatives[i + 1]));
    return polys;
  }

  P value(Scalar t) const {
    const std::size_t n = controlPoints.size();
    const Scalar t0 = controlPoints.front();
    const Scalar last = controlPoints.back();
    const bool circular = boundary.kind == BoundaryCondition::Kind::circular;
    if (std::isnan(t)) return coefficients.front().value(t);
    if (circular) {
      // One period is the regular segments plus the closing one, so whole
      // periods are taken off before evaluating: no jump at the wrap.
      const Scalar period = (last - t0) + Scalar(1);
      if (t < t0 || t > last + Scalar(1)) {
        t = t - std::floor((t - t0) / period) * period;
        t = std::clamp(t, t0, last + Scalar(1));
      }
      if (t >= last) return coefficients[n - 1].value(t - last);
    }
    if (t >= t0 && t < last) {
      const auto upper = std::upper_bound(controlPoints.begin(), controlPoints.end(), t);
      std::size_t i = static_cast<std::size_t>(std::max<long>(upper - controlPoints.begin() - 1, 0));
      i = std::min(i, n - 2);
      return coefficients[i].value((t - controlPoints[i]) / (controlPoints[i + 1] - controlPoints[i]));
    }
    if (t == last) return coefficients[n - 2].value(Scalar(1));
    if (t > last) {
      if (boundary.kind == BoundaryCondition::Kind::fixedTangentials)
        return coefficients[n - 2].value(Scalar(1)) + (t - last) * boundary.dAtEnd;
      const Scalar before = controlPoints[n - 2];
      return coefficients[n - 2].value((t - before) / (last - before));
    }
    if (boundary.kind == BoundaryCondition::Kind::fixedTangentials)
      return coefficients[0].a + (t - t0) * boundary.dAtStart;
    return coefficients[0].value((t - t0) / (controlPoints[1] - t0));
  }

 private:
  static CubicPoly hermite(const P& p0, const P& p1, const P& m0, const P& m1) {
    CubicPoly poly;
    poly.a = p0;
    poly.b = m0;
    poly.c = Scalar(3) * dataPointDifference(p1, p0) + Scalar(-2) * m0 + Scalar(-1) * m1;
    poly.d = Scalar(2) * dataPointDifference(p0, p1) + m0 + m1;
    return poly;
  }

  static std::vector<Scalar> checkedArguments(const std::optional<std::vector<Scalar>>& arguments,
                                              const std::vector<P>& values) {
    if (!arguments) {
      std::vector<Scalar> defaults;
      for (std::size_t i = 0; i < values.size(); ++i) defaults.push_back(static_cast<Scalar>(i));
      return defaults;
    }
    if (arguments->size() != values.size())
      throw SplineError("Length of values and arguments arrays don't match, " + std::to_string(values.size()) +
                        " != " + std::to_string(arguments->size()));
    return *arguments;
  }
};

}  // namespace app
