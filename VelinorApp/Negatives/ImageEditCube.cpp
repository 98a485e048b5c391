/*
 * Turns a set of image edits into one tone transfer and applies it to an image through a colour
 * cube. makeEditTransfer() prepares the edits once, EditTransfer::value() evaluates them for a
 * single level, and editCubeData() samples that function into the cube. imageEditsTransfer() takes
 * the same route for one number, without the cube.
 */
#include "VelinorApp/Negatives/ImageEditCube.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// NaN counts as 0 here: `v <= 0` is false for it, so test the other way round.
double clamp01(double v) {
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

constexpr double tiny = 0.000001;

}  // namespace

double toneCurveValue(const std::vector<Point>& p, double x) {
  const std::size_t n = p.size();
  if (n < 2) return x;
  if (p.front().x >= x) return clamp01(p.front().y);
  if (x >= p.back().x) return clamp01(p.back().y);
  std::size_t i = 0;
  while (i + 1 < n - 1 && !(x <= p[i + 1].x)) ++i;
  const double h = std::max(tiny, p[i + 1].x - p[i].x);
  const double t = (x - p[i].x) / h;
  // The slope at an inner point is that of the line joining its two neighbours; an end point uses
  // its only segment. For (0, 0), (0.5, 0.7), (1, 1) and x = 0.25: h = 0.5, t = 0.5, m0 = 1.4, m1
  // = 1, so v = 0.0875 + 0.35 - 0.0625 = 0.375.
  const double m0 = i > 0 ? (p[i + 1].y - p[i - 1].y) / std::max(tiny, p[i + 1].x - p[i - 1].x)
                          : (p[i + 1].y - p[i].y) / h;
  const double m1 = i + 2 < n ? (p[i + 2].y - p[i].y) / std::max(tiny, p[i + 2].x - p[i].x)
                              : (p[i + 1].y - p[i].y) / h;
  const double t2 = t * t, t3 = t2 * t;
  const double v = (2 * t3 - 3 * t2 + 1) * p[i].y + (t3 - 2 * t2 + t) * h * m0 + (3 * t2 - 2 * t3) * p[i + 1].y +
                   (t3 - t2) * h * m1;
  return clamp01(v);
}

double EditTransfer::value(double x) const {
  double v = clamp01(x);
  if (brightness != 0) v = clamp01(v + brightness);
  if (contrast != 1) v = clamp01((v - 0.5) * contrast + 0.5);
  if (highlights != 0 || shadows != 0) {
    const double u = 1 - v;
    // Both terms read the same v and vanish at 0 and 1, so black and white stay put. The shadow
    // weight peaks at v = 0.25, the highlight weight at 0.75; shadows = 1 lifts 0.25 by about
    // 0.19.
    v = clamp01(v + strength * shadows * v * u * u * u + strength * highlights * v * v * v * u);
  }
  if (curve) v = toneCurveValue(*curve, v);
  if (levels) {
    const Levels& l = *levels;
    // The tiny floors keep equal input points and a zero gamma from dividing by zero. A gamma
    // above 1 brightens: t = 0.25 with gamma 2 gives 0.5.
    const double t = clamp01((v - l.inputBlack) / std::max(tiny, l.inputWhite - l.inputBlack));
    v = l.outputBlack + (l.outputWhite - l.outputBlack) * std::pow(t, 1 / std::max(tiny, l.gamma));
  }
  return clamp01(v);
}

EditTransfer makeEditTransfer(const ImageEdits& edits) {
  EditTransfer t;
  t.brightness = edits.brightness;
  t.contrast = edits.contrast;
  t.highlights = edits.highlights;
  t.shadows = edits.shadows;
  if (edits.toneCurve && edits.toneCurve->size() >= 2) {
    std::vector<Point> sorted = *edits.toneCurve;
    // toneCurveValue() finds its segment by walking up x, so the points must be in order; those
    // with equal x keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    t.curve = std::move(sorted);
  }
  if (edits.levels && !(*edits.levels == Levels{})) t.levels = edits.levels;
  return t;
}

std::vector<float> editCubeData(const std::function<double(double)>& transfer) {
  constexpr int n = editCubeDimension;
  std::array<float, n> samples{};
  // 32 is editCubeDimension - 1, so the samples run from exactly 0 to exactly 1; change both
  // together.
  for (int i = 0; i < n; ++i) samples[static_cast<std::size_t>(i)] = static_cast<float>(transfer(i / 32.0));
  std::vector<float> data;
  data.reserve(static_cast<std::size_t>(n) * n * n * 4);
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        data.push_back(samples[static_cast<std::size_t>(r)]);
        data.push_back(samples[static_cast<std::size_t>(g)]);
        data.push_back(samples[static_cast<std::size_t>(b)]);
        data.push_back(1.0f);
      }
  return data;
}

platform::Image applyColorCube(const platform::Image& image, const std::function<double(double)>& transfer) {
  return image.colorCube(editCubeDimension, editCubeData(transfer));
}

double imageEditsTransfer(const ImageEdits& edits, double x) {
  if (edits.isIdentity()) return clamp01(x);
  return makeEditTransfer(edits).value(x);
}

platform::Image applyImageEdits(const ImageEdits& edits, const platform::Image& image) {
  if (edits.isIdentity()) return image;
  const EditTransfer transfer = makeEditTransfer(edits);
  // Capturing by reference is enough, because the cube is filled before applyColorCube() returns.
  return applyColorCube(image, [&transfer](double x) { return transfer.value(x); });
}

}  // namespace app
