/*
 * Locates a calibration target by its grid of dark separator lines and returns the centres of its
 * four corner patches in image coordinates. The image is reduced to a working copy and turned into
 * a darkness map. A rotation search over that map is followed by a separate line fit for each
 * axis. The fitted lines give the corner positions, and the lightness sampled there decides which
 * corner comes first. Each step reports failure by throwing. A failed direct attempt can be
 * repeated on perspective-corrected rectangles, whose results are mapped back to the input.
 */
#include "shared/calibration/VLNTargetLatticeDetector.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/image/ImageError.hpp"
#include "platform/image/RectangleDetector.hpp"
#include "shared/calibration/VLNCalibrationStatistics.hpp"
#include "shared/calibration/ParallelIndices.hpp"
#include "shared/calibration/VLNCalibrationTargetReader.hpp"
#include "shared/calibration/VLNQuadGeometry.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shared {
namespace {

constexpr const char* kBothAxes = "horizontal and vertical";
constexpr const char* kPerspectiveNote =
    "Found through a perspective stage \u2014 the image is a photograph rather than a flat scan.";

// Sums the squared steps between neighbouring bins, which rewards sharp lines over smeared ones.
// The profile 0, 4, 0, 0 scores 32, while the same darkness spread as 1, 2, 1, 0 scores only 3.
double energy(const std::vector<double>& profile) {
  if (profile.size() < 3) return 0;
  double sum = 0;
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    const double d = profile[k + 1] - profile[k];
    sum += d * d;
  }
  return sum;
}

}  // namespace

VLNFiducialDetectionError VLNFiducialDetectionError::imageTooSmall(std::int64_t shortestSide, std::int64_t minimum) {
  VLNFiducialDetectionError e(Kind::imageTooSmall,
                              fmt::format("The image is only {} pixels on its short side; at least {} are needed to "
                                          "find the target. Scan or shoot at a higher resolution.",
                                          shortestSide, minimum));
  e.shortestSide = shortestSide;
  e.minimum = minimum;
  return e;
}

VLNFiducialDetectionError VLNFiducialDetectionError::latticeNotFound(const std::string& axis, double bestScore) {
  VLNFiducialDetectionError e(Kind::latticeNotFound,
                              "Could not find the target's " + axis +
                                  " grid lines. The target may be cropped, badly out of focus, or not present. Pick "
                                  "the four corners by hand instead.");
  e.axis = axis;
  e.bestScore = bestScore;
  return e;
}

VLNFiducialDetectionError VLNFiducialDetectionError::pitchNonUniform(double residualPixels, double limit) {
  VLNFiducialDetectionError e(Kind::pitchNonUniform,
                              platform::formatC("The grid lines are %.1f pixels out of line (limit %.1f). The sheet may "
                                                "be buckled, or the photograph taken at too steep an angle.",
                                                residualPixels, limit));
  e.residualPixels = residualPixels;
  e.limit = limit;
  return e;
}

VLNFiducialDetectionError VLNFiducialDetectionError::orientationAmbiguous(std::vector<double> cornerLightness) {
  std::string values;
  for (std::size_t i = 0; i < cornerLightness.size(); ++i)
    values += (i ? ", " : "") + platform::formatC("%.0f", cornerLightness[i]);
  VLNFiducialDetectionError e(Kind::orientationAmbiguous,
                              "Could not tell which corner is which \u2014 the four corner patches read " + values +
                                  " L*, which does not match the target. Pick the corners by hand.");
  // The vector is moved only now because the message above is built from its values.
  e.cornerLightness = std::move(cornerLightness);
  return e;
}

VLNFiducialDetectionError VLNFiducialDetectionError::targetAppearsMirrored() {
  return {Kind::targetAppearsMirrored, "The target reads mirrored. Flip the image horizontally, then try again."};
}

VLNTargetLatticeDetector::VLNTargetLatticeDetector(VLNCalibrationTargetReference reference,
                                                   std::optional<platform::ImageContext> context)
    : reference(std::move(reference)), context_(context.value_or(platform::ImageContext(platform::WorkingSpace::linear))) {}

