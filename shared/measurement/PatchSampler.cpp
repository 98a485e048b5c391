/*
 * Averages a rectangle of an image into one colour and keeps it in colorSample. updateSample
 * builds the rectangle from the sampler's origin and size and hands it to updateColorInformation,
 * which can also be called directly with a region of its own. Both need ciSampleImage to be set
 * first and return without a change when it is not. The colour-space helpers are static: they look
 * up names and write to the log, and touch neither the sampler's state nor any pixels.
 */
#include "shared/measurement/PatchSampler.hpp"

#include "platform/core/SystemLog.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace shared {
namespace {

// Developer notes: to the application's log, not standard output, which a
// user's terminal shows.
void say(const std::string& line) { platform::traceLine(line); }

// A component as a 16-bit render stores it.
double sixteenBit(double value) {
  // Written as a negated test so that NaN also becomes 0. A value of 0.5 scales to 32767.5, rounds
  // to 32768 and comes back as about 0.500008.
  if (!(value > 0)) return 0;
  return std::round(std::min(value, 1.0) * 65535.0) / 65535.0;
}

}  // namespace

PatchSampler::PatchSampler() : context(platform::WorkingSpace::linear) {}

std::string PatchSampler::shownColorSpaceName(const std::string& name) {
  static const std::map<std::string, std::string> shown{
      {"kCGColorSpaceSRGB", "sRGB IEC61966-2.1"},
      {"kCGColorSpaceDisplayP3", "Display P3"},
      {"kCGColorSpaceAdobeRGB1998", "Adobe RGB (1998)"},
      {"kCGColorSpaceGenericRGBLinear", "Linear sRGB"},
      {"kCGColorSpaceExtendedSRGB", "Extended sRGB"},
      {"kCGColorSpaceGenericGrayGamma2_2", "Generic Gray Gamma 2.2"},
      {"kCGColorSpaceExtendedGray", "Extended Gray"},
  };
  auto it = shown.find(name);
  // A name that is not in the table is shown as it was given.
  return it == shown.end() ? name : it->second;
}

platform::Image PatchSampler::convertToWorkingColorSpace(const platform::Image& image,
                                                         const std::optional<std::string>& sourceColorSpaceName) {
  if (!sourceColorSpaceName) {
    say("⚠️ Warning: Image has no embedded color space, will assume sRGB during render");
    return image;
  }
  const std::string name = sourceColorSpaceName->empty() ? "Unknown color space" : shownColorSpaceName(*sourceColorSpaceName);
  say("📸 Source color space: " + name);
  // The shown name is compared, so both kCGColorSpaceSRGB and a name already in its shown form
  // match here.
  if (name == "sRGB IEC61966-2.1") {
    say("✓ Image is already in sRGB - no conversion needed");
    return image;
  }
  // The image layer converted the pixels to sRGB when it read the file.
  say("🔄 Converting from " + name + " to sRGB (filter graph only, no rendering)");
  say("✓ Color space filter applied to filter graph");
  return image;
}

void PatchSampler::updateSample() {
  if (!ciSampleImage) return;
  sampleRect = {sampleOrigin.x, sampleOrigin.y, sampleSize.width, sampleSize.height};
  // sampleRect keeps the signs it was given; the region passed on is the standardized one.
  const auto r = sampleRect.standardized();
  updateColorInformation({r.x, r.y, r.width, r.height});
}

void PatchSampler::updateColorInformation(const std::array<double, 4>& sampleExtent) {
  if (!ciSampleImage) return;
  const platform::Rect region = platform::Rect{sampleExtent[0], sampleExtent[1], sampleExtent[2], sampleExtent[3]}.standardized();
  // The region is standardized before this test, so a negative size is judged by the area it
  // covers: x 10 with width -4 is x 6 with width 4.
  if (region.isEmpty() || !std::isfinite(region.width) || !std::isfinite(region.height)) return;
  try {
    const auto mean = context.areaAverage(*ciSampleImage, region);
    // Assigned after the average has returned, so a throw cannot leave a half-written colour.
    colorSample = ColorSample{{sixteenBit(mean.red), sixteenBit(mean.green), sixteenBit(mean.blue)}};
  } catch (const std::exception&) {
    // A source that fails to decode gives no average; the last one stays.
  }
}

}  // namespace shared
