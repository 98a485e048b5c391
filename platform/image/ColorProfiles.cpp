/*
 * Makes two ICC profiles, sRGB and a gamma 2.2 gray, and converts between sRGB and gray through
 * LittleCMS. Small helpers create a profile for one use and their callers close it. The saved
 * profile bytes and the built-in transforms are function-local statics: the first call builds
 * them, later calls share them, and they are kept until the process ends. Callers get either a
 * ramp of evenly spaced values converted in one go or a run of pixels written into their own
 * buffers.
 */
#include "platform/image/ColorProfiles.hpp"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/image/internal/ColorManagement.hpp"

namespace platform {

namespace {

// Writing the tag stores a copy in the profile, so the text object is freed here and the caller
// keeps only the profile.
void setDescription(cmsHPROFILE profile, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
}

// The caller owns the returned handle and must close it with cmsCloseProfile.
cmsHPROFILE makeSRGB() {
  cmsHPROFILE p = cmsCreate_sRGBProfile();
  setDescription(p, "sRGB IEC61966-2.1");
  return p;
}

// The profile takes its own copy of the curve, which can therefore be freed before the profile is
// used. The caller closes the handle.
cmsHPROFILE makeGray() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  setDescription(p, "Generic Gray Gamma 2.2 Profile");
  return p;
}

// Two passes: with a null buffer LittleCMS only reports the size, then the second call fills a
// vector of exactly that many bytes.
std::vector<std::uint8_t> save(cmsHPROFILE p) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  return bytes;
}

enum class Direction { toGray, fromGray };

// Transforms without the one-pixel cache may be shared between threads. Each
// is built when first used: building one samples its whole colour table,
// which costs milliseconds that a process writing only 16-bit gray need not
// pay three times.
cmsHTRANSFORM makeTransform(Direction direction, cmsUInt32Number inFormat, cmsUInt32Number outFormat) {
  cmsHPROFILE srgb = makeSRGB();
  cmsHPROFILE gray = makeGray();
  const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
  cmsHTRANSFORM t = direction == Direction::toGray
                        ? cmsCreateTransform(srgb, inFormat, gray, outFormat, INTENT_RELATIVE_COLORIMETRIC, flags)
                        : cmsCreateTransform(gray, inFormat, srgb, outFormat, INTENT_RELATIVE_COLORIMETRIC, flags);
  // A finished transform no longer needs its profiles. Closing them before the check releases them
  // on the failing path too.
  cmsCloseProfile(srgb);
  cmsCloseProfile(gray);
  // A throw during a static's initialization leaves it uninitialized, so the next call tries to
  // build the transform again.
  if (!t) throw std::runtime_error("LittleCMS could not build the gray transforms.");
  return t;
}

// The fourth channel of the RGBA formats is an extra one that the conversion skips, so alpha has
// no effect on the gray.
cmsHTRANSFORM toGray16() {
  static const cmsHTRANSFORM t = makeTransform(Direction::toGray, TYPE_RGBA_16, TYPE_GRAY_16);
  return t;
}
cmsHTRANSFORM toGray8() {
  static const cmsHTRANSFORM t = makeTransform(Direction::toGray, TYPE_RGBA_8, TYPE_GRAY_8);
  return t;
}
// The float formats run from 0 to 1 and have no alpha: three floats in, one out.
cmsHTRANSFORM toGrayFloat() {
  static const cmsHTRANSFORM t = makeTransform(Direction::toGray, TYPE_RGB_FLT, TYPE_GRAY_FLT);
  return t;
}
cmsHTRANSFORM fromGray() {
  static const cmsHTRANSFORM t = makeTransform(Direction::fromGray, TYPE_GRAY_FLT, TYPE_RGB_FLT);
  return t;
}

}  // namespace

const std::vector<std::uint8_t>& sRGBProfileData() {
  static const std::vector<std::uint8_t> bytes = [] {
    cmsHPROFILE p = makeSRGB();
    auto b = save(p);
    cmsCloseProfile(p);
    return b;
  }();
  return bytes;
}

const std::vector<std::uint8_t>& grayGamma22ProfileData() {
  static const std::vector<std::uint8_t> bytes = [] {
    cmsHPROFILE p = makeGray();
    auto b = save(p);
    cmsCloseProfile(p);
    return b;
  }();
  return bytes;
}