VLNFiducialDetection VLNTargetLatticeDetector::detect(const platform::Image& in, bool allowPerspectiveStage) const {
  const auto& extent = in.extent();
  if (!isFiniteRect(extent)) throw VLNFiducialDetectionError::latticeNotFound(kBothAxes, 0);
  const double shortSide = std::min(extent.width, extent.height);
  if (shortSide < static_cast<double>(minimumShortSide))
    throw VLNFiducialDetectionError::imageTooSmall(static_cast<std::int64_t>(std::max(shortSide, 0.0)), minimumShortSide);
  // Declared outside the try block so that the handler can reuse the rendered pixels. It stays
  // empty if rendering itself failed, and the handler then has nothing to search and rethrows.
  std::optional<WorkingPixels> working;
  try {
    working = renderWorking(in);
    const auto frame = frameOf(*working);
    const auto solution = solveLattice(frame);
    return finish(solution, frame, in, false, {}, std::nullopt, std::nullopt);
  } catch (const VLNFiducialDetectionError&) {
    if (!allowPerspectiveStage || !working) throw;
    // The pixels can be moved out here because the darkness frame holds its own values and is
    // already gone. If no rectangle works either, the throw below passes on the error of the
    // direct attempt, not that of a candidate.
    if (auto found = perspectiveStage(in, std::move(*working))) return *found;
    throw;
  }
}

std::optional<VLNFiducialDetection> VLNTargetLatticeDetector::perspectiveStage(const platform::Image& in,
                                                                               WorkingPixels reduced) const {
  // Input coordinates times the factor are the reduced copy's.
  const double f0 = reduced.factor;
  // Moving the bitmap back to its bounds' origin restores the coordinates it was rendered at.
  // Without this, toSource would be off for images whose extent does not start at zero.
  const platform::Image source =
      platform::Image::fromBitmap(std::move(reduced.bitmap))
          .transformed(platform::AffineTransform::translation(reduced.bounds.minX(), reduced.bounds.minY()));
  auto toSource = [f0](VLNPoint p) { return platform::Point{p.x * f0, p.y * f0}; };
  platform::RectangleDetectorOptions options;
  options.minimumAspectRatio = 0.3;
  options.maximumAspectRatio = 1.0;
  options.quadratureToleranceDegrees = 25;
  options.minimumSize = 0.25;
  options.minimumConfidence = 0;
  options.maximumObservations = 0;
  // The search works far below the reduced copy's size, so it sees the same.
  platform::RectangleDetector rectangles(f0 < 1 ? source : in, options);
  try {
    rectangles.detect();
  } catch (const platform::Error&) {
    return std::nullopt;
  }
  // Results from the reduced copy are divided by the factor to become input coordinates. At a
  // factor of 0.25, a corner at 200 goes back to 800.
  if (f0 < 1)
    for (auto& found : rectangles.results)
      for (platform::Point* p : {&found.topLeft, &found.topRight, &found.bottomRight, &found.bottomLeft})
        *p = {p->x / f0, p->y / f0};
  // Each rectangle as found, then drawn in by 2 % towards its centre: the
  // detector works at a coarse scale, and a quad that takes in a sliver of a
  // dark table around the sheet gives the bar comb a false first line.
  std::vector<platform::RectangleObservation> candidates;
  // The order matters, since the first candidate that yields a lattice is returned: each rectangle
  // is tried as found before its drawn-in form. A corner 100 pixels from the centre moves to 98.
  for (const auto& found : rectangles.results) {
    candidates.push_back(found);
    const VLNPoint c = VLNQuadGeometry::centroid({found.topLeft, found.topRight, found.bottomRight, found.bottomLeft});
    auto inset = [&](VLNPoint p) { return VLNPoint{c.x + (p.x - c.x) * 0.98, c.y + (p.y - c.y) * 0.98}; };
    auto drawnIn = found;
    drawnIn.topLeft = inset(found.topLeft);
    drawnIn.topRight = inset(found.topRight);
    drawnIn.bottomRight = inset(found.bottomRight);
    drawnIn.bottomLeft = inset(found.bottomLeft);
    candidates.push_back(drawnIn);
  }
  // The corrected candidate at its working size, sampled from the reduced
  // copy: the same frame as a full-size correction scaled down, without
  // correcting every pixel of the full image first.
  auto correctedWorking = [&](const platform::Image& corrected, const platform::RectangleObservation& quad) {
    const auto& e = corrected.extent();
    const double m = std::max(e.width, e.height);
    const double f = m > static_cast<double>(workingMaximumDimension) ? static_cast<double>(workingMaximumDimension) / m : 1.0;
    // This copy supplies the extent, and so the bounds of the rendered frame. Its pixels are
    // rendered only through the fallback on the next line.
    const platform::Image scaled = f < 1 ? corrected.lanczosScaled(f, 1.0) : corrected;
    // Sampling from the reduced copy pays off only when both the input and the corrected image had
    // to shrink. Otherwise the corrected image is rendered in the ordinary way.
    if (f0 == 1 || f == 1 || scaled.isEmpty()) return renderWorking(corrected);
    const platform::Image working = source.perspectiveCorrected(toSource(quad.topLeft), toSource(quad.topRight),
                                                                toSource(quad.bottomRight), toSource(quad.bottomLeft),
                                                                e.width * f, e.height * f);
    return renderPixels(working, scaled.extent().integral(), f);
  };
  for (const auto& candidate : candidates) {
    try {
      const platform::Image corrected =
          in.perspectiveCorrected(candidate.topLeft, candidate.topRight, candidate.bottomRight, candidate.bottomLeft);
      if (corrected.isEmpty()) continue;
      const auto& e = corrected.extent();
      // Links the corners of the corrected image to the quad they were taken from, so that points
      // found in the former can be returned in input coordinates. The top corners pair with maxY
      // because y grows upwards in image coordinates.
      const auto map = VLNPerspectiveMap::fromSourceQuad(
          {{e.minX(), e.maxY()}, {e.maxX(), e.maxY()}, {e.maxX(), e.minY()}, {e.minX(), e.minY()}},
          {candidate.topLeft, candidate.topRight, candidate.bottomRight, candidate.bottomLeft});
      if (!map) continue;
      const auto frame = frameOf(correctedWorking(corrected, candidate));
      const auto solution = solveLattice(frame);
      // The lattice comes from the corrected image, but the map turns its points into input
      // coordinates. The input is therefore passed as the image to sample lightness from.
      return finish(solution, frame, corrected, true, {kPerspectiveNote}, map, in);
    } catch (const platform::Error&) {
      // A candidate that does not hold the lattice; try the next.
    }
  }
  return std::nullopt;
}

