/*
 * Turns a measured gray ramp into profile bytes holding a device-to-Lab table (A2B0) and its
 * inverse (B2A0). makeProfileData validates first, because the numeric helpers do not test sizes,
 * then rescales the ramp so its last entry is white and gives both tag builders the same monotone
 * curve. A2B0 applies that curve in its input tables before the grid lookup; B2A0 finds the ramp
 * position for a lightness and undoes the curve in its output tables.
 */
#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"

#include "VelinorApp/CurveFiles/CurveFilesAlerts.hpp"
#include "VelinorApp/CurveFiles/ICCProfileLayout.hpp"

#include <algorithm>
#include <cmath>

namespace app {

using shared::CIELab;

bool isFiniteRamp(const std::vector<CIELab>& ramp) {
  return std::all_of(ramp.begin(), ramp.end(), [](const CIELab& v) {
    return std::isfinite(v.L) && std::isfinite(v.a) && std::isfinite(v.b);
  });
}

void GrayRampICCBuilder_TRC_LABPCS::checkInputs(const std::vector<CIELab>& ramp, int gridPoints,
                                                const std::optional<std::vector<double>>& curve) {
  using Kind = ICCBuildError::Kind;
  // Nothing that is not a finite number may reach an integer conversion.
  if (ramp.size() < 16 || gridPoints < 5 || gridPoints > 33 || !isFiniteRamp(ramp)) throw ICCBuildError(Kind::invalidRamp);
  // This test precedes the length test, so a one-entry curve holding NaN reports invalidRamp,
  // while an empty curve passes here and reports invalidTRC.
  if (curve && !std::all_of(curve->begin(), curve->end(), [](double v) { return std::isfinite(v); }))
    throw ICCBuildError(Kind::invalidRamp);
  if (curve && curve->size() < 2) throw ICCBuildError(Kind::invalidTRC);
}

std::vector<std::uint16_t> GrayRampICCBuilder_TRC_LABPCS::identity256() {
  std::vector<std::uint16_t> table(256);
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(257 * i);
  return table;
}

// A running maximum lifts each dip to the value before it, so {0, 0.5, 0.4, 1.2} becomes {0, 0.5,
// 0.5, 1}. inverseCurveAt depends on this, as its bisection needs a curve that does not fall.
std::vector<double> GrayRampICCBuilder_TRC_LABPCS::monotoneCurve(std::vector<double> curve) {
  for (std::size_t i = 0; i + 1 < curve.size(); ++i) curve[i + 1] = std::max(curve[i], curve[i + 1]);
  for (double& v : curve) v = std::clamp(v, 0.0, 1.0);
  return curve;
}

// Needs at least one entry, since size - 1 would wrap on an empty curve. With three entries,
// position 0.75 gives x = 1.5, halfway between entries 1 and 2.
double GrayRampICCBuilder_TRC_LABPCS::curveAt(const std::vector<double>& curve, double position) {
  const double x = std::clamp(position, 0.0, 1.0) * static_cast<double>(curve.size() - 1);
  const auto j = static_cast<std::size_t>(std::floor(x));
  // At position 1, j is already the last index; the cap keeps j2 inside the curve.
  const std::size_t j2 = std::min(j + 1, curve.size() - 1);
  const double w = x - static_cast<double>(j);
  return curve[j] + (curve[j2] - curve[j]) * w;
}

std::vector<std::uint16_t> GrayRampICCBuilder_TRC_LABPCS::sampledCurve(const std::vector<double>& curve) {
  std::vector<std::uint16_t> table(256);
  for (int i = 0; i < 256; ++i)
    table[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(std::round(65535.0 * std::clamp(curveAt(curve, i / 255.0), 0.0, 1.0)));
  return table;
}

double GrayRampICCBuilder_TRC_LABPCS::inverseCurveAt(const std::vector<double>& curve, double value) {
  const double wanted = std::clamp(value, 0.0, 1.0);
  double lo = 0, hi = 1;
  // 24 halvings leave an interval of about 6e-8, far finer than a 16-bit step of 1.5e-5. A value
  // above the curve's maximum ends beside 1, one at or below its start beside 0.
  for (int step = 0; step < 24; ++step) {
    const double mid = (lo + hi) / 2;
    if (wanted > curveAt(curve, mid))
      lo = mid;
    else
      hi = mid;
  }
  return (lo + hi) / 2;
}

std::vector<std::uint16_t> GrayRampICCBuilder_TRC_LABPCS::inverseCurve(const std::vector<double>& curve) {
  std::vector<std::uint16_t> table(256);
  for (int i = 0; i < 256; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::round(65535.0 * inverseCurveAt(curve, i / 255.0)));
  return table;
}

double GrayRampICCBuilder_TRC_LABPCS::nodePosition(const std::vector<double>& lightness, std::size_t c1, int gridPoints) {
  const std::size_t n = lightness.size();
  // The node's 16-bit code is read as version 2 Lab lightness, where 65280 means 100. On a
  // 17-point grid node 8 gives code 32768 and L 50.196; the last node gives 100.39, which is then
  // limited to 100 and to the ramp's own range.
  const double u = std::round(static_cast<double>(c1) / static_cast<double>(gridPoints - 1) * 65535.0);
  const double v = u * 100.0 / 65280.0;
  const double d = std::max(lightness.front(), std::min({v, 100.0, lightness.back()}));
  std::size_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (d > lightness[mid])
      lo = mid;
    else
      hi = mid;
  }
  const double frac = lightness[hi] > lightness[lo] ? (d - lightness[lo]) / (lightness[hi] - lightness[lo]) : 0.0;
  return (static_cast<double>(lo) + frac) / static_cast<double>(n - 1);
}

std::uint16_t GrayRampICCBuilder_TRC_LABPCS::positionCode(double p) {
  return p >= 1 ? std::uint16_t{65535} : static_cast<std::uint16_t>(std::round(std::max(p, 0.0) * 65535.0));
}

CIELab GrayRampICCBuilder_TRC_LABPCS::rampLab(const std::vector<CIELab>& ramp, double t) {
  const double x = static_cast<double>(ramp.size() - 1) * std::clamp(t, 0.0, 1.0);
  const auto j = static_cast<std::size_t>(std::floor(x));
  const std::size_t j2 = std::min(j + 1, ramp.size() - 1);
  const double w = x - static_cast<double>(j);
  const auto& p = ramp[j];
  const auto& q = ramp[j2];
  return CIELab(std::clamp(p.L + (q.L - p.L) * w, 0.0, 100.0), p.a + (q.a - p.a) * w, p.b + (q.b - p.b) * w);
}

ICCBytes GrayRampICCBuilder_TRC_LABPCS::a2b0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                                                const std::vector<CIELab>& ramp) {
  const auto input = curve ? sampledCurve(*curve) : identity256();
  const auto g = static_cast<std::size_t>(gridPoints);
  std::vector<std::uint16_t> clut;
  clut.reserve(g * g * g * 3);
  const double last = gridPoints - 1;
  for (std::size_t c1 = 0; c1 < g; ++c1)
    for (std::size_t c2 = 0; c2 < g; ++c2)
      for (std::size_t c3 = 0; c3 < g; ++c3) {
        // The mean of the three grid coordinates picks the ramp position, so equal device values
        // walk the ramp from end to end. c1 varies slowest and c3 fastest, the node order lut16
        // expects.
        const double t = (c3 / last + c2 / last + c1 / last) / 3;
        const CIELab lab = rampLab(ramp, t);
        clut.push_back(ICCEncoding::encodeL(lab.L));
        clut.push_back(ICCEncoding::encodeAB(lab.a));
        clut.push_back(ICCEncoding::encodeAB(lab.b));
      }
  const auto id = identity256();
  return ICCEncoding::lut16Tag(3, 3, gridPoints, {input, input, input}, clut, {id, id, id});
}

