#pragma once
#include "shared/database/SQLRow.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// One clients row: the client card. A row is shared by every job linked to it.
struct ClientRecord {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::optional<std::string> business;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<std::string> contact;
  std::optional<std::string> notes;

  ClientRecord() = default;
  explicit ClientRecord(const shared::SQLRow& row);

  // The trimmed business; else "first last", trimmed; else name as stored.
  std::string displayName() const;
  // Nothing but white space in name and the six contact fields; contact and
  // notes are not looked at.
  bool isBlank() const;

  friend bool operator==(const ClientRecord&, const ClientRecord&) = default;
};

}  // namespace app