VLNTargetLatticeDetector::DarknessFrame VLNTargetLatticeDetector::renderDarknessMap(const platform::Image& image) const {
  return frameOf(renderWorking(image));
}

VLNTargetLatticeDetector::WorkingPixels VLNTargetLatticeDetector::renderWorking(const platform::Image& image) const {
  const auto& extent = image.extent();
  if (!isFiniteRect(extent)) throw VLNFiducialDetectionError::latticeNotFound(kBothAxes, 0);
  const double m = std::max(extent.width, extent.height);
  // The factor never enlarges. A long side of twice workingMaximumDimension gives 0.5, and
  // anything within the limit keeps 1.
  double f = m > static_cast<double>(workingMaximumDimension) ? static_cast<double>(workingMaximumDimension) / m : 1.0;
  platform::Image working = image;
  if (f < 1) {
    working = image.lanczosScaled(f, 1.0);
    if (working.isEmpty()) {
      working = image;
      // The factor has to return to 1 along with the image, because frameOf derives the scale back
      // to image pixels from it.
      f = 1;
    }
  }
  return renderPixels(working, working.extent().integral(), f);
}

VLNTargetLatticeDetector::WorkingPixels VLNTargetLatticeDetector::renderPixels(const platform::Image& working,
                                                                               const VLNRect& bounds, double f) const {
  // Written as negated comparisons so that a NaN size is refused as well.
  if (!(bounds.width >= 1) || !(bounds.height >= 1)) throw VLNFiducialDetectionError::imageTooSmall(0, minimumShortSide);
  platform::RenderOptions options;
  options.region = bounds;
  // The four-byte pixel format is what frameOf relies on when it steps through the data by 4.
  return {context_.render(working, platform::PixelFormat::rgba8, options), bounds, f};
}

// Turns pixels into darkness values from 0 for light paper to 1 for dark ink, using a single
// colour channel. The values are stored row by row, and scale converts working pixels back to
// pixels of the image that was rendered.
VLNTargetLatticeDetector::DarknessFrame VLNTargetLatticeDetector::frameOf(const WorkingPixels& working) const {
  const platform::Bitmap& bitmap = working.bitmap;
  const VLNRect& bounds = working.bounds;
  const double f = working.factor;
  const auto width = static_cast<std::int64_t>(bounds.width);
  const auto height = static_cast<std::int64_t>(bounds.height);

  std::array<std::array<std::int64_t, 256>, 3> histograms{};
  const std::size_t pixels = static_cast<std::size_t>(width * height);
  const std::uint8_t* data = bitmap.data.data();
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t c = 0; c < 3; ++c) ++histograms[c][data[4 * i + c]];
  const std::int64_t total = width * height;
  std::size_t channel = 0;
  std::int64_t low = 0, high = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    // Taking the 1 % and 99 % points instead of the extremes keeps a few specks or highlights from
    // setting the range.
    const auto lo = percentile(histograms[c], total, 0.01);
    const auto hi = percentile(histograms[c], total, 0.99);
    // The channel with the widest spread separates lines from paper best. The first channel is
    // always taken as a start, and on a tie the earlier one stays.
    if (c == 0 || hi - lo > high - low) {
      channel = c;
      low = lo;
      high = hi;
    }
  }
  // A nearly flat image would only have its noise stretched to full range by the division below.
  if (high - low <= 20) throw VLNFiducialDetectionError::latticeNotFound(kBothAxes, 0);
  DarknessFrame frame;
  frame.values.resize(pixels);
  const double range = static_cast<double>(high - low);
  for (std::size_t i = 0; i < pixels; ++i)
    frame.values[i] = std::clamp(static_cast<double>(high - data[4 * i + channel]) / range, 0.0, 1.0);
  frame.width = width;
  frame.height = height;
  frame.bounds = bounds;
  frame.scale = 1.0 / f;
  return frame;
}

