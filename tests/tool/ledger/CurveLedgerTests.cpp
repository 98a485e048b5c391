/*
 * Drives the SQLite ledger that ties print conditions, curve versions, chart exports and
 * measurements together. A condition is recorded first, a lineage is started on its code, a chart
 * export is recorded for a curve state, a measurement is recorded for that export, and refine
 * turns the measurement into the next curve state. The fixture gives each test a ledger with a
 * fixed clock, and several tests reach through database() to plant triggers or damaged rows. The
 * schema tests instead prepare database files by hand and then open a ledger on them.
 */
#include "main/ledger/CurveLedger.hpp"
#include "main/ledger/LedgerSchema.hpp"

#include "main/CurveReduction.hpp"
#include "main/PointCurveInterpolation.hpp"
#include "platform/core/Error.hpp"
#include "shared/database/SorvaneDatabase.hpp"
#include "shared/database/SorvaneDatabaseError.hpp"
#include "tests/support/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tool {
namespace {

using Source = PrintCondition::FieldSource;

// Two conditions made here with the same printer share a code whatever their names, because the
// code is derived from the fields; a different printer gives a different code.
PrintCondition conditionNamed(const std::string& name, const std::string& printer = "P1") {
  return PrintCondition{name, {{"printer", "Printer", printer, Source::userDeclared}}};
}

// Has the one-argument shape of the reduction callback that refine and recordSolvedMeasurement
// take, turning a dense curve into the few points that are stored beside it.
ReducedCurve reduceTo16(const CorrectionCurve& curve) { return CurveReduction::reduce(curve); }

CorrectionCurve gamma(double power) {
  std::vector<double> samples;
  for (int i = 0; i < 256; ++i) samples.push_back(std::pow(i / 255.0, power));
  return CorrectionCurve(samples);
}

class CurveLedgerTest : public ::testing::Test {
 protected:
  std::filesystem::path path = testsupport::temporaryHome() / "ledger.sqlite";
  // Declared after path because members are initialised in declaration order and the ledger opens
  // that path. The clock's half second shows that fractions of a second survive storage.
  std::unique_ptr<CurveLedger> ledger = std::make_unique<CurveLedger>(path, [] { return 1700000000.5; });

