/*
 * Straightens a photographed or scanned quadrilateral: four corners give an upright target
 * rectangle, the pair gives a homography, and the image is resampled through it. Without a usable
 * homography, or with an empty or infinite image, the input image comes back unchanged.
 */
#include "VelinorApp/ScannedTarget/PerspectiveCorrection.hpp"

#include <cmath>

namespace app {

namespace {
double distance(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

std::array<platform::Point, 4> perspectiveTargets(const std::array<platform::Point, 4>& p) {
  const platform::Point c{(p[0].x + p[1].x + p[2].x + p[3].x) / 4, (p[0].y + p[1].y + p[2].y + p[3].y) / 4};
  // For corners (0, 100), (100, 100), (90, 0), (10, 0) the edges are 100 and 80 wide, so `w` is 90
  // and, around the centroid (50, 50), the sides land at x 5 and 95.
  const double w = (distance(p[1], p[0]) + distance(p[2], p[3])) / 2;
  const double h = (distance(p[2], p[1]) + distance(p[3], p[0])) / 2;
  return {platform::Point{c.x - w / 2, c.y + h / 2}, platform::Point{c.x + w / 2, c.y + h / 2},
          platform::Point{c.x + w / 2, c.y - h / 2}, platform::Point{c.x - w / 2, c.y - h / 2}};
}

std::optional<Homography> perspectiveHomography(const std::vector<platform::Point>& corners) {
  if (corners.size() != 4) return std::nullopt;
  const auto targets = perspectiveTargets({corners[0], corners[1], corners[2], corners[3]});
  return homography(corners, {targets.begin(), targets.end()});
}

platform::Image perspectiveCorrected(const platform::Image& image,
                                     const std::vector<platform::Point>& corners) {
  const auto h = perspectiveHomography(corners);
  // The result does not show whether a correction took place; `perspectiveHomography` does.
  return h ? perspectiveCorrected(image, *h) : image;
}

platform::Image perspectiveCorrected(const platform::Image& image, const Homography& h) {
  if (image.isEmpty() || image.extent().isInfinite()) return image;
  const platform::Rect e = image.extent();
  // The image's own corners are mapped, not the clicked ones, so everything outside the clicked
  // quadrilateral is kept.
  const platform::Point tl = h.map({e.minX(), e.maxY()});
  const platform::Point tr = h.map({e.maxX(), e.maxY()});
  const platform::Point br = h.map({e.maxX(), e.minY()});
  const platform::Point bl = h.map({e.minX(), e.minY()});
  for (const auto& p : {tl, tr, br, bl})
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return image;
  return image.perspectiveTransformed(tl, tr, br, bl);
}

}  // namespace app
