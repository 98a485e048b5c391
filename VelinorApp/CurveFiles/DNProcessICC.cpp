/*
 * Builds an ICC profile from a measured response ramp and a wanted target ramp. makeProfileData
 * checks both, turns them paper first and puts the response in device order for the polarity. For
 * each L entry of B2A0 it finds the image level, the lightness the target wants there, and the
 * position in the response that gives it. A2B0 goes the other way, from device values to the
 * measured colours relative to the paper. assemble then lays out the tags, with aliases for the
 * other rendering intents.
 */
#include "VelinorApp/CurveFiles/DNProcessICC.hpp"

#include "VelinorApp/CurveFiles/GrayRampICCBuilder_TRC_LABPCS.hpp"
#include "VelinorApp/CurveFiles/SoftProofICC.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {

using shared::CIELab;

namespace {

std::string errorMessage(DNProcessICCError::Kind kind, std::size_t count) {
  using Kind = DNProcessICCError::Kind;
  switch (kind) {
    case Kind::responseTooShort:
    case Kind::targetTooShort:
      return "The profile needs at least 16 steps; this measurement has " + std::to_string(count) + ".";
    case Kind::responseOrientationMismatch:
      return "The measurements' lightest step is not at the paper end the app expects. Check the measurement file.";
    case Kind::targetOrientationMismatch:
      return "The target ramp runs the other way round from the measurements. Rebuild the correction and try again.";
    case Kind::invalidRamp:
      return "The measurements or the target ramp hold a value that is not a number. Check the measurement file.";
  }
  return {};
}

}  // namespace

std::string label(DNProcessPolarity polarity) {
  return polarity == DNProcessPolarity::negativeWorking ? "negative" : "positive";
}

DNProcessICCError::DNProcessICCError(Kind kind, std::size_t count)
    : platform::Error(errorMessage(kind, count)), kind_(kind), count_(count) {}

// Only A2B0 and B2A0 are built; the tags of the other rendering intents name the same tables, so
// the choice of intent does not change which table is used.
const std::vector<std::pair<std::string, std::string>>& DNProcessICC::tagAliases() {
  static const std::vector<std::pair<std::string, std::string>> aliases = {
      {"A2B1", "A2B0"}, {"A2B2", "A2B0"}, {"B2A1", "B2A0"}, {"B2A2", "B2A0"}};
  return aliases;
}

std::string DNProcessICC::defaultFileName(const std::string& base, DNProcessPolarity polarity) {
  return removingKnownExtensions(base, {".txt", ".ti3", ".csv", ".icc", ".sdn"}) + "-digital-" + label(polarity) + ".icc";
}

// The ramp must not be empty. Its direction is judged from the two end steps alone, and the
// lighter end is taken as the white.
DNProcessICC::PreparedResponse DNProcessICC::prepareResponse(const std::vector<CIELab>& ramp) {
  PreparedResponse prepared;
  prepared.ascending = ramp.back().L > ramp.front().L;
  const CIELab& white = prepared.ascending ? ramp.back() : ramp.front();
  if (prepared.ascending) {
    prepared.mediaRelativeRamp = ICCEncoding::mediaRelative(ramp);
  } else {
    // mediaRelative is given the white step last in both directions; a descending ramp is turned
    // for the call and turned back after it.
    std::vector<CIELab> reversed(ramp.rbegin(), ramp.rend());
    reversed = ICCEncoding::mediaRelative(reversed);
    prepared.mediaRelativeRamp.assign(reversed.rbegin(), reversed.rend());
  }
  prepared.whiteL = white.L;
  prepared.whiteA = white.a;
  prepared.whiteB = white.b;
  // Measuring noise is flattened so that lightness never runs against its direction, which the
  // binary search in responsePosition relies on: an ascending 20, 35, 34, 50 becomes 20, 35, 35,
  // 50.
  for (const auto& v : ramp) {
    double L = std::clamp(v.L, 0.0, 100.0);
    if (!prepared.lightness.empty())
      L = prepared.ascending ? std::max(L, prepared.lightness.back()) : std::min(L, prepared.lightness.back());
    prepared.lightness.push_back(L);
  }
  return prepared;
}

// Inverts the response: finds where along the evenly spaced steps, from 0 to 1, lightness x
// occurs. Values beyond the ends give 0 or 1. In a descending 90, 60, 30, x = 45 lies halfway
// between steps 1 and 2, so the result is 1.5 / 2 = 0.75.
double DNProcessICC::responsePosition(const std::vector<double>& a, bool ascending, double x) {
  const std::size_t k = a.size();
  if (k < 2) return 0;
  if (ascending) {
    if (x >= a[k - 1]) return 1;
    if (x <= a[0]) return 0;
  } else {
    if (x >= a[0]) return 0;
    if (x <= a[k - 1]) return 1;
  }
  // x stays between a[lo] and a[hi] throughout, so the last pair of neighbours encloses it.
  std::size_t lo = 0, hi = k - 1;
  while (hi - lo >= 2) {
    const std::size_t mid = (lo + hi) / 2;
    if (ascending ? x >= a[mid] : a[mid] >= x)
      lo = mid;
    else
      hi = mid;
  }
  const double d = a[hi] - a[lo];
  const double frac = d == 0 ? 0.0 : std::clamp((x - a[lo]) / d, 0.0, 1.0);
  return (static_cast<double>(lo) + frac) / static_cast<double>(k - 1);
}

