/*
 * Stores print conditions, curve states, chart exports and measurements as database rows and reads
 * them back as value records. Rows are tied by id: a measurement names its export, the export
 * names the curve state it was printed with, and refining walks that path back to compose a new
 * state on top of that one. Codes are normalized before they are looked up. Methods that combine
 * several steps chain the InTransaction helpers under one transaction, so the steps stand or fall
 * together. Construction migrates the schema and notes a newer version, which requireWritable then
 * turns into a refusal.
 */
#include "main/ledger/CurveLedger.hpp"

#include "main/ledger/ConditionCode.hpp"
#include "main/ledger/LedgerSchema.hpp"
#include "platform/core/Error.hpp"
#include "platform/core/Numbers.hpp"
#include "shared/database/SorvaneDatabase.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tool {
namespace {

using shared::SQLRow;
using shared::SQLValue;
using platform::DecodingError;

SQLValue integerValue(std::int64_t value) { return SQLValue(value); }
SQLValue realValue(double value) { return SQLValue(value); }
SQLValue textValue(const std::string& value) { return SQLValue(value); }
SQLValue nullValue() { return SQLValue(); }
// Binds an empty optional as NULL; make turns a held value into its column type.
template <class T, class Make>
SQLValue optionalValue(const std::optional<T>& value, Make make) {
  return value ? make(*value) : nullValue();
}

// Shared by the queries whose rows go to readState, so a column read there must be listed here.
// The trailing blank matters, because the WHERE clause is appended directly.
const char* const stateColumns =
    "SELECT id, condition_code, version, parent_id, created_at, samples_json, points_json, preset_uuid, origin, "
    "note, range_lightness, orientation FROM lightroom_curve_states ";

// Replaces the parser's own exception with a DecodingError that names the column, so callers need
// not know the JSON library.
nlohmann::json parseJSON(const std::string& text, const char* what) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, what, std::string("the ") + what + " is not JSON");
  }
}

// The library writes doubles with enough digits to parse back to the same value. A sample that is
// not finite would be written as null, which decodeSamples refuses.
std::string encodeSamples(const CorrectionCurve& curve) {
  return nlohmann::json(curve.samples()).dump();
}

// Each point becomes a pair with the input first, so (0, 0) and (255, 255) are stored as
// [[0,0],[255,255]]. readState relies on that order.
std::string encodePoints(const PointCurve& curve) {
  auto array = nlohmann::json::array();
  for (const auto& point : curve.points) array.push_back({point.input, point.output});
  return array.dump();
}

std::vector<double> decodeSamples(const std::string& text) {
  auto json = parseJSON(text, "samples_json");
  if (!json.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "samples_json", "the samples are not an array");
  std::vector<double> samples;
  samples.reserve(json.size());
  for (const auto& value : json) {
    if (!value.is_number()) throw DecodingError(DecodingError::Kind::typeMismatch, "samples_json", "a sample is not a number");
    samples.push_back(value.get<double>());
  }
  return samples;
}

// Each element must hold at least two whole numbers; anything else is unreadable.
std::vector<std::vector<std::int64_t>> decodePoints(const std::string& text) {
  auto json = parseJSON(text, "points_json");
  if (!json.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "points_json", "the points are not an array");
  std::vector<std::vector<std::int64_t>> points;
  for (const auto& element : json) {
    if (!element.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "points_json", "a point is not an array");
    std::vector<std::int64_t> numbers;
    for (const auto& value : element) {
      // A number with a fraction or exponent, such as 12.0, is refused too, since the parser reads
      // it as a floating-point value.
      if (!value.is_number_integer()) {
        throw DecodingError(DecodingError::Kind::typeMismatch, "points_json", "a point holds something other than a whole number");
      }
      numbers.push_back(value.get<std::int64_t>());
    }
    points.push_back(std::move(numbers));
  }
  return points;
}

