/*
 * Computes the Lab colour a toning recipe gives at a position, and reads and writes recipes as
 * JSON. A position first passes through the characteristic curve, when there is one, to become a
 * lightness; the trajectory is then read at that lightness for a and b. Both steps use the same
 * interpolating lookup. The ready-made recipes are constants, gathered by presets in a fixed
 * order.
 */
#include "VelinorApp/Negatives/ToningRecipe.hpp"

#include "shared/formats/JSONCoding.hpp"

#include <algorithm>

namespace app {

namespace {

// One shape for both tables: a curve point uses first for its output and leaves second at 0, a
// trajectory point carries a and b under its L.
struct Keyed {
  double key;
  double first;
  double second;
};

// Piecewise-linear lookup without extrapolation; stable sort by key, so of
// two equal keys the first answers exactly there.
std::pair<double, double> lookup(std::vector<Keyed> points, double x) {
  if (points.empty()) return {x, 0};
  // The list is taken by value, so sorting leaves the recipe's own order alone, and points may be
  // stored in any order.
  std::stable_sort(points.begin(), points.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  // Outside the keys the end values hold: cyanotype's trajectory starts at 18, so a lower L gets a
  // -2 and b -22.
  if (points.front().key >= x) return {points.front().first, points.front().second};
  if (x >= points.back().key) return {points.back().first, points.back().second};
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].key >= x) {
      const Keyed& p = points[i - 1];
      const Keyed& q = points[i];
      const double t = q.key > p.key ? (x - p.key) / (q.key - p.key) : 0;
      return {p.first + t * (q.first - p.first), p.second + t * (q.second - p.second)};
    }
  }
  // Reached when x is NaN, which fails all the comparisons above.
  return {points.back().first, points.back().second};
}

}  // namespace

// Cyanotype at position 50: the curve gives L 18 + 0.5 × 81 = 58.5, which lies 0.45 of the way
// from 45 to 75 on the trajectory, so a is -6.55 and b is -26.6.
std::array<double, 3> ToningRecipe::color(double position) const {
  double L = position;
  if (!characteristicCurve.empty()) {
    std::vector<Keyed> curve;
    for (const auto& p : characteristicCurve) curve.push_back({p.input, p.output, 0});
    L = lookup(std::move(curve), position).first;
  }
  std::vector<Keyed> path;
  for (const auto& p : trajectory) path.push_back({p.L, p.a, p.b});
  const auto [a, b] = lookup(std::move(path), L);
  return {L, a, b};
}

ToningRecipe::TrajectoryPoint ToningRecipe::TrajectoryPoint::fromJSON(const nlohmann::json& json,
                                                                      const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  return {r.required<double>("L"), r.required<double>("a"), r.required<double>("b")};
}

nlohmann::json ToningRecipe::TrajectoryPoint::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("L", L);
  w.set("a", a);
  w.set("b", b);
  return w.take();
}

ToningRecipe::CurvePoint ToningRecipe::CurvePoint::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  return {r.required<double>("input"), r.required<double>("output")};
}

nlohmann::json ToningRecipe::CurvePoint::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("input", input);
  w.set("output", output);
  return w.take();
}

ToningRecipe ToningRecipe::fromJSON(const nlohmann::json& json, const std::string& path) {
  const shared::json::ObjectReader r(json, path);
  // The values are positional, so their order here must follow that of the members; only notes is
  // read as optional.
  return {r.required<std::string>("name"), r.optional<std::string>("notes"),
          r.required<std::vector<TrajectoryPoint>>("trajectory"),
          r.required<std::vector<CurvePoint>>("characteristicCurve")};
}

nlohmann::json ToningRecipe::toJSON(const std::string& path) const {
  shared::json::ObjectWriter w(path);
  w.set("name", name);
  w.set("notes", notes);
  w.set("trajectory", trajectory);
  w.set("characteristicCurve", characteristicCurve);
  return w.take();
}

const ToningRecipe ToningRecipe::neutral{
    "Neutral", "No toning \u2014 straight neutral gray through the paper profile.", {{0, 0, 0}, {100, 0, 0}}, {}};
const ToningRecipe ToningRecipe::selenium{"Selenium",
                                          "Starting point: cool aubergine shadows, neutral above the mids.",
                                          {{0, 2.5, -5}, {25, 2, -4}, {55, 0.5, -1.5}, {100, 0, 0}},
                                          {}};
const ToningRecipe ToningRecipe::warmTone{"Warm Tone",
                                          "Starting point: sepia-leaning warmth, peak in the midtones.",
                                          {{0, 2, 4}, {30, 4, 10}, {60, 4.5, 13}, {90, 2.5, 8}, {100, 1.5, 5}},
                                          {}};
const ToningRecipe ToningRecipe::platinum{"Platinum",
                                          "Starting point: warm neutral; curve carries the soft Pt/Pd D-max.",
                                          {{14, 1.5, 4}, {50, 2.5, 8}, {85, 2, 6}, {100, 1, 4}},
                                          {{0, 14}, {50, 54}, {100, 98}}};
// Position 100 maps to L 99, just short of the last trajectory point, which gives a -1.2 and b
// -5.6.
const ToningRecipe ToningRecipe::cyanotype{"Cyanotype", "Starting point: Prussian blue, gentle shadow floor.",
                                           {{18, -2, -22}, {45, -7, -32}, {75, -6, -20}, {100, -1, -5}},
                                           {{0, 18}, {100, 99}}};

const std::vector<ToningRecipe>& ToningRecipe::presets() {
  // A function-local static: built once, on first use, thread-safe, and never
  // before the constants above (which live in this same file) are made.
  static const std::vector<ToningRecipe> all{neutral, selenium, warmTone, platinum, cyanotype};
  return all;
}

}  // namespace app