ICCBytes GrayRampICCBuilder_TRC_LABPCS::b2a0Tag(int gridPoints, const std::optional<std::vector<double>>& curve,
                                                const std::vector<double>& lightness) {
  const auto g = static_cast<std::size_t>(gridPoints);
  std::vector<std::uint16_t> clut;
  clut.reserve(g * g * g * 3);
  // The output depends on the L axis alone: each c1 step fills its g × g nodes, three channels
  // each, with one code, 867 copies on a 17-point grid.
  for (std::size_t c1 = 0; c1 < g; ++c1) clut.insert(clut.end(), g * g * 3, positionCode(nodePosition(lightness, c1, gridPoints)));
  const auto id = identity256();
  const auto output = curve ? inverseCurve(*curve) : id;
  return ICCEncoding::lut16Tag(3, 3, gridPoints, {id, id, id}, clut, {output, output, output});
}

ICCBytes GrayRampICCBuilder_TRC_LABPCS::makeProfileData(const std::vector<CIELab>& ramp, const std::string& description,
                                                        int gridPoints, const std::optional<std::vector<double>>& curve) {
  checkInputs(ramp, gridPoints, curve);
  const auto relative = ICCEncoding::mediaRelative(ramp);
  std::vector<double> lightness;
  lightness.reserve(relative.size());
  for (const auto& v : relative) lightness.push_back(std::clamp(v.L, 0.0, 100.0));
  // Gives nodePosition strictly rising values to search: 20, 19 becomes 20, 20.000000001. Only
  // B2A0 uses this copy; A2B0 takes the relative ramp with its dips.
  for (std::size_t i = 0; i + 1 < lightness.size(); ++i) lightness[i + 1] = std::max(lightness[i + 1], lightness[i] + 1e-9);
  const std::optional<std::vector<double>> monotone = curve ? std::optional(monotoneCurve(*curve)) : std::nullopt;
  // The white point tag needs the paper as measured; mediaRelative normally turns that entry into
  // L 100.
  const auto& white = ramp.back();
  const std::vector<PendingTag> tags = {
      {"desc", ICCEncoding::descTag(description)},
      {"cprt", ICCEncoding::textTag(ICCEncoding::copyrightText)},
      {"wtpt", ICCEncoding::xyzTag(white.L, white.a, white.b)},
      {"A2B0", a2b0Tag(gridPoints, monotone, relative)},
      {"B2A0", b2a0Tag(gridPoints, monotone, lightness)},
  };
  ICCProfileLayout layout;
  layout.gapAfterDirectory = 8;
  return layout.assemble(tags);
}

void GrayRampICCBuilder_TRC_LABPCS::saveNeutralProfile(const std::vector<CIELab>& ramp,
                                                       const std::optional<std::vector<double>>& curve,
                                                       const CurveFilesServices& services) {
  ICCBytes bytes;
  try {
    bytes = makeProfileData(ramp, "FW Neutral Output (LAB PCS + TRC)", 17, curve);
  } catch (const ICCBuildError&) {
    // Rejected inputs end the save here, before saveThroughPanel is called.
    return;
  }
  saveThroughPanel(services, "icc", "FW-Neutral.icc", bytes);
}

}  // namespace app
