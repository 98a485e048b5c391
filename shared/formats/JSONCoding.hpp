/*
 * Converts between parsed JSON values and typed C++ values through two template families, Decode
 * and Encode, whose general form hands the work to the type's own fromJSON or toJSON. A record's
 * fromJSON builds an ObjectReader, which looks members up and passes them to Decode; its toJSON
 * fills an ObjectWriter, which calls Encode and gives up the object through take(). Lists and maps
 * recurse into their element type. A path such as "a.b[2]" travels down with the calls, so that an
 * error can say where the value sits.
 */
#pragma once
// Strict JSON coding shared by the family's documents: member names are field
// names, missing and null optional members are absent, there is no coercion
// between numbers, texts and booleans, and absent optionals are left out when
// writing. Decoding failures throw platform::DecodingError naming the member;
// encoding failures throw EncodingError.
#include "platform/core/Error.hpp"
#include "shared/formats/EncodingError.hpp"
#include "shared/measurement/CIELab.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shared::json {

using platform::DecodingError;

// An empty path stands for the top of the document, so a key there gets no leading dot: "" and
// "ink" give "ink", not ".ink".
inline std::string memberPath(const std::string& path, const std::string& key) {
  return path.empty() ? key : path + "." + key;
}
inline std::string elementPath(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

[[noreturn]] inline void mismatch(const std::string& path, const char* expected) {
  throw DecodingError(DecodingError::Kind::typeMismatch, path,
                      "The value of \"" + path + "\" is not " + expected + ".");
}

// Decoders: Decode<T>::from(value, path). Records provide
// `static T fromJSON(const nlohmann::json&, const std::string& path)`.
// Values and lists of them also have tryFrom(value), which answers without a
// path (none when the value does not fit): long lists of numbers build no
// path per element, and from() with its path runs only to throw the error.
template <class T>
struct Decode {
  static T from(const nlohmann::json& value, const std::string& path) { return T::fromJSON(value, path); }
};

// Tests for a tryFrom with the exact return type; other types go straight to from(). A list
// qualifies when its element type does, so lists of lists of numbers are quick too, while maps are
// not.
template <class T>
concept QuickDecodable = requires(const nlohmann::json& value) {
  { Decode<T>::tryFrom(value) } -> std::same_as<std::optional<T>>;
};

template <>
struct Decode<std::string> {
  static std::optional<std::string> tryFrom(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }
  static std::string from(const nlohmann::json& value, const std::string& path) {
    if (!value.is_string()) mismatch(path, "a text");
    return value.get<std::string>();
  }
};

template <>
struct Decode<bool> {
  static std::optional<bool> tryFrom(const nlohmann::json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
  }
  static bool from(const nlohmann::json& value, const std::string& path) {
    if (!value.is_boolean()) mismatch(path, "true or false");
    return value.get<bool>();
  }
};

// A whole number within the 64-bit range; 2.0 counts, 2.5 and 2^63 do not.
template <>
struct Decode<std::int64_t> {
  static std::optional<std::int64_t> tryFrom(const nlohmann::json& value) {
    // is_number_integer() is true for unsigned values as well, so they are excluded here and get
    // their own range check; 2^63 would otherwise turn negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
    } else if (value.is_number_float()) {
      const double d = value.get<double>();
      // The upper bound is strict because INT64_MAX has no exact double: it rounds to 2^63, which
      // no longer fits. -2^63 is exact and does fit. The range must be tested before the cast,
      // which is undefined outside it.
      if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
  }
  static std::int64_t from(const nlohmann::json& value, const std::string& path) {
    if (const auto number = tryFrom(value)) return *number;
    mismatch(path, "a whole number");
  }
};

// Integers are accepted too, which reading back needs: SortedJSONWriter prints 2.0 as "2", and the
// parser returns that as an integer. Beyond 2^53 an integer may lose its last digits.
template <>
struct Decode<double> {
  static std::optional<double> tryFrom(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
  }
  static double from(const nlohmann::json& value, const std::string& path) {
    if (!value.is_number()) mismatch(path, "a number");
    return value.get<double>();
  }
};

template <>
struct Decode<CIELab> {
  // What CIELab::fromJSON accepts: a record with numbers under L, a and b.
  static std::optional<CIELab> tryFrom(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    double lab[3];
    const char* keys[3] = {"L", "a", "b"};
    for (int i = 0; i < 3; ++i) {
      const auto it = value.find(keys[i]);
      if (it == value.end() || !it->is_number()) return std::nullopt;
      lab[i] = it->get<double>();
    }
    return CIELab(lab[0], lab[1], lab[2]);
  }
  // CIELab::fromJSON is not told where the record sits, so its error is rebuilt with the outer
  // path in front and the same kind: key "L" under "measured[3]" becomes "measured[3].L".
  static CIELab from(const nlohmann::json& value, const std::string& path) {
    try {
      return CIELab::fromJSON(value);
    } catch (const DecodingError& error) {
      throw DecodingError(error.kind(), memberPath(path, error.key()),
                          std::string(error.what()) + " (at \"" + path + "\")");
    }
  }
};

template <class T>
struct Decode<std::vector<T>> {
  static std::optional<std::vector<T>> tryFrom(const nlohmann::json& value)
    requires QuickDecodable<T>
  {
    if (!value.is_array()) return std::nullopt;
    std::vector<T> result;
    result.reserve(value.size());
    for (const auto& element : value) {
      auto decoded = Decode<T>::tryFrom(element);
      if (!decoded) return std::nullopt;
      result.push_back(std::move(*decoded));
    }
    return result;
  }
  static std::vector<T> from(const nlohmann::json& value, const std::string& path) {
    if constexpr (QuickDecodable<T>) {
      // A list that fits is finished here. Otherwise the partial result is dropped and the loop
      // below starts again at the first element, now with paths, so that the error names the
      // culprit: [1, "x"] under "correction" throws for "correction[1]".
      if (auto quick = tryFrom(value)) return std::move(*quick);
    }
    if (!value.is_array()) mismatch(path, "a list");
    std::vector<T> result;
    result.reserve(value.size());
    std::size_t index = 0;
    for (const auto& element : value) result.push_back(Decode<T>::from(element, elementPath(path, index++)));
    return result;
  }
};

template <class T>
struct Decode<std::map<std::string, T>> {
  // Null members are not skipped as ObjectReader::optional does: they go to Decode<T>::from like
  // other values, so a map of numbers refuses {"x": null}.
  static std::map<std::string, T> from(const nlohmann::json& value, const std::string& path) {
    if (!value.is_object()) mismatch(path, "a keyed record");
    std::map<std::string, T> result;
    for (const auto& [key, member] : value.items()) result.emplace(key, Decode<T>::from(member, memberPath(path, key)));
    return result;
  }
};

// The members of one JSON object.
class ObjectReader {
 public:
  // Refusing arrays, scalars and null here lets the lookups below rely on having an object. With
  // an empty path the error names "the document".
  ObjectReader(const nlohmann::json& object, std::string path) : object_(object), path_(std::move(path)) {
    if (!object_.is_object()) mismatch(path_.empty() ? std::string("the document") : path_, "a keyed record");
  }

  // Present and not null.
  bool contains(const char* key) const {
    const auto it = object_.find(key);
    return it != object_.end() && !it->is_null();
  }

  // Absence and null give an empty result, but a present value of the wrong type still throws:
  // "bits": "8" is an error, not a missing member.
  template <class T>
  std::optional<T> optional(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return std::nullopt;
    return decoded<T>(*it, key);
  }

  // Missing and null throw different kinds, keyNotFound and valueNotFound. The path is built
  // inside the failing branch, so a successful lookup does not pay for it.
  template <class T>
  T required(const char* key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) {
      const std::string path = memberPath(path_, key);
      if (it == object_.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, path, "The member \"" + path + "\" is missing.");
      throw DecodingError(DecodingError::Kind::valueNotFound, path, "The member \"" + path + "\" is null.");
    }
    return decoded<T>(*it, key);
  }

 private:
  template <class T>
  T decoded(const nlohmann::json& member, const char* key) const {
    if constexpr (QuickDecodable<T>) {
      // The quick answer is final, so a tryFrom must not accept a value that from() would refuse.
      if (auto quick = Decode<T>::tryFrom(member)) return std::move(*quick);
    }
    return Decode<T>::from(member, memberPath(path_, key));
  }

  // A reference, not a copy: the JSON object must outlive the reader.
  const nlohmann::json& object_;
  std::string path_;
};

