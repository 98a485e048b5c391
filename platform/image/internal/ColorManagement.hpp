#pragma once
// Internal to platform_image: LittleCMS conversions used by renders and readers.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::imagedetail {

// sRGB-encoded RGBA16 (alpha ignored) to Gray Gamma 2.2, `count` pixels.
void convertSRGBToGray16(const std::uint16_t* rgba, std::uint16_t* gray, int count);
void convertSRGBToGray8(const std::uint8_t* rgba, std::uint8_t* gray, int count);
// Gray Gamma 2.2 values (0…1) to sRGB-encoded RGB floats, `count` pixels.
void convertGrayToSRGB(const float* gray, float* rgb, int count);
// The sRGB-encoded value (0…1, not quantized) of every sample i / (levels - 1)
// of a gray image under its embedded gray profile (relative colorimetric);
// nothing when the profile is no gray profile LittleCMS can use or its grays
// do not come out neutral.
std::optional<std::vector<float>> sRGBOfGraySamples(std::span<const std::uint8_t> profile, int levels);

}  // namespace platform::imagedetail