std::optional<double> realOrInteger(const SQLRow& row, const std::string& column) { return row.doubleValue(column); }

CurveStateRecord readState(const SQLRow& row) {
  const char* table = "lightroom_curve_states";
  const auto id = row.integer("id");
  const auto code = row.text("condition_code");
  const auto version = row.integer("version");
  const auto createdAt = realOrInteger(row, "created_at");
  const auto samples = row.text("samples_json");
  const auto points = row.text("points_json");
  const auto originText = row.text("origin");
  std::optional<CurveStateRecord::Origin> origin;
  if (originText) origin = CurveStateRecord::originFromRawValue(*originText);
  // The version is held as an int, so a stored value outside that range is refused here, before
  // the cast below could change it. The error carries -1 when the id itself cannot be read.
  if (!id || !code || !version || !createdAt || !samples || !points || !origin ||
      *version < std::numeric_limits<int>::min() || *version > std::numeric_limits<int>::max()) {
    throw LedgerError::corruptRow(table, id.value_or(-1), "a required column is missing or has the wrong type");
  }
  // Decoding stays outside the try block, so a DecodingError reaches the caller as it is. Values
  // that decode but are rejected by the curve types become a corruptRow error with the row's id.
  const auto sampleValues = decodeSamples(*samples);
  const auto pointValues = decodePoints(*points);
  std::optional<CorrectionCurve> curve;
  std::optional<PointCurve> pointCurve;
  try {
    curve.emplace(sampleValues);
    std::vector<ControlPoint> controlPoints;
    for (const auto& numbers : pointValues) {
      // decodePoints lets short points through, so the count is checked here before the first two
      // numbers are used. Further numbers in a point are ignored.
      if (numbers.size() < 2) throw platform::Error("a control point holds fewer than two numbers");
      controlPoints.push_back(ControlPoint{numbers[0], numbers[1]});
    }
    // The grid is not stored with the row. It has to be the one the points were made for, and
    // startLineageInTransaction uses the same one for a first state.
    pointCurve.emplace(controlPoints, PointCurveGrid::adobeToneCurvePV2012());
  } catch (const std::exception& error) {
    throw LedgerError::corruptRow(table, *id, error.what());
  }
  // Orientation is not among the required columns above: a row without it is passed on as nothing
  // and the conversion settles the value.
  auto orientation = row.text("orientation");
  return CurveStateRecord{*id,
                          *code,
                          static_cast<int>(*version),
                          row.integer("parent_id"),
                          *createdAt,
                          std::move(*curve),
                          std::move(*pointCurve),
                          row.text("preset_uuid"),
                          *origin,
                          row.text("note"),
                          realOrInteger(row, "range_lightness"),
                          processOrientationFromStored(orientation ? std::optional<std::string_view>(*orientation)
                                                                   : std::nullopt)};
}

}  // namespace

// What a caller decides about a new state. The id, version and creation time are left out because
// insertStateInTransaction sets them inside the transaction.
struct CurveLedger::NewState {
  std::string code;
  std::optional<std::int64_t> parentID;
  CorrectionCurve curve;
  PointCurve points;
  std::optional<std::string> presetUUID;
  CurveStateRecord::Origin origin;
  std::optional<std::string> note;
  std::optional<double> rangeInLightness;
  ProcessOrientation orientation;
};

// Wall time can step backwards, which is why the newest state of a condition is found by its
// version and not by its creation time.
double CurveLedger::systemClock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

CurveLedger::CurveLedger(std::shared_ptr<shared::SorvaneDatabase> database, Clock now)
    : database_(std::move(database)), now_(std::move(now)) {
  LedgerSchema::migrate(*database_);
  // Read after the migration, so a number still above currentVersion can only come from a newer
  // tool. The ledger then stays open for reading, and requireWritable throws from there on.
  const auto version = database_->scalarInteger("PRAGMA user_version", {}).value_or(0);
  if (version > LedgerSchema::currentVersion()) newerSchemaVersion_ = version;
}