std::int64_t VLNTargetLatticeDetector::percentile(const std::array<std::int64_t, 256>& histogram, std::int64_t total,
                                                  double fraction) {
  // For 1000 pixels and a fraction of 0.01 the target is 10, so the result is the first level at
  // which at least 10 pixels are that dark or darker.
  const auto target = static_cast<std::int64_t>(static_cast<double>(total) * fraction);
  std::int64_t sum = 0;
  for (std::int64_t bin = 0; bin < 256; ++bin) {
    sum += histogram[static_cast<std::size_t>(bin)];
    if (sum >= target) return bin;
  }
  return 255;
}

// Adds up the darkness along parallel lines at the given angle, one bin per working pixel across
// them. With alongX the bins run along the turned x axis, so vertical lines show up as peaks;
// without it, horizontal ones do. The offset is the coordinate at which bin 0 starts and must be
// added to turn a bin position back into a coordinate.
VLNTargetLatticeDetector::Projection VLNTargetLatticeDetector::projection(const DarknessFrame& frame, double angle,
                                                                          bool alongX) {
  const double cs = std::cos(angle), sn = std::sin(angle);
  // u = ax·x + ay·y
  const double ax = alongX ? cs : -sn;
  const double ay = alongX ? sn : cs;
  const double w = static_cast<double>(frame.width), h = static_cast<double>(frame.height);
  // The extremes of a turned rectangle lie at its corners, so these four values bound every pixel.
  // At angle 0 along x they give 0 and the width.
  const double corners[] = {0, ax * w, ay * h, ax * w + ay * h};
  const double lo = *std::min_element(std::begin(corners), std::end(corners));
  const double hi = *std::max_element(std::begin(corners), std::end(corners));
  Projection result;
  result.offset = lo;
  const auto count = static_cast<std::int64_t>(hi - lo) + 2;
  if (count < 3) return result;
  result.values.assign(static_cast<std::size_t>(count), 0.0);
  for (std::int64_t i = 0; i < frame.height; ++i) {
    // Pixels are projected from their centres, hence the halves. At angle 0, column j lands at j +
    // 0.5 and so in bin j.
    const double rowStart = ay * (static_cast<double>(i) + 0.5) + ax * 0.5 - lo;
    const double* row = frame.values.data() + i * frame.width;
    for (std::int64_t j = 0; j < frame.width; ++j) {
      const double v = row[j];
      if (v == 0) continue;  // paper adds nothing
      const auto bin = static_cast<std::int64_t>(rowStart + ax * static_cast<double>(j));
      if (bin >= 0 && bin < count) result.values[static_cast<std::size_t>(bin)] += v;
    }
  }
  return result;
}

