/*
 * Runs a SQLite wrapper against database files in a temporary folder, covering opening, binding,
 * reading rows, transactions, threads and closing. Tests that need a table use the fixture, which
 * opens a connection and creates t before each test body; the tests of opening build their own
 * connections. An expected database failure mostly goes through errorOf, which turns the thrown
 * error into a value whose kind, SQL and message can be compared. The fixture creates t
 * unconditionally, so a test must begin with a file that does not hold it yet.
 */
#include "shared/database/SorvaneDatabase.hpp"

#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <limits>
#include <thread>

using shared::SorvaneDatabase;
using shared::SorvaneDatabaseError;
using shared::SQLRow;
using shared::SQLValue;

namespace {

std::filesystem::path databasePath(const char* name = "test.sqlite") { return testsupport::temporaryHome() / name; }

// The error an operation throws; fails the test when it throws none.
template <class F>
SorvaneDatabaseError errorOf(F&& operation) {
  // Only the wrapper's own error type is caught; any other exception passes through and fails the
  // test by itself.
  try {
    operation();
  } catch (const SorvaneDatabaseError& error) {
    return error;
  }
  // ADD_FAILURE records the failure without leaving the function, so a value must still be
  // returned. Its kind is migrationFailed, which also fails a caller's comparison with openFailed
  // or stepFailed.
  ADD_FAILURE() << "no SorvaneDatabaseError";
  return SorvaneDatabaseError::migrationFailed(0, "none");
}

// Collects only the command's standard output and drops its exit status. A command that cannot run
// yields an empty string, which then shows up as a mismatch in the caller's comparison.
std::string shellOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string output;
  char buffer[512];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

// Unrelated to SorvaneDatabaseError, so a test can tell that transaction passes on a foreign
// exception unchanged instead of wrapping it.
struct BodyError : std::runtime_error {
  BodyError() : std::runtime_error("the body gave up") {}
};

class SorvaneDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<SorvaneDatabase>(databasePath());
    // UNIQUE on name gives the tests a constraint to violate. The value column has no declared
    // type, so SQLite applies no conversion and a stored integer, real, text or blob keeps its
    // kind; name turns a bound integer into text.
    db->execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, value)");
  }
  // COUNT(*) yields an integer even for an empty table, so -1 marks a failed read and cannot be
  // taken for a real count.
  std::int64_t count() { return db->scalarInteger("SELECT COUNT(*) FROM t").value_or(-1); }
  std::unique_ptr<SorvaneDatabase> db;
};

}  // namespace

TEST(SorvaneDatabaseOpen, FailsInAMissingFolderNamingThePath) {
  const auto path = databasePath("no/such/folder/x.sqlite");
  const auto error = errorOf([&] { SorvaneDatabase database(path); });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::openFailed);
  EXPECT_EQ(error.path(), path.string());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // What follows the colon is SQLite's own wording and is left open.
  EXPECT_EQ(std::string(error.what()).rfind("SQLite open failed at " + path.string() + ": ", 0), 0u) << error.what();
}

// SQLite opens a file without reading its header, so the bad content is noticed only when a
// statement first needs the file. That is why the kind is executeFailed and not openFailed.
TEST(SorvaneDatabaseOpen, FileThatIsNotADatabaseFailsAtItsPragma) {
  const auto path = databasePath("garbage.sqlite");
  // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
  // before the database opens them.
  std::ofstream(path) << std::string(4096, 'x');
  const auto error = errorOf([&] { SorvaneDatabase database(path); });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::executeFailed);
  EXPECT_EQ(error.sql(), "PRAGMA journal_mode = WAL");
  EXPECT_EQ(error.message(), "file is not a database");
}

TEST(SorvaneDatabaseOpen, SetsTheFourPragmasOnEveryConnection) {
  const auto path = databasePath();
  {
    SorvaneDatabase database(path);
    EXPECT_EQ(database.scalarInteger("PRAGMA busy_timeout"), 5000);
    EXPECT_EQ(database.scalarInteger("PRAGMA foreign_keys"), 1);
    EXPECT_EQ(database.scalarInteger("PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_EQ(database.query("PRAGMA journal_mode").at(0).text("journal_mode"), "wal");
    EXPECT_EQ(database.scalarInteger("PRAGMA user_version"), 0);
    // A write in WAL mode brings the two side files into being. SQLite normally removes them when
    // the last connection closes, so they have to be checked inside this block.
    database.execute("CREATE TABLE a (x)");
    EXPECT_TRUE(std::filesystem::exists(path.string() + "-wal"));
    EXPECT_TRUE(std::filesystem::exists(path.string() + "-shm"));
  }
  // WAL is stored in the file; another program sees it.
  EXPECT_EQ(shellOutput("sqlite3 '" + path.string() + "' 'PRAGMA journal_mode;'"), "wal\n");
  // A foreign key is enforced because every connection turns the check on.
  SorvaneDatabase reopened(path);
  reopened.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY); CREATE TABLE child (p REFERENCES parent(id))");
  // The parent table is empty, so 42 refers to nothing. Preparing and binding succeed, and the
  // violation appears only when the statement is stepped.
  const auto error = errorOf([&] { reopened.run("INSERT INTO child (p) VALUES (?)", {42}); });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::stepFailed);
  EXPECT_EQ(error.message(), "FOREIGN KEY constraint failed");
}

