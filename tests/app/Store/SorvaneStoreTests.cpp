/*
 * Exercises the SQLite store from first creation through migration, launch and failure. A store
 * opens its file in configure, which brings the schema up to version 11 step by step; tests then
 * look at the file through the sqlite3 helper or through the store's own database handle. Older,
 * current, newer and broken files are prepared beforehand to reach each path. Cases that need
 * separate processes or another user run as child launches, which report by exit status and
 * printed text that the parent compares.
 */
#include "VelinorApp/Store/SorvaneStore.hpp"
#include "VelinorApp/Store/StoreLaunch.hpp"

#include "platform/core/Files.hpp"
#include "platform/core/Folders.hpp"
#include "platform/core/Presenters.hpp"
#include "platform/core/SystemLog.hpp"
#include "tests/app/Store/StoreTestSupport.hpp"
#include "tests/support/ChildProcesses.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using app::SorvaneStore;
using storetest::LogCapture;
using storetest::makeFileAtVersion;
using storetest::sqlite3;

// Calls within one test must name the same file, since tests call this again to inspect what
// configure wrote.
std::filesystem::path storeFile() { return testsupport::temporaryHome() / "store.sqlite"; }

TEST(SorvaneStore, FreshFileGetsTheWholeSchemaAtVersionEleven) {
  SorvaneStore store;
  store.configure("Velinor", storeFile());
  ASSERT_NE(store.database(), nullptr);
  EXPECT_EQ(store.sourceApp(), "Velinor");
  // The flag is static, so it tells about the file configured last, not about one particular store
  // object.
  EXPECT_FALSE(SorvaneStore::isNewerSchema());
  EXPECT_EQ(store.database()->scalarInteger("PRAGMA user_version"), 11);

  // The comparison is on the schema text itself. A change in spacing, column order or statement
  // order fails it even if the tables would behave the same, so the fixture has to change along
  // with a migration.
  EXPECT_EQ(sqlite3(storeFile(), ".schema"),
            platform::readFileText(testsupport::fixturesDir() / "store" / "schema-v11.sql"));
  EXPECT_EQ(sqlite3(storeFile(), "PRAGMA integrity_check"), "ok\n");
  EXPECT_EQ(sqlite3(storeFile(), "PRAGMA foreign_key_check"), "");
  // WAL mode is recorded in the database file, so it shows up here although this query does not go
  // through the store's connection.
  EXPECT_EQ(sqlite3(storeFile(), "PRAGMA journal_mode"), "wal\n");

  // Column order matters as well as the names. Columns added by later steps stand at the end of
  // their table, as output_mode does in jobs, and that is where ALTER TABLE puts them in older
  // files too.
  const std::map<std::string, std::string> columns{
      {"jobs",
       "id,created_at,source_app,job_name,client_id,notes,status,queue_order,paper_size,media_name,quality,"
       "profile,intent,vendor_blob,blob_verified_at,failed_reason,sheet_thumbnail,qtr_curve,chart_id,"
       "condition_hash,is_favorite,color_label,render_state,render_stream_path,render_key,render_error,"
       "output_mode"},
      {"job_images",
       "id,job_id,file_path,content_hash,w,h,x,y,margin_top,margin_right,margin_bottom,margin_left,scale,"
       "mark_style,thumbnail,placement"},
      {"clients", "id,name,contact,notes,first_name,last_name,business,email,phone,address"},
      {"presets",
       "id,name,paper_size,media_name,quality,profile,intent,vendor_blob,condition_id,profile_id,profile_icc_id"},
  };
  for (const auto& [table, expected] : columns) {
    std::string names;
    for (const auto& row : store.database()->query("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}))
      names += (names.empty() ? "" : ",") + *row.text("name");
    EXPECT_EQ(names, expected) << table;
  }
}

TEST(SorvaneStore, OlderFileResumesAfterItsVersionAndKeepsItsRows) {
  // The rows go in while the file is still at version 5, so they have to survive steps 6 to 11.
  // Columns added in those steps must supply their own value for them: is_favorite reads 0 and
  // output_mode reads null.
  makeFileAtVersion(storeFile(), 5,
                    "INSERT INTO jobs (created_at, source_app, qtr_curve) VALUES (1.5, 'Velinor', 'curve');"
                    "INSERT INTO presets (name) VALUES ('Matte');");
  SorvaneStore store;
  store.configure("Velinor", storeFile());
  EXPECT_EQ(store.database()->scalarInteger("PRAGMA user_version"), 11);
  // Steps 1 to 5 did not run again (they would fail on existing tables), and nothing was lost.
  EXPECT_EQ(sqlite3(storeFile(), "SELECT source_app, qtr_curve, is_favorite, output_mode IS NULL FROM jobs"),
            "Velinor|curve|0|1\n");
  EXPECT_EQ(sqlite3(storeFile(), "SELECT name FROM presets"), "Matte\n");
  // A migrated file ends with the same schema text as a fresh one, so there is a single fixture
  // for both.
  EXPECT_EQ(sqlite3(storeFile(), ".schema"),
            platform::readFileText(testsupport::fixturesDir() / "store" / "schema-v11.sql"));
}

TEST(SorvaneStore, CurrentFileRunsNoStatement) {
  makeFileAtVersion(storeFile(), 11);
  // Taken before configure, so whatever differs afterwards was added by configure.
  const auto before = sqlite3(storeFile(), ".schema");
  // Any step run again would fail on its existing table or column.
  SorvaneStore store;
  store.configure("Velinor", storeFile());
  // Only the history's index, which is outside the versioned steps, is added.
  EXPECT_EQ(sqlite3(storeFile(), ".schema"),
            before + "CREATE INDEX jobs_by_favorite_created ON jobs(is_favorite, created_at);\n");
  EXPECT_EQ(store.database()->scalarInteger("PRAGMA user_version"), 11);
  EXPECT_FALSE(SorvaneStore::isNewerSchema());
}

TEST(SorvaneStore, NewerFileIsOpenedUntouchedAndLogged) {
  // The extra statements run after version 11 is in place, which gives a file with a table this
  // build does not know and a version one above its own.
  makeFileAtVersion(storeFile(), 11, "CREATE TABLE later (x); PRAGMA user_version = 12;");
  const auto before = sqlite3(storeFile(), ".schema");
  // Has to be in place before configure, which writes the line checked below.
  LogCapture log;
  SorvaneStore store;
  store.configure("Velinor", storeFile());
  ASSERT_NE(store.database(), nullptr);
  EXPECT_TRUE(SorvaneStore::isNewerSchema());
  EXPECT_EQ(sqlite3(storeFile(), "PRAGMA user_version"), "12\n");
  // Nothing at all is added to a newer file, not even the history index that a current file does
  // receive.
  EXPECT_EQ(sqlite3(storeFile(), ".schema"), before);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "[SorvaneStore] store schema v12 is newer than this app's v11 \u2014 running no migrations and using the "
            "tables this build knows. Update this app to use whatever the newer one added.");

  // The next older file resets the flag.
  SorvaneStore other;
  // This path has no file yet, so the store starts it from nothing and the shared flag must go
  // back to false.
  other.configure("Velinor", testsupport::temporaryHome() / "other.sqlite");
  EXPECT_FALSE(SorvaneStore::isNewerSchema());
}

TEST(SorvaneStore, FailedStepRollsBackAloneAndLeavesNoDatabase) {
  // The file is at version 3 but already has the column that step 5 adds. Step 4 can therefore
  // succeed, and step 5 fails on the duplicate.
  makeFileAtVersion(storeFile(), 3, "ALTER TABLE jobs ADD COLUMN qtr_curve TEXT;");
  SorvaneStore store;
  try {
    store.configure("Velinor", storeFile());
    FAIL() << "configure succeeded";
  } catch (const shared::SorvaneDatabaseError& error) {
    EXPECT_EQ(error.kind(), shared::SorvaneDatabaseError::Kind::migrationFailed);
    EXPECT_EQ(error.version(), 5);
    EXPECT_EQ(std::string(error.what()),
              "Migration to schema v5 failed: SQLite execute failed (duplicate column name: qtr_curve) in: "
              "ALTER TABLE jobs ADD COLUMN qtr_curve TEXT");
  }
  // A failed configure keeps no half-migrated handle, but the app name given to it stays set.
  EXPECT_EQ(store.database(), nullptr);
  EXPECT_EQ(store.sourceApp(), "Velinor");
  // Each step commits together with its version number. The file stays at 4 with the
  // sheet_thumbnail column from step 4 in place, so a later launch would continue at step 5.
  EXPECT_EQ(sqlite3(storeFile(), "PRAGMA user_version"), "4\n");
  EXPECT_EQ(sqlite3(storeFile(), "SELECT count(*) FROM pragma_table_info('jobs') WHERE name = 'sheet_thumbnail'"),
            "1\n");
  // Code that needs a database gets an exception here, where database() merely returns null.
  EXPECT_THROW(store.requireDatabase(), shared::SorvaneDatabaseError);
}

// A launch of its own: opens the store named by VELINOR_TEST_STORE and says
// at which version it found it, or why it could not.
VELINOR_TEST_CHILD(openStore) {
  const char* file = std::getenv("VELINOR_TEST_STORE");
  // Exit status 2 means the test was set up wrongly, which keeps it apart from status 1, a store
  // that could not be opened.
  if (!file) return 2;
  try {
    SorvaneStore store;
    store.configure("Velinor", std::filesystem::path(file));
    // The version is read after configure, so a launch that made the file reports 11 just like one
    // that found it finished. The parent compares this line exactly.
    std::printf("opened at version %lld\n",
                static_cast<long long>(store.database()->scalarInteger("PRAGMA user_version").value_or(-1)));
    return 0;
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
}

// Launches at the same moment on a file that does not exist yet, then on the
// file they made: every one opens it, and the file is the whole schema once.
TEST(SorvaneStore, TwoLaunchesMigratingOneFreshFileBothOpenIt) {
  // Larger groups make it likelier that launches overlap inside the migration. With two rounds and
  // two states for each size this comes to (2 + 4 + 8 + 16) x 2 x 2 = 120 child launches.
  for (const std::size_t launches : {2u, 4u, 8u, 16u}) {
    for (int round = 0; round < 2; ++round) {
      // Size and round are part of the name, so each round begins without a file, for example
      // launch-4-1.sqlite.
      const auto file =
          testsupport::temporaryHome() / ("launch-" + std::to_string(launches) + "-" + std::to_string(round) + ".sqlite");
      testsupport::ChildOptions options;
      options.environment = {{"VELINOR_TEST_STORE", file.string()}};
      for (const char* state : {"fresh", "existing"}) {
        // Guards the meaning of the two passes: the first must find no file, and the second uses
        // the one the first left behind.
        ASSERT_EQ(std::filesystem::exists(file), std::string(state) == "existing");
        const auto runs = testsupport::runChildrenTogether("openStore", launches, options);
        std::size_t failed = 0;
        std::string failures;
        for (const auto& run : runs) {
          // A launch passes if both its status and its exact output are right. The others are
          // collected, so one message shows every failure of the group and not just the first.
          if (run.exitStatus == 0 && run.output == "opened at version 11\n") continue;
          ++failed;
          failures += run.output;
        }
        EXPECT_EQ(failed, 0u) << failed << " of " << launches << " launches on a " << state << " file failed:\n"
                              << failures;
        EXPECT_EQ(sqlite3(file, "PRAGMA user_version"), "11\n");
        EXPECT_EQ(sqlite3(file, "PRAGMA journal_mode"), "wal\n");
        // A step applied twice, or one lost between competing launches, would show up as a
        // different schema text.
        EXPECT_EQ(sqlite3(file, ".schema"),
                  platform::readFileText(testsupport::fixturesDir() / "store" / "schema-v11.sql"));
      }
    }
  }
}

// A launch of its own, as a user who cannot write the store file: prints what
// the launch wrote, the last log line and the alerts the first two windows
// that would write were shown, for the test below.
VELINOR_TEST_CHILD(launchWithAReadOnlyStore) {
  testsupport::ChildHome home;
  {
    // The store is made while the file is still writable. The inner scope ends this object before
    // the mode changes, so the launch below opens the file anew and meets the read-only mode.
    SorvaneStore maker;
    maker.configure("Velinor", SorvaneStore::dnStoreURL());
  }
  // Mode 0444 takes write permission away from the owner too. It does not stop root, which is why
  // the parent starts this child as an ordinary user.
  if (::chmod(SorvaneStore::dnStoreURL().c_str(), 0444) != 0) return 2;
  std::ostringstream out;
  LogCapture log;
  const bool opened = app::openSharedStoreAtLaunch("Velinor", out);
  platform::ScriptedPresenter presenter;
  // One answer is enough, because the second call below must not show an alert.
  presenter.answerAlert("OK");
  const bool toldFirst = app::tellReadOnlyStoreOnce(presenter);
  const bool toldAgain = app::tellReadOnlyStoreOnce(presenter);
  // The path is printed first because the parent does not know the child's home folder and needs
  // the path to build the expected notice.
  std::printf("store %s\n", SorvaneStore::dnStoreURL().c_str());
  std::printf("opened %d told %d again %d\n", opened, toldFirst, toldAgain);
  // No line break in the format: the launch message already ends with one.
  std::printf("out %s", out.str().c_str());
  std::printf("log %s\n", log.lines().empty() ? "" : log.lines().back().c_str());
  for (const auto& alert : presenter.alertsShown())
    std::printf("alert %s | %s\n", alert.messageText.c_str(), alert.informativeText.c_str());
  return 0;
}

// The launch says so, and the first window that would write tells the user once.
TEST(SorvaneStore, AStoreTheUserCannotWriteIsSaidAtLaunch) {
  const auto run = testsupport::runChild("launchWithAReadOnlyStore", testsupport::asOrdinaryUser());
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  // Skips the six characters of "store " and reads up to the first line break. For "store /h/a"
  // the break is at index 10, so the length is 10 - 6 = 4.
  const std::string store = run.output.substr(6, run.output.find('\n') - 6);
  const std::string notice = "The print history file " + store +
                             " cannot be written by you, so prints, queued sheets and media presets are not saved. "
                             "Give yourself write permission to it (chmod u+w on that file), then restart Velinor.";
  // Comparing the whole output also proves that exactly one alert was shown. Opening counts as a
  // success (opened 1), since a read-only store can still be read.
  EXPECT_EQ(run.output, "store " + store + "\n" + "opened 1 told 1 again 0\n" +
                            "out Shared store is read-only: " + notice + "\n" +
                            "log Shared store is read-only: " + notice + "\n" +
                            "alert Print History Is Read-Only | " + notice + "\n");
}

TEST(SorvaneStore, SecondConfigureOnlyRenamesTheSourceApp) {
  SorvaneStore store;
  store.configure("First", storeFile());
  const auto database = store.database();
  // An open database is kept for the life of the store: the new path is ignored and no file is
  // made there, while the app name is replaced.
  store.configure("Second", testsupport::temporaryHome() / "elsewhere.sqlite");
  EXPECT_EQ(store.database(), database);
  EXPECT_EQ(store.sourceApp(), "Second");
  EXPECT_FALSE(std::filesystem::exists(testsupport::temporaryHome() / "elsewhere.sqlite"));
}

TEST(SorvaneStore, FoldersAndDefaultFile) {
  const auto folder = platform::applicationSupportDirectory() / "Sorvane";
  // The folder must exist once this call has returned, so that a database can be created in it
  // without a separate step.
  EXPECT_EQ(SorvaneStore::storeFolder(), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(SorvaneStore::dnStoreURL(), folder / "Sorvane-DN.sqlite");
  EXPECT_EQ(SorvaneStore::defaultStoreURL(), folder / "Sorvane.sqlite");

  SorvaneStore store;
  // The name used until configure supplies one.
  EXPECT_EQ(store.sourceApp(), "Unknown");
  try {
    store.requireDatabase();
    FAIL() << "no error";
  } catch (const shared::SorvaneDatabaseError& error) {
    // The general execute error is reused for a missing configure. There is no statement to quote,
    // so a dash takes its place.
    EXPECT_EQ(std::string(error.what()),
              "SQLite execute failed (SorvaneStore.configure was not called (or failed)) in: -");
  }
  // Without a path configure opens the default file, Sorvane.sqlite, and not the Sorvane-DN.sqlite
  // that the launch code opens.
  store.configure("Velinor");
  EXPECT_TRUE(std::filesystem::exists(folder / "Sorvane.sqlite"));
}

TEST(SorvaneStore, LaunchReportsAFileThatIsNotSQLiteAndLeavesIt) {
  const std::string junk = "This is a note, not a database.\n";
  // Written to the path that openSharedStoreAtLaunch opens, so the launch meets a file with no
  // SQLite header.
  platform::writeFileAtomically(SorvaneStore::dnStoreURL(), junk);
  std::ostringstream out;
  LogCapture log;
  EXPECT_FALSE(app::openSharedStoreAtLaunch("Velinor", out));
  EXPECT_EQ(out.str().rfind("Shared store unavailable: ", 0), 0u) << out.str();
  EXPECT_NE(out.str().find("file is not a database"), std::string::npos) << out.str();
  // The user's file must be left byte for byte as it was. Replacing it with a new database would
  // destroy whatever it held.
  EXPECT_EQ(platform::readFileText(SorvaneStore::dnStoreURL()), junk);
  EXPECT_EQ(SorvaneStore::shared().database(), nullptr);
  const auto lines = log.lines();
  ASSERT_FALSE(lines.empty());
  // The log and the output stream carry the same message; the stream's copy merely has a line
  // break at the end.
  EXPECT_EQ(lines.back() + "\n", out.str());
}

TEST(SorvaneStore, CalibrationTablesKeepTheirKeysAndDefaults) {
  SorvaneStore store;
  store.configure("Velinor", storeFile());
  auto& db = *store.database();
  // Parents come before their children, because foreign keys are checked on insert: the artifact
  // and the condition first, then the chart, the measurement and the model. The literal 1 in the
  // later rows works because each table is new and its first row gets id 1. Columns with a default
  // are left out on purpose, so that the reads below see the default.
  db.execute(
      "INSERT INTO artifacts (sha256, kind, media_type, byte_count, bytes, created_at) VALUES ('a', 'k', 't', 0, x'', 0);"
      "INSERT INTO print_conditions (identity_hash, created_at, source_app, display_name, printer_model, "
      "driver_version, media_name, quality) VALUES ('h', 0, 's', 'd', 'p', 'v', 'm', 'q');"
      "INSERT INTO charts (condition_id, condition_hash, kind, created_at, app_version, engine_version, "
      "generator_version, patch_count, layout_ref, device_values_ref, layout_hash) "
      "VALUES (1, 'h', 'k', 0, 'a', 1, 1, 1, 'a', 'a', 'l');"
      "INSERT INTO measurements (chart_id, condition_hash, imported_at, app_version, engine_version, parser_version, "
      "source_dialect, parser_route, raw_text_ref, raw_sha256, patch_count) "
      "VALUES (1, 'h', 0, 'a', 1, 1, 'd', 'r', 'a', 'r', 1);"
      "INSERT INTO models (condition_id, condition_hash, kind, created_at, app_version, engine_version, fitter, "
      "fit_params_ref, input_digest) VALUES (1, 'h', 'k', 0, 'a', 1, 'f', 'a', 'i');"
      "INSERT INTO model_measurements (model_id, measurement_id, role) VALUES (1, 1, 'train');"
      "INSERT INTO profiles (model_id, condition_hash, created_at, app_version, engine_version, display_name, "
      "icc_profile_id, file_sha256, byte_count, icc_ref, intents, neutral_policy) "
      "VALUES (1, 'h', 0, 'a', 1, 'd', 'i', 'f', 1, 'a', 'p', 'n');"
      "INSERT INTO recipes (name, created_at, app_version, source, trajectory_ref) VALUES ('r', 0, 'a', 's', 'a');");
  // Uses at(0), so a query without rows throws instead of reading past the end.
  const auto row = [&](const std::string& sql) { return db.query(sql).at(0); };
  auto r = row("SELECT compression, ref_count FROM artifacts");
  EXPECT_EQ(r.text("compression"), "none");
  // Other rows already refer to artifact 'a', yet the count stays 0: inserting them does not
  // update it, so keeping it is not the schema's work.
  EXPECT_EQ(r.integer("ref_count"), 0);
  EXPECT_EQ(row("SELECT identity_source FROM print_conditions").text("identity_source"), "user");
  EXPECT_EQ(row("SELECT mode FROM charts").text("mode"), "color");
  r = row("SELECT m_condition, has_spectra, replicate_count, qa_status FROM measurements");
  EXPECT_EQ(r.text("m_condition"), "unknown");
  EXPECT_EQ(r.integer("has_spectra"), 0);
  EXPECT_EQ(r.integer("replicate_count"), 1);
  EXPECT_EQ(r.text("qa_status"), "unreviewed");
  r = row("SELECT icc_version, neutral_pinned, bpc, observer, clut_dim, mode FROM profiles");
  EXPECT_EQ(r.text("icc_version"), "2.1");
  EXPECT_EQ(r.integer("neutral_pinned"), 0);
  EXPECT_EQ(r.integer("bpc"), 0);
  EXPECT_EQ(r.text("observer"), "2");
  EXPECT_EQ(r.integer("clut_dim"), 33);
  EXPECT_EQ(r.text("mode"), "color");
  EXPECT_EQ(row("SELECT version FROM recipes").integer("version"), 1);

  // Except for the link row, these repeat an earlier insert with another time, so the time is no
  // part of the unique key. The link row changes its role instead, which shows that one
  // measurement can be tied to a model once, whatever the role.
  for (const char* duplicate :
       {"INSERT INTO measurements (chart_id, condition_hash, imported_at, app_version, engine_version, "
        "parser_version, source_dialect, parser_route, raw_text_ref, raw_sha256, patch_count) "
        "VALUES (1, 'h', 1, 'a', 1, 1, 'd', 'r', 'a', 'r', 1)",
        "INSERT INTO recipes (name, created_at, app_version, source, trajectory_ref) VALUES ('r', 1, 'a', 's', 'a')",
        "INSERT INTO print_conditions (identity_hash, created_at, source_app, display_name, printer_model, "
        "driver_version, media_name, quality) VALUES ('h', 1, 's', 'd', 'p', 'v', 'm', 'q')",
        "INSERT INTO model_measurements (model_id, measurement_id, role) VALUES (1, 1, 'again')"})
    EXPECT_THROW(db.run(duplicate), shared::SorvaneDatabaseError) << duplicate;

  // Deleting the condition takes its charts, models and what hangs off them.
  db.run("DELETE FROM print_conditions");
  for (const char* table : {"charts", "measurements", "models", "model_measurements", "profiles"})
    EXPECT_EQ(db.scalarInteger(std::string("SELECT count(*) FROM ") + table), 0) << table;
}

}  // namespace
