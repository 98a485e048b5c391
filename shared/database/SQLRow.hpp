#pragma once
#include "shared/database/SQLValue.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shared {

// One result row, its values keyed by column name. The getters give a value
// only when the column holds that case; a missing column gives none.
struct SQLRow {
  std::map<std::string, SQLValue, std::less<>> values;

  // An integer column; a real is not converted.
  std::optional<std::int64_t> integer(std::string_view column) const;
  // A real column, or an integer widened to double.
  std::optional<double> doubleValue(std::string_view column) const;
  std::optional<std::string> text(std::string_view column) const;
  std::optional<SQLValue::Blob> blob(std::string_view column) const;
  // True for a missing column or a null value.
  bool isNull(std::string_view column) const;

  friend bool operator==(const SQLRow&, const SQLRow&) = default;

 private:
  const SQLValue* find(std::string_view column) const;
};

}  // namespace shared
