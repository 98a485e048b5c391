/*
 * Holds the store's schema as an ordered list of SQL steps and runs none of it. The longer steps
 * come from helper functions, the short ones stand directly in the list, and migrations() gives
 * each its number. SorvaneStore::migrate() compares those numbers with the file's user_version and
 * runs the higher ones in list order, each in its own transaction. Later steps alter or refer to
 * tables of earlier ones, so the order of steps matters as much as their text. The REFERENCES
 * clauses act only on a connection that has SQLite's foreign key enforcement switched on.
 */
#include "VelinorApp/Store/SorvaneStore.hpp"

// The store's schema as literal SQL, step by step. These texts are the file
// format: SQLite keeps them in the file, and other programs of the family
// open the same files, so a step is never edited once released; a change is
// a new step.

namespace app {
namespace {

// With foreign keys enforced, deleting a client keeps its jobs and sets their client_id to NULL,
// while deleting a job removes its job_images rows too. The indexes on client_id and job_id let
// SQLite find those child rows without scanning the whole table. A preset name is UNIQUE, so a
// plain second insert under the same name fails instead of adding a row.
std::vector<std::string> version1() {
  // jobs may refer to clients before that table exists, because SQLite looks up the parent table
  // when rows are written, not when the child table is created. An index has no such freedom: its
  // table must already be there, so the CREATE INDEX statements come last. The index on (status,
  // queue_order) returns the jobs of one status in queue order without a sort, rows with a NULL
  // queue_order first when ascending.
  return {
      "CREATE TABLE jobs (id INTEGER PRIMARY KEY, created_at REAL NOT NULL, source_app TEXT NOT NULL, "
      "job_name TEXT, client_id INTEGER REFERENCES clients(id) ON DELETE SET NULL, notes TEXT, "
      "status TEXT NOT NULL DEFAULT 'draft', queue_order INTEGER, paper_size TEXT, media_name TEXT, "
      "quality TEXT, profile TEXT, intent TEXT, vendor_blob BLOB, blob_verified_at REAL)",
      "CREATE TABLE job_images (id INTEGER PRIMARY KEY, "
      "job_id INTEGER NOT NULL REFERENCES jobs(id) ON DELETE CASCADE, file_path TEXT NOT NULL, "
      "content_hash TEXT, w REAL, h REAL, x REAL, y REAL, margin_top REAL NOT NULL DEFAULT 0, "
      "margin_right REAL NOT NULL DEFAULT 0, margin_bottom REAL NOT NULL DEFAULT 0, "
      "margin_left REAL NOT NULL DEFAULT 0, scale REAL, mark_style TEXT NOT NULL DEFAULT 'none')",
      "CREATE TABLE clients (id INTEGER PRIMARY KEY, name TEXT NOT NULL, contact TEXT, notes TEXT)",
      "CREATE TABLE presets (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, paper_size TEXT, "
      "media_name TEXT, quality TEXT, profile TEXT, intent TEXT, vendor_blob BLOB)",
      "CREATE INDEX jobs_by_status ON jobs(status, queue_order)",
      "CREATE INDEX jobs_by_created ON jobs(created_at)",
      "CREATE INDEX jobs_by_client ON jobs(client_id)",
      "CREATE INDEX jobs_by_paper ON jobs(paper_size)",
      "CREATE INDEX job_images_by_job ON job_images(job_id)",
      "CREATE INDEX job_images_by_hash ON job_images(content_hash)",
  };
}

// SQLite's ALTER TABLE adds one column at a time, hence six statements. The columns have no
// default, so clients stored before this step read NULL in them, and the old name column stays NOT
// NULL: an insert that gives only first_name and last_name still fails. ADD COLUMN has no IF NOT
// EXISTS form, so a second run would stop with a duplicate column error; only the version check in
// migrate() prevents that.
std::vector<std::string> version2() {
  return {
      "ALTER TABLE clients ADD COLUMN first_name TEXT", "ALTER TABLE clients ADD COLUMN last_name TEXT",
      "ALTER TABLE clients ADD COLUMN business TEXT",   "ALTER TABLE clients ADD COLUMN email TEXT",
      "ALTER TABLE clients ADD COLUMN phone TEXT",      "ALTER TABLE clients ADD COLUMN address TEXT",
  };
}

// The family's calibration tables; this application creates and carries
// them but never reads or writes them.
std::vector<std::string> version6() {
  // Deleting a print condition cascades to its charts and models, and through them to measurements
  // and profiles. References without an ON DELETE clause block instead: if job 3 has chart_id 9,
  // deleting the condition that owns chart 9 fails as a whole until the job lets go of it.
  // Artifacts are held the same way, and no trigger here maintains their ref_count. The unique
  // index on (chart_id, raw_sha256) refuses the same raw hash twice for one chart but accepts it
  // for another. The columns added to presets and jobs must default to NULL, as SQLite demands of
  // an added REFERENCES column under enforcement.
  return {
      "CREATE TABLE artifacts (sha256 TEXT PRIMARY KEY, kind TEXT NOT NULL, media_type TEXT NOT NULL, "
      "byte_count INTEGER NOT NULL, compression TEXT NOT NULL DEFAULT 'none', bytes BLOB NOT NULL, "
      "created_at REAL NOT NULL, origin_path TEXT, ref_count INTEGER NOT NULL DEFAULT 0, note TEXT)",
      "CREATE INDEX artifacts_by_kind ON artifacts(kind, created_at)",
      "CREATE TABLE print_conditions (id INTEGER PRIMARY KEY, identity_hash TEXT NOT NULL UNIQUE, "
      "created_at REAL NOT NULL, source_app TEXT NOT NULL, display_name TEXT NOT NULL, "
      "printer_model TEXT NOT NULL, printer_queue TEXT, driver_name TEXT, driver_version TEXT NOT NULL, "
      "media_name TEXT NOT NULL, media_display TEXT, quality TEXT NOT NULL, resolution TEXT, ink_set TEXT, "
      "color_mode TEXT, custom_media_ref TEXT, custom_media_artifact TEXT REFERENCES artifacts(sha256), "
      "identity_source TEXT NOT NULL DEFAULT 'user', vendor_blob BLOB, os_version TEXT, qualified_at REAL, "
      "qualification_ref TEXT REFERENCES artifacts(sha256), retired_at REAL, "
      "merged_into INTEGER REFERENCES print_conditions(id), extras_json TEXT, notes TEXT)",
      "CREATE TABLE charts (id INTEGER PRIMARY KEY, "
      "condition_id INTEGER NOT NULL REFERENCES print_conditions(id) ON DELETE CASCADE, "
      "condition_hash TEXT NOT NULL, kind TEXT NOT NULL, mode TEXT NOT NULL DEFAULT 'color', "
      "created_at REAL NOT NULL, app_version TEXT NOT NULL, engine_version INTEGER NOT NULL, "
      "generator_version INTEGER NOT NULL, size_tier TEXT, patch_count INTEGER NOT NULL, "
      "replicate_policy TEXT, layout_ref TEXT NOT NULL REFERENCES artifacts(sha256), "
      "device_values_ref TEXT NOT NULL REFERENCES artifacts(sha256), "
      "sheet_image_ref TEXT REFERENCES artifacts(sha256), layout_hash TEXT NOT NULL, "
      "precondition_model_id INTEGER REFERENCES models(id) ON DELETE SET NULL, "
      "parent_chart_id INTEGER REFERENCES charts(id) ON DELETE SET NULL, "
      "printed_job_id INTEGER REFERENCES jobs(id) ON DELETE SET NULL, extras_json TEXT, notes TEXT)",
      "CREATE INDEX charts_by_condition ON charts(condition_id, created_at)",
      "CREATE TABLE measurements (id INTEGER PRIMARY KEY, "
      "chart_id INTEGER NOT NULL REFERENCES charts(id) ON DELETE CASCADE, condition_hash TEXT NOT NULL, "
      "imported_at REAL NOT NULL, app_version TEXT NOT NULL, engine_version INTEGER NOT NULL, "
      "parser_version INTEGER NOT NULL, source_dialect TEXT NOT NULL, parser_route TEXT NOT NULL, "
      "raw_text_ref TEXT NOT NULL REFERENCES artifacts(sha256), raw_sha256 TEXT NOT NULL, "
      "origin_filename TEXT, instrument TEXT, m_condition TEXT NOT NULL DEFAULT 'unknown', illuminant TEXT, "
      "observer TEXT, has_spectra INTEGER NOT NULL DEFAULT 0, spectral_start_nm INTEGER, "
      "spectral_increment_nm INTEGER, spectral_band_count INTEGER, spectral_scale TEXT, "
      "spectra_ref TEXT REFERENCES artifacts(sha256), patch_count INTEGER NOT NULL, "
      "replicate_count INTEGER NOT NULL DEFAULT 1, join_key TEXT, join_matched INTEGER, "
      "join_unmatched INTEGER, averaged_lab_ref TEXT REFERENCES artifacts(sha256), "
      "variance_ref TEXT REFERENCES artifacts(sha256), qa_status TEXT NOT NULL DEFAULT 'unreviewed', "
      "qa_report_ref TEXT REFERENCES artifacts(sha256), "
      "superseded_by INTEGER REFERENCES measurements(id) ON DELETE SET NULL, extras_json TEXT, notes TEXT)",
      "CREATE INDEX measurements_by_chart ON measurements(chart_id, imported_at)",
      "CREATE UNIQUE INDEX measurements_by_hash ON measurements(chart_id, raw_sha256)",
      "CREATE TABLE models (id INTEGER PRIMARY KEY, "
      "condition_id INTEGER NOT NULL REFERENCES print_conditions(id) ON DELETE CASCADE, "
      "condition_hash TEXT NOT NULL, kind TEXT NOT NULL, created_at REAL NOT NULL, app_version TEXT NOT NULL, "
      "engine_version INTEGER NOT NULL, fitter TEXT NOT NULL, "
      "fit_params_ref TEXT NOT NULL REFERENCES artifacts(sha256), smoothing REAL, cv_folds INTEGER, "
      "cv_de2000_mean REAL, cv_de2000_p95 REAL, cv_de2000_max REAL, train_de2000_mean REAL, "
      "residual_budget_mean REAL, residual_budget_max REAL, internal_grid_dim INTEGER, "
      "internal_grid_ref TEXT REFERENCES artifacts(sha256), shaper_ref TEXT REFERENCES artifacts(sha256), "
      "b2a_l_curve_ref TEXT REFERENCES artifacts(sha256), a2b_clut_ref TEXT REFERENCES artifacts(sha256), "
      "gamut_boundary_ref TEXT REFERENCES artifacts(sha256), input_digest TEXT NOT NULL, "
      "superseded_by INTEGER REFERENCES models(id) ON DELETE SET NULL, extras_json TEXT, notes TEXT)",
      "CREATE INDEX models_by_condition ON models(condition_id, created_at)",
      "CREATE TABLE model_measurements (model_id INTEGER NOT NULL REFERENCES models(id) ON DELETE CASCADE, "
      "measurement_id INTEGER NOT NULL REFERENCES measurements(id) ON DELETE CASCADE, role TEXT NOT NULL, "
      "PRIMARY KEY (model_id, measurement_id))",
      "CREATE TABLE profiles (id INTEGER PRIMARY KEY, "
      "model_id INTEGER NOT NULL REFERENCES models(id) ON DELETE CASCADE, condition_hash TEXT NOT NULL, "
      "created_at REAL NOT NULL, app_version TEXT NOT NULL, engine_version INTEGER NOT NULL, "
      "display_name TEXT NOT NULL, icc_version TEXT NOT NULL DEFAULT '2.1', icc_profile_id TEXT NOT NULL, "
      "file_sha256 TEXT NOT NULL, byte_count INTEGER NOT NULL, "
      "icc_ref TEXT NOT NULL REFERENCES artifacts(sha256), file_path TEXT, installed_at REAL, "
      "intents TEXT NOT NULL, neutral_policy TEXT NOT NULL, neutral_pinned INTEGER NOT NULL DEFAULT 0, "
      "neutral_pin_method TEXT, neutral_pin_blend REAL, bpc INTEGER NOT NULL DEFAULT 0, "
      "black_point_policy TEXT, white_point_policy TEXT, illuminant_set TEXT, "
      "observer TEXT NOT NULL DEFAULT '2', clut_dim INTEGER NOT NULL DEFAULT 33, "
      "perceptual_source_gamut TEXT, mode TEXT NOT NULL DEFAULT 'color', "
      "b2a_clut_ref TEXT REFERENCES artifacts(sha256), "
      "verify_measurement_id INTEGER REFERENCES measurements(id) ON DELETE SET NULL, verify_kl REAL, "
      "verify_kc REAL, verify_kh REAL, verify_repeat_baseline REAL, verify_de2000_mean REAL, "
      "verify_de2000_p95 REAL, verify_de2000_max REAL, verify_de_neutral_mean REAL, "
      "verify_de_neutral_max REAL, verify_de_midchroma_mean REAL, verify_de_surface_mean REAL, "
      "verify_de_shadow_mean REAL, superseded_by INTEGER REFERENCES profiles(id) ON DELETE SET NULL, "
      "extras_json TEXT, notes TEXT)",
      "CREATE INDEX profiles_by_model ON profiles(model_id, created_at)",
      "CREATE INDEX profiles_by_icc_id ON profiles(icc_profile_id)",
      "CREATE TABLE recipes (id INTEGER PRIMARY KEY, name TEXT NOT NULL, version INTEGER NOT NULL DEFAULT 1, "
      "created_at REAL NOT NULL, app_version TEXT NOT NULL, source TEXT NOT NULL, "
      "trajectory_ref TEXT NOT NULL REFERENCES artifacts(sha256), curve_ref TEXT REFERENCES artifacts(sha256), "
      "base_white_L REAL, base_white_a REAL, base_white_b REAL, "
      "source_measurement_id INTEGER REFERENCES measurements(id) ON DELETE SET NULL, "
      "source_condition_hash TEXT, source_description TEXT, "
      "feasible_against_model_id INTEGER REFERENCES models(id) ON DELETE SET NULL, "
      "feasibility_ref TEXT REFERENCES artifacts(sha256), extras_json TEXT, notes TEXT)",
      "CREATE UNIQUE INDEX recipes_by_name_version ON recipes(name, version)",
      "ALTER TABLE presets ADD COLUMN condition_id INTEGER REFERENCES print_conditions(id)",
      "ALTER TABLE presets ADD COLUMN profile_id INTEGER REFERENCES profiles(id)",
      "ALTER TABLE presets ADD COLUMN profile_icc_id TEXT",
      "ALTER TABLE jobs ADD COLUMN chart_id INTEGER REFERENCES charts(id)",
      "ALTER TABLE jobs ADD COLUMN condition_hash TEXT",
  };
}

// A validation goes when its profile is deleted, but outlives its chart and measurement, whose ids
// then become NULL. It keeps preset_name and the three preset numbers in its own row, with no
// reference to the presets table, so later changes there do not alter it.
std::vector<std::string> version7() {
  // This table needs the parents from step 6: without them, writing a row under foreign key
  // enforcement would fail. The index serves both the cascade from profiles and a listing of one
  // profile's validations by time.
  return {
      "CREATE TABLE validations (id INTEGER PRIMARY KEY, "
      "profile_id INTEGER NOT NULL REFERENCES profiles(id) ON DELETE CASCADE, "
      "chart_id INTEGER REFERENCES charts(id) ON DELETE SET NULL, "
      "measurement_id INTEGER REFERENCES measurements(id) ON DELETE SET NULL, created_at REAL NOT NULL, "
      "app_version TEXT NOT NULL, engine_version INTEGER NOT NULL, chart_identifier TEXT NOT NULL, "
      "chart_descriptor_ref TEXT REFERENCES artifacts(sha256), m_condition TEXT, illuminant TEXT, "
      "observer TEXT, predictor_route TEXT NOT NULL, frame TEXT NOT NULL, preset_name TEXT NOT NULL, "
      "preset_average REAL NOT NULL, preset_p95 REAL NOT NULL, preset_max REAL NOT NULL, "
      "verdict TEXT NOT NULL, de2000_mean REAL NOT NULL, de2000_median REAL NOT NULL, "
      "de2000_p95 REAL NOT NULL, de2000_max REAL NOT NULL, white_dl REAL, white_de REAL, black_dl REAL, "
      "black_de REAL, neutral_cast_max REAL, neutral_cast_degrees REAL, repeat_floor_mean REAL, "
      "repeat_floor_max REAL, report_ref TEXT NOT NULL REFERENCES artifacts(sha256), "
      "residuals_ref TEXT REFERENCES artifacts(sha256), extras_json TEXT, notes TEXT)",
      "CREATE INDEX validations_by_profile ON validations(profile_id, created_at)",
  };
}

}  // namespace

// The list is built on the first call and shared after that; C++ makes the initialization of a
// local static safe when several threads arrive together.
const std::vector<SorvaneStore::Migration>& SorvaneStore::migrations() {
  // Versions must ascend, since migrate() takes the last entry as the newest. A new file reports 0
  // and runs all the steps; a file at 5 runs 6 to 11, and if 8 fails it stays at 7 and resumes
  // with 8 next time. Were a step 12 listed before 11, a file at 10 would run 12, then find 12 >=
  // 11 and never get step 11. Columns added as NOT NULL, such as is_favorite, need their default,
  // because SQLite must have a value for the rows already stored.
  static const std::vector<Migration> steps{
      {1, version1()},
      {2, version2()},
      {3, {"ALTER TABLE jobs ADD COLUMN failed_reason TEXT"}},
      {4, {"ALTER TABLE jobs ADD COLUMN sheet_thumbnail BLOB", "ALTER TABLE job_images ADD COLUMN thumbnail BLOB"}},
      {5, {"ALTER TABLE jobs ADD COLUMN qtr_curve TEXT"}},
      {6, version6()},
      {7, version7()},
      {8,
       {"ALTER TABLE jobs ADD COLUMN is_favorite INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE jobs ADD COLUMN color_label INTEGER NOT NULL DEFAULT 0"}},
      {9, {"ALTER TABLE job_images ADD COLUMN placement BLOB"}},
      {10,
       {"ALTER TABLE jobs ADD COLUMN render_state TEXT", "ALTER TABLE jobs ADD COLUMN render_stream_path TEXT",
        "ALTER TABLE jobs ADD COLUMN render_key TEXT", "ALTER TABLE jobs ADD COLUMN render_error TEXT"}},
      {11, {"ALTER TABLE jobs ADD COLUMN output_mode TEXT"}},
  };
  // The reference stays valid after the call, as the list is static. It must never be empty:
  // migrate() calls back() on it unchecked.
  return steps;
}

}  // namespace app