TEST_F(SorvaneDatabaseTest, EveryValueKindRoundTripsThroughBindings) {
  // The explicit length keeps all 12 bytes: 6 for "before", 1 for the NUL and 5 for "after".
  // Without it the string would end at the NUL.
  const std::string withNul("before\0after", 12);
  // Holds the integer limits, a tiny real, empty text, text with a quote that would end a literal
  // if it were pasted into the SQL, and both ways to say null. The checks below use positions 7
  // (text with NUL) and 8 (empty blob), so new values belong at the end.
  const std::vector<SQLValue> values{
      SQLValue(std::numeric_limits<std::int64_t>::min()), SQLValue(std::numeric_limits<std::int64_t>::max()),
      SQLValue(-0.5), SQLValue(1e-300), SQLValue(""), SQLValue("x'); DROP TABLE t; --"), SQLValue("Épreuve “1”"),
      SQLValue(withNul), SQLValue(SQLValue::Blob{}), SQLValue(SQLValue::Blob{0, 255, 0}), SQLValue(),
      SQLValue(std::optional<int>()), SQLValue(std::optional<std::string>("present"))};
  for (std::size_t i = 0; i < values.size(); ++i)
    db->run("INSERT INTO t (name, value) VALUES (?, ?)", {static_cast<std::int64_t>(i), values[i]});
  // Ids are handed out in insertion order on an empty table, so ordering by id lines row i up with
  // values[i].
  const auto rows = db->query("SELECT value, typeof(value) AS type FROM t ORDER BY id");
  ASSERT_EQ(rows.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].values.at("value"), values[i]);
  }
  // SQLite binds a null pointer as NULL, and an empty vector may well have a null data pointer.
  // The stored type is checked so that the two cases cannot merge.
  EXPECT_EQ(rows[8].text("type"), "blob") << "an empty buffer is a zero-length blob, not null";
  EXPECT_FALSE(rows[8].isNull("value"));
  EXPECT_EQ(rows[7].text("value")->size(), 12u) << "text keeps what follows a NUL";
  EXPECT_EQ(count(), static_cast<std::int64_t>(values.size()));
}

TEST_F(SorvaneDatabaseTest, QueryEachGivesTheRowsQueryGivesOneAtATime) {
  for (std::int64_t i = 0; i < 3; ++i)
    db->run("INSERT INTO t (name, value) VALUES (?, ?)",
            {i, i == 1 ? SQLValue() : SQLValue("text " + std::to_string(i))});
  // Two result columns are called name on purpose. The second is computed: the text '2' plus 10
  // becomes the integer 12.
  const std::string sql = "SELECT name, value, name + 10 AS name FROM t ORDER BY id";
  const auto expected = db->query(sql);
  std::vector<shared::SQLRow> seen;
  db->queryEach(sql, {}, [&](const std::vector<std::string>& columns, std::vector<SQLValue>& values) {
    // The callback gets both name columns, in order. Duplicates collapse only when a row is keyed
    // by name.
    EXPECT_EQ(columns, (std::vector<std::string>{"name", "value", "name"}));
    shared::SQLRow row;
    // insert_or_assign lets the later column replace the earlier one, which is how query builds
    // its rows; a plain insert would keep the first and the comparison below would fail.
    for (std::size_t i = 0; i < columns.size(); ++i) row.values.insert_or_assign(columns[i], values[i]);
    seen.push_back(row);
    // Moving a value out leaves the next row whole.
    auto moved = std::move(values[1]);
    (void)moved;
  });
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(seen.at(2).integer("name"), 12);
  EXPECT_TRUE(seen.at(1).isNull("value"));
  EXPECT_THROW(db->queryEach("SELECT * FROM missing", {}, [](const auto&, auto&) {}), SorvaneDatabaseError);
}

