/*
 * Builds the SQLite layer's errors, one factory per kind: each composes the full what() text for
 * the private constructor, then stores the same parts in fields, so a caller can branch on them
 * without parsing the text. Fields a kind does not set keep their defaults, an empty string or 0.
 */
#include "shared/database/SorvaneDatabaseError.hpp"

namespace shared {

SorvaneDatabaseError SorvaneDatabaseError::openFailed(const std::string& path, const std::string& message,
                                                     int systemError) {
  SorvaneDatabaseError error(Kind::openFailed, "SQLite open failed at " + path + ": " + message);
  // Only this kind fills path_; sql_ stays empty, as no statement is involved.
  error.path_ = path;
  error.message_ = message;
  error.systemError_ = systemError;
  return error;
}

SorvaneDatabaseError SorvaneDatabaseError::executeFailed(const std::string& sql, const std::string& message,
                                                        int systemError) {
  // The SQL goes last, after the short reason; on a closed database the text starts "SQLite
  // execute failed (database is closed) in: ".
  SorvaneDatabaseError error(Kind::executeFailed, "SQLite execute failed (" + message + ") in: " + sql);
  error.sql_ = sql;
  error.message_ = message;
  error.systemError_ = systemError;
  return error;
}

SorvaneDatabaseError SorvaneDatabaseError::prepareFailed(const std::string& sql, const std::string& message,
                                                        int systemError) {
  SorvaneDatabaseError error(Kind::prepareFailed, "SQLite prepare failed (" + message + ") in: " + sql);
  error.sql_ = sql;
  error.message_ = message;
  error.systemError_ = systemError;
  return error;
}

SorvaneDatabaseError SorvaneDatabaseError::bindFailed(const std::string& sql, int index, const std::string& message) {
  SorvaneDatabaseError error(Kind::bindFailed,
                             "SQLite bind " + std::to_string(index) + " failed (" + message + ") in: " + sql);
  error.sql_ = sql;
  // Two values bound to a statement with one parameter give index 2 here; systemError_ stays 0 for
  // this kind.
  error.index_ = index;
  error.message_ = message;
  return error;
}

SorvaneDatabaseError SorvaneDatabaseError::stepFailed(const std::string& sql, const std::string& message,
                                                        int systemError) {
  SorvaneDatabaseError error(Kind::stepFailed, "SQLite step failed (" + message + ") in: " + sql);
  error.sql_ = sql;
  error.message_ = message;
  error.systemError_ = systemError;
  return error;
}

SorvaneDatabaseError SorvaneDatabaseError::migrationFailed(std::int32_t version, const std::string& message,
                                                          int systemError) {
  SorvaneDatabaseError error(Kind::migrationFailed,
                             "Migration to schema v" + std::to_string(version) + " failed: " + message);
  // The version is kept as a number beside the text: 3 reads "Migration to schema v3 failed: " and
  // then the message.
  error.version_ = version;
  error.message_ = message;
  error.systemError_ = systemError;
  return error;
}

}  // namespace shared
