#pragma once
// Internal to platform_image: LittleCMS conversions used by renders and readers.
#include <cstdint>

namespace platform::imagedetail {

// sRGB-encoded RGBA16 (alpha ignored) to Gray Gamma 2.2, `count` pixels.
void convertSRGBToGray16(const std::uint16_t* rgba, std::uint16_t* gray, int count);
void convertSRGBToGray8(const std::uint8_t* rgba, std::uint8_t* gray, int count);
// Gray Gamma 2.2 values (0…1) to sRGB-encoded RGB floats, `count` pixels.
void convertGrayToSRGB(const float* gray, float* rgb, int count);

}  // namespace platform::imagedetail
