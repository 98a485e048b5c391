/*
 * Samples a photographed or scanned target and returns one colour reading per reference patch. The
 * read first rejects an unusable image, unusable corner points and too small a sample size, in
 * that order, and only then maps each patch into the image and averages it in parallel. A
 * sequential pass afterwards converts the averages to Lab and counts the patches outside the
 * image, so the shared counter and result list need no locking. Doubtful readings do not stop the
 * read; they become warnings in the result.
 */
#include "shared/calibration/VLNCalibrationTargetReader.hpp"

#include "platform/core/Numbers.hpp"
#include "shared/calibration/ParallelIndices.hpp"
#include "shared/calibration/VLNPerspectiveMap.hpp"
#include "shared/calibration/VLNQuadGeometry.hpp"
#include "shared/measurement/LabValueConvertion.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace shared {

VLNCalibrationTargetReadError VLNCalibrationTargetReadError::sampleAreaTooSmall(double pixels, double minimum) {
  VLNCalibrationTargetReadError e(Kind::sampleAreaTooSmall,
                                  platform::formatC("Each patch is only %.1f pixels across; at least %.0f are needed. "
                                                    "Scan or shoot the target at a higher resolution.",
                                                    pixels, minimum));
  e.pixels = pixels;
  e.minimum = minimum;
  return e;
}

VLNCalibrationTargetReadError VLNCalibrationTargetReadError::degenerateFiducials() {
  return {Kind::degenerateFiducials, "The four corner points do not form a usable quadrilateral. Re-pick the corners."};
}

VLNCalibrationTargetReadError VLNCalibrationTargetReadError::emptyImage() {
  return {Kind::emptyImage, "The image has no content to sample."};
}

VLNCalibrationTargetReadError VLNCalibrationTargetReadError::noPatchesSampled() {
  return {Kind::noPatchesSampled, "No patches could be sampled."};
}

// Without a context the reader makes its own in the linear working space, so averageRGB has one to
// work with.
VLNCalibrationTargetReader::VLNCalibrationTargetReader(VLNCalibrationTargetReference reference,
                                                       std::optional<platform::ImageContext> context)
    : reference(std::move(reference)), context_(context.value_or(platform::ImageContext(platform::WorkingSpace::linear))) {}

// An image's extent need not start at zero, while these points are counted from its minimum
// corner. With minX 100, a point at x = 5 becomes 105 before the normal read.
VLNCalibrationTargetReadResult VLNCalibrationTargetReader::readZeroBasedFiducials(
    const platform::Image& image, const VLNFiducialQuad& zeroBasedFiducials, double minimumSampleSide) const {
  const auto& extent = image.extent();
  return read(image, zeroBasedFiducials.offsetBy(extent.minX(), extent.minY()), minimumSampleSide);
}

VLNCalibrationTargetReadResult VLNCalibrationTargetReader::read(const platform::Image& image,
                                                                const VLNFiducialQuad& F,
                                                                double minimumSampleSide) const {
  const platform::Rect extent = image.extent();
  // The negated comparisons also catch NaN sizes, which a plain "<= 0" would let through.
  if (extent.isInfinite() || !(extent.width > 0) || !(extent.height > 0)) throw VLNCalibrationTargetReadError::emptyImage();
  const auto map = VLNPerspectiveMap::fromUnitSquareTo(F.clockwisePoints());
  // The sampling below dereferences map without another check, so a failed mapping must stop here.
  if (!map || !VLNQuadGeometry::convexPolygon(F.clockwisePoints(), VLNQuadGeometry::centroid(F.clockwisePoints())))
    throw VLNCalibrationTargetReadError::degenerateFiducials();
  const double p = averageCellPitchPixels(F, reference.gridCols);
  // Expected side of a sample area in pixels: a pitch of 40 and a fraction of 0.5 give 20. It is
  // an average over the sheet, so single patches may differ under perspective.
  const double s = reference.sampleFractionOfCell * p;
  if (!(s >= minimumSampleSide)) throw VLNCalibrationTargetReadError::sampleAreaTooSmall(s, minimumSampleSide);

  // Images from the platform layer are already sRGB, the working colour space.
  const platform::Image& W = image;
  // The patches are averaged side by side and kept in the reference's order.
  struct Sampled {
    std::vector<VLNPoint> corners;
    VLNRect rect;
    bool inside = true;
    std::vector<double> rgb;
  };
  // Sized before the parallel loop so that each index writes only to its own slot. The result
  // keeps the reference order whichever patch finishes first.
  std::vector<Sampled> sampled(reference.patches.size());
  forEachIndexInParallel(sampled.size(), [&](std::size_t i) {
    const auto& patch = reference.patches[i];
    Sampled& out = sampled[i];
    out.corners = map->mapCorners(patch.normalizedRect);
    const VLNPoint c = map->map(patch.normalizedCentre());
    // The upright rectangle inside the mapped corners is preferred; the bounding rectangle, which
    // can reach past a tilted patch, serves only when none is found.
    const VLNRect R = VLNQuadGeometry::inscribedAxisAlignedRect(out.corners, c).value_or(boundingRect(out.corners));
    out.rect = R;
    // A patch that is partly outside is cut to the image and still averaged, but stays flagged. A
    // rectangle that is not finite cannot be cut, so a default one takes its place.
    if (!isFiniteRect(R) || !extent.contains(R)) {
      out.inside = false;
      out.rect = isFiniteRect(R) ? extent.intersection(R) : VLNRect{};
    }
    out.rgb = averageRGB(context_, W, out.rect);
  });
  std::int64_t outside = 0;
  std::vector<VLNMeasuredPatch> measured;
  measured.reserve(reference.patches.size());
  for (std::size_t i = 0; i < sampled.size(); ++i) {
    Sampled& one = sampled[i];
    if (!one.inside) ++outside;
    // Converted before the next statement moves one.rgb away.
    const CIELab lab = *LabValueConvertion(ColorSample{one.rgb}).cielab;
    measured.emplace_back(reference.patches[i], std::move(one.rgb), lab, one.rect, std::move(one.corners), one.inside);
  }
  // Patches outside the image are kept above, so this happens only when the reference itself has
  // no patches.
  if (measured.empty()) throw VLNCalibrationTargetReadError::noPatchesSampled();

  std::vector<std::string> warnings;
  if (outside > 0)
    warnings.push_back(fmt::format("{} of {} patches fell outside the image. The corner points are probably wrong.",
                                   outside, measured.size()));
  for (auto& w : qualityWarnings(measured, s)) warnings.push_back(std::move(w));
  return VLNCalibrationTargetReadResult(reference.name, F, std::move(measured), std::move(warnings), p);
}