namespace {

// Both projections of one angle in a single pass over the frame; each bin
// adds the same values in the same order as projection() does.
double pairEnergy(const VLNTargetLatticeDetector::DarknessFrame& frame, double angle) {
  const double cs = std::cos(angle), sn = std::sin(angle);
  // Entry 0 is the axis along x and entry 1 the one across it, matching projection() with alongX
  // true and false.
  const double ax[2] = {cs, -sn}, ay[2] = {sn, cs};
  const double w = static_cast<double>(frame.width), h = static_cast<double>(frame.height);
  double lo[2];
  std::int64_t count[2];
  std::vector<double> values[2];
  for (int k = 0; k < 2; ++k) {
    const double corners[] = {0, ax[k] * w, ay[k] * h, ax[k] * w + ay[k] * h};
    lo[k] = *std::min_element(std::begin(corners), std::end(corners));
    const double hi = *std::max_element(std::begin(corners), std::end(corners));
    count[k] = static_cast<std::int64_t>(hi - lo[k]) + 2;
    if (count[k] >= 3) values[k].assign(static_cast<std::size_t>(count[k]), 0.0);
  }
  if (count[0] >= 3 && count[1] >= 3) {
    // The same arithmetic with everything the loop needs in locals: the
    // hottest loop of a detection.
    double* const bins0 = values[0].data();
    double* const bins1 = values[1].data();
    const auto count0 = static_cast<std::uint64_t>(count[0]), count1 = static_cast<std::uint64_t>(count[1]);
    const double ax0 = ax[0], ax1 = ax[1];
    const std::int64_t width = frame.width;
    for (std::int64_t i = 0; i < frame.height; ++i) {
      const double start0 = ay[0] * (static_cast<double>(i) + 0.5) + ax0 * 0.5 - lo[0];
      const double start1 = ay[1] * (static_cast<double>(i) + 0.5) + ax1 * 0.5 - lo[1];
      const double* row = frame.values.data() + i * width;
      for (std::int64_t j = 0; j < width; ++j) {
        const double v = row[j];
        if (v == 0) continue;  // paper adds nothing
        const double x = static_cast<double>(j);
        // Negative bins wrap to large values, so one comparison bounds each.
        const auto b0 = static_cast<std::uint64_t>(static_cast<std::int64_t>(start0 + ax0 * x));
        const auto b1 = static_cast<std::uint64_t>(static_cast<std::int64_t>(start1 + ax1 * x));
        if (b0 < count0) bins0[b0] += v;
        if (b1 < count1) bins1[b1] += v;
      }
    }
    return energy(values[0]) + energy(values[1]);
  }
  // Reached only when a side is too thin for three bins. projection() then returns an empty
  // profile for that axis, which scores 0.
  return energy(VLNTargetLatticeDetector::projection(frame, angle, true).values) +
         energy(VLNTargetLatticeDetector::projection(frame, angle, false).values);
}

}  // namespace

// Finds the rotation at which both projections are sharpest, then fits the lines of each axis at
// that one angle. An axis that cannot be fitted throws from fitAxis.
VLNTargetLatticeDetector::LatticeSolution VLNTargetLatticeDetector::solveLattice(const DarknessFrame& frame) const {
  double bestAngle = 0, bestScore = -std::numeric_limits<double>::infinity();
  // In degrees, the first pass covers 6 to either side in steps of 0.5. The second covers 0.5 in
  // steps of 0.125, and the third 0.125 in steps of 0.03125. A target turned further than about 6
  // degrees is outside this search.
  double halfRange = 0.10471975511965977, step = 0.008726646259971648;
  for (int pass = 0; pass < 3; ++pass) {
    // The tiny addition keeps rounding from dropping the last angle. Both ends are fixed before
    // bestAngle changes within the pass.
    const double start = bestAngle - halfRange, end = bestAngle + halfRange + 1e-12;
    std::vector<double> angles;
    for (int k = 0;; ++k) {
      const double angle = start + static_cast<double>(k) * step;
      if (angle > end) break;
      angles.push_back(angle);
    }
    // The angles are scored in parallel and compared in order, so the first
    // best angle wins as in a plain loop.
    std::vector<double> scores(angles.size());
    forEachIndexInParallel(angles.size(), [&](std::size_t k) {
      // Every task writes only its own slot, so no lock is needed.
      scores[k] = pairEnergy(frame, angles[k]);
    });
    for (std::size_t k = 0; k < angles.size(); ++k) {
      // The best score carries over between passes, so a finer pass can only replace the angle
      // with a strictly better one.
      if (scores[k] > bestScore) {
        bestScore = scores[k];
        bestAngle = angles[k];
      }
    }
    halfRange = step;
    step = halfRange / 4;
  }
  LatticeSolution solution;
  solution.horizontal = fitAxis(frame, bestAngle, true);
  solution.vertical = fitAxis(frame, bestAngle, false);
  solution.angleRadians = bestAngle;
  return solution;
}

