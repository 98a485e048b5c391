#pragma once
// The enumerations of a print sheet. Each case's raw string is its name; it
// is the JSON form and the text the print-job store keeps in its columns.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "VelinorApp/CurveMath/CorrectionDomain.hpp"

namespace app {

enum class ProcessKind { negative, positive };
enum class TrimMarkStyle { none, crosshair, line };
enum class SheetOutputMode { negativeFilm, qtrPositive, positivePrint };
enum class SheetRenderMode { negative, softProof };
enum class PixelColorMode { grayGamma22, printerManagedRGB, appManagedRGB, unmanagedDeviceRGB };
enum class PaperOrientation { portrait, landscape };
enum class SorvaneRenderingIntent { perceptual, relativeColorimetric, saturation, absoluteColorimetric };

// The raw strings of an enumeration, in declaration order.
template <class E>
struct RawValues;

#define VLN_RAW_VALUES(E, ...)                                          \
  template <>                                                          \
  struct RawValues<E> {                                                \
    static constexpr std::array names{__VA_ARGS__};                    \
    static constexpr const char* typeName = #E;                        \
  }

VLN_RAW_VALUES(ProcessKind, "negative", "positive");
VLN_RAW_VALUES(TrimMarkStyle, "none", "crosshair", "line");
VLN_RAW_VALUES(SheetOutputMode, "negativeFilm", "qtrPositive", "positivePrint");
VLN_RAW_VALUES(SheetRenderMode, "negative", "softProof");
VLN_RAW_VALUES(PixelColorMode, "grayGamma22", "printerManagedRGB", "appManagedRGB", "unmanagedDeviceRGB");
VLN_RAW_VALUES(PaperOrientation, "portrait", "landscape");
VLN_RAW_VALUES(SorvaneRenderingIntent, "perceptual", "relativeColorimetric", "saturation", "absoluteColorimetric");
VLN_RAW_VALUES(CorrectionDomain, "positive", "negative");

#undef VLN_RAW_VALUES

template <class E>
std::string rawValue(E value) {
  return RawValues<E>::names[static_cast<std::size_t>(value)];
}

// Exactly the raw strings, compared case-sensitively; none for anything else.
template <class E>
std::optional<E> fromRawValue(std::string_view text) {
  const auto& names = RawValues<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (text == names[i]) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace app
