#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The recorded settings of one printing path. Its identity and code come from
// the ordered fields alone; the name is for people.
struct PrintCondition {
  enum class FieldSource { machineRead, userDeclared };

  struct Field {
    std::string key;
    std::string label;
    std::string value;
    FieldSource source = FieldSource::userDeclared;
    friend bool operator==(const Field&, const Field&) = default;
  };

  struct Verifiability {
    int machineRead = 0;
    int userDeclared = 0;
    int total() const { return machineRead + userDeclared; }
    std::string summary() const;
  };

  static constexpr std::string_view footerSeparator = "  -  ";

  std::string name;
  std::vector<Field> fields;

  // "key=value" per field, in field order.
  std::vector<std::string> canonicalFields() const;
  std::string identity() const;
  std::string code() const;
  Verifiability verifiability() const;
  std::string footer(int curveVersion, const std::string& date,
                     const std::optional<std::string>& note = std::nullopt) const;
  bool matchesPrintedCode(std::string_view typed) const;

  // The ledger's fields_json: compact, keys sorted. Decoding throws
  // platform::DecodingError for a missing key, a wrong type or an unknown source.
  static std::string encodeFields(const std::vector<Field>& fields);
  static std::vector<Field> decodeFields(std::string_view json);

  static std::string_view rawValue(FieldSource source);

  friend bool operator==(const PrintCondition&, const PrintCondition&) = default;
};

}  // namespace tool