// Fits evenly spaced separator lines to one projection. It removes the background, finds the best
// comb of equal spacing, refines each line on its own and then draws a straight line through the
// refined positions. A grid of n cells has n - 1 lines between them, and all of them must be
// found.
VLNTargetLatticeDetector::AxisFit VLNTargetLatticeDetector::fitAxis(const DarknessFrame& frame, double angle,
                                                                    bool alongX) const {
  const std::int64_t n = alongX ? reference.gridCols : reference.gridRows;
  const std::string axis = alongX ? "vertical" : "horizontal";
  const Projection P = projection(frame, angle, alongX);
  const auto len = static_cast<std::int64_t>(P.values.size());
  // A reference without cells along the axis has no lattice to find.
  if (n < 1 || 4.0 * static_cast<double>(n - 1) >= static_cast<double>(len))
    throw VLNFiducialDetectionError::latticeNotFound(axis, 0);
  const std::int64_t lines = n - 1;
  // The first guess assumes that the grid fills the whole projection.
  const double g = static_cast<double>(len) / static_cast<double>(n);
  const auto wide = static_cast<std::int64_t>(1.5 * g);
  const std::int64_t w = wide < 2 ? 1 : wide / 2;

  std::vector<double> q(static_cast<std::size_t>(len));
  std::vector<double> window;
  for (std::int64_t j = 0; j < len; ++j) {
    const std::int64_t a = std::max<std::int64_t>(0, j - w), b = std::min(len - 1, j + w);
    window.assign(P.values.begin() + a, P.values.begin() + b + 1);
    // The window spans about one and a half cells, so the median follows the patches while narrow
    // bars rise above it. With g = 100, w is 75 and the window holds up to 151 bins. Bins lighter
    // than their surroundings become 0.
    const double d = P.values[static_cast<std::size_t>(j)] - VLNCalibrationStatistics::median(window);
    q[static_cast<std::size_t>(j)] = d > 0 ? d : 0;
  }

  double bestResponse = -std::numeric_limits<double>::infinity(), bestOffset = 0, bestPitch = g;
  const double pitchStep = std::max(0.02, 0.0015 * g);
  for (int pi = 0;; ++pi) {
    // Margins around the grid make the true pitch smaller than the guess, so the range reaches
    // further down than up. Ten cells of 90 pixels in 1000 bins give g = 100, and 90 lies within
    // the searched 80 to 105.
    const double p = 0.8 * g + static_cast<double>(pi) * pitchStep;
    if (p > 1.05 * g) break;
    // The largest offset that keeps the last line, n - 2 pitches after the first, inside the
    // profile. A pitch too wide for that is skipped.
    const double limit = static_cast<double>(len - 1) - p * static_cast<double>(n - 2);
    if (limit < 0) continue;
    for (int oi = 0;; ++oi) {
      const double o = static_cast<double>(oi) * 0.5;
      if (o > limit) break;
      double response = 0;
      for (std::int64_t k = 0; k < lines; ++k) {
        const auto index = static_cast<std::int64_t>(static_cast<double>(k) * p + o);
        if (index < len) response += q[static_cast<std::size_t>(index)];
      }
      if (response > bestResponse) {
        bestResponse = response;
        bestOffset = o;
        bestPitch = p;
      }
    }
  }
  const double largest = *std::max_element(q.begin(), q.end());
  if (!(largest > 0)) throw VLNFiducialDetectionError::latticeNotFound(axis, 0);
  // The average height at the comb's teeth above the typical level, relative to the highest bin.
  // An average of 60, a median of 0 and a peak of 80 give 0.75.
  const double strength =
      (bestResponse / static_cast<double>(lines) - VLNCalibrationStatistics::median(q)) / largest;
  // The negated test also catches NaN, which arises from 0 / 0 when the reference has one cell on
  // this axis and so no lines.
  if (!(strength > 0.15)) throw VLNFiducialDetectionError::latticeNotFound(axis, strength);

  // Each line is searched within 15 % of the pitch around its tooth, and at least 2 bins to either
  // side. This stays clear of the neighbouring lines.
  auto r = static_cast<std::int64_t>(0.15 * bestPitch);
  if (r < 3) r = 2;
  std::vector<double> positions, widths;
  for (std::int64_t k = 0; k < lines; ++k) {
    const auto c = static_cast<std::int64_t>(static_cast<double>(k) * bestPitch + bestOffset);
    const std::int64_t a = std::max<std::int64_t>(0, c - r), b = std::min(c + r, len - 1);
    if (b - a + 1 < 2) continue;
    double sum = 0, weighted = 0, peak = 0;
    for (std::int64_t i = a; i <= b; ++i) {
      const double v = q[static_cast<std::size_t>(i)];
      sum += v;
      weighted += static_cast<double>(i) * v;
      peak = std::max(peak, v);
    }
    if (!(sum > 0)) continue;
    std::int64_t width = 0;
    for (std::int64_t i = a; i <= b; ++i)
      if (q[static_cast<std::size_t>(i)] >= peak / 2) ++width;
    // The weighted mean places the line more finely than one bin, and the half moves from the
    // bin's index to its middle. Values 0, 4, 8, 4, 0 in bins 10 to 14 give 12.5, with a width of
    // 3 bins at half height or more.
    positions.push_back(weighted / sum + 0.5);
    widths.push_back(static_cast<double>(width));
  }
  // A skipped line would shift all later positions against their index k, so the fit below is
  // allowed only with a full set.
  if (static_cast<std::int64_t>(positions.size()) < lines) throw VLNFiducialDetectionError::latticeNotFound(axis, strength);

  const double N = static_cast<double>(lines);
  double sk = 0, skk = 0, sp = 0, skp = 0;
  for (std::int64_t k = 0; k < lines; ++k) {
    const double kk = static_cast<double>(k), pos = positions[static_cast<std::size_t>(k)];
    sk += kk;
    skk += kk * kk;
    sp += pos;
    skp += kk * pos;
  }
  const double den = N * skk - sk * sk;
  // With a single line the denominator is 0, since a pitch cannot be taken from one position. An
  // axis therefore needs at least three cells.
  if (std::abs(den) <= 1e-9) throw VLNFiducialDetectionError::latticeNotFound(axis, strength);
  const double slope = (N * skp - sp * sk) / den;
  const double intercept = (sp - slope * sk) / N;
  double residual = 0;
  for (std::int64_t k = 0; k < lines; ++k)
    residual = std::max(residual, std::abs(positions[static_cast<std::size_t>(k)] -
                                           (static_cast<double>(k) * slope + intercept)));
  // No line may stray more than 6 % of the pitch, which is 6 pixels at a pitch of 100. A NaN
  // residual fails the test too.
  const double limit = 0.06 * slope;
  if (!(residual <= limit)) throw VLNFiducialDetectionError::pitchNonUniform(residual, limit);
  return {P.offset + intercept, slope, VLNCalibrationStatistics::median(widths), residual, strength};
}