// Must run before a write reaches the database. Helpers that do not call it themselves depend on
// their callers having done so.
void CurveLedger::requireWritable() const {
  if (newerSchemaVersion_) throw LedgerError::newerLedger(*newerSchemaVersion_, LedgerSchema::currentVersion());
}

CurveLedger::CurveLedger(const std::filesystem::path& path, Clock now)
    : CurveLedger(std::make_shared<shared::SorvaneDatabase>(path), std::move(now)) {}

CurveLedger::~CurveLedger() = default;

// The look-up and the insert share one immediate transaction: another run
// recording the same settings at the same moment waits, then finds the record.
ConditionRecord CurveLedger::record(const PrintCondition& printCondition) {
  return database_->transaction([&] { return recordInTransaction(printCondition); });
}

ConditionRecord CurveLedger::recordInTransaction(const PrintCondition& printCondition) {
  const auto code = printCondition.code();
  // The look-up comes before the write check, so a condition already on file is returned even from
  // a ledger that must not be written. Its stored name and time are kept, whatever name was passed
  // in.
  if (auto existing = condition(code)) return *existing;
  requireWritable();
  const auto fieldsJSON = PrintCondition::encodeFields(printCondition.fields);
  const double createdAt = now_();
  const auto identity = printCondition.identity();
  database_->run("INSERT INTO lightroom_conditions (code, identity, name, created_at, fields_json) VALUES (?, ?, ?, ?, ?)",
                 {textValue(code), textValue(identity), textValue(printCondition.name), realValue(createdAt),
                  textValue(fieldsJSON)});
  // Built from the values just bound, without reading the row again; a column added to the insert
  // has to be added here as well.
  return ConditionRecord{code, identity, printCondition.name, createdAt, printCondition};
}

std::pair<ConditionRecord, CurveStateRecord> CurveLedger::recordWithLineage(const PrintCondition& printCondition,
                                                                            ProcessOrientation orientation,
                                                                            const std::optional<std::string>& note) {
  // The InTransaction forms are used because record and startLineage would each open a transaction
  // of their own. When the condition already has a state, that state comes back and the
  // orientation and note go unused.
  return database_->transaction([&] {
    auto recorded = recordInTransaction(printCondition);
    auto state = startLineageInTransaction(recorded.code, orientation, note);
    return std::pair<ConditionRecord, CurveStateRecord>(std::move(recorded), std::move(state));
  });
}

std::optional<ConditionRecord> CurveLedger::condition(std::string_view typedCode) {
  // Look-ups accept what people type: "abcd-oil2" is searched as ABCD0112.
  const auto code = ConditionCode::normalize(typedCode);
  auto rows = database_->query(
      "SELECT code, identity, name, created_at, fields_json FROM lightroom_conditions WHERE code = ?", {textValue(code)});
  if (rows.empty()) return std::nullopt;
  const auto& row = rows.front();
  auto storedCode = row.text("code");
  auto identity = row.text("identity");
  auto name = row.text("name");
  auto createdAt = realOrInteger(row, "created_at");
  auto fields = row.text("fields_json");
  // The query selects no row id, so the error carries 0 and the message names the code instead.
  if (!storedCode || !identity || !name || !createdAt || !fields)
    throw LedgerError::corruptRow("lightroom_conditions", 0, "the record of " + code + " misses a required column");
  // The field list is decoded here, so a damaged one affects this look-up. conditionNames does not
  // read the list and can still show the row.
  return ConditionRecord{*storedCode, *identity, *name, *createdAt,
                         PrintCondition{*name, PrintCondition::decodeFields(*fields)}};
}

std::vector<std::string> CurveLedger::conditionCodes() {
  std::vector<std::string> codes;
  // The code breaks ties between conditions recorded at the same instant, which keeps the order
  // stable from one call to the next.
  for (const auto& row : database_->query("SELECT code FROM lightroom_conditions ORDER BY created_at, code", {})) {
    if (auto code = row.text("code")) codes.push_back(std::move(*code));
  }
  return codes;
}

