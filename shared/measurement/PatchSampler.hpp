#pragma once
#include "shared/measurement/ColorSample.hpp"

#include "platform/image/Image.hpp"
#include "platform/image/ImageContext.hpp"
#include "platform/image/Point.hpp"
#include "platform/image/Rect.hpp"

#include <array>
#include <optional>
#include <string>

namespace shared {

// Averages image regions of a scanned or photographed target into sRGB
// colours. The average is taken in linear light (every pixel of the region
// weighted equally) and returned sRGB-encoded, at the precision of a 16-bit
// render. One sampler per image and thread; its context is reused for every
// patch.
class PatchSampler {
 public:
  struct Size {
    double width = 0;
    double height = 0;
  };

  PatchSampler();

  platform::ImageContext context;
  // The image being sampled, already in the working colour space.
  std::optional<platform::Image> ciSampleImage;
  platform::Rect sampleRect;
  Size sampleSize;
  platform::Point sampleOrigin;
  // The average of the last region; [0, 0, 0] before any.
  ColorSample colorSample{{0, 0, 0}};
  // The space the averages come back in.
  const std::string workingColorSpace = "sRGB IEC61966-2.1";

  // Images are brought to sRGB when they are read, so this returns the image
  // as it is; it prints on standard output where the colours came from, given
  // the name of the source's colour space (none when the file had none).
  static platform::Image convertToWorkingColorSpace(const platform::Image& image,
                                                    const std::optional<std::string>& sourceColorSpaceName);
  // The name shown for a colour-space name.
  static std::string shownColorSpaceName(const std::string& name);

  // Averages the region at sampleOrigin with sampleSize into colorSample;
  // without an image nothing changes.
  void updateSample();
  // x, y, width, height; a negative size counts from the opposite corner.
  // An empty region or a failed average leaves colorSample as it was.
  void updateColorInformation(const std::array<double, 4>& sampleExtent);
};

}  // namespace shared