CIELab DNProcessICC::rampLab(const std::vector<CIELab>& ramp, double f) {
  const double x = static_cast<double>(ramp.size() - 1) * std::clamp(f, 0.0, 1.0);
  const auto j = static_cast<std::size_t>(std::floor(x));
  // At f = 1, j is already the last step, and the limit keeps j2 from running past the end. With
  // 16 steps, f = 0.5 gives x = 7.5, halfway between steps 7 and 8.
  const std::size_t j2 = std::min(j + 1, ramp.size() - 1);
  const double w = x - static_cast<double>(j);
  return CIELab(ramp[j].L + (ramp[j2].L - ramp[j].L) * w, ramp[j].a + (ramp[j2].a - ramp[j].a) * w,
                ramp[j].b + (ramp[j2].b - ramp[j].b) * w);
}

// count must be at least 2, since count - 1 is the divisor. Two entries, 0 and 65535, are enough
// for a straight line because readers interpolate between them.
std::vector<std::uint16_t> DNProcessICC::identityTable(int count) {
  std::vector<std::uint16_t> table(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::round(double(i) / (count - 1) * 65535.0));
  return table;
}

// The eight table values are the corners of a 2 x 2 x 2 grid with one output. Zero means in gamut,
// so no colour is flagged.
ICCBytes DNProcessICC::gamutTag() {
  const std::vector<std::uint16_t> two = {0, 65535};
  return ICCEncoding::lut16Tag(3, 1, 2, {two, two, two}, std::vector<std::uint16_t>(8, 0), {two});
}

ICCBytes DNProcessICC::assemble(const std::vector<TagPayload>& payloads,
                                const std::vector<std::pair<std::string, std::string>>& aliases) {
  ICCProfileLayout layout;
  layout.aliases = aliases;
  layout.sortedDirectory = true;
  return layout.assemble(payloads);
}

// The lightness midway between grey level 254 and full white. At gamma 2.2 level 254 has L of
// about 99.67, so the threshold is about 99.83 and only pure white lies above it.
double DNProcessICC::whiteThreshold(double gamma) {
  const double y = std::pow(254.0 / 255.0, gamma);
  const double ly = y > 0.008856451679035631 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27.0;
  return (ly + 100) / 2;
}