std::vector<std::pair<std::string, std::string>> CurveLedger::conditionNames() {
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto& row :
       database_->query("SELECT code, name FROM lightroom_conditions ORDER BY created_at, code", {})) {
    auto code = row.text("code");
    auto name = row.text("name");
    // A row that lacks either value is left out instead of failing the whole list.
    if (code && name) names.emplace_back(std::move(*code), std::move(*name));
  }
  return names;
}

std::vector<ConditionRecord> CurveLedger::allConditions() {
  std::vector<ConditionRecord> records;
  // Runs one query for the codes and one more for each condition. An error from a single damaged
  // record ends the whole call, so use conditionCodes where the list has to go on.
  for (const auto& code : conditionCodes()) {
    if (auto found = condition(code)) records.push_back(std::move(*found));
  }
  return records;
}

// An empty result means that no state is stored under the code; it does not tell an unknown
// condition from one without states. Callers that need the difference ask condition first.
std::optional<CurveStateRecord> CurveLedger::latestCurveState(std::string_view typedCode) {
  auto rows = database_->query(std::string(stateColumns) + "WHERE condition_code = ? ORDER BY version DESC LIMIT 1",
                               {textValue(ConditionCode::normalize(typedCode))});
  if (rows.empty()) return std::nullopt;
  return readState(rows.front());
}

std::optional<CurveStateRecord> CurveLedger::curveState(std::int64_t id) {
  auto rows = database_->query(std::string(stateColumns) + "WHERE id = ?", {integerValue(id)});
  if (rows.empty()) return std::nullopt;
  return readState(rows.front());
}

CurveStateRecord CurveLedger::insertState(const NewState& state,
                                          const std::function<void(std::int64_t)>& alsoInTransaction) {
  // Checked before the transaction opens, so a newer ledger is refused without starting one. Code
  // that already holds a transaction calls insertStateInTransaction directly.
  requireWritable();
  return database_->transaction([&] { return insertStateInTransaction(state, alsoInTransaction); });
}

CurveStateRecord CurveLedger::insertStateInTransaction(const NewState& state,
                                                       const std::function<void(std::int64_t)>& alsoInTransaction) {
  requireWritable();
  const auto samplesJSON = encodeSamples(state.curve);
  const auto pointsJSON = encodePoints(state.points);
  const double createdAt = now_();
  // Versions count up separately for each condition: after 1, 2 and 3 comes 4, and with no states
  // yet value_or(0) makes the first one 1. The maximum has to be read in the same transaction as
  // the insert, or two runs could take the same number.
  const auto highest = database_->scalarInteger(
      "SELECT MAX(version) FROM lightroom_curve_states WHERE condition_code = ?", {textValue(state.code)});
  const int version = static_cast<int>(highest.value_or(0) + 1);
  // Values are bound by position, so the column list, the eleven placeholders and the values must
  // change together.
  database_->run(
      "INSERT INTO lightroom_curve_states (condition_code, version, parent_id, created_at, samples_json, "
      "points_json, preset_uuid, origin, note, range_lightness, orientation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {textValue(state.code), integerValue(version), optionalValue(state.parentID, integerValue),
       realValue(createdAt), textValue(samplesJSON), textValue(pointsJSON), optionalValue(state.presetUUID, textValue),
       textValue(std::string(CurveStateRecord::rawValue(state.origin))), optionalValue(state.note, textValue),
       optionalValue(state.rangeInLightness, realValue), textValue(std::string(rawValue(state.orientation)))});
  // Taken before the callback runs, because an insert made in there would change the last row id.
  const std::int64_t id = database_->lastInsertRowID();
  // The callback gets the new id while the transaction is still open, so rows that point to the
  // state can be written along with it. An empty function is allowed and means there is nothing to
  // add.
  if (alsoInTransaction) alsoInTransaction(id);
  return CurveStateRecord{id,          state.code,       version,         state.parentID,
                          createdAt,   state.curve,      state.points,    state.presetUUID,
                          state.origin, state.note,      state.rangeInLightness, state.orientation};
}

