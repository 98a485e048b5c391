#pragma once
#include "VelinorApp/Negatives/ARGB.hpp"
#include "platform/image/Image.hpp"
#include "platform/image/PixelFormat.hpp"
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <vector>

namespace app {

// Tones an image with a measured Lab ramp: the ramp is resampled to 256
// steps, converted to sRGB, ordered by luminance and applied as a colour map
// to the image's gray device values, the gray its negative is made of. Set
// the inputs, call update(), read outputImage. One filter per owner and
// thread; it is a plain object, not shared.
class FWGradientMapFilter {
 public:
  FWGradientMapFilter() = default;
  virtual ~FWGradientMapFilter() = default;

  std::optional<std::vector<shared::CIELab>> inputLabArray;
  std::optional<platform::Image> inputImage;
  std::optional<platform::Image> outputImage;
  // Whether the colour map is available; without it update() leaves no output.
  bool mapFilter = true;
  std::optional<platform::BitmapColorSpace> workingColorSpace = platform::BitmapColorSpace::sRGB;
  int gradientResolution = 256;

  // Does nothing (outputImage keeps its value) without a ramp or an image.
  virtual void update();
  virtual void applyColors(const std::vector<ARGB_f>& colors, const platform::Image& image);
  // n × 1 strip, components clamped to 0…1; none for no colours.
  virtual std::optional<platform::Image> makeGradientImage(const std::vector<ARGB_f>& colors) const;

  // The resampled, converted and luminance-sorted colours update() applies.
  std::vector<ARGB_f> gradientColors(const std::vector<shared::CIELab>& ramp) const;
};

// The corrected ramp's lightness with the measured ramp's a* and b*, from the
// lightest to the darkest.
std::vector<shared::CIELab> softProofRamp(const std::vector<shared::CIELab>& corrected,
                                          const std::vector<shared::CIELab>& measured);

}  // namespace app
