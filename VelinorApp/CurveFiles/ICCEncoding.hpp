#pragma once
// The encoders every ICC profile this application writes shares: version 2
// profiles, big-endian, built byte by byte in memory. Stateless; the limits
// in the comments are preconditions the builders meet.
#include "shared/measurement/CIELab.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using ICCBytes = std::vector<std::uint8_t>;

namespace ICCEncoding {

// The copyright line every profile carries.
inline constexpr const char* copyrightText = "Copyright (c) Ferrowind. All rights reserved.";

// A four-byte signature ("desc", "RGB ").
void appendSignature(std::string_view signature, ICCBytes& to);
void appendS15Fixed16(double value, ICCBytes& to);
void appendUInt16(std::uint16_t value, ICCBytes& to);
void appendUInt32(std::uint32_t value, ICCBytes& to);
void padToFour(ICCBytes& bytes);

ICCBytes header(std::uint32_t size, std::string_view deviceClass, std::string_view colorSpace, std::string_view pcs,
                std::uint32_t intent, std::string_view creator);
ICCBytes descTag(const std::string& description);
ICCBytes textTag(const std::string& text);
ICCBytes xyzTag(double L, double a, double b);
// Throws std::invalid_argument when the tables do not have the lut16 shape.
ICCBytes lut16Tag(int inputs, int outputs, int gridPoints, const std::vector<std::vector<std::uint16_t>>& inputTables,
                  const std::vector<std::uint16_t>& clut, const std::vector<std::vector<std::uint16_t>>& outputTables);

// X, Y, Z on the D50 white, Y of white 1.
std::array<double, 3> xyzOnD50(double L, double a, double b);
std::vector<shared::CIELab> mediaRelative(const std::vector<shared::CIELab>& ramp);
std::optional<std::string> asciiTransliteration(const std::string& text);

// 16-bit Lab of ICC version 2, rounded half away from zero.
std::uint16_t encodeL(double L);
std::uint16_t encodeAB(double ab);

}  // namespace ICCEncoding

}  // namespace app