TEST_F(SorvaneDatabaseTest, TextThatIsNotUTF8ReadsBackRepaired) {
  // The cast relabels the bytes 41 FF 42 as text without checking them, which puts invalid UTF-8
  // into the column. FF can never occur in UTF-8.
  db->execute("INSERT INTO t (name) VALUES (CAST(X'41FF42' AS TEXT))");
  // The bad byte comes back as U+FFFD, encoded EF BF BD. The literal is split before B because B
  // is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(db->query("SELECT name FROM t").at(0).text("name"), "A\xEF\xBF\xBD" "B");
}

TEST_F(SorvaneDatabaseTest, BindingCountsAndFailures) {
  const std::string insert = "INSERT INTO t (name, value) VALUES (?, ?)";
  // Three values meet two placeholders. Binding positions count from 1, so the surplus value is
  // reported as 3, and the statement is never stepped, which leaves the table empty.
  auto error = errorOf([&] { db->run(insert, {"a", 1, 2}); });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::bindFailed);
  EXPECT_EQ(error.index(), 3);
  EXPECT_EQ(std::string(error.what()), "SQLite bind 3 failed (column index out of range) in: " + insert);
  EXPECT_EQ(count(), 0);

  // Too few values is no error: a placeholder left unbound is NULL in SQLite.
  db->run(insert, {"only name"});
  EXPECT_TRUE(db->query("SELECT value FROM t").at(0).isNull("value"));

  error = errorOf([&] { db->run(insert, {"only name", 2}); });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::stepFailed);
  EXPECT_EQ(std::string(error.what()), "SQLite step failed (UNIQUE constraint failed: t.name) in: " + insert);
}

TEST_F(SorvaneDatabaseTest, StatementTextRules) {
  const std::string two = "INSERT INTO t (name) VALUES ('one'); INSERT INTO t (name) VALUES ('two')";
  db->run(two);
  EXPECT_EQ(count(), 1) << "run prepares only the first statement";
  db->execute("DELETE FROM t; " + two);
  EXPECT_EQ(count(), 2) << "execute runs them all";
  db->run("SELECT name FROM t");  // a SELECT steps its first row and succeeds

  // SQLite reports success for text that holds no statement and hands back none. The wrapper has
  // to turn that into a prepare failure itself, or there would be nothing to step.
  for (const char* empty : {"", "   ", "-- only a comment"}) {
    SCOPED_TRACE(empty);
    const auto error = errorOf([&] { db->query(empty); });
    EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::prepareFailed);
    EXPECT_EQ(error.sql(), empty);
  }
  const auto error = errorOf([&] { db->query("SELEKT 1"); });
  EXPECT_EQ(std::string(error.what()), "SQLite prepare failed (near \"SELEKT\": syntax error) in: SELEKT 1");
  // The existing table is a mistake in a statement that parses, yet execute reports it under its
  // own kind, with no separate prepare or step failure.
  const auto bad = errorOf([&] { db->execute("CREATE TABLE t (x)"); });
  EXPECT_EQ(std::string(bad.what()), "SQLite execute failed (table t already exists) in: CREATE TABLE t (x)");
}

TEST_F(SorvaneDatabaseTest, RowsAreKeyedByColumnName) {
  // Seven columns but six distinct names, as x occurs twice, so the row holds six values.
  const auto rows = db->query("SELECT 1 AS x, 2 AS x, 3 AS n, 3.5 AS r, 'q' AS s, NULL AS z, x'00' AS blob_column");
  ASSERT_EQ(rows.size(), 1u);
  const SQLRow& row = rows[0];
  EXPECT_EQ(row.values.size(), 6u);
  EXPECT_EQ(row.integer("x"), 2) << "the later of two columns of one name wins";
  // An integer may be read as a double, 3 as 3.0, but not the other way round: 3.5 read as an
  // integer gives nothing.
  EXPECT_EQ(row.doubleValue("n"), 3.0);
  EXPECT_EQ(row.integer("r"), std::nullopt) << "a real is not converted";
  EXPECT_EQ(row.doubleValue("r"), 3.5);
  EXPECT_EQ(row.text("s"), "q");
  EXPECT_EQ(row.text("n"), std::nullopt);
  EXPECT_EQ(row.blob("blob_column"), SQLValue::Blob{0});
  EXPECT_TRUE(row.isNull("z"));
  EXPECT_FALSE(row.isNull("s"));
  // Names match by exact case, unlike column names in SQL, so "X" does not find x. For an absent
  // column isNull is true, so it cannot tell a missing column from a NULL one.
  for (const char* missing : {"missing", "X"}) {
    EXPECT_EQ(row.integer(missing), std::nullopt);
    EXPECT_EQ(row.doubleValue(missing), std::nullopt);
    EXPECT_EQ(row.text(missing), std::nullopt);
    EXPECT_EQ(row.blob(missing), std::nullopt);
    EXPECT_TRUE(row.isNull(missing));
  }
}

