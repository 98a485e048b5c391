/*
 * Holds the SQL steps that build the ledger's tables and runs the ones a database has not had yet.
 * The list in migrations() drives everything: currentVersion() reads its last entry, and migrate()
 * compares each step with the user_version stored in the database itself. A step's statements and
 * its new version number go into one transaction, so a run that stops halfway resumes at the first
 * step not recorded.
 */
#include "main/ledger/LedgerSchema.hpp"

#include "shared/database/SorvaneDatabase.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"

namespace tool {
namespace LedgerSchema {

const std::vector<Migration>& migrations() {
  // The columns added by steps 2 to 4 have no default, so rows written before them hold NULL
  // there; a NULL orientation reads as positive.
  static const std::vector<Migration> steps = {
      {1,
       {"CREATE TABLE lightroom_conditions (code TEXT PRIMARY KEY, identity TEXT NOT NULL, name TEXT NOT NULL, "
        "created_at REAL NOT NULL, fields_json TEXT NOT NULL)",
        "CREATE TABLE lightroom_curve_states (id INTEGER PRIMARY KEY, condition_code TEXT NOT NULL REFERENCES "
        "lightroom_conditions(code), version INTEGER NOT NULL, parent_id INTEGER REFERENCES "
        "lightroom_curve_states(id), created_at REAL NOT NULL, samples_json TEXT NOT NULL, points_json TEXT NOT "
        "NULL, preset_uuid TEXT, origin TEXT NOT NULL, note TEXT)",
        "CREATE UNIQUE INDEX lightroom_curve_states_version ON lightroom_curve_states(condition_code, version)",
        "CREATE INDEX lightroom_curve_states_parent ON lightroom_curve_states(parent_id)",
        "CREATE TABLE lightroom_chart_exports (id INTEGER PRIMARY KEY, curve_state_id INTEGER NOT NULL REFERENCES "
        "lightroom_curve_states(id), created_at REAL NOT NULL, chart_identity TEXT NOT NULL, footer TEXT NOT NULL)",
        "CREATE INDEX lightroom_chart_exports_state ON lightroom_chart_exports(curve_state_id)",
        "CREATE TABLE lightroom_measurements (id INTEGER PRIMARY KEY, chart_export_id INTEGER NOT NULL REFERENCES "
        "lightroom_chart_exports(id), created_at REAL NOT NULL, measurement_identity TEXT NOT NULL, note TEXT, "
        "solved_state_id INTEGER REFERENCES lightroom_curve_states(id))",
        "CREATE INDEX lightroom_measurements_export ON lightroom_measurements(chart_export_id)"}},
      {2,
       {"ALTER TABLE lightroom_chart_exports ADD COLUMN chart_steps INTEGER",
        "ALTER TABLE lightroom_chart_exports ADD COLUMN chart_replicates INTEGER",
        "ALTER TABLE lightroom_chart_exports ADD COLUMN chart_seed TEXT"}},
      {3, {"ALTER TABLE lightroom_curve_states ADD COLUMN range_lightness REAL"}},
      {4, {"ALTER TABLE lightroom_curve_states ADD COLUMN orientation TEXT"}},
  };
  return steps;
}

// Relies on the newest step standing last in a list that is not empty.
std::int32_t currentVersion() { return migrations().back().version; }

void migrate(shared::SorvaneDatabase& database) {
  // SQLite reports 0 for a new database, so every step runs on it.
  const auto current = database.scalarInteger("PRAGMA user_version", {}).value_or(0);
  if (currentVersion() < current) return;
  for (const auto& step : migrations()) {
    // At version 2, for example, steps 1 and 2 are skipped and 3 and 4 run.
    if (step.version <= current) continue;
    try {
      // The value in current was read before the lock was held, so the version is read again
      // inside. Repeating an ADD COLUMN would fail on the duplicate name. The early return leaves
      // only the lambda, and the loop goes on to the next step.
      database.transaction([&] {
        // Another process may have run this step while this one waited for the lock.
        if (database.scalarInteger("PRAGMA user_version", {}).value_or(0) >= step.version) return;
        for (const auto& statement : step.statements) database.execute(statement);
        database.execute("PRAGMA user_version = " + std::to_string(step.version));
      });
    } catch (const std::exception& error) {
      // In this handler the name hides the database parameter. The pointer is null for an
      // exception of another type, and the system error is then given as 0.
      const auto* database = dynamic_cast<const shared::SorvaneDatabaseError*>(&error);
      throw shared::SorvaneDatabaseError::migrationFailed(step.version, error.what(),
                                                          database ? database->systemError() : 0);
    }
  }
}

}  // namespace LedgerSchema
}  // namespace tool
