/*
 * Reads JSON values as exact types and turns each failure into a DecodingError. A caller parses
 * the bytes, checks that a value is an object, fetches members by key and passes each to a typed
 * reader. The path travels along as plain text used only for messages; join and index extend it,
 * giving for example "patches[3].row". Members are handed out as references or pointers into the
 * document, which must outlive them.
 */
#include "shared/calibration/CalibrationJSON.hpp"

#include "platform/core/Error.hpp"

#include <cmath>
#include <limits>

namespace shared::calibrationjson {
namespace {

using platform::DecodingError;

[[noreturn]] void mismatch(const std::string& path, const char* expected) {
  throw DecodingError(DecodingError::Kind::typeMismatch, path,
                      "The value of \"" + path + "\" is not " + expected + ".");
}

}  // namespace

// Empty input fails here too, since it holds no JSON value. The path stays empty because no member
// has been reached yet.
nlohmann::json parse(const std::vector<std::uint8_t>& bytes) {
  try {
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "",
                        std::string("The data is not valid JSON (") + e.what() + ").");
  }
}

std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

std::string index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

void expectObject(const nlohmann::json& value, const std::string& path) {
  if (!value.is_object()) mismatch(path.empty() ? "the document" : path, "an object");
}

// Call expectObject first: find on a value that is not an object finds nothing, so a wrong type
// would be reported as a missing key.
const nlohmann::json& required(const nlohmann::json& object, const char* key, const std::string& path) {
  const std::string full = join(path, key);
  auto it = object.find(key);
  if (it == object.end())
    throw DecodingError(DecodingError::Kind::keyNotFound, full, "The required key \"" + full + "\" is missing.");
  if (it->is_null())
    throw DecodingError(DecodingError::Kind::valueNotFound, full, "The required key \"" + full + "\" is null.");
  return *it;
}

const nlohmann::json* optional(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::int64_t integer(const nlohmann::json& value, const std::string& path) {
  // The library also counts unsigned values as integers, and its parser stores non-negative ones
  // as unsigned. They are kept apart here so that those above the signed maximum are refused, not
  // wrapped.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(u);
    mismatch(path, "an integer within the 64-bit range");
  }
  if (value.is_number_float()) {
    // The range is tested before the cast, because casting a double outside it is undefined.
    // Integer literals too long for 64 bits also arrive as floats and fail here.
    const double d = value.get<double>();
    // 2^63 itself is out of range, so the upper bound is exclusive.
    if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
      return static_cast<std::int64_t>(d);
  }
  mismatch(path, "an integer");
}

double number(const nlohmann::json& value, const std::string& path) {
  if (!value.is_number()) mismatch(path, "a number");
  const double d = value.get<double>();
  if (!std::isfinite(d)) mismatch(path, "a finite number");
  return d;
}

std::string text(const nlohmann::json& value, const std::string& path) {
  if (!value.is_string()) mismatch(path, "a string");
  return value.get<std::string>();
}

// Gives a reference to the stored array, so nothing is copied.
const nlohmann::json::array_t& array(const nlohmann::json& value, const std::string& path) {
  if (!value.is_array()) mismatch(path, "an array");
  return value.get_ref<const nlohmann::json::array_t&>();
}

}  // namespace shared::calibrationjson
