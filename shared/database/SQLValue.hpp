#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shared {

// A value bound to a statement parameter or read from a result column:
// integer, real, text, blob or null.
class SQLValue {
 public:
  enum class Kind { integer, real, text, blob, null };
  using Blob = std::vector<std::uint8_t>;

  SQLValue() = default;  // null
  SQLValue(std::nullptr_t) {}
  SQLValue(std::nullopt_t) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  SQLValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
  // Booleans are stored as 0 and 1 by the caller; no silent conversion.
  SQLValue(bool) = delete;
  template <std::floating_point T>
  SQLValue(T value) : storage_(static_cast<double>(value)) {}
  SQLValue(std::string value) : storage_(std::move(value)) {}
  SQLValue(std::string_view value) : storage_(std::string(value)) {}
  SQLValue(const char* value) : storage_(std::string(value)) {}
  SQLValue(Blob value) : storage_(std::move(value)) {}
  // An absent optional is null.
  template <class T>
  SQLValue(const std::optional<T>& value) {
    if (value) *this = SQLValue(*value);
  }

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  bool isNull() const { return kind() == Kind::null; }
  // The payload when the value holds that case; nullptr otherwise.
  const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
  const double* asReal() const { return std::get_if<double>(&storage_); }
  const std::string* asText() const { return std::get_if<std::string>(&storage_); }
  const Blob* asBlob() const { return std::get_if<Blob>(&storage_); }

  friend bool operator==(const SQLValue&, const SQLValue&) = default;

 private:
  // The alternatives follow Kind's order.
  std::variant<std::int64_t, double, std::string, Blob, std::monostate> storage_{std::monostate{}};
};

}  // namespace shared
