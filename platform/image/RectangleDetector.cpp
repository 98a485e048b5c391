/*
 * Finds upright or turned rectangles in an image by splitting it into light and dark regions and
 * testing the outline of each. The image is rendered to a small gray frame, thresholded, and
 * flood-filled into connected regions. Each region's convex hull is reduced to its largest
 * quadrilateral, which must pass checks on angles, aspect, size and fit. The survivors are ranked
 * by confidence, near-duplicates are dropped, and the corners are mapped back to the input's
 * coordinates. Frame coordinates have y down and results have y up, so the conversion comes last.
 */
#include "platform/image/RectangleDetector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/image/ImageContext.hpp"

namespace platform {

namespace {

// The longer side of the frame that is searched, in pixels; larger images are scaled down to it.
constexpr int kWorkingSize = 512;

struct P {
  double x, y;  // frame pixels, x right, y down
};

// Positive when the path o, a, b turns clockwise as seen, because y points down; zero when the
// three points are in line.
double cross(const P& o, const P& a, const P& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Builds the hull as two chains over the points sorted by x, then y: one pass forwards, one
// backwards. Popping on a zero cross product as well removes duplicates and points along a
// straight side, so only true corners stay. The result runs clockwise as seen. Fewer than three
// points come back merely sorted.
std::vector<P> convexHull(std::vector<P> points) {
  std::sort(points.begin(), points.end(), [](const P& a, const P& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (points.size() < 3) return points;
  std::vector<P> hull(2 * points.size());
  std::size_t k = 0;
  for (const P& p : points) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The limit t protects the finished first chain from being popped by the second.
  for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    const P& p = points[i - 1];
    while (k >= t && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
    hull[k++] = p;
  }
  // The second chain ends on the starting point again, so that repeat is cut off.
  hull.resize(k - 1);
  return hull;
}

// The shoelace formula; the absolute value makes the direction of travel irrelevant.
double polygonArea(const std::vector<P>& poly) {
  double a = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P& p = poly[i];
    const P& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

double quadArea(const std::vector<P>& h, const std::array<std::size_t, 4>& i) {
  return polygonArea({h[i[0]], h[i[1]], h[i[2]], h[i[3]]});
}

// The largest quadrilateral with its corners on the hull: start from the
// extremes along the diagonals, then move each corner while the area grows.
std::array<std::size_t, 4> largestQuad(const std::vector<P>& h) {
  std::array<std::size_t, 4> idx{0, 0, 0, 0};
  const std::array<std::pair<double, double>, 4> directions{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  for (std::size_t d = 0; d < 4; ++d) {
    double best = -1e300;
    for (std::size_t i = 0; i < h.size(); ++i) {
      const double v = h[i].x * directions[d].first + h[i].y * directions[d].second;
      if (v > best) { best = v; idx[d] = i; }
    }
  }
  // In hull order the four corners form a quadrilateral that does not cross itself. Two of them
  // may coincide when one hull point is the extreme in two directions.
  std::sort(idx.begin(), idx.end());
  double area = quadArea(h, idx);
  for (int round = 0; round < 20; ++round) {
    bool improved = false;
    for (std::size_t c = 0; c < 4; ++c) {
      // Each corner may move only strictly between its neighbours, which keeps the order. If the
      // next index is 0, subtracting 1 wraps round to a huge value, and the test of hi against
      // h.size() then skips the loop.
      const std::size_t lo = c == 0 ? 0 : idx[c - 1] + 1;
      const std::size_t hi = c == 3 ? h.size() - 1 : idx[c + 1] - 1;
      for (std::size_t i = lo; i <= hi && hi < h.size(); ++i) {
        std::array<std::size_t, 4> trial = idx;
        trial[c] = i;
        const double a = quadArea(h, trial);
        // The small margin stops gains that are mere rounding from keeping the rounds going.
        if (a > area + 1e-9) { area = a; idx = trial; improved = true; }
      }
    }
    if (!improved) break;
  }
  return idx;
}

// Otsu's method: picks the level that best separates the values up to it from those above, by the
// variance between the two groups. With half the values at 50 and half at 200, levels 50 to 199
// score the same and the first, 50, is kept, so callers must compare with > for light. A
// single-valued or empty input gives 128.
int otsu(const std::vector<std::uint8_t>& v) {
  std::array<double, 256> histogram{};
  for (std::uint8_t x : v) histogram[x] += 1;
  const double total = static_cast<double>(v.size());
  double sum = 0;
  for (int i = 0; i < 256; ++i) sum += i * histogram[static_cast<std::size_t>(i)];
  double sumB = 0, wB = 0, best = -1;
  int threshold = 128;
  for (int t = 0; t < 256; ++t) {
    wB += histogram[static_cast<std::size_t>(t)];
    if (wB == 0) continue;
    const double wF = total - wB;
    if (wF == 0) break;
    sumB += t * histogram[static_cast<std::size_t>(t)];
    const double mB = sumB / wB, mF = (sum - sumB) / wF;
    const double between = wB * wF * (mB - mF) * (mB - mF);
    if (between > best) { best = between; threshold = t; }
  }
  return threshold;
}

struct Candidate {
  std::array<P, 4> corners;  // clockwise as seen
  double confidence;
  double area;
};

// The angle at the middle point. The clamp absorbs rounding that would push the cosine past 1 and
// make acos return NaN. If two points coincide, the division gives NaN, which std::min replaces
// with 1, so the angle is 0 and fails any ordinary tolerance around 90.
double angleDegrees(const P& prev, const P& at, const P& next) {
  const double ax = prev.x - at.x, ay = prev.y - at.y, bx = next.x - at.x, by = next.y - at.y;
  const double c = (ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by));
  return std::acos(std::max(-1.0, std::min(1.0, c))) * 180 / M_PI;
}

}  // namespace

RectangleDetector::RectangleDetector(Image image, RectangleDetectorOptions options)
    : image_(std::move(image)), options_(options) {}

void RectangleDetector::detect() {
  results.clear();
  const Rect extent = image_.extent();
  if (extent.isEmpty() || extent.isInfinite()) return;
  const double longer = std::max(extent.width, extent.height);
  // Only ever shrinks: 2048 × 1024 gives a scale of 0.25 and a 512 × 256 frame, while an image of
  // 300 × 200 keeps its size.
  const double scale = longer > kWorkingSize ? kWorkingSize / longer : 1.0;
  Image working = scale < 1 ? image_.lanczosScaled(scale) : image_;
  const Bitmap gray = ImageContext(WorkingSpace::linear).render(working, PixelFormat::gray8);
  const int w = gray.width, h = gray.height;
  if (w < 8 || h < 8) return;
  const Rect frameExtent = working.extent().integral();
  const int threshold = otsu(gray.data);

  // The region number of each pixel, −1 until visited. Pixels are addressed as y × w + x, so the
  // frame's rows must follow one another without padding.
  std::vector<int> label(static_cast<std::size_t>(w) * h, -1);
  std::vector<Candidate> candidates;
  const double shortFrame = std::min(w, h);
  std::vector<int> stack;
  int next = 0;
  // Light and dark regions are treated alike, so a dark sheet on a light ground is found as well
  // as the reverse.
  for (int start = 0; start < w * h; ++start) {
    if (label[static_cast<std::size_t>(start)] >= 0) continue;
    const bool light = gray.data[static_cast<std::size_t>(start)] > threshold;
    const int id = next++;
    std::vector<int> pixels;
    bool touchesFrame = false;
    stack.assign(1, start);
    // Labelled when pushed rather than when popped, so that no pixel enters the stack twice.
    label[static_cast<std::size_t>(start)] = id;
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      pixels.push_back(p);
      const int x = p % w, y = p / w;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) touchesFrame = true;
      const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : around) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const int q = ny * w + nx;
        if (label[static_cast<std::size_t>(q)] >= 0) continue;
        if ((gray.data[static_cast<std::size_t>(q)] > threshold) != light) continue;
        label[static_cast<std::size_t>(q)] = id;
        stack.push_back(q);
      }
    }
    const double minSide = options_.minimumSize * shortFrame;
    // Regions at the frame's border are taken as background or cut off. This test also lets the
    // neighbour lookup below do without bounds checks. The size test is loose: with a minimum side
    // of 80, a region needs 0.25 × 80 × 80 = 1600 pixels.
    if (touchesFrame || static_cast<double>(pixels.size()) < 0.25 * minSide * minSide) continue;

    // Boundary pixels (corners of the pixel squares) feed the hull.
    std::vector<P> boundary;
    int minX = w, maxX = 0, minY = h, maxY = 0;
    for (int p : pixels) {
      const int x = p % w, y = p / w;
      minX = std::min(minX, x); maxX = std::max(maxX, x);
      minY = std::min(minY, y); maxY = std::max(maxY, y);
      bool edge = false;
      const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : around)
        if (label[static_cast<std::size_t>((y + d[1]) * w + (x + d[0]))] != id) edge = true;
      if (!edge) continue;
      // All four corners of the pixel's square are added, so a region 10 pixels wide measures 10
      // and not 9.
      boundary.push_back({static_cast<double>(x), static_cast<double>(y)});
      boundary.push_back({x + 1.0, static_cast<double>(y)});
      boundary.push_back({static_cast<double>(x), y + 1.0});
      boundary.push_back({x + 1.0, y + 1.0});
    }
    const std::vector<P> hull = convexHull(boundary);
    if (hull.size() < 4) continue;
    const double hullArea = polygonArea(hull);
    // Area enclosed by the region, holes included: its bounding box less what
    // the outside reaches.
    const int bw = maxX - minX + 3, bh = maxY - minY + 3;
    // The box has one spare cell on each side, so columns 10 to 19 give a width of 12. Cell 0 is
    // therefore outside the region, and the fill can run all the way round it.
    std::vector<std::uint8_t> outside(static_cast<std::size_t>(bw) * bh, 0);
    auto inRegion = [&](int bx, int by) {
      const int x = bx + minX - 1, y = by + minY - 1;
      if (x < 0 || y < 0 || x >= w || y >= h) return false;
      return label[static_cast<std::size_t>(y * w + x)] == id;
    };
    std::vector<int> fill{0};
    outside[0] = 1;
    std::size_t reached = 0;
    while (!fill.empty()) {
      const int p = fill.back();
      fill.pop_back();
      ++reached;
      const int x = p % bw, y = p / bw;
      const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : around) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
        const int q = ny * bw + nx;
        if (outside[static_cast<std::size_t>(q)] || inRegion(nx, ny)) continue;
        outside[static_cast<std::size_t>(q)] = 1;
        fill.push_back(q);
      }
    }
    // For a hollow 10 × 10 outline the box has 144 cells and the fill reaches 44, leaving 100: the
    // hole counts as part of the shape.
    const double enclosed = static_cast<double>(bw) * bh - static_cast<double>(reached);

    const std::array<std::size_t, 4> q = largestQuad(hull);
    std::array<P, 4> corners{hull[q[0]], hull[q[1]], hull[q[2]], hull[q[3]]};
    const double area = quadArea(hull, q);
    if (!(area > 0)) continue;
    // Corners within tolerance of a right angle.
    bool square = true;
    for (std::size_t c = 0; c < 4; ++c) {
      const double a = angleDegrees(corners[(c + 3) % 4], corners[c], corners[(c + 1) % 4]);
      if (std::fabs(a - 90) > options_.quadratureToleranceDegrees) square = false;
    }
    if (!square) continue;
    auto length = [](const P& a, const P& b) { return std::hypot(b.x - a.x, b.y - a.y); };
    // Opposite sides are averaged, since the angle tolerance allows them to differ in length.
    const double sideA = (length(corners[0], corners[1]) + length(corners[2], corners[3])) / 2;
    const double sideB = (length(corners[1], corners[2]) + length(corners[3], corners[0])) / 2;
    const double shorter = std::min(sideA, sideB), longerSide = std::max(sideA, sideB);
    // Shorter over longer, so it is at most 1 and does not depend on which way the rectangle lies.
    const double aspect = shorter / longerSide;
    if (aspect < options_.minimumAspectRatio - 1e-9 || aspect > options_.maximumAspectRatio + 1e-9) continue;
    if (shorter < minSide) continue;
    // Straight sides: the quadrilateral must cover nearly all of the hull (a
    // disc's largest inscribed quadrilateral covers 64 %).
    const double fit = std::min(1.0, area / hullArea);
    if (fit < 0.9) continue;
    // Notches and bays in the outline are reached by the fill but covered by the hull, so they
    // lower this ratio.
    const double solidity = std::min(1.0, enclosed / hullArea);
    const double confidence = std::max(0.0, std::min(1.0, fit * solidity));
    if (confidence < options_.minimumConfidence) continue;
    candidates.push_back({corners, confidence, area});
  }

  // The order matters below: of several near-equal rectangles the first is kept, which is the most
  // confident or, on a tie, the largest.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.confidence != b.confidence) return a.confidence > b.confidence;
    return a.area > b.area;
  });
  const double diagonal = std::hypot(w, h);
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    bool duplicate = false;
    for (const Candidate& k : kept) {
      // The distance from the worst-placed corner to its nearest counterpart. All four must be
      // close to count as a duplicate, as with an outline and the area inside it. In a 512 × 384
      // frame the diagonal is 640 and the limit 12.8 pixels.
      double worst = 0;
      for (const P& p : c.corners) {
        double nearest = 1e300;
        for (const P& o : k.corners) nearest = std::min(nearest, std::hypot(p.x - o.x, p.y - o.y));
        worst = std::max(worst, nearest);
      }
      if (worst < 0.02 * diagonal) duplicate = true;
    }
    if (!duplicate) kept.push_back(c);
    // A maximum of 0 or less means no limit.
    if (options_.maximumObservations > 0 && static_cast<int>(kept.size()) >= options_.maximumObservations) break;
  }

  // Frame pixels (y down) to image coordinates (y up), at the input's scale.
  auto toImage = [&](const P& p) {
    // With a frame 256 high at origin 0 and a scale of 0.25, frame point (10, 20) becomes (40,
    // 944).
    return Point{(frameExtent.x + p.x) / scale, (frameExtent.maxY() - p.y) / scale};
  };
  for (const Candidate& c : kept) {
    std::array<Point, 4> pts;
    for (std::size_t i = 0; i < 4; ++i) pts[i] = toImage(c.corners[i]);
    // Clockwise as seen (y up): sort by angle about the centre, descending.
    Point centre{0, 0};
    for (const Point& p : pts) { centre.x += p.x / 4; centre.y += p.y / 4; }
    std::sort(pts.begin(), pts.end(), [&](const Point& a, const Point& b) {
      return std::atan2(a.y - centre.y, a.x - centre.x) > std::atan2(b.y - centre.y, b.x - centre.x);
    });
    // Start at the corner nearest the image's top-left corner.
    std::size_t first = 0;
    double best = 1e300;
    for (std::size_t i = 0; i < 4; ++i) {
      // Distance counted as steps right plus steps down from the top-left corner. The margin lets
      // the earlier corner win a tie despite rounding.
      const double d = (pts[i].x - extent.minX()) + (extent.maxY() - pts[i].y);
      if (d < best - 1e-9) { best = d; first = i; }
    }
    RectangleObservation o;
    o.topLeft = pts[first];
    o.topRight = pts[(first + 1) % 4];
    o.bottomRight = pts[(first + 2) % 4];
    o.bottomLeft = pts[(first + 3) % 4];
    o.confidence = c.confidence;
    results.push_back(o);
  }
}

}  // namespace platform
