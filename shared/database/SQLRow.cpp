/*
 * Typed reads of one row: the getters look a column up through find and then ask the value for one
 * case, so a missing column, a null and a value of another case all give the same empty optional.
 */
#include "shared/database/SQLRow.hpp"

namespace shared {

// Names match exactly, case included; the pointer refers into values and dies with its entry.
const SQLValue* SQLRow::find(std::string_view column) const {
  const auto it = values.find(column);
  return it == values.end() ? nullptr : &it->second;
}

std::optional<std::int64_t> SQLRow::integer(std::string_view column) const {
  const SQLValue* value = find(column);
  if (value && value->asInteger()) return *value->asInteger();
  return std::nullopt;
}

std::optional<double> SQLRow::doubleValue(std::string_view column) const {
  const SQLValue* value = find(column);
  if (!value) return std::nullopt;
  if (value->asReal()) return *value->asReal();
  // Beyond 2^53 the widening can round: 9007199254740993 becomes 9007199254740992.
  if (value->asInteger()) return static_cast<double>(*value->asInteger());
  return std::nullopt;
}

std::optional<std::string> SQLRow::text(std::string_view column) const {
  const SQLValue* value = find(column);
  if (value && value->asText()) return *value->asText();
  return std::nullopt;
}

std::optional<SQLValue::Blob> SQLRow::blob(std::string_view column) const {
  const SQLValue* value = find(column);
  if (value && value->asBlob()) return *value->asBlob();
  return std::nullopt;
}

bool SQLRow::isNull(std::string_view column) const {
  const SQLValue* value = find(column);
  return !value || value->isNull();
}

}  // namespace shared