  // A measurement hangs on an export, not directly on a curve state, so tests call this to get
  // from a state to something measurable.
  std::int64_t exportFor(const CurveStateRecord& state) {
    const auto chart = StepWedgeChart::verification("wedge");
    return ledger->recordChartExport(state.id, "identity", "footer", &chart).id;
  }
  // Leaves out SQLite's own objects, such as automatic indexes, whose names start with "sqlite_".
  // Sorting by name lets the result be compared with a fixed list.
  std::vector<std::string> tables() {
    std::vector<std::string> names;
    for (const auto& row : ledger->database().query(
             "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' ORDER BY name"))
      names.push_back(*row.text("name"));
    return names;
  }
};

TEST_F(CurveLedgerTest, ANewFileEndsAtVersionFourWithEveryTableIndexAndColumn) {
  EXPECT_EQ(ledger->database().scalarInteger("PRAGMA user_version"), 4);
  EXPECT_EQ(tables(), (std::vector<std::string>{"lightroom_chart_exports", "lightroom_chart_exports_state",
                                                "lightroom_conditions", "lightroom_curve_states",
                                                "lightroom_curve_states_parent", "lightroom_curve_states_version",
                                                "lightroom_measurements", "lightroom_measurements_export"}));
  EXPECT_EQ(ledger->database().query("PRAGMA table_info(lightroom_curve_states)").size(), 12u);
  EXPECT_EQ(ledger->database().query("PRAGMA table_info(lightroom_chart_exports)").size(), 8u);
}

TEST(LedgerSchema, OlderFilesRunOnlyTheMissingStepsAndNewerOnesAreLeftAlone) {
  const auto path = testsupport::temporaryHome() / "old.sqlite";
  {
    // The inner scope closes this connection before the ledger opens the same file.
    shared::SorvaneDatabase database(path);
    for (const auto& step : LedgerSchema::migrations()) {
      // Stopping at the first later step relies on the migrations being listed in ascending
      // version order.
      if (step.version > 2) break;
      for (const auto& statement : step.statements) database.execute(statement);
    }
    database.execute("INSERT INTO lightroom_conditions VALUES ('AAAAAAAA', 'i', 'n', 1, '[]')");
    database.execute(
        "INSERT INTO lightroom_curve_states (condition_code, version, created_at, samples_json, points_json, origin) "
        "VALUES ('AAAAAAAA', 1, 1, '[0,1]', '[[0,0],[255,255]]', 'identity')");
    database.execute("INSERT INTO lightroom_chart_exports (curve_state_id, created_at, chart_identity, footer) VALUES (1, 1, 'c', 'f')");
    // The stored version is what tells the ledger that steps 1 and 2 are done. Left at 0, it would
    // make the ledger start over with tables that already exist.
    database.execute("PRAGMA user_version = 2");
  }
  CurveLedger ledger(path);
  EXPECT_EQ(ledger.database().scalarInteger("PRAGMA user_version"), 4);
  const auto state = ledger.curveState(1);
  ASSERT_TRUE(state);
  // The row was written without an orientation, and such a row reads as positive.
  EXPECT_EQ(state->orientation, ProcessOrientation::positive);
  EXPECT_FALSE(state->rangeInLightness);
  const auto exported = ledger.chartExport(1);
  ASSERT_TRUE(exported);
  // An export from before the chart's shape was stored has no steps, so no chart can be rebuilt
  // from it; the row itself still reads.
  EXPECT_FALSE(exported->chartSteps);
  EXPECT_FALSE(exported->rebuiltChart("x"));

  const auto newer = testsupport::temporaryHome() / "newer.sqlite";
  {
    shared::SorvaneDatabase database(newer);
    database.execute("PRAGMA user_version = 7");
  }
  CurveLedger untouched(newer);
  EXPECT_EQ(untouched.database().scalarInteger("PRAGMA user_version"), 7);
  // The file had a version number but no tables. An empty schema afterwards shows that the ledger
  // ran none of its own steps on it.
  EXPECT_TRUE(untouched.database().query("SELECT name FROM sqlite_master").empty());
}

TEST(LedgerSchema, AFailingStepNamesItsVersionAndKeepsTheStepsBefore) {
  const auto path = testsupport::temporaryHome() / "blocked.sqlite";
  {
    shared::SorvaneDatabase database(path);
    for (const auto& statement : LedgerSchema::migrations()[0].statements) database.execute(statement);
    // Adding this column ahead of time makes step 2 fail, since SQLite refuses to add a column
    // that already exists.
    database.execute("ALTER TABLE lightroom_chart_exports ADD COLUMN chart_seed TEXT");
    database.execute("PRAGMA user_version = 1");
  }
  try {
    // The constructor runs the migrations, so the failure surfaces here and no ledger object comes
    // into being.
    CurveLedger ledger(path);
    ADD_FAILURE();
  } catch (const shared::SorvaneDatabaseError& error) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the database's own wording open.
    EXPECT_EQ(std::string(error.what()).rfind("Migration to schema v2 failed: ", 0), 0u) << error.what();
  }
  shared::SorvaneDatabase database(path);
  EXPECT_EQ(database.scalarInteger("PRAGMA user_version"), 1);
  // The six columns include the one added by hand, so nothing that step 2 added to this table
  // before failing was kept. Together with the version still at 1, this shows that a step is
  // applied whole or not at all.
  EXPECT_EQ(database.query("PRAGMA table_info(lightroom_chart_exports)").size(), 6u);
}