// The origin is the line between cells 0 and 1, so cell 0 lies half a pitch before it. The sign
// moves the centre by half a bar to either side. With origin 100, pitch 80 and bar 4, cell 0 is at
// 62 for sign 1 and 58 for -1.
double VLNTargetLatticeDetector::cellCentre(std::int64_t index, const AxisFit& fit, double barSign) {
  return fit.origin + (static_cast<double>(index) - 0.5) * fit.pitch + barSign * fit.barWidth / 2;
}

// Turns the fitted lines into the detection. The positions are worked out twice, because the bar
// offset depends on the orientation, and the orientation is known only after lightness has been
// read at provisional positions.
VLNFiducialDetection VLNTargetLatticeDetector::finish(const LatticeSolution& solution, const DarknessFrame& frame,
                                                      const platform::Image& image, bool usedPerspectiveStage,
                                                      const std::vector<std::string>& extraNotes,
                                                      const std::optional<VLNPerspectiveMap>& mapToOriginal,
                                                      const std::optional<platform::Image>& toneImage) const {
  const double cs = std::cos(solution.angleRadians), sn = std::sin(solution.angleRadians);
  auto cornerPoints = [&](double sx, double sy) {
    const double uL = cellCentre(0, solution.horizontal, sx);
    const double uR = cellCentre(reference.gridCols - 1, solution.horizontal, sx);
    const double vT = cellCentre(0, solution.vertical, sy);
    const double vB = cellCentre(reference.gridRows - 1, solution.vertical, sy);
    auto place = [&](double u, double v) {
      // Undoes the rotation used by projection() before leaving the working frame. The map is
      // applied last because it expects coordinates of the corrected image.
      VLNPoint p = frame.toImage({u * cs - v * sn, u * sn + v * cs});
      return mapToOriginal ? mapToOriginal->map(p) : p;
    };
    return std::vector<VLNPoint>{place(uL, vT), place(uR, vT), place(uR, vB), place(uL, vB)};
  };

  // Signs of 1 serve until the orientation is known. Changing a sign to -1 moves a centre by one
  // bar width.
  const auto provisional = VLNPerspectiveMap::fromUnitSquareTo(cornerPoints(1, 1));
  if (!provisional) throw VLNFiducialDetectionError::orientationAmbiguous({});
  const platform::Image& tone = toneImage ? *toneImage : image;
  const double s = reference.sampleFractionOfCell * reference.cellPitchNorm;
  std::vector<double> lightness;
  // The corners must be read in the order of cornerPoints, since the rotation found below is an
  // index into both lists.
  for (VLNPoint corner : {VLNPoint{0, 0}, VLNPoint{1, 0}, VLNPoint{1, 1}, VLNPoint{0, 1}}) {
    const auto corners = provisional->mapCorners(VLNRect{corner.x - s / 2, corner.y - s / 2, s, s});
    // The sample rectangle stays inside the mapped patch so that neighbouring cells do not colour
    // the average. If none fits, the patch's bounding rectangle is used.
    const VLNPoint centre = provisional->map(corner);
    const VLNRect rect = VLNQuadGeometry::inscribedAxisAlignedRect(corners, centre)
                             .value_or(VLNCalibrationTargetReader::boundingRect(corners));
    const auto rgb = VLNCalibrationTargetReader::averageRGB(context_, tone, rect);
    lightness.push_back(LabValueConvertion(ColorSample{rgb}).labL);
  }
  const std::int64_t rotation = orientationRotation(lightness);
  const auto& signs = barSignsByRotation[static_cast<std::size_t>(rotation)];
  const auto points = cornerPoints(signs[0], signs[1]);
  // Renumbers the points from the corner found to be first. With rotation 1, at(0) is points[1]
  // and at(3) is points[0].
  auto at = [&](std::int64_t i) { return points[static_cast<std::size_t>((rotation + i) % 4)]; };

  VLNFiducialDetection detection;
  detection.fiducials = VLNFiducialQuad(at(0), at(1), at(2), at(3));
  // Lengths were measured in working pixels and are scaled back here. After a perspective stage
  // they refer to the corrected image, while the fiducials are in input coordinates.
  const double k = frame.scale;
  detection.cellPitch = {solution.horizontal.pitch * k, solution.vertical.pitch * k};
  detection.separatorBarPixels = solution.horizontal.barWidth * k;
  // The sign is reversed on output: a solved angle of 0.02 radians is reported as about -1.15
  // degrees.
  detection.rotationDegrees = solution.angleRadians * -180.0 / M_PI;
  detection.latticeResidualPixels = std::max(solution.horizontal.residual, solution.vertical.residual) * k;
  const double limit = 0.06 * std::max(detection.cellPitch.width, detection.cellPitch.height);
  // Straightness times the weaker axis's strength. A residual of 1.5 pixels at a pitch of 100
  // leaves 1 - 1.5 / 6 = 0.75, and a strength of 0.8 makes it 0.6.
  const double confidence = std::max(0.0, 1.0 - detection.latticeResidualPixels / limit) *
                            std::min(solution.horizontal.strength, solution.vertical.strength);
  // NaN is tested first because clamp would let it through.
  detection.confidence = std::isnan(confidence) ? 0.0 : std::clamp(confidence, 0.0, 1.0);
  detection.usedPerspectiveStage = usedPerspectiveStage;
  detection.notes = extraNotes;
  if (std::abs(detection.rotationDegrees) > 0.5)
    detection.notes.push_back(platform::formatC("The target sits %.2f degrees off square. It was measured where it "
                                                "lies; nothing was resampled.",
                                                detection.rotationDegrees));
  return detection;
}

