#include "shared/database/SorvaneDatabase.hpp"

#include "platform/core/Text.hpp"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace shared {
namespace {

const char* const closedMessage = "database is closed";

std::string codeMessage(int code) { return "code " + std::to_string(code); }

std::string connectionMessage(sqlite3* handle) {
  const char* message = sqlite3_errmsg(handle);
  return message ? message : "";
}

// The errno under a failure of the file or the disk, so a full or read-only
// disk is told as such; 0 for other failures, whose errno may be an old one.
// On a read-only disk SQLite opens the file for reading and then cannot open
// the files beside it, which says ENOENT: the disk's own flag tells.
int systemError(sqlite3* handle, const std::filesystem::path& path) {
  if (!handle) return 0;
  switch (sqlite3_extended_errcode(handle) & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY: break;
    default: return 0;
  }
  const int system = sqlite3_system_errno(handle);
  struct statvfs disk {};
  const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  if (system != ENOSPC && statvfs(folder.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY)) return EROFS;
  return system;
}

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Prepares the first statement of the text and binds the values to its
// parameters 1, 2, ...; surplus values fail at the first surplus index,
// missing ones leave their parameters null.
Statement prepare(sqlite3* handle, const std::filesystem::path& path, const std::string& sql,
                  const std::vector<SQLValue>& bindings) {
  sqlite3_stmt* raw = nullptr;
  const int status = sqlite3_prepare_v2(handle, sql.c_str(), -1, &raw, nullptr);
  Statement statement(raw, &sqlite3_finalize);
  if (status != SQLITE_OK || !raw)
    throw SorvaneDatabaseError::prepareFailed(sql, connectionMessage(handle), systemError(handle, path));
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const int index = static_cast<int>(i + 1);
    const SQLValue& value = bindings[i];
    int result = SQLITE_OK;
    switch (value.kind()) {
      case SQLValue::Kind::integer: result = sqlite3_bind_int64(raw, index, *value.asInteger()); break;
      case SQLValue::Kind::real: result = sqlite3_bind_double(raw, index, *value.asReal()); break;
      case SQLValue::Kind::text: {
        // Bound with its length, so a text holding NUL characters is stored whole.
        const std::string& text = *value.asText();
        result = sqlite3_bind_text64(raw, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      case SQLValue::Kind::blob: {
        const SQLValue::Blob& blob = *value.asBlob();
        // An empty buffer is a zero-length blob, not a null.
        result = blob.empty() ? sqlite3_bind_zeroblob(raw, index, 0)
                              : sqlite3_bind_blob64(raw, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
        break;
      }
      case SQLValue::Kind::null: result = sqlite3_bind_null(raw, index); break;
    }
    if (result != SQLITE_OK) {
      const std::string message = connectionMessage(handle);
      throw SorvaneDatabaseError::bindFailed(sql, index, message);
    }
  }
  return statement;
}

SQLValue columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return SQLValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT: return SQLValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      if (!text) return SQLValue();
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      const std::string_view bytes(text, length);
      // Text another program stored as something other than UTF-8 reads back
      // with U+FFFD in place of the bad bytes.
      if (platform::isValidUTF8(bytes)) return SQLValue(bytes);
      return SQLValue(platform::fromCodePoints(platform::codePoints(bytes)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
      const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      if (!bytes || length == 0) return SQLValue(SQLValue::Blob{});
      return SQLValue(SQLValue::Blob(bytes, bytes + length));
    }
    default: return SQLValue();
  }
}

std::vector<std::string> columnNames(sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(statement, i);
    names.emplace_back(name ? name : "column" + std::to_string(i));
  }
  return names;
}

}  // namespace

SorvaneDatabase::SorvaneDatabase(std::filesystem::path path)
    : path_(std::move(path)), queue_("com.marlecourt.sorvane.database") {
  sqlite3* handle = nullptr;
  // Every call runs on the queue, so SQLite's own lock around each call is not needed.
  const int status =
      sqlite3_open_v2(path_.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (status != SQLITE_OK || !handle) {
    const std::string message = handle ? connectionMessage(handle) : codeMessage(status);
    const int system = systemError(handle, path_);
    sqlite3_close_v2(handle);
    throw SorvaneDatabaseError::openFailed(path_.string(), message, system);
  }
  handle_ = handle;
  try {
    execute("PRAGMA busy_timeout = 5000");
    queue_.sync([&] { enterWALHere(); });
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA synchronous = NORMAL"}) execute(pragma);
  } catch (...) {
    close();
    throw;
  }
}

SorvaneDatabase::~SorvaneDatabase() { close(); }

void SorvaneDatabase::executeHere(const std::string& sql) {
  if (!handle_) throw SorvaneDatabaseError::executeFailed(sql, closedMessage);
  char* error = nullptr;
  const int status = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error);
  if (status != SQLITE_OK) {
    const std::string message = error ? error : codeMessage(status);
    sqlite3_free(error);
    throw SorvaneDatabaseError::executeFailed(sql, message, systemError(handle_, path_));
  }
}