// Encoders: Encode<T>::to(value, path). Records provide
// `nlohmann::json toJSON(const std::string& path) const`.
template <class T>
struct Encode {
  static nlohmann::json to(const T& value, const std::string& path) { return value.toJSON(path); }
};

template <>
struct Encode<std::string> {
  static nlohmann::json to(const std::string& value, const std::string&) { return value; }
};

template <>
struct Encode<bool> {
  static nlohmann::json to(bool value, const std::string&) { return value; }
};

template <>
struct Encode<std::int64_t> {
  static nlohmann::json to(std::int64_t value, const std::string&) { return value; }
};

template <>
struct Encode<double> {
  static nlohmann::json to(double value, const std::string& path) {
    if (!std::isfinite(value)) throw EncodingError(path, "The number at \"" + path + "\" is not finite.");
    return value;
  }
};

// The three results are discarded; the calls are there for their finite check, which throws with a
// path such as "target[0].a". They come before value.toJSON(), which takes no path and could not
// name the place.
template <>
struct Encode<CIELab> {
  static nlohmann::json to(const CIELab& value, const std::string& path) {
    Encode<double>::to(value.L, memberPath(path, "L"));
    Encode<double>::to(value.a, memberPath(path, "a"));
    Encode<double>::to(value.b, memberPath(path, "b"));
    return nlohmann::json(value.toJSON());
  }
};

template <class T>
struct Encode<std::vector<T>> {
  static nlohmann::json to(const std::vector<T>& value, const std::string& path) {
    // Starting from array() makes an empty list come out as [] and not as null, which a default
    // json value holds.
    nlohmann::json array = nlohmann::json::array();
    std::size_t index = 0;
    for (const auto& element : value) array.push_back(Encode<T>::to(element, elementPath(path, index++)));
    return array;
  }
};

template <class T>
struct Encode<std::map<std::string, T>> {
  static nlohmann::json to(const std::map<std::string, T>& value, const std::string& path) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, member] : value) object[key] = Encode<T>::to(member, memberPath(path, key));
    return object;
  }
};

// Builds one JSON object; absent optionals are left out, never written as null.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string path) : path_(std::move(path)) {}

  template <class T>
  void set(const char* key, const T& value) {
    object_[key] = Encode<T>::to(value, memberPath(path_, key));
  }
  // Overload resolution prefers this form for an optional; the inner call then picks the general
  // one with the bare value.
  template <class T>
  void set(const char* key, const std::optional<T>& value) {
    if (value) set(key, *value);
  }

  // Moves the object out, so take() comes last, after the set() calls, and a writer serves one
  // record.
  nlohmann::json take() { return std::move(object_); }

 private:
  std::string path_;
  nlohmann::json object_ = nlohmann::json::object();
};

// Parses bytes as one JSON document; anything that is not JSON throws
// DecodingError(dataCorrupted).
nlohmann::json parse(const std::uint8_t* data, std::size_t size);

}  // namespace shared::json