// Looked up and started in one immediate transaction, so two runs never both
// find no state and each start one.
CurveStateRecord CurveLedger::startLineage(std::string_view typedCode, ProcessOrientation orientation,
                                           const std::optional<std::string>& note) {
  const auto code = ConditionCode::normalize(typedCode);
  return database_->transaction([&] { return startLineageInTransaction(code, orientation, note); });
}

CurveStateRecord CurveLedger::startLineageInTransaction(const std::string& code, ProcessOrientation orientation,
                                                        const std::optional<std::string>& note) {
  // An unknown code is refused here, so no state is started for a condition that is not on file.
  if (!condition(code)) throw LedgerError::noSuchCondition(code);
  // An existing state is returned as it stands, even if its orientation or note differs from the
  // arguments. No write check is needed on this path, so it also works on a newer ledger.
  if (auto latest = latestCurveState(code)) return *latest;
  // The first state changes nothing: an identity curve of 256 samples and identity points, with no
  // parent, preset or range.
  return insertStateInTransaction(NewState{code, std::nullopt, CorrectionCurve::identity(256),
                                           PointCurve::identity(PointCurveGrid::adobeToneCurvePV2012()), std::nullopt,
                                           CurveStateRecord::Origin::identity, note, std::nullopt, orientation},
                                  {});
}

CurveStateRecord CurveLedger::importCurve(const CorrectionCurve& curve, const PointCurve& points,
                                          std::string_view typedCode, const std::optional<std::string>& presetUUID,
                                          const std::optional<std::string>& note, ProcessOrientation orientation) {
  const auto code = ConditionCode::normalize(typedCode);
  if (!condition(code)) throw LedgerError::noSuchCondition(code);
  std::optional<std::int64_t> parent;
  // The newest state becomes the parent, or none when the import is the condition's first state.
  // The link only records the order: the imported curve is stored as given and not composed with
  // its parent.
  if (auto latest = latestCurveState(code)) parent = latest->id;
  return insertState(NewState{code, parent, curve, points, presetUUID, CurveStateRecord::Origin::imported, note,
                              std::nullopt, orientation},
                     {});
}