// Finds the turn at which the first two corners are lighter than the last two and the fourth is
// lighter than the third. For 20, 35, 90, 80 only index 2 passes: the gap is 80 - 35 = 45, the
// dark pair differs by 15, and the score is 15. With 90, 80, 35, 20 the dark pair is the wrong way
// round and no turn passes.
std::int64_t VLNTargetLatticeDetector::orientationRotation(const std::vector<double>& L) {
  if (L.size() != 4) throw VLNFiducialDetectionError::orientationAmbiguous(L);
  double best = -std::numeric_limits<double>::infinity();
  std::int64_t bestRotation = -1;
  for (std::size_t i = 0; i < 4; ++i) {
    const double r0 = L[i], r1 = L[(i + 1) % 4], r2 = L[(i + 2) % 4], r3 = L[(i + 3) % 4];
    const double gap = std::min(r0, r1) - std::max(r2, r3);
    if (gap > 0 && r3 - r2 > 0) {
      const double score = std::min(r3 - r2, gap);
      if (score > best) {
        best = score;
        bestRotation = static_cast<std::int64_t>(i);
      }
    }
  }
  // The smaller of the two differences must reach 2 L*, so that corners of almost equal lightness
  // do not decide the orientation.
  if (bestRotation < 0 || !(best >= 2)) throw VLNFiducialDetectionError::orientationAmbiguous(L);
  return bestRotation;
}

}  // namespace shared