TEST_F(SorvaneDatabaseTest, ScalarIntegerReadsOneIntegerOrNothing) {
  struct Case {
    const char* sql;
    std::optional<std::int64_t> expected;
  };
  db->run("INSERT INTO t (name, value) VALUES ('a', 7), ('b', 8)");
  // The first query returns 7 and then 8, and only the first row counts. Two columns, text, NULL,
  // the real 2.0 and an empty result each give nothing rather than an error or a conversion.
  for (const Case& c : {Case{"SELECT value FROM t ORDER BY name", 7}, Case{"SELECT 1, 2", std::nullopt},
                        Case{"SELECT 'text'", std::nullopt}, Case{"SELECT NULL", std::nullopt},
                        Case{"SELECT 2.0", std::nullopt}, Case{"SELECT value FROM t WHERE name = 'z'", std::nullopt}}) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(db->scalarInteger(c.sql), c.expected);
  }
  EXPECT_EQ(db->scalarInteger("SELECT value FROM t WHERE name = ?", {"b"}), 8);
}

TEST_F(SorvaneDatabaseTest, TransactionCommitsAndReturnsTheBodysResult) {
  const auto id = db->transaction([&] {
    db->run("INSERT INTO t (name) VALUES (?)", {"first"});
    // Read inside the body, while the transaction still keeps other threads from inserting and
    // changing the last id.
    return db->lastInsertRowID();
  });
  EXPECT_EQ(db->scalarInteger("SELECT id FROM t WHERE name = 'first'"), id);
}

TEST_F(SorvaneDatabaseTest, AFailingBodyLeavesNoTraceAndItsOwnErrorReachesTheCaller) {
  db->run("INSERT INTO t (name) VALUES ('kept')");
  EXPECT_THROW(db->transaction([&] {
    db->run("INSERT INTO t (name) VALUES ('gone')");
    db->execute("UPDATE t SET value = 1");
    throw BodyError();
  }),
               BodyError);
  EXPECT_EQ(count(), 1);
  // The update had set value on the kept row too, so a NULL here shows that changes to older rows
  // are undone along with the insert.
  EXPECT_EQ(db->scalarInteger("SELECT COUNT(*) FROM t WHERE value IS NULL"), 1);

  // A statement failing half way rolls back the statements before it.
  const auto error = errorOf([&] {
    db->transaction([&] {
      db->run("INSERT INTO t (name) VALUES ('gone too')");
      // The duplicate breaks UNIQUE. SQLite alone would undo just this statement, so losing 'gone
      // too' as well is the work of the transaction's rollback.
      db->run("INSERT INTO t (name) VALUES ('kept')");
    });
  });
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::stepFailed);
  EXPECT_EQ(count(), 1);
  // The connection is out of the transaction again.
  db->transaction([&] { db->run("INSERT INTO t (name) VALUES ('later')"); });
  EXPECT_EQ(count(), 2);
}

TEST_F(SorvaneDatabaseTest, NestedTransactionFailsAtItsBeginAndTheOuterOneCanCommit) {
  bool innerRan = false;
  db->transaction([&] {
    db->run("INSERT INTO t (name) VALUES ('outer')");
    // The same thread can enter the database again, so the inner call reaches its BEGIN and fails
    // there instead of waiting for itself. Catching the error here lets the outer body finish
    // normally and commit; the failed BEGIN must not roll the outer work back.
    const auto error = errorOf([&] { db->transaction([&] { innerRan = true; }); });
    EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::executeFailed);
    EXPECT_EQ(error.sql(), "BEGIN IMMEDIATE");
    EXPECT_EQ(error.message(), "cannot start a transaction within a transaction");
  });
  EXPECT_FALSE(innerRan);
  EXPECT_EQ(count(), 1);

  // Letting the inner error escape rolls the outer transaction back.
  EXPECT_THROW(db->transaction([&] {
    db->run("INSERT INTO t (name) VALUES ('rolled back')");
    db->transaction([] {});
  }),
               SorvaneDatabaseError);
  EXPECT_EQ(count(), 1);
}

