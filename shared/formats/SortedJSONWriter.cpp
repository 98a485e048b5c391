/*
 * Renders a JSON value as text in one fixed layout. write starts writeValue at depth 0 with an
 * empty path; writeValue recurses through arrays and objects, appending to one shared string, and
 * hands texts and keys to writeString and floating-point numbers to formatNumber. Depth sets the
 * indent, and the path tells an EncodingError where the value sits.
 */
#include "shared/formats/SortedJSONWriter.hpp"

#include "shared/formats/EncodingError.hpp"

#include "platform/core/Text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace shared {
namespace {

void writeString(std::string& out, const std::string& text, const std::string& path) {
  if (!platform::isValidUTF8(text)) throw EncodingError(path, "The text at \"" + path + "\" is not valid UTF-8.");
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and pass for
    // control characters below. As it is they are copied unchanged, so UTF-8 sequences stay
    // unescaped.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

void writeValue(std::string& out, const nlohmann::json& value, int depth, const std::string& path) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null: out += "null"; return;
    case Type::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Type::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Type::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Type::number_float: {
      const double number = value.get<double>();
      if (!std::isfinite(number))
        throw EncodingError(path, "The number at \"" + path + "\" is not finite.");
      out += SortedJSONWriter::formatNumber(number);
      return;
    }
    case Type::string: writeString(out, value.get_ref<const std::string&>(), path); return;
    case Type::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      std::size_t index = 0;
      for (const auto& element : value) {
        if (index > 0) out += ",\n";
        indent(out, depth + 1);
        writeValue(out, element, depth + 1, path + "[" + std::to_string(index) + "]");
        ++index;
      }
      out += '\n';
      indent(out, depth);
      out += ']';
      return;
    }
    case Type::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      // nlohmann::json keeps its members in a std::map: already sorted by bytes,
      // which is the order jq uses.
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        const std::string memberPath = path.empty() ? key : path + "." + key;
        indent(out, depth + 1);
        writeString(out, key, memberPath);
        out += ": ";
        writeValue(out, member, depth + 1, memberPath);
      }
      out += '\n';
      indent(out, depth);
      out += '}';
      return;
    }
    case Type::binary:
    case Type::discarded:
      throw EncodingError(path, "The value at \"" + path + "\" has no JSON form.");
  }
}

}  // namespace

// The text grows in a local string, so when writeValue throws halfway the partial output is
// discarded with it.
std::string SortedJSONWriter::write(const nlohmann::json& value) {
  std::string out;
  writeValue(out, value, 0, "");
  out += '\n';
  return out;
}

std::vector<std::uint8_t> SortedJSONWriter::writeBytes(const nlohmann::json& value) {
  const std::string text = write(value);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Takes the shortest digits that read back as the same double, then places the decimal point
// itself. The value must be finite, since an infinity or NaN has no exponent to parse; writeValue
// checks that before calling.
std::string SortedJSONWriter::formatNumber(double value) {
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  // Ample room: a long case such as "-1.7976931348623157e+308" takes 24 characters.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // "-d.ddde+XX" -> sign, significant digits and the decimal exponent.
  const bool negative = text.front() == '-';
  const std::size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a '+' is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  const int count = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point

  std::string out = negative ? "-" : "";
  // The exponent form starts below 0.0001, and where more than 15 zeros would have to be appended.
  // 1e-05 has point -4 and keeps its exponent; 0.0001 has point -3 and prints in full. 1e+15 has
  // point 16, within 1 + 15, and prints as 1000000000000000, while 1e+16 is past the limit.
  if (point <= -4 || point > count + 15) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= count) {
    // 1500 has digits "15" and point 4, so two zeros follow.
    out += digits;
    out.append(static_cast<std::size_t>(point - count), '0');
  } else {
    // The point falls inside the digits: 12.5 has digits "125" and point 2.
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace shared