std::vector<CurveStateRecord> CurveLedger::lineage(std::int64_t id) {
  std::vector<CurveStateRecord> chain;
  std::optional<std::int64_t> next = id;
  // Follows parent ids from the given state back to the root and reverses at the end: with 5 made
  // from 2 and 2 from 1, it collects 5, 2, 1 and returns 1, 2, 5. The limit ends the walk if
  // parent ids ever form a loop; at most 10001 states are returned.
  for (int links = 0; next && links <= 10000; ++links) {
    auto state = curveState(*next);
    // A missing row ends the chain without an error. If it is the first id that is missing, the
    // result is empty.
    if (!state) break;
    // The parent id has to be read before the state is moved into the chain.
    next = state->parentID;
    chain.push_back(std::move(*state));
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

CurveStateRecord CurveLedger::refine(std::int64_t measurementID, const CorrectionCurve& refinement,
                                     const Reduce& reduce, const std::optional<std::string>& presetUUID,
                                     const std::optional<std::string>& note, std::optional<double> rangeInLightness,
                                     bool replacingAnyPreviousSolution) {
  requireWritable();
  // The check for an earlier solution and the mark that records the new one share this
  // transaction, so no other run can solve the same measurement in between.
  return database_->transaction([&] {
    return refineInTransaction(measurementID, refinement, reduce, presetUUID, note, rangeInLightness,
                               replacingAnyPreviousSolution);
  });
}

std::pair<MeasurementRecord, CurveStateRecord> CurveLedger::recordSolvedMeasurement(
    std::int64_t chartExportID, const std::string& measurementIdentity,
    const std::optional<std::string>& measurementNote, const CorrectionCurve& refinement, const Reduce& reduce,
    const std::optional<std::string>& note, std::optional<double> rangeInLightness) {
  requireWritable();
  return database_->transaction([&] {
    auto measured = recordMeasurementInTransaction(chartExportID, measurementIdentity, measurementNote);
    // The measurement was recorded a moment ago in this same transaction and cannot have a
    // solution yet, so there is none to replace.
    auto state = refineInTransaction(measured.id, refinement, reduce, std::nullopt, note, rangeInLightness, false);
    // The record was built before the solution existed, so it is brought in line with the mark
    // that refineInTransaction wrote to the row.
    measured.solvedStateID = state.id;
    return std::pair<MeasurementRecord, CurveStateRecord>(std::move(measured), std::move(state));
  });
}

// The state and the mark on its measurement go in together, so a failure
// never leaves a solved state whose measurement still reads as unsolved.
CurveStateRecord CurveLedger::refineInTransaction(std::int64_t measurementID, const CorrectionCurve& refinement,
                                                  const Reduce& reduce, const std::optional<std::string>& presetUUID,
                                                  const std::optional<std::string>& note,
                                                  std::optional<double> rangeInLightness,
                                                  bool replacingAnyPreviousSolution) {
  auto measured = measurement(measurementID);
  if (!measured) throw LedgerError::noSuchMeasurement(measurementID);
  // With replacement allowed, the earlier state stays on record and only the measurement's mark
  // moves to the new one.
  if (measured->solvedStateID && !replacingAnyPreviousSolution) {
    throw LedgerError::alreadySolved(measurementID, *measured->solvedStateID);
  }
  auto exported = chartExport(measured->chartExportID);
  if (!exported) throw LedgerError::noSuchChartExport(measured->chartExportID);
  // The refinement was measured on a chart printed with this state, so it is composed with this
  // one and not with the newest. If the chart was printed with version 2 and version 3 has been
  // imported since, the result is version 4 with version 2 as its parent.
  auto printedWith = curveState(exported->curveStateID);
  if (!printedWith) throw LedgerError::noSuchCurveState(exported->curveStateID);
  auto composed = printedWith->composedWith(refinement);
  // The caller supplies the reduction to control points. The full composed curve is stored beside
  // the points, so a later refinement composes with it and not with the reduced form. Both are
  // worked out before the insert, so a failure here adds no state.
  auto reduced = reduce(composed);
  return insertStateInTransaction(NewState{ConditionCode::normalize(printedWith->conditionCode), printedWith->id,
                                           composed, reduced.pointCurve, presetUUID, CurveStateRecord::Origin::refined,
                                           note, rangeInLightness, printedWith->orientation},
                                  [&](std::int64_t newID) {
                                    // The mark is written from the insert's callback because the
                                    // new state's id is not known earlier. Capturing by reference
                                    // works since the callback runs before this call returns.
                                    database_->run("UPDATE lightroom_measurements SET solved_state_id = ? WHERE id = ?",
                                                   {integerValue(newID), integerValue(measurementID)});
                                  });
}

ChartExportRecord CurveLedger::recordChartExport(std::int64_t curveStateID, const std::string& chartIdentity,
                                                 const std::string& footer, const StepWedgeChart* chart) {
  requireWritable();
  // Checked first so that an unknown state is reported as a LedgerError and no export is written
  // for it.
  if (!curveState(curveStateID)) throw LedgerError::noSuchCurveState(curveStateID);
  const double createdAt = now_();
  // The id stays 0 until the insert has assigned one. Without a chart the three shape fields stay
  // empty, and rebuiltChart later returns nothing for this export.
  ChartExportRecord record{0, curveStateID, createdAt, chartIdentity, footer, std::nullopt, std::nullopt, std::nullopt};
  if (chart) {
    record.chartSteps = chart->steps;
    record.chartReplicates = chart->replicates;
    record.chartSeed = chart->seed;
  }
  // The seed is bound as decimal text because it is unsigned: a value above 9223372036854775807
  // would not fit the signed integers bound for steps and replicates. chartExport parses the text
  // back.
  database_->run(
      "INSERT INTO lightroom_chart_exports (curve_state_id, created_at, chart_identity, footer, chart_steps, "
      "chart_replicates, chart_seed) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {integerValue(curveStateID), realValue(createdAt), textValue(chartIdentity), textValue(footer),
       chart ? integerValue(chart->steps) : nullValue(), chart ? integerValue(chart->replicates) : nullValue(),
       chart ? textValue(std::to_string(chart->seed)) : nullValue()});
  record.id = database_->lastInsertRowID();
  return record;
}

std::optional<ChartExportRecord> CurveLedger::chartExport(std::int64_t id) {
  auto rows = database_->query(
      "SELECT id, curve_state_id, created_at, chart_identity, footer, chart_steps, chart_replicates, chart_seed FROM "
      "lightroom_chart_exports WHERE id = ?",
      {integerValue(id)});
  if (rows.empty()) return std::nullopt;
  const auto& row = rows.front();
  auto rowID = row.integer("id");
  auto stateID = row.integer("curve_state_id");
  auto createdAt = realOrInteger(row, "created_at");
  auto identity = row.text("chart_identity");
  auto footer = row.text("footer");
  // A row that is there but unreadable is not an absent one.
  if (!rowID || !stateID || !createdAt || !identity || !footer)
    throw LedgerError::corruptRow("lightroom_chart_exports", id, "a required column is missing or has the wrong type");
  ChartExportRecord record{*rowID, *stateID, *createdAt, *identity, *footer, std::nullopt, std::nullopt, std::nullopt};
  // The shape columns may be NULL, so they are copied without a check and do not make the row
  // corrupt.
  record.chartSteps = row.integer("chart_steps");
  record.chartReplicates = row.integer("chart_replicates");
  if (auto seed = row.text("chart_seed")) {
    // Only plain digits count as a seed. Empty text, a sign or a blank leaves chartSeed empty: the
    // export can still be read, but its chart cannot be rebuilt.
    bool digits = !seed->empty() && std::all_of(seed->begin(), seed->end(), [](char c) { return c >= '0' && c <= '9'; });
    // The largest unsigned 64-bit value, 18446744073709551615, has 20 digits, so longer text is
    // not parsed.
    if (digits && seed->size() <= 20) {
      // Unsigned 64-bit decimal: reject anything that overflows.
      std::uint64_t value = 0;
      bool overflow = false;
      for (char c : *seed) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap without notice. With
        // 1844674407370955161 read so far, a final 5 still fits, while a 6 lowers the limit to
        // 1844674407370955160 and counts as overflow.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          overflow = true;
          break;
        }
        value = value * 10 + digit;
      }
      if (!overflow) record.chartSeed = value;
    }
  }
  return record;
}

