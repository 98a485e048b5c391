/*
 * Turns an ordered list of settings into a condition's identity, code, footer line and stored
 * JSON. Both identity() and code() start from canonicalFields(), so keys, values and their order
 * feed them, while labels, sources and the name do not. encodeFields() and decodeFields() form a
 * pair: decoding demands the four texts that encoding writes for each field.
 */
#include "main/ledger/PrintCondition.hpp"

#include "main/ledger/ConditionCode.hpp"
#include "main/ledger/ContentHash.hpp"
#include "platform/core/Error.hpp"

namespace tool {
namespace {

using platform::DecodingError;

// A JSON null counts as a wrong type, not as a missing key, and an empty text is accepted. Both
// errors carry the key.
std::string requireText(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) {
    throw DecodingError(DecodingError::Kind::keyNotFound, key, std::string("the key \"") + key + "\" is missing");
  }
  if (!found->is_string()) {
    throw DecodingError(DecodingError::Kind::typeMismatch, key,
                        std::string("the value of \"") + key + "\" is not a text");
  }
  return found->get<std::string>();
}

}  // namespace

// These spellings are stored in the ledger and decodeFields() compares them exactly, so changing
// one would make existing field lists fail to decode.
std::string_view PrintCondition::rawValue(FieldSource source) {
  return source == FieldSource::machineRead ? "machineRead" : "userDeclared";
}

std::vector<std::string> PrintCondition::canonicalFields() const {
  std::vector<std::string> texts;
  texts.reserve(fields.size());
  // The value is joined as it stands, blanks included. Changing this form would change the input
  // to the codes already printed on charts.
  for (const auto& field : fields) texts.push_back(field.key + "=" + field.value);
  return texts;
}

std::string PrintCondition::identity() const { return ContentHash::identity(canonicalFields()); }

std::string PrintCondition::code() const { return ConditionCode::make(canonicalFields()); }

PrintCondition::Verifiability PrintCondition::verifiability() const {
  Verifiability counts;
  for (const auto& field : fields) {
    if (field.source == FieldSource::machineRead) {
      ++counts.machineRead;
    } else {
      ++counts.userDeclared;
    }
  }
  return counts;
}

std::string PrintCondition::Verifiability::summary() const {
  const auto m = std::to_string(machineRead);
  const auto k = std::to_string(userDeclared);
  const auto n = std::to_string(total());
  // Tested first because userDeclared is 0 here as well, and the next line would claim that all 0
  // settings were read by the software.
  if (total() == 0) return "This condition records nothing yet.";
  if (userDeclared == 0) return "All " + n + " settings in this condition were read by the software.";
  if (machineRead == 0) {
    return "All " + n + " settings in this condition were entered by hand. " +
           "The code will catch a change you tell it about; it cannot catch one you forget.";
  }
  // With 4 read and 13 entered, this begins "4 of 17 settings were read by the software; the other
  // 13 were entered by hand."
  return m + " of " + n + " settings were read by the software; " + "the other " + k +
         " were entered by hand. " + "A change to one of those is only caught if it gets recorded.";
}

std::string PrintCondition::footer(int curveVersion, const std::string& date,
                                   const std::optional<std::string>& note) const {
  std::vector<std::string> parts = {"condition " + code(), "curve v" + std::to_string(curveVersion), date};
  // An empty note is left out like an absent one; otherwise two separators would follow each
  // other.
  if (note && !note->empty()) parts.push_back(*note);
  parts.push_back(name);
  std::string line;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) line += footerSeparator;
    line += parts[i];
  }
  return line;
}

// The code is computed afresh from the present fields, so a typed code is compared with the
// condition as it is now.
bool PrintCondition::matchesPrintedCode(std::string_view typed) const {
  return ConditionCode::matches(typed, code());
}

std::string PrintCondition::encodeFields(const std::vector<Field>& fields) {
  // Starting from an explicit array stores an empty list as [], where a default JSON value would
  // be null, which decodeFields() rejects.
  auto array = nlohmann::json::array();
  for (const auto& field : fields) {
    // The nested pairs become a JSON object, whose keys the library sorts, so the order written
    // here does not affect the stored text.
    array.push_back({{"key", field.key},
                     {"label", field.label},
                     {"source", std::string(rawValue(field.source))},
                     {"value", field.value}});
  }
  // Texts from the command line may hold invalid UTF-8; they are stored repaired.
  return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<PrintCondition::Field> PrintCondition::decodeFields(std::string_view text) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    // The parser's exception is translated so that malformed text arrives as a DecodingError, like
    // the failures below.
    throw DecodingError(DecodingError::Kind::dataCorrupted, "", "the field list is not JSON");
  }
  if (!json.is_array()) {
    throw DecodingError(DecodingError::Kind::typeMismatch, "", "the field list is not an array");
  }
  // One bad field rejects the whole list, since a throw returns nothing of what was gathered.
  // Extra keys in a field are ignored.
  std::vector<Field> fields;
  for (const auto& element : json) {
    if (!element.is_object()) {
      throw DecodingError(DecodingError::Kind::typeMismatch, "", "a field is not an object");
    }
    Field field;
    field.key = requireText(element, "key");
    field.label = requireText(element, "label");
    field.value = requireText(element, "value");
    const auto source = requireText(element, "source");
    if (source == "machineRead") {
      field.source = FieldSource::machineRead;
    } else if (source == "userDeclared") {
      field.source = FieldSource::userDeclared;
    } else {
      throw DecodingError(DecodingError::Kind::dataCorrupted, "source", "the field source \"" + source + "\" is unknown");
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

}  // namespace tool
