/*
 * Converts Lab values to and from density, text and JSON. Density depends on L* alone, by way of
 * the luminance Y, and both directions switch from a cube to a straight line for very dark values.
 */
#include "shared/measurement/CIELab.hpp"

#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"

#include <cmath>

namespace shared {

// L* 50 gives Y 0.184 and a density of about 0.73; L* 100 gives 0.
std::optional<double> CIELab::logD(const std::optional<CIELab>& value) {
  if (!value) return std::nullopt;
  const double L = value->L;
  // The inverse CIE lightness function; NaN takes the cube branch.
  const double Y = L < 8 ? L * 27.0 / 24389.0 : std::pow((L + 16.0) / 116.0, 3.0);
  return -std::log10(Y);
}

std::string CIELab::debugDescription() const {
  return platform::formatC("L*: %.2f a*: %+.2f b*: %+.2f", L, a, b);
}

nlohmann::ordered_json CIELab::toJSON() const {
  nlohmann::ordered_json json;
  json["L"] = L;
  json["a"] = a;
  json["b"] = b;
  return json;
}

CIELab CIELab::fromJSON(const nlohmann::json& json) {
  using platform::DecodingError;
  if (!json.is_object())
    throw DecodingError(DecodingError::Kind::typeMismatch, "", "A Lab value is not a keyed record.");
  // Whole numbers pass as well and are widened to double.
  auto number = [&](const char* key) {
    auto it = json.find(key);
    if (it == json.end())
      throw DecodingError(DecodingError::Kind::keyNotFound, key,
                          std::string("A Lab value has no \"") + key + "\".");
    if (!it->is_number())
      throw DecodingError(DecodingError::Kind::typeMismatch, key,
                          std::string("The Lab value's \"") + key + "\" is not a number.");
    return it->get<double>();
  };
  return CIELab(number("L"), number("a"), number("b"));
}

double convertDensityToLab(double density) {
  const double Y = std::pow(10.0, -density);
  // The straight part undoes the dark branch of logD: 116 times 7.787 is about 903.3, or 24389 /
  // 27. Density 1 takes the cube root and gives about L* 37.8; density 3 takes the line and gives
  // about 0.9.
  const double f = Y > 0.008856 ? std::cbrt(Y) : 7.787037037037035 * Y + 16.0 / 116.0;
  return 116.0 * f - 16.0;
}

}  // namespace shared