MeasurementRecord CurveLedger::recordMeasurement(std::int64_t chartExportID, const std::string& measurementIdentity,
                                                 const std::optional<std::string>& note) {
  requireWritable();
  return database_->transaction(
      [&] { return recordMeasurementInTransaction(chartExportID, measurementIdentity, note); });
}

MeasurementRecord CurveLedger::recordMeasurementInTransaction(std::int64_t chartExportID,
                                                              const std::string& measurementIdentity,
                                                              const std::optional<std::string>& note) {
  // This helper does not call requireWritable: both of its callers do so before they open the
  // transaction, and a new caller must do the same.
  if (!chartExport(chartExportID)) throw LedgerError::noSuchChartExport(chartExportID);
  const double createdAt = now_();
  database_->run(
      "INSERT INTO lightroom_measurements (chart_export_id, created_at, measurement_identity, note) VALUES (?, ?, ?, ?)",
      {integerValue(chartExportID), realValue(createdAt), textValue(measurementIdentity), optionalValue(note, textValue)});
  // A new measurement starts without a solved state, which is what refineInTransaction takes as
  // unsolved.
  return MeasurementRecord{database_->lastInsertRowID(), chartExportID, createdAt, measurementIdentity, note, std::nullopt};
}

std::vector<CurveLedger::MeasuredExport> CurveLedger::exportsMeasuredFrom(const std::string& measurementIdentity) {
  std::vector<MeasuredExport> exports;
  // Goes from the measurement to its export and on to the state it was printed with; a measurement
  // whose export or state has no row drops out of the join. There is one entry per measurement, so
  // a file recorded twice against one export lists that export twice.
  for (const auto& row : database_->query(
           "SELECT m.chart_export_id AS export_id, s.condition_code AS code, s.version AS version "
           "FROM lightroom_measurements m "
           "JOIN lightroom_chart_exports e ON e.id = m.chart_export_id "
           "JOIN lightroom_curve_states s ON s.id = e.curve_state_id "
           "WHERE m.measurement_identity = ? ORDER BY m.id",
           {textValue(measurementIdentity)})) {
    auto exportID = row.integer("export_id");
    auto code = row.text("code");
    // A version that cannot be read is given as 0, a number insertStateInTransaction does not
    // assign to a condition's first state, which gets 1.
    if (exportID && code) exports.push_back({*exportID, std::move(*code), row.integer("version").value_or(0)});
  }
  return exports;
}

