#pragma once
#include "platform/core/DispatchQueue.hpp"
#include "shared/database/SQLRow.hpp"
#include "shared/database/SQLValue.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

struct sqlite3;

namespace shared {

// The one way the system talks to SQLite: one connection to one file, used
// only on the instance's own serial queue. A call made from that queue (inside
// a transaction body) runs inline; a call from anywhere else waits its turn.
// Every operation may be called from any thread and throws
// SorvaneDatabaseError on failure. Share an instance by reference (or
// shared_ptr); it cannot be copied.
//
// Values always travel as bound parameters (`?` in the SQL of run, query and
// scalarInteger). execute() takes fixed SQL text written in our own code,
// never text built from input.
class SorvaneDatabase {
 public:
  // Opens or creates the file and sets busy_timeout 5000, journal_mode WAL,
  // foreign_keys ON and synchronous NORMAL, in that order. Throws openFailed,
  // or the executeFailed of a pragma; no connection stays open then.
  explicit SorvaneDatabase(std::filesystem::path path);
  ~SorvaneDatabase();
  SorvaneDatabase(const SorvaneDatabase&) = delete;
  SorvaneDatabase& operator=(const SorvaneDatabase&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Runs every statement of the text in turn, without bindings.
  void execute(const std::string& sql);
  // Prepares the first statement of the text, binds, steps once (a SELECT
  // reads its first row only) and finalizes.
  void run(const std::string& sql, const std::vector<SQLValue>& bindings = {});
  // Every row, in SQLite's order. When two columns share a name the later one wins.
  std::vector<SQLRow> query(const std::string& sql, const std::vector<SQLValue>& bindings = {});
  // The same rows, one at a time, as values in column order beside the
  // statement's column names, so a decoder finds its columns once. The
  // visitor may move values out; the next row refills them. For large reads
  // that decode as they go; runs on the database's queue, so the visitor must
  // not wait for another queue.
  void queryEach(const std::string& sql, const std::vector<SQLValue>& bindings,
                 const std::function<void(const std::vector<std::string>& columns, std::vector<SQLValue>& values)>& visit);
  // The first row's value when that row has exactly one column holding an
  // integer; none otherwise (no row, several columns, another case).
  std::optional<std::int64_t> scalarInteger(const std::string& sql, const std::vector<SQLValue>& bindings = {});
  // The connection's last inserted row id; 0 once closed. Meaningful only
  // when read in the transaction body that inserted the row.
  std::int64_t lastInsertRowID();

  // Runs the body between BEGIN IMMEDIATE and COMMIT and returns its result.
  // When the body or the commit throws, ROLLBACK runs (its own failure is
  // dropped) and the first error reaches the caller unchanged. The body holds
  // the queue: other threads wait until it ends. A transaction inside a body
  // fails at its BEGIN, before running its own body.
  template <class F>
  auto transaction(F&& body) -> decltype(body()) {
    using Result = decltype(body());
    return queue_.sync([&]() -> Result {
      executeHere("BEGIN IMMEDIATE");
      try {
        if constexpr (std::is_void_v<Result>) {
          body();
          executeHere("COMMIT");
        } else {
          Result result = body();
          executeHere("COMMIT");
          return result;
        }
      } catch (...) {
        rollbackHere();
        throw;
      }
    });
  }

  // Closes the connection once; later calls do nothing. Afterwards execute,
  // run and query throw executeFailed with "database is closed".
  void close();

 private:
  // Bodies that assume they run on the queue.
  void executeHere(const std::string& sql);
  void enterWALHere();
  void rollbackHere() noexcept;
  void closeHere() noexcept;

  std::filesystem::path path_;
  sqlite3* handle_ = nullptr;
  platform::DispatchQueue queue_;
};

}  // namespace shared