ICCBytes DNProcessICC::makeProfileData(std::vector<CIELab> response, std::vector<CIELab> target,
                                       DNRampOrientation orientation, DNProcessPolarity polarity,
                                       const std::string& description, double gamma, bool leavePureWhiteUnprinted) {
  using Kind = DNProcessICCError::Kind;
  // The lengths are checked first because the later checks and prepareResponse read the end steps.
  if (response.size() < 16) throw DNProcessICCError(Kind::responseTooShort, response.size());
  if (target.size() < 16) throw DNProcessICCError(Kind::targetTooShort, target.size());
  // Nothing that is not a finite number may reach an integer conversion.
  if (!isFiniteRamp(response) || !isFiniteRamp(target) || !std::isfinite(gamma) || gamma <= 0)
    throw DNProcessICCError(Kind::invalidRamp);
  if (orientation == DNRampOrientation::paperLast) {
    std::reverse(response.begin(), response.end());
    std::reverse(target.begin(), target.end());
  }
  // Written as a negated comparison so that a ramp whose ends are equally light is refused too.
  if (!(response.front().L > response.back().L)) throw DNProcessICCError(Kind::responseOrientationMismatch);
  if (!(target.front().L > target.back().L)) throw DNProcessICCError(Kind::targetOrientationMismatch);

  std::vector<CIELab> device = response;
  // Position 0 of device is the paper for a negative-working process and the darkest step for a
  // positive-working one. targetUp runs from dark to light, so image level 1 picks the target's
  // paper end.
  if (polarity == DNProcessPolarity::positiveWorking) std::reverse(device.begin(), device.end());
  const std::vector<CIELab> targetUp(target.rbegin(), target.rend());
  const PreparedResponse prepared = prepareResponse(device);

  double scale = 1;
  double threshold = std::numeric_limits<double>::infinity();
  if (polarity == DNProcessPolarity::negativeWorking && leavePureWhiteUnprinted) {
    // The scale makes level 254 reach the target's paper end already, which sets level 255 apart
    // for the jump to position 1 below. Otherwise the infinite threshold never matches.
    scale = 255.0 / 254.0;
    threshold = whiteThreshold(gamma);
  }

  std::vector<double> curve(curveLength);
  for (int i = 0; i < curveLength; ++i) {
    const double u = std::round(double(i) / (curveLength - 1) * 65535.0);
    // In this Lab encoding 65280 is L 100, so the top codes would go past it: 65535 would give
    // about 100.39 and is held at 100.
    const double lc = std::min(u * 100.0 / 65280.0, 100.0);
    if (lc >= threshold) {
      curve[static_cast<std::size_t>(i)] = 1.0;
      continue;
    }
    // Turns L back into luminance, then into an image level through the gamma. L 50 gives y of
    // about 0.184 and, at gamma 2.2 with scale 1, a level of about 0.46, which is looked up in the
    // target.
    const double fy = (lc + 16) / 116;
    const double cube = fy * fy * fy;
    const double y = std::clamp(cube > 0.008856 ? cube : (fy - 0.13793103448275862) / 7.787, 0.0, 1.0);
    const double level = std::min(std::pow(y, 1 / gamma) * scale, 1.0);
    const double wanted = rampLab(targetUp, level).L;
    curve[static_cast<std::size_t>(i)] = responsePosition(prepared.lightness, prepared.ascending, wanted);
  }

  const bool rising = curve.back() > 0.5;
  std::vector<std::uint16_t> encoded(curveLength);
  for (int i = 0; i < curveLength; ++i) {
    const double t = curve[static_cast<std::size_t>(i)];
    // Positions are squeezed into the upper half of the range, between the middle and last grid
    // planes of the table below. A position of 0.25 is stored as 0.625 when rising and as 0.875
    // otherwise; the planes swap their ends to match, so both come out as 0.25.
    encoded[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::round(65535 * 0.5 * (1 + (rising ? t : 1 - t))));
  }
  const auto identity4096 = identityTable(curveLength);
  const auto identity2 = identityTable(2);
  std::vector<std::uint16_t> b2a0Clut;
  const auto first = static_cast<std::uint16_t>(std::round(65535 * std::clamp(curve.front(), 0.0, 1.0)));
  // The first input, L, varies slowest, so each plane of 27 values covers 3 x 3 steps of a and b
  // with three outputs. The values in a plane are equal, which makes the output neutral and
  // independent of a and b.
  b2a0Clut.insert(b2a0Clut.end(), 27, first);
  b2a0Clut.insert(b2a0Clut.end(), 27, rising ? std::uint16_t{0} : std::uint16_t{65535});
  b2a0Clut.insert(b2a0Clut.end(), 27, rising ? std::uint16_t{65535} : std::uint16_t{0});
  const ICCBytes b2a0 = ICCEncoding::lut16Tag(3, 3, b2a0GridPoints, {encoded, identity4096, identity4096}, b2a0Clut,
                                              {identity2, identity2, identity2});

  const auto& relative = prepared.mediaRelativeRamp;
  const std::size_t n = relative.size();
  std::vector<std::uint16_t> a2b0Clut;
  a2b0Clut.reserve(33 * 33 * 33 * 3);
  for (int c1 = 0; c1 < a2b0GridPoints; ++c1)
    for (int c2 = 0; c2 < a2b0GridPoints; ++c2)
      for (int c3 = 0; c3 < a2b0GridPoints; ++c3) {
        // The mean of the three channels is the position in the ramp, since 96 is three times the
        // last grid index. With 21 steps, 16, 16, 16 gives f = 0.5 and x = 10. The loops keep the
        // first channel slowest, as the table order requires.
        const double f = std::min((c1 + c2 + c3) / 96.0, 1.0);
        const double x = f * static_cast<double>(n - 1);
        const auto j = static_cast<std::size_t>(std::floor(x));
        const std::size_t j2 = std::min(j + 1, n - 1);
        const double w = x - static_cast<double>(j);
        a2b0Clut.push_back(ICCEncoding::encodeL(relative[j].L + (relative[j2].L - relative[j].L) * w));
        a2b0Clut.push_back(ICCEncoding::encodeAB(relative[j].a + (relative[j2].a - relative[j].a) * w));
        a2b0Clut.push_back(ICCEncoding::encodeAB(relative[j].b + (relative[j2].b - relative[j].b) * w));
      }
  const ICCBytes a2b0 = ICCEncoding::lut16Tag(3, 3, a2b0GridPoints, {identity2, identity2, identity2}, a2b0Clut,
                                              {identity2, identity2, identity2});

  // The A2B0 colours are relative to the paper, so the measured paper colour itself goes into
  // wtpt.
  return assemble(
      {
          {"desc", ICCEncoding::descTag(description)},
          {"cprt", ICCEncoding::textTag(ICCEncoding::copyrightText)},
          {"wtpt", ICCEncoding::xyzTag(prepared.whiteL, prepared.whiteA, prepared.whiteB)},
          {"A2B0", a2b0},
          {"B2A0", b2a0},
          {"gamt", gamutTag()},
      },
      tagAliases());
}

}  // namespace app
