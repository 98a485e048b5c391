/*
 * Reads and builds curve files made of 16-bit words: two leading words, the second counting the
 * curves, then for each curve a point count and its (output, input) pairs. load fills the point
 * lists of the channels it finds, and the other lists keep the identity. acvWords goes the other
 * way, from a correction curve or a Lab ramp to words, which acvPacker::pack turns into the bytes
 * of a file.
 */
#include "VelinorApp/CurveFiles/PhotoshopCurve_UInt16.hpp"

#include "VelinorApp/Common/CIEXYZ.hpp"
#include "VelinorApp/Common/XYZToSRGB255.hpp"
#include "VelinorApp/CurveMath/ResampleLabPairs.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Presenters.hpp"

#include <cmath>
#include <cstdlib>

namespace app {

namespace {

// The identity, for example, becomes 2, 0, 0, 255, 255.
void appendCurve(const ACVPoints& points, std::vector<std::uint16_t>& words) {
  words.push_back(static_cast<std::uint16_t>(points.size()));
  for (const auto& [output, input] : points) {
    words.push_back(output);
    words.push_back(input);
  }
}

std::uint16_t truncated255(double v) {
  // NaN and values outside 0...255 never reach the integer conversion.
  if (!(v >= 0)) return 0;
  // Drops the fraction instead of rounding: 127.5 becomes 127.
  return static_cast<std::uint16_t>(std::min(v, 255.0));
}

}  // namespace

PhotoshopCurve_UInt16::PhotoshopCurve_UInt16(acvType type, std::vector<double> correctionCurve, bool isDN)
    : type(type), isDN(isDN), correctionCurve(std::move(correctionCurve)) {}

PhotoshopCurve_UInt16::PhotoshopCurve_UInt16(acvType type, std::vector<shared::CIELab> labData)
    : type(type), labData(std::move(labData)) {}

PhotoshopCurve_UInt16 PhotoshopCurve_UInt16::load(const std::filesystem::path& file, platform::AlertPresenter* presenter) {
  PhotoshopCurve_UInt16 curve;
  // Returns the curve as it stands, so after a refused first byte loadedCurve still holds the
  // file's bytes, while after a failed read it is unset.
  auto refuse = [&] {
    platform::AlertRequest request;
    request.messageText = "Can't process curve";
    request.informativeText = "not a valid acv file";
    request.style = platform::AlertStyle::informational;
    (presenter ? *presenter : platform::defaultAlertPresenter()).runModal(request);
    return curve;
  };
  try {
    curve.loadedCurve = platform::readFile(file);
  } catch (const platform::FileError&) {
    return refuse();
  }
  const auto& bytes = *curve.loadedCurve;
  if (bytes.empty() || bytes[0] != 0) return refuse();
  // Keeps the low byte of each word, which is enough for coordinates of 0 to 255. An odd byte at
  // the end is dropped.
  for (std::size_t k = 0; 2 * k + 1 < bytes.size(); ++k) curve.acvData.push_back(bytes[2 * k + 1]);
  if (bytes.size() < 4) return curve;  // no curve count: nothing to read
  curve.nChannels = bytes[3];
  const auto& words = curve.acvData;
  // Destinations in the order the curves follow each other in the file. With a count of 2 just the
  // first curve is read; a count other than 2, 5 or 6 leaves the list empty and every curve at the
  // identity.
  std::vector<ACVPoints*> wanted;
  if (curve.nChannels == 2) wanted = {&curve.compCurvePoints};
  if (curve.nChannels == 5) wanted = {&curve.compCurvePoints, &curve.rCurvePoints, &curve.gCurvePoints, &curve.bCurvePoints};
  if (curve.nChannels == 6)
    wanted = {&curve.cmykCompCurvePoints, &curve.cCurvePoints, &curve.mCurvePoints, &curve.yCurvePoints,
              &curve.kCurvePoints};
  // Skips the two leading words.
  std::size_t at = 2;
  for (ACVPoints* points : wanted) {
    if (at >= words.size()) break;  // the file ends before this curve
    const std::size_t count = words[at++];
    // Each point takes two words: a count of 3 read at word 2 needs words 3 to 8. Curves read
    // before the break are kept.
    if (at + 2 * count > words.size()) break;  // its points run past the end
    ACVPoints read;
    for (std::size_t i = 0; i < count; ++i, at += 2) read.emplace_back(words[at], words[at + 1]);
    *points = std::move(read);
  }
  return curve;
}

std::vector<std::uint16_t> PhotoshopCurve_UInt16::acvWords() {
  std::vector<std::uint16_t> words{4, 5};
  // The sampling below reads up to index 253, hence at least 254 values. A shorter correction
  // yields just the two leading words.
  if (type == acvType::correction && correctionCurve && correctionCurve->size() >= 254) {
    // A falling correction (a negative's) keeps ends that follow it: pinned at
    // (0, 0) and (255, 255) it would rise at both ends and fall between.
    const auto& curve = *correctionCurve;
    const bool falling = curve.back() < curve.front();
    const auto output = [](double percent) { return truncated255(percent / 100.0 * 255.0); };
    ACVPoints points{{falling ? output(curve.front()) : std::uint16_t(0), 0}};
    // Samples inputs 1, 19, 37 and so on to 253.
    for (int n = 1; n <= 253; n += 18) {
      const std::uint16_t t = output(curve[static_cast<std::size_t>(n)]);
      const auto& [lastOutput, lastInput] = points.back();
      // A point must differ from the last kept one by at least 3 levels in both output and input.
      // After an output of 40, a sample of 42 is skipped and the next is compared with 40 again.
      // Input 1 is too close to the starting point at 0 to be added.
      if (std::abs(int(lastOutput) - int(t)) >= 3 && n - int(lastInput) >= 3)
        points.emplace_back(t, static_cast<std::uint16_t>(n));
    }
    points.emplace_back(falling ? output(curve.back()) : std::uint16_t(255), 255);
    // Stored in the object as well as written, so this method cannot be const. The red, green and
    // blue lists go out as they stand.
    compCurvePoints = points;
    for (const auto* curve : {&compCurvePoints, &rCurvePoints, &gCurvePoints, &bCurvePoints}) appendCurve(*curve, words);
    appendCurve(identity(), words);
  } else if (type == acvType::softproof && labData) {
    auto resampled = resampleLabPairs(*labData, 101);
    ACVPoints red, green, blue;
    if (resampled.size() == 101) {
      // Reversed so that the ramp's last tone answers input 0.
      std::reverse(resampled.begin(), resampled.end());
      for (int k = 0; k <= 10; ++k) {
        const auto& lab = resampled[static_cast<std::size_t>(10 * k)];
        const CIEXYZ xyz = labToXYZ(lab.L, lab.a, lab.b);
        const SRGBComponents rgb = xyzToSRGB255(xyz.x, xyz.y, xyz.z);
        // Every tenth of the 101 samples gives 11 points: k = 3 takes sample 30 at input 76, from
        // 76.5.
        const auto input = static_cast<std::uint16_t>(std::trunc(25.5 * k));
        red.emplace_back(truncated255(rgb.red), input);
        green.emplace_back(truncated255(rgb.green), input);
        blue.emplace_back(truncated255(rgb.blue), input);
      }
    } else {
      // An empty ramp proofs as the identity.
      red = green = blue = identity();
    }
    appendCurve(identity(), words);
    appendCurve(red, words);
    appendCurve(green, words);
    appendCurve(blue, words);
    appendCurve(identity(), words);
  } else {
    return words;
  }
  return words;
}

std::vector<std::uint8_t> acvPacker::pack(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * 2);
  // 255 becomes the bytes 0 and 255.
  for (std::uint16_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    bytes.push_back(static_cast<std::uint8_t>(w));
  }
  return bytes;
}

}  // namespace app
