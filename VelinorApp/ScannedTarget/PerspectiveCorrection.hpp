#pragma once
#include <array>
#include <optional>
#include <vector>

#include "VelinorApp/ScannedTarget/Homography.hpp"
#include "platform/image/Image.hpp"

namespace app {

// The upright rectangle four clicked corners (top left, top right, bottom
// right, bottom left; y up) are straightened onto: centred on their
// centroid, as wide as the mean of the top and bottom edges and as tall as
// the mean of the left and right edges. Corners in the same order.
std::array<platform::Point, 4> perspectiveTargets(const std::array<platform::Point, 4>& corners);

// The homography from the corners onto their targets; none unless there are
// exactly four corners and they give a solvable system.
std::optional<Homography> perspectiveHomography(const std::vector<platform::Point>& corners);

// The image resampled through the corners' homography (its extent's corners
// mapped through it); the image as it is when there is no homography.
platform::Image perspectiveCorrected(const platform::Image& image,
                                     const std::vector<platform::Point>& corners);
platform::Image perspectiveCorrected(const platform::Image& image, const Homography& h);

}  // namespace app
