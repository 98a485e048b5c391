#pragma once
#include "platform/core/Error.hpp"

#include <cstdint>
#include <string>

namespace shared {

// Every failure of the SQLite layer. what() names the failed statement (or
// file) and SQLite's own message.
class SorvaneDatabaseError : public platform::Error {
 public:
  enum class Kind { openFailed, executeFailed, prepareFailed, bindFailed, stepFailed, migrationFailed };

  // systemError: the errno of the operating system's call that failed under
  // SQLite (ENOSPC, EROFS ...), 0 when none is known.
  static SorvaneDatabaseError openFailed(const std::string& path, const std::string& message, int systemError = 0);
  static SorvaneDatabaseError executeFailed(const std::string& sql, const std::string& message, int systemError = 0);
  static SorvaneDatabaseError prepareFailed(const std::string& sql, const std::string& message, int systemError = 0);
  // index counts from 1, as SQLite's parameters do.
  static SorvaneDatabaseError bindFailed(const std::string& sql, int index, const std::string& message);
  static SorvaneDatabaseError stepFailed(const std::string& sql, const std::string& message, int systemError = 0);
  // Thrown by the stores' migration runners, never by the layer itself.
  static SorvaneDatabaseError migrationFailed(std::int32_t version, const std::string& message, int systemError = 0);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& sql() const { return sql_; }
  const std::string& message() const { return message_; }
  int index() const { return index_; }
  std::int32_t version() const { return version_; }
  int systemError() const { return systemError_; }

 private:
  SorvaneDatabaseError(Kind kind, const std::string& description) : platform::Error(description), kind_(kind) {}
  Kind kind_;
  std::string path_;
  std::string sql_;
  std::string message_;
  int index_ = 0;
  std::int32_t version_ = 0;
  int systemError_ = 0;
};

}  // namespace shared
