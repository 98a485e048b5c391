#pragma once
// Locale-independent number text. QApplication sets the C library locale from
// the environment, so nothing here may use strtod, printf or iostream numerics.

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A double from text with the rules of Swift's Double(String): optional sign,
// decimal or hexadecimal digits, optional exponent, "inf"/"infinity"/"nan"
// in any case; no surrounding white space; the whole text must be consumed.
std::optional<double> parseDouble(std::string_view text);

// A signed 64-bit integer from text: optional sign, decimal digits only, whole
// text consumed, no overflow (Swift's Int(String)).
std::optional<std::int64_t> parseInteger(std::string_view text);

// printf-style formatting ("%.2f", "%+.2f", "%0.3f", "%d", "%s") that never
// depends on the process locale.
template <typename... Args>
std::string formatC(std::string_view format, const Args&... args) {
  return fmt::sprintf(format, args...);
}

// The shortest text that reads back to the same double, in Swift's form:
// "1.0", "190.5", "1e-05", "nan", "inf", "-inf".
std::string shortestDescription(double value);

}  // namespace platform