std::optional<MeasurementRecord> CurveLedger::measurement(std::int64_t id) {
  auto rows = database_->query(
      "SELECT id, chart_export_id, created_at, measurement_identity, note, solved_state_id FROM "
      "lightroom_measurements WHERE id = ?",
      {integerValue(id)});
  if (rows.empty()) return std::nullopt;
  const auto& row = rows.front();
  auto rowID = row.integer("id");
  auto exportID = row.integer("chart_export_id");
  auto createdAt = realOrInteger(row, "created_at");
  auto identity = row.text("measurement_identity");
  if (!rowID || !exportID || !createdAt || !identity) return std::nullopt;
  // The note and the solved state may both be empty; an empty solved state means that the
  // measurement can still be refined.
  return MeasurementRecord{*rowID, *exportID, *createdAt, *identity, row.text("note"), row.integer("solved_state_id")};
}

FooterLookup CurveLedger::lookup(std::string_view printedCode) {
  const auto code = ConditionCode::normalize(printedCode);
  FooterLookup answer;
  // Text that does not normalize to a full code returns the default answer without a query:
  // "ABCD-O1I" becomes ABCD011, one symbol short. A full code that is not on file is reported as
  // unknown, together with its normalized form.
  if (code.size() != ConditionCode::length) return answer;
  auto record = condition(code);
  if (!record) {
    answer.kind = FooterLookup::Kind::unknown;
    answer.code = code;
    return answer;
  }
  answer.kind = FooterLookup::Kind::known;
  // This can be empty even for a known condition, since record alone stores no curve state.
  answer.latest = latestCurveState(code);
  answer.record = std::move(record);
  answer.code = code;
  return answer;
}

void CurveLedger::requireChartMatches(std::string_view typedCode, std::string_view activeCondition) {
  // Both sides are normalized, so a difference in case, dashes or look-alike letters is no
  // mismatch. The error shows the normalized codes, not the text as typed.
  const auto printed = ConditionCode::normalize(typedCode);
  const auto active = ConditionCode::normalize(activeCondition);
  if (printed != active) throw LedgerError::conditionMismatch(printed, active);
}

}  // namespace tool