void SorvaneDatabase::enterWALHere() {
  // The switch needs the file to itself for a moment. While another
  // connection reads the file or switches it too (launches opening a new
  // file at the same moment), SQLite answers "database is locked" at once
  // instead of waiting through the busy timeout, so wait here as long.
  const char* const sql = "PRAGMA journal_mode = WAL";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  for (int attempt = 1;; ++attempt) {
    char* error = nullptr;
    const int status = sqlite3_exec(handle_, sql, nullptr, nullptr, &error);
    if (status == SQLITE_OK) return;
    const std::string message = error ? error : codeMessage(status);
    sqlite3_free(error);
    const int primary = status & 0xff;
    if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline)
      throw SorvaneDatabaseError::executeFailed(sql, message, systemError(handle_, path_));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(attempt, 20)));
  }
}

void SorvaneDatabase::rollbackHere() noexcept {
  try {
    executeHere("ROLLBACK");
  } catch (...) {
    // The body's error is the one the caller needs.
  }
}

void SorvaneDatabase::closeHere() noexcept {
  if (!handle_) return;
  sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

void SorvaneDatabase::execute(const std::string& sql) {
  queue_.sync([&] { executeHere(sql); });
}

void SorvaneDatabase::run(const std::string& sql, const std::vector<SQLValue>& bindings) {
  queue_.sync([&] {
    if (!handle_) throw SorvaneDatabaseError::executeFailed(sql, closedMessage);
    Statement statement = prepare(handle_, path_, sql, bindings);
    const int status = sqlite3_step(statement.get());
    if (status != SQLITE_ROW && status != SQLITE_DONE)
      throw SorvaneDatabaseError::stepFailed(sql, connectionMessage(handle_), systemError(handle_, path_));
  });
}

std::vector<SQLRow> SorvaneDatabase::query(const std::string& sql, const std::vector<SQLValue>& bindings) {
  return queue_.sync([&] {
    if (!handle_) throw SorvaneDatabaseError::executeFailed(sql, closedMessage);
    Statement statement = prepare(handle_, path_, sql, bindings);
    const auto names = columnNames(statement.get());
    const int columns = static_cast<int>(names.size());
    std::vector<SQLRow> rows;
    int status;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
      SQLRow row;
      for (int i = 0; i < columns; ++i)
        row.values.insert_or_assign(names[static_cast<std::size_t>(i)], columnValue(statement.get(), i));
      rows.push_back(std::move(row));
    }
    if (status != SQLITE_DONE) throw SorvaneDatabaseError::stepFailed(sql, connectionMessage(handle_), systemError(handle_, path_));
    return rows;
  });
}

void SorvaneDatabase::queryEach(
    const std::string& sql, const std::vector<SQLValue>& bindings,
    const std::function<void(const std::vector<std::string>& columns, std::vector<SQLValue>& values)>& visit) {
  queue_.sync([&] {
    if (!handle_) throw SorvaneDatabaseError::executeFailed(sql, closedMessage);
    Statement statement = prepare(handle_, path_, sql, bindings);
    const auto names = columnNames(statement.get());
    std::vector<SQLValue> values(names.size());
    int status;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
      for (std::size_t i = 0; i < values.size(); ++i) values[i] = columnValue(statement.get(), static_cast<int>(i));
      visit(names, values);
    }
    if (status != SQLITE_DONE) throw SorvaneDatabaseError::stepFailed(sql, connectionMessage(handle_), systemError(handle_, path_));
  });
}

std::optional<std::int64_t> SorvaneDatabase::scalarInteger(const std::string& sql,
                                                            const std::vector<SQLValue>& bindings) {
  const auto rows = query(sql, bindings);
  if (rows.empty() || rows.front().values.size() != 1) return std::nullopt;
  const std::int64_t* value = rows.front().values.begin()->second.asInteger();
  if (!value) return std::nullopt;
  return *value;
}

std::int64_t SorvaneDatabase::lastInsertRowID() {
  return queue_.sync([&]() -> std::int64_t { return handle_ ? sqlite3_last_insert_rowid(handle_) : 0; });
}

void SorvaneDatabase::close() {
  queue_.sync([&] { closeHere(); });
}

}  // namespace shared
