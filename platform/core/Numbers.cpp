/*
 * Turns text into doubles and 64-bit integers and writes doubles back as their shortest round-trip
 * text. Both parsers strip one sign themselves, hand the bare number to from_chars, insist that it
 * consumed everything and put the sign back at the end; malformed text gives nullopt instead of an
 * exception. The functions share no state, so calls can come in any order.
 */
#include "platform/core/Numbers.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative values, which bytes above 127 become
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    // from_chars takes a minus but no plus, so the sign is handled here for both.
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equalsIgnoringCase(text, "nan")) {
    return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
  }
  auto format = std::chars_format::general;
  // from_chars in hex format expects no prefix, so it is removed: "0x1p4" is read as "1p4" and
  // gives 16. A bare "0x" stays in general format, where parsing stops at the x and the text is
  // rejected.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
  }
  // from_chars accepts neither a second sign nor "inf"/"nan" here.
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  if (!std::isdigit(static_cast<unsigned char>(text.front())) && text.front() != '.' &&
      !(format == std::chars_format::hex && std::isxdigit(static_cast<unsigned char>(text.front()))))
    return std::nullopt;
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, format);
  // Tested before the range error, since from_chars also moves ptr past the number when the value
  // is out of range: "1e999x" is refused here, while "1e999" goes on to become infinity.
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Swift rounds an overflow to infinity and an underflow to zero.
    bool hasNegativeExponent = text.find("e-") != std::string_view::npos ||
                               text.find("E-") != std::string_view::npos ||
                               text.find("p-") != std::string_view::npos ||
                               text.find("P-") != std::string_view::npos;
    value = hasNegativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Parse as unsigned magnitude so INT64_MIN is accepted.
  std::uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  // The negative side reaches one further: a magnitude of 9223372036854775808 is accepted only
  // with a minus.
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > maxPositive + 1) return std::nullopt;
  // Returned directly, because this magnitude has no positive int64_t to negate.
  if (magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(magnitude);
}

std::string shortestDescription(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Swift prints plain decimals for 1e-4 <= |x| < 2^53 and exponent form
  // otherwise; both use the shortest digits that round-trip.
  const double magnitude = std::fabs(value);
  // Zero lies below the 1e-4 bound, so it must be caught before the exponent form; signbit is
  // needed because -0.0 == 0.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  if (magnitude >= 1e-4 && magnitude < 9007199254740992.0) {
    std::string text = fmt::format("{}", value);
    // 190 comes out of fmt as "190" and becomes "190.0", so the text still reads as a
    // floating-point value.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    if (text.find('e') == std::string::npos) return text;
    // fmt chose exponent form for a value Swift prints plainly.
    text = fmt::format("{:f}", value);
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return text;
  }
  // Exponent form: shortest digits, mantissa without a trailing ".0",
  // exponent with a sign and at least two digits ("1e-05", "1.5e+20").
  char buffer[64];
  // 2^53 itself lands here: to_chars gives "9.007199254740992e+15", split below into the mantissa,
  // the sign + and the exponent "15".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  char sign = '+';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
    sign = exponent[0];
    exponent.erase(0, 1);
  }
  while (exponent.size() < 2) exponent.insert(exponent.begin(), '0');
  return mantissa + "e" + sign + exponent;
}

}  // namespace platform