TEST_F(CurveLedgerTest, ConditionsAreRecordedOnceByCodeAndFoundFromTypedCodes) {
  const auto first = ledger->record(conditionNamed("First"));
  // Recording a condition whose code is already known returns the stored record, so the first name
  // stands and the new one is ignored.
  const auto again = ledger->record(conditionNamed("Renamed"));
  EXPECT_EQ(again, first);
  EXPECT_EQ(again.name, "First");
  EXPECT_EQ(ledger->database().scalarInteger("SELECT COUNT(*) FROM lightroom_conditions"), 1);
  EXPECT_EQ(first.createdAt, 1700000000.5);
  std::string typed = first.code;
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Turns the code into lower case with " - " in the middle, the way a person might copy it from
  // paper. The lookup has to normalise it before searching.
  typed.insert(4, " - ");
  EXPECT_EQ(ledger->condition(typed), first);
  ledger->record(conditionNamed("Second", "P2"));
  const auto all = ledger->allConditions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(ledger->condition("ZZZZZZZZ"));
}

TEST_F(CurveLedgerTest, LineagesGrowByVersionAndRefineMarksTheMeasurement) {
  const auto code = ledger->record(conditionNamed("Loop")).code;
  try {
    ledger->startLineage("zzzz-zzzz");
    ADD_FAILURE();
  } catch (const LedgerError& error) {
    EXPECT_EQ(error.kind(), LedgerError::Kind::noSuchCondition);
    // The error carries the normalised code, not the text as typed.
    EXPECT_EQ(error.text(), "ZZZZZZZZ");
  }
  const auto first = ledger->startLineage(code, ProcessOrientation::negative, std::string("note"));
  // Starting a lineage that already exists hands back its first version. The default orientation
  // of this second call does not replace the negative one already stored.
  EXPECT_EQ(ledger->startLineage(code).id, first.id);
  EXPECT_EQ(first.version, 1);
  EXPECT_EQ(first.orientation, ProcessOrientation::negative);
  EXPECT_EQ(first.points, PointCurve::identity());
  EXPECT_EQ(*ledger->database().query("SELECT points_json FROM lightroom_curve_states")[0].text("points_json"),
            "[[0,0],[255,255]]");

  const auto imported = ledger->importCurve(gamma(0.8), reduceTo16(gamma(0.8)).pointCurve, code, std::string("uuid"),
                                            std::string("converted"), ProcessOrientation::negative);
  EXPECT_EQ(imported.version, 2);
  // An import does not begin a new lineage; it becomes the next version, with the existing state
  // as its parent.
  EXPECT_EQ(imported.parentID, first.id);

  const auto exportID = exportFor(imported);
  const auto measured = ledger->recordMeasurement(exportID, "m1", std::string("scan.ti3"));
  // The call finds its starting curve through the measurement: measurement to export, export to
  // the imported state. That state becomes the parent, and its orientation is carried over without
  // being passed in.
  const auto refined = ledger->refine(measured.id, gamma(1.1), reduceTo16, std::nullopt, std::string("solved"), 93.5);
  EXPECT_EQ(refined.version, 3);
  EXPECT_EQ(refined.parentID, imported.id);
  EXPECT_EQ(refined.origin, CurveStateRecord::Origin::refined);
  EXPECT_EQ(refined.orientation, ProcessOrientation::negative);
  // The chart was printed through the imported version's points as Lightroom
  // draws them, not through the dense curve they approximate.
  const auto printed = PointCurveInterpolation::render(PointCurveInterpolation::lightroom, imported.points, 256);
  EXPECT_EQ(refined.curve, printed.refined(gamma(1.1)));
  // Guards the check above: the two candidate starting curves must give visibly different results,
  // or that equality could not tell which one was used.
  EXPECT_GT(refined.curve.largestDifference(imported.curve.refined(gamma(1.1))), 1e-4);
  // Refining also writes the new state's id back onto the measurement, which is how a later call
  // knows that it has been solved.
  EXPECT_EQ(ledger->measurement(measured.id)->solvedStateID, refined.id);
  EXPECT_EQ(*ledger->curveState(refined.id), refined);

  const auto second = ledger->recordMeasurement(exportFor(refined), "m2", std::nullopt);
  const auto fourth = ledger->refine(second.id, gamma(1.05), reduceTo16, std::nullopt, std::nullopt, std::nullopt);
  // Follows the parents back from the given state and returns the chain oldest first: started,
  // imported, refined, refined again, with versions 1 to 4.
  const auto chain = ledger->lineage(fourth.id);
  ASSERT_EQ(chain.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chain[i].version, i + 1);
  // An unknown id gives an empty chain here, whereas startLineage throws for an unknown code.
  EXPECT_TRUE(ledger->lineage(999).empty());
  EXPECT_EQ(ledger->latestCurveState(code)->id, fourth.id);
}