std::vector<double> VLNCalibrationTargetReader::averageRGB(const platform::ImageContext& context,
                                                           const platform::Image& image, const VLNRect& S) {
  // An area without width or height has nothing to average and reads as black.
  if (!(S.width > 0) || !(S.height > 0)) return {0, 0, 0};
  const platform::RGBA average = context.areaAverage(image, S);
  std::vector<double> rgb{average.red, average.green, average.blue};
  // Saturate as an 8-bit render would: NaN reads 0, values clamp to 0...1.
  for (double& v : rgb) v = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
  return rgb;
}

// Takes the mean of the four side lengths and divides it by the steps between cell centres along a
// side, one fewer than the cells. Sides of 1000 pixels and 11 cells give a pitch of 100.
double VLNCalibrationTargetReader::averageCellPitchPixels(const VLNFiducialQuad& F, std::int64_t gridCells) {
  auto length = [](VLNPoint a, VLNPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const double sum = length(F.topLeft, F.topRight) + length(F.topRight, F.bottomRight) +
                     length(F.bottomRight, F.bottomLeft) + length(F.bottomLeft, F.topLeft);
  // Grids of two cells or fewer count as one span, which avoids dividing by zero.
  const double spans = gridCells - 1 >= 2 ? static_cast<double>(gridCells - 1) : 1.0;
  return sum * 0.25 / spans;
}

VLNRect VLNCalibrationTargetReader::boundingRect(const std::vector<VLNPoint>& points) {
  return boundingRectOf(points);
}

// Judges the readings by their L* alone and returns the warnings in a fixed order: sample size,
// even white, white against black, then replicates. The checks are independent, so one bad sheet
// can give several.
std::vector<std::string> VLNCalibrationTargetReader::qualityWarnings(const std::vector<VLNMeasuredPatch>& P,
                                                                     double s) {
  std::vector<std::string> warnings;
  if (s < 20)
    warnings.push_back(platform::formatC("Each patch is only %.0f pixels across. Paper texture will not average out "
                                         "well; scan or shoot at a higher resolution if the readings look noisy.",
                                         s));
  // Chosen by device value and not by role, so white border patches and corners count along with
  // those of the centre grid.
  std::vector<double> whites, blacks;
  for (const auto& m : P) {
    if (m.patch.dv8 == 255) whites.push_back(m.lab.L);
    if (m.patch.dv8 == 0) blacks.push_back(m.lab.L);
  }
  if (whites.size() >= 2) {
    const double spread = *std::max_element(whites.begin(), whites.end()) - *std::min_element(whites.begin(), whites.end());
    if (spread > 3.0)
      warnings.push_back(platform::formatC("Paper white varies by %.1f L* across the sheet. Lighting or scanner "
                                           "illumination is uneven.",
                                           spread));
  }
  if (!whites.empty() && !blacks.empty()) {
    // The lightest white and the darkest black give the widest possible gap, so a gap under 10
    // means that no white and black pair does better. With 60 and 52 the warning names 8.0 L*.
    const double paper = *std::max_element(whites.begin(), whites.end());
    const double dark = *std::min_element(blacks.begin(), blacks.end());
    if (dark >= paper)
      warnings.push_back("Paper white measured no lighter than maximum density. The target may be rotated 180 "
                         "degrees, or a negative was measured instead of a print.");
    else if (paper - dark < 10)
      warnings.push_back(platform::formatC("Only %.1f L* separates paper white from maximum density. The print may be "
                                           "badly underexposed, or the scan badly clipped.",
                                           paper - dark));
  }
  // Groups in ascending device value, so the warning names the same group on
  // every run (the darkest tone among equal spreads).
  std::map<std::int64_t, std::vector<double>> groups;
  for (const auto& m : P) groups[m.patch.dv8].push_back(m.lab.L);
  double worst = 0.0;
  std::int64_t worstValue = -1;
  for (const auto& [dv8, L] : groups) {
    // Groups of one or two readings are too small to be called disagreeing copies.
    if (L.size() < 3) continue;
    const double spread = *std::max_element(L.begin(), L.end()) - *std::min_element(L.begin(), L.end());
    if (spread > worst) {
      worst = spread;
      worstValue = dv8;
    }
  }
  // The tone is named in percent from its device value: 204 becomes (255 - 204) * 100 / 255 =
  // 20.0%. Any spread above 6.0 comes from a real group, so the initial -1 is not printed.
  if (worst > 6.0)
    warnings.push_back(platform::formatC("The three copies of the %.1f%% tone disagree by %.1f L*. Check that the corner "
                                         "points are on the fiducial centres and that the sheet is clean.",
                                         (255.0 - static_cast<double>(worstValue)) * 100.0 / 255.0, worst));
  return warnings;
}

}  // namespace shared
