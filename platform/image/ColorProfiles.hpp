#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// ICC profiles built with LittleCMS, so writers can embed them without any
// profile file on the system.
// sRGB, described as "sRGB IEC61966-2.1".
const std::vector<std::uint8_t>& sRGBProfileData();
// A gray profile with a 2.2 gamma curve on the D50 white, described as
// "Generic Gray Gamma 2.2 Profile".
const std::vector<std::uint8_t>& grayGamma22ProfileData();
// The Gray Gamma 2.2 values of the neutral sRGB-encoded grays i / (levels - 1),
// i = 0 … levels - 1, as LittleCMS converts them (relative colorimetric).
std::vector<double> grayGamma22FromSRGB(int levels);
// The other way: the sRGB-encoded values of the Gray Gamma 2.2 grays
// i / (levels - 1), for showing gray device values on an sRGB screen.
std::vector<double> sRGBFromGrayGamma22(int levels);
// The profile's description text, or nothing when the bytes are no profile.
std::optional<std::string> iccProfileDescription(std::span<const std::uint8_t> profile);

}  // namespace platform
