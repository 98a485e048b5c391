#include "main/curves/DrawnPrint.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "main/curves/MonotoneFit.hpp"

namespace tool {
namespace {

constexpr double sameValue = 1e-9;

}  // namespace

std::optional<DrawnPrint> DrawnPrint::fromSheet(const CorrectionCurve& printedThrough,
                                                const std::vector<double>& stepInputs,
                                                const CorrectionCurve& response) {
  std::vector<std::pair<double, double>> sent;
  for (double input : stepInputs) sent.emplace_back(printedThrough.value(input), response.value(input));
  std::stable_sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Steps that sent the same value (a drawing held flat, or clamped) read as one.
  std::vector<double> x, y, weight;
  for (const auto& [s, r] : sent) {
    if (!x.empty() && s - x.back() <= sameValue) {
      y.back() = (y.back() * weight.back() + r) / (weight.back() + 1.0);
      weight.back() += 1.0;
      continue;
    }
    x.push_back(s);
    y.push_back(r);
    weight.push_back(1.0);
  }
  if (x.size() < 2) return std::nullopt;
  // A drawing that turned back sends a step less ink than the one before it;
  // more ink never prints lighter, so the response is held non-decreasing.
  try {
    return DrawnPrint(MonotoneCurve(std::move(x), MonotoneFit::isotonic(y).values));
  } catch (const MonotoneCurve::BuildError&) {
    return std::nullopt;
  }
}

DrawnPrint::Miss DrawnPrint::missThrough(const CorrectionCurve& drawing, Aim aim) const {
  Miss miss{0.0, 0.0};
  for (int k = 0; k < 256; ++k) {
    const double t = k / 255.0;
    const double d = std::abs(process_.value(drawing.value(t)) - std::clamp(aimValue(aim, t), 0.0, 1.0));
    if (d > miss.largest) miss = {d, t};
  }
  return miss;
}

}  // namespace tool