TEST_F(SorvaneDatabaseTest, OtherThreadsWaitForARunningTransaction) {
  std::atomic<bool> attempting = false;
  std::int64_t lastBodyRow = 0;
  // Declared outside the body because the join has to come after the commit. Joining inside would
  // hang: the thread waits for the transaction and the transaction would wait for the thread.
  std::thread other;
  db->transaction([&] {
    other = std::thread([&] {
      attempting = true;
      db->run("INSERT INTO t (name) VALUES ('other thread')");
    });
    while (!attempting) std::this_thread::yield();
    // Each yield offers the other thread a chance to slip in. If its insert got through, the count
    // below would be 51 instead of 50.
    for (int i = 0; i < 50; ++i) {
      db->run("INSERT INTO t (name) VALUES (?)", {"body " + std::to_string(i)});
      std::this_thread::yield();
    }
    lastBodyRow = db->lastInsertRowID();
    EXPECT_EQ(count(), 50) << "the other thread's row cannot appear inside the transaction";
  });
  other.join();
  // A new id is one above the largest in the table, so a greater id means a later insert. Were the
  // row missing, the empty optional would compare as less and fail the check.
  EXPECT_GT(db->scalarInteger("SELECT id FROM t WHERE name = 'other thread'"), lastBodyRow);
}

TEST_F(SorvaneDatabaseTest, ManyThreadsShareOneDatabase) {
  constexpr int threads = 8;
  constexpr int perThread = 40;
  std::atomic<int> mismatches = 0;
  std::atomic<int> failures = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < threads; ++w) {
    // The loop variable w is copied because it changes while the workers run; the rest is shared
    // by reference and outlives them through the joins below.
    workers.emplace_back([&, w] {
      // An exception that leaves a thread's function ends the whole process, so it is counted here
      // and checked after the join.
      try {
        for (int i = 0; i < perThread; ++i) {
          const std::string name = std::to_string(w) + "-" + std::to_string(i);
          // Insert and id lookup form one transaction. Apart, another worker could insert between
          // them and the id would belong to its row.
          const auto id = db->transaction([&] {
            db->run("INSERT INTO t (name, value) VALUES (?, ?)", {name, w});
            return db->lastInsertRowID();
          });
          const auto rows = db->query("SELECT name FROM t WHERE id = ?", {id});
          if (rows.size() != 1 || rows[0].text("name") != name) ++mismatches;
          db->scalarInteger("SELECT COUNT(*) FROM t WHERE value = ?", {w});
        }
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(count(), threads * perThread);
}

TEST_F(SorvaneDatabaseTest, ClosedDatabaseRefusesStatements) {
  db->run("INSERT INTO t (name) VALUES ('x')");
  db->close();
  const std::string select = "SELECT * FROM t";
  // Pairs each operation with the SQL its error must name. Even those that normally prepare a
  // statement report executeFailed, so the closed state is noticed before SQLite sees the text;
  // transaction stops at its BEGIN.
  for (const auto& [sql, operation] : std::vector<std::pair<std::string, std::function<void()>>>{
           {select, [&] { db->query(select); }},
           {select, [&] { db->run(select); }},
           {select, [&] { db->scalarInteger(select); }},
           {"DELETE FROM t", [&] { db->execute("DELETE FROM t"); }},
           {"BEGIN IMMEDIATE", [&] { db->transaction([] {}); }}}) {
    SCOPED_TRACE(sql);
    const auto error = errorOf(operation);
    EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::executeFailed);
    EXPECT_EQ(std::string(error.what()), "SQLite execute failed (database is closed) in: " + sql);
  }
  // Unlike the statements above, this call does not throw on a closed database but answers 0, and
  // a second close is accepted.
  EXPECT_EQ(db->lastInsertRowID(), 0);
  db->close();
  db.reset();  // releasing a closed instance is fine too
  SorvaneDatabase reopened(databasePath());
  EXPECT_EQ(reopened.scalarInteger("SELECT COUNT(*) FROM t"), 1);
}

// The cause is handed over as finished text and placed after the version, so the description of
// the failed statement survives whole.
TEST(SorvaneDatabaseError, MigrationDescription) {
  const auto error = SorvaneDatabaseError::migrationFailed(7, "SQLite step failed (x) in: y");
  EXPECT_EQ(std::string(error.what()), "Migration to schema v7 failed: SQLite step failed (x) in: y");
  EXPECT_EQ(error.version(), 7);
  EXPECT_EQ(error.kind(), SorvaneDatabaseError::Kind::migrationFailed);
}