std::vector<double> grayGamma22FromSRGB(int levels) {
  // One level would divide by levels - 1 = 0. With levels = 5 the inputs are 0, 0.25, 0.5, 0.75
  // and 1.
  if (levels < 2) return {};
  const auto count = static_cast<std::size_t>(levels);
  std::vector<float> rgb(3 * count), gray(count);
  for (std::size_t i = 0; i < count; ++i)
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<float>(static_cast<double>(i) / (levels - 1));
  cmsDoTransform(toGrayFloat(), rgb.data(), gray.data(), static_cast<cmsUInt32Number>(count));
  std::vector<double> result(count);
  // Float output is not held to a range by its format, so small overshoots are cut back to 0…1.
  for (std::size_t i = 0; i < count; ++i) result[i] = gray[i] < 0 ? 0 : (gray[i] > 1 ? 1 : gray[i]);
  return result;
}

std::vector<double> sRGBFromGrayGamma22(int levels) {
  if (levels < 2) return {};
  const auto count = static_cast<std::size_t>(levels);
  std::vector<float> gray(count), rgb(3 * count);
  for (std::size_t i = 0; i < count; ++i) gray[i] = static_cast<float>(static_cast<double>(i) / (levels - 1));
  cmsDoTransform(fromGray(), gray.data(), rgb.data(), static_cast<cmsUInt32Number>(count));
  std::vector<double> result(count);
  // A gray input gives three channels that agree up to rounding; green stands for all of them.
  for (std::size_t i = 0; i < count; ++i) result[i] = rgb[3 * i + 1] < 0 ? 0 : (rgb[3 * i + 1] > 1 ? 1 : rgb[3 * i + 1]);
  return result;
}

std::optional<std::string> iccProfileDescription(std::span<const std::uint8_t> profile) {
  if (profile.empty()) return std::nullopt;
  cmsHPROFILE p = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!p) return std::nullopt;
  // A description longer than 511 characters is cut to fit, with its terminating zero kept.
  char text[512] = {0};
  const cmsUInt32Number n = cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text);
  cmsCloseProfile(p);
  if (n == 0) return std::nullopt;
  return std::string(text);
}

namespace imagedetail {

// Reads 4 × count samples and writes count; the 8-bit variant below has the same layout.
void convertSRGBToGray16(const std::uint16_t* rgba, std::uint16_t* gray, int count) {
  cmsDoTransform(toGray16(), rgba, gray, static_cast<cmsUInt32Number>(count));
}

void convertSRGBToGray8(const std::uint8_t* rgba, std::uint8_t* gray, int count) {
  cmsDoTransform(toGray8(), rgba, gray, static_cast<cmsUInt32Number>(count));
}

// Writes three floats per gray value and nothing else, so a caller with RGBA pixels keeps its
// fourth float.
void convertGrayToSRGB(const float* gray, float* rgb, int count) {
  cmsDoTransform(fromGray(), gray, rgb, static_cast<cmsUInt32Number>(count));
}

std::optional<std::vector<float>> sRGBOfGraySamples(std::span<const std::uint8_t> profile, int levels) {
  if (profile.empty() || levels < 2) return std::nullopt;
  cmsHPROFILE gray = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!gray) return std::nullopt;
  std::optional<std::vector<float>> result;
  // A profile of another colour model leaves the result empty, but still reaches the close at the
  // end.
  if (cmsGetColorSpace(gray) == cmsSigGrayData) {
    cmsHPROFILE srgb = makeSRGB();
    // Floats throughout: 8- or 16-bit steps between the two profiles would
    // round the deepest shadows together.
    cmsHTRANSFORM t = cmsCreateTransform(gray, TYPE_GRAY_FLT, srgb, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    if (t) {
      const auto count = static_cast<std::size_t>(levels);
      std::vector<float> in(count), rgb(3 * count);
      for (std::size_t i = 0; i < count; ++i) in[i] = static_cast<float>(static_cast<double>(i) / (levels - 1));
      cmsDoTransform(t, in.data(), rgb.data(), static_cast<cmsUInt32Number>(count));
      cmsDeleteTransform(t);
      std::vector<float> values(count);
      bool neutral = true;
      for (std::size_t i = 0; i < count && neutral; ++i) {
        const float r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        // Channels may differ by a thousandth: 0.5000 beside 0.5004 passes, beside 0.5020 it does
        // not. The first tinted sample ends the loop, and the partly filled values are then
        // dropped.
        neutral = std::fabs(r - g) <= 1e-3f && std::fabs(g - b) <= 1e-3f;
        values[i] = std::clamp(g, 0.0f, 1.0f);
      }
      if (neutral) result = std::move(values);
    }
  }
  cmsCloseProfile(gray);
  return result;
}

}  // namespace imagedetail
}  // namespace platform