// A version whose points Lightroom draws running backwards (a steep rise into
// a level run overshoots): the print showed the turn, and the next version
// corrects it instead of carrying it into every later round.
TEST_F(CurveLedgerTest, RefiningAVersionDrawnBackwardsGivesACurveThatNeverFalls) {
  const auto code = ledger->record(conditionNamed("Loop")).code;
  ledger->startLineage(code);
  const PointCurve overshooting({{0, 0}, {100, 60}, {120, 200}, {140, 200}, {255, 255}});
  const auto drawn = PointCurveInterpolation::render(PointCurveInterpolation::lightroom, overshooting, 256);
  // Confirms that the drawn curve really falls somewhere; without that the rest of the test would
  // prove nothing.
  ASSERT_TRUE(drawn.fallsMostAt());
  const auto imported = ledger->importCurve(drawn, overshooting, code, std::nullopt, std::nullopt);
  const auto measured = ledger->recordMeasurement(exportFor(imported), "m1", std::nullopt);
  const auto refined = ledger->refine(measured.id, gamma(0.9), reduceTo16, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_TRUE(refined.curve.isNonDecreasing());
  // 4081 samples are 16 steps for each of the 255 input intervals, plus one (255 × 16 + 1). The
  // finer grid can show a dip between whole inputs that 256 samples would step over.
  EXPECT_EQ(PointCurveInterpolation::render(PointCurveInterpolation::lightroom, refined.points, 4081).fallsMostAt(),
            std::nullopt);
  // Where the drawing did not turn, the new curve is still the drawing composed with the refinement.
  const auto composed = drawn.refined(gamma(0.9));
  // These inputs lie away from the steep rise and level run between 100 and 140, where the drawing
  // turns, so the correction should not have touched them.
  for (int k : {0, 40, 80, 230, 255}) EXPECT_NEAR(refined.curve.samples()[k], composed.samples()[k], 1e-12) << k;
  EXPECT_EQ(*ledger->curveState(refined.id), refined);
}

TEST_F(CurveLedgerTest, ASolvedMeasurementIsRefusedUnlessReplacementIsAskedFor) {
  const auto code = ledger->record(conditionNamed("Twice")).code;
  const auto start = ledger->startLineage(code);
  const auto measured = ledger->recordMeasurement(exportFor(start), "m", std::nullopt);
  const auto solved = ledger->refine(measured.id, gamma(1.1), reduceTo16, std::nullopt, std::nullopt, std::nullopt);
  try {
    ledger->refine(measured.id, gamma(1.2), reduceTo16, std::nullopt, std::nullopt, std::nullopt);
    ADD_FAILURE();
  } catch (const LedgerError& error) {
    EXPECT_EQ(error.kind(), LedgerError::Kind::alreadySolved);
    EXPECT_EQ(std::string(error.what()).rfind("measurement " + std::to_string(measured.id) +
                                                  " has already been solved, producing curve state " +
                                                  std::to_string(solved.id) + ".",
                                              0),
              0u);
  }
  // The two states are the starting one and the first solution; the refused call added none.
  EXPECT_EQ(ledger->database().scalarInteger("SELECT COUNT(*) FROM lightroom_curve_states"), 2);
  // The final argument asks for replacement. The new state branches from the same parent as the
  // earlier solution instead of following it, and the measurement then points at the new one.
  const auto sibling = ledger->refine(measured.id, gamma(1.2), reduceTo16, std::nullopt, std::nullopt, std::nullopt, true);
  EXPECT_EQ(sibling.parentID, solved.parentID);
  EXPECT_EQ(ledger->measurement(measured.id)->solvedStateID, sibling.id);
  for (std::int64_t missing : {999}) {
    try {
      ledger->refine(missing, gamma(1.0), reduceTo16, std::nullopt, std::nullopt, std::nullopt);
      ADD_FAILURE();
    } catch (const LedgerError& error) {
      EXPECT_STREQ(error.what(), "measurement 999 is not on record");
    }
  }
}

TEST_F(CurveLedgerTest, AFailedStateInsertLeavesTheMeasurementUnsolved) {
  const auto code = ledger->record(conditionNamed("Trigger")).code;
  const auto start = ledger->startLineage(code);
  const auto measured = ledger->recordMeasurement(exportFor(start), "m", std::nullopt);
  // The mark on the measurement fails inside the same transaction as the new state.
  ledger->database().execute(
      "CREATE TRIGGER refuse BEFORE UPDATE OF solved_state_id ON lightroom_measurements BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_ANY_THROW(ledger->refine(measured.id, gamma(1.1), reduceTo16, std::nullopt, std::nullopt, std::nullopt));
  // One state is left, the starting one: the new state had been inserted before the trigger fired,
  // and the rollback removed it.
  EXPECT_EQ(ledger->database().scalarInteger("SELECT COUNT(*) FROM lightroom_curve_states"), 1);
  EXPECT_FALSE(ledger->measurement(measured.id)->solvedStateID);
}

TEST_F(CurveLedgerTest, ASolvedMeasurementGoesInWithItsStateOrNotAtAll) {
  const auto start = ledger->startLineage(ledger->record(conditionNamed("Together")).code);
  const auto exportID = exportFor(start);
  const auto count = [&](const char* table) {
    return ledger->database().scalarInteger(std::string("SELECT COUNT(*) FROM ") + table);
  };
  // A reduction that fails, and a state the ledger refuses, each after the measurement's row was written.
  const CurveLedger::Reduce failing = [](const CorrectionCurve&) -> ReducedCurve { throw platform::Error("no room"); };
  EXPECT_THROW(ledger->recordSolvedMeasurement(exportID, "m", std::string("a.ti3"), gamma(1.1), failing, std::nullopt,
                                               std::nullopt),
               platform::Error);
  ledger->database().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON lightroom_curve_states BEGIN SELECT RAISE(ABORT, 'no'); END");
  // This time the reduction succeeds and the trigger rejects the state itself, so the failure
  // comes from the database and not from the callback.
  EXPECT_ANY_THROW(ledger->recordSolvedMeasurement(exportID, "m", std::string("a.ti3"), gamma(1.1), reduceTo16,
                                                   std::nullopt, std::nullopt));
  // No measurement remains from either attempt, and the single curve state is the one the lineage
  // started with.
  EXPECT_EQ(count("lightroom_measurements"), 0);
  EXPECT_EQ(count("lightroom_curve_states"), 1);

  ledger->database().execute("DROP TRIGGER refuse");
  const auto [measured, state] = ledger->recordSolvedMeasurement(exportID, "m", std::string("a.ti3"), gamma(1.1),
                                                                 reduceTo16, std::string("solved"), 90.0);
  // The failed attempts used up no version number, so the first success is version 2.
  EXPECT_EQ(state.version, 2);
  EXPECT_EQ(state.parentID, start.id);
  // The returned measurement already carries the id of its solved state and equals the stored row,
  // so a caller need not read it again.
  EXPECT_EQ(*ledger->measurement(measured.id), measured);
  EXPECT_EQ(measured.solvedStateID, state.id);
  EXPECT_EQ(measured.note, "a.ti3");
}

TEST_F(CurveLedgerTest, ChartExportsKeepTheirShapeAndAnyUnsignedSeed) {
  const auto start = ledger->startLineage(ledger->record(conditionNamed("Charts")).code);
  // A null chart records the export without a shape, so the seed reads back as absent.
  const auto bare = ledger->recordChartExport(start.id, "id", "footer", nullptr);
  const auto read = ledger->chartExport(bare.id);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, bare);
  EXPECT_FALSE(read->chartSeed);

  // The largest 64-bit unsigned value does not fit SQLite's signed integers, so it would be lost
  // if the seed were stored as a number.
  const StepWedgeChart chart("big seed", 13, 4, StepWedgeChart::defaultSampleFraction,
                             std::numeric_limits<std::uint64_t>::max());
  const auto shaped = ledger->recordChartExport(start.id, "id", "footer", &chart);
  const auto back = ledger->chartExport(shaped.id);
  EXPECT_EQ(back->chartSeed, std::numeric_limits<std::uint64_t>::max());
  // The patches are compared rather than the stored numbers, which shows that the saved shape and
  // seed are enough to lay out the same chart again.
  EXPECT_EQ(back->rebuiltChart("big seed")->patches, chart.patches);
  try {
    ledger->recordChartExport(999, "id", "f", nullptr);
    ADD_FAILURE();
  } catch (const LedgerError& error) {
    EXPECT_STREQ(error.what(), "curve state 999 is not on record");
  }
  EXPECT_THROW(ledger->recordMeasurement(999, "m", std::nullopt), LedgerError);
  // A sign, a trailing letter, empty text, one more than the largest 64-bit value, and a blob in
  // place of text. Each reads as no seed, and the rest of the export stays readable.
  for (const char* seed : {"'-1'", "'12x'", "''", "'18446744073709551616'", "x'37'"}) {
    ledger->database().execute(std::string("UPDATE lightroom_chart_exports SET chart_seed = ") + seed);
    EXPECT_FALSE(ledger->chartExport(shaped.id)->chartSeed) << seed;
  }
}

TEST_F(CurveLedgerTest, UnreadableCurveStatesAreReportedAsCorruptRows) {
  const auto code = ledger->record(conditionNamed("Corrupt")).code;
  const auto state = ledger->startLineage(code);
  // A null detail means that the error kind alone is checked. The first two cases are an unknown
  // origin and a blob where text is needed; the others are a point with one coordinate and a point
  // beyond 255.
  const struct {
    const char* update;
    const char* detail;
  } cases[] = {
      {"origin = 'guess'", "a required column is missing or has the wrong type"},
      {"samples_json = x'5b5d'", "a required column is missing or has the wrong type"},
      {"points_json = '[[0],[255,255]]'", nullptr},
      {"points_json = '[[0,0],[255,300]]'", nullptr},
  };
  for (const auto& c : cases) {
    // Puts the row back into a readable state first, so each case has exactly one damaged column.
    ledger->database().execute("UPDATE lightroom_curve_states SET samples_json = '[0,1]', "
                               "points_json = '[[0,0],[255,255]]', origin = 'identity'");
    ledger->database().execute(std::string("UPDATE lightroom_curve_states SET ") + c.update);
    try {
      ledger->curveState(state.id);
      ADD_FAILURE() << c.update;
    } catch (const LedgerError& error) {
      EXPECT_EQ(error.kind(), LedgerError::Kind::corruptRow);
      if (c.detail) {
        EXPECT_EQ(std::string(error.what()), "row " + std::to_string(state.id) +
                                                 " in lightroom_curve_states cannot be read: " + c.detail);
      }
    }
  }
  // JSON that breaks off midway is reported as a decoding error, unlike the well-formed but
  // unusable values above, which count as corrupt rows.
  ledger->database().execute("UPDATE lightroom_curve_states SET points_json = '[[0,0],[255,', origin = 'identity'");
  EXPECT_THROW(ledger->curveState(state.id), platform::DecodingError);
}

TEST_F(CurveLedgerTest, LookupTellsKnownUnknownAndUnreadableCodes) {
  const auto record = ledger->record(PrintCondition{"Default", {{"processVersion", "Process version", "11.0", Source::machineRead}}});
  // The checks below spell this code out, so the test stops here if the field no longer produces
  // it.
  ASSERT_EQ(record.code, "1GPXKFPG");
  auto known = ledger->lookup("1gpx kfpg");
  EXPECT_EQ(known.kind, FooterLookup::Kind::known);
  // A condition can be known before it has any curve, so callers must allow for a missing latest
  // state.
  EXPECT_FALSE(known.latest);
  ledger->startLineage(record.code);
  EXPECT_EQ(ledger->lookup("1GPXKFPG").latest->version, 1);
  auto unknown = ledger->lookup("werc-8gmr");
  EXPECT_EQ(unknown.kind, FooterLookup::Kind::unknown);
  EXPECT_EQ(unknown.code, "WERC8GMR");
  // A code has eight symbols. Seven or nine make it unreadable, which is kept apart from a
  // well-formed code that is not on record.
  EXPECT_EQ(ledger->lookup("1GPXKFP").kind, FooterLookup::Kind::unreadable);
  EXPECT_EQ(ledger->lookup("1GPXKFPGX").kind, FooterLookup::Kind::unreadable);
  EXPECT_NO_THROW(ledger->requireChartMatches("1gpx-kfpg", "1GPXKFPG"));
  try {
    ledger->requireChartMatches("werc8gmr", "1gpxkfpg");
    ADD_FAILURE();
  } catch (const LedgerError& error) {
    // The first argument is reported as text and the second as otherText, both in normalised form.
    EXPECT_EQ(error.text(), "WERC8GMR");
    EXPECT_EQ(error.otherText(), "1GPXKFPG");
  }
}

TEST_F(CurveLedgerTest, AFixedClockStampsEveryRecord) {
  const auto code = ledger->record(conditionNamed("Clock")).code;
  const auto state = ledger->startLineage(code);
  const auto exported = ledger->recordChartExport(state.id, "c", "f", nullptr);
  const auto measured = ledger->recordMeasurement(exported.id, "m", std::nullopt);
  for (const char* table : {"lightroom_conditions", "lightroom_curve_states", "lightroom_chart_exports", "lightroom_measurements"}) {
    for (const auto& row : ledger->database().query(std::string("SELECT created_at FROM ") + table)) {
      // Exact equality works because the half second is represented exactly in binary floating
      // point.
      EXPECT_EQ(row.doubleValue("created_at"), 1700000000.5) << table;
    }
  }
  EXPECT_EQ(state.createdAt, 1700000000.5);
  EXPECT_EQ(measured.createdAt, 1700000000.5);
}

TEST(ProcessOrientation, NegativeMirrorsThePresetPointsAndNullReadsPositive) {
  // A negative process needs the curve mirrored, so the identity becomes the inversion; a positive
  // process uses the points unchanged.
  EXPECT_EQ(presetPoints(ProcessOrientation::negative, PointCurve::identity()), PointCurve::inversion());
  EXPECT_EQ(presetPoints(ProcessOrientation::positive, PointCurve::identity()), PointCurve::identity());
  EXPECT_EQ(processOrientationFromStored(std::nullopt), ProcessOrientation::positive);
  // Stored names are case-sensitive, and text that is not recognised reads as positive instead of
  // raising an error.
  EXPECT_EQ(processOrientationFromStored("Negative"), ProcessOrientation::positive);
  EXPECT_EQ(processOrientationFromStored("negative"), ProcessOrientation::negative);
}

}  // namespace
}  // namespace tool
