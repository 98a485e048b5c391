#pragma once
#include "main/CorrectionCurve.hpp"
#include "main/CurveReduction.hpp"
#include "main/PointCurve.hpp"
#include "main/charts/StepWedgeChart.hpp"
#include "main/ledger/ChartExportRecord.hpp"
#include "main/ledger/ConditionRecord.hpp"
#include "main/ledger/CurveStateRecord.hpp"
#include "main/ledger/FooterLookup.hpp"
#include "main/ledger/LedgerError.hpp"
#include "main/ledger/MeasurementRecord.hpp"
#include "main/ledger/PrintCondition.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shared {
class SorvaneDatabase;
}

namespace tool {

// The tool's memory of the closed loop, one per command run. Conditions are
// recorded once; curve states form lineages; chart exports and measurements
// say which state a chart was printed under and which one was solved from it.
// Every typed code is brought to canonical form first. Failures: LedgerError
// where the ledger says so, the database layer's errors and JSON decoding
// errors (platform::DecodingError) passed on unchanged.
class CurveLedger {
 public:
  // Seconds since 1970 as a double.
  using Clock = std::function<double()>;
  using Reduce = std::function<ReducedCurve(const CorrectionCurve&)>;

  static double systemClock();

  // Migrates the schema; a migration failure fails the construction.
  explicit CurveLedger(std::shared_ptr<shared::SorvaneDatabase> database, Clock now = systemClock);
  // Opens (creating when absent) and migrates the file.
  explicit CurveLedger(const std::filesystem::path& path, Clock now = systemClock);
  ~CurveLedger();

  shared::SorvaneDatabase& database() { return *database_; }
  // The schema version of a ledger written by a newer tool, which this one
  // reads but never writes: every recording operation throws
  // LedgerError newerLedger then.
  std::optional<std::int64_t> newerSchemaVersion() const { return newerSchemaVersion_; }

  // The record on file for the condition's code; matched by code alone, so a
  // second record under another name returns the first unchanged.
  ConditionRecord record(const PrintCondition& condition);
  // record and startLineage in one transaction: no other run sees the
  // condition without its first state.
  std::pair<ConditionRecord, CurveStateRecord> recordWithLineage(
      const PrintCondition& condition, ProcessOrientation orientation = ProcessOrientation::positive,
      const std::optional<std::string>& note = std::nullopt);
  std::optional<ConditionRecord> condition(std::string_view typedCode);
  // Oldest first.
  std::vector<ConditionRecord> allConditions();
  // The codes alone, oldest first: a list that goes on past a damaged record.
  std::vector<std::string> conditionCodes();
  // Code and name of every condition, oldest first; a damaged field list does
  // not hide a row.
  std::vector<std::pair<std::string, std::string>> conditionNames();

  // The newest state, or the first one (the identity) when there is none.
  CurveStateRecord startLineage(std::string_view typedCode,
                                ProcessOrientation orientation = ProcessOrientation::positive,
                                const std::optional<std::string>& note = std::nullopt);
  std::optional<CurveStateRecord> latestCurveState(std::string_view typedCode);
  CurveStateRecord importCurve(const CorrectionCurve& curve, const PointCurve& points, std::string_view typedCode,
                               const std::optional<std::string>& presetUUID, const std::optional<std::string>& note,
                               ProcessOrientation orientation = ProcessOrientation::positive);
  std::optional<CurveStateRecord> curveState(std::int64_t id);
  // Root first, the given state last; empty for an id not on record.
  std::vector<CurveStateRecord> lineage(std::int64_t id);
  // The export's state refined by the refinement, recorded as a new state, and
  // the measurement marked as solved by it, in one transaction.
  CurveStateRecord refine(std::int64_t measurementID, const CorrectionCurve& refinement, const Reduce& reduce,
                          const std::optional<std::string>& presetUUID, const std::optional<std::string>& note,
                          std::optional<double> rangeInLightness, bool replacingAnyPreviousSolution = false);
  // recordMeasurement and refine in one transaction: a run that fails or is
  // killed on the way leaves neither the measurement nor its state.
  std::pair<MeasurementRecord, CurveStateRecord> recordSolvedMeasurement(
      std::int64_t chartExportID, const std::string& measurementIdentity,
      const std::optional<std::string>& measurementNote, const CorrectionCurve& refinement, const Reduce& reduce,
      const std::optional<std::string>& note, std::optional<double> rangeInLightness);

  ChartExportRecord recordChartExport(std::int64_t curveStateID, const std::string& chartIdentity,
                                      const std::string& footer, const StepWedgeChart* chart);
  std::optional<ChartExportRecord> chartExport(std::int64_t id);
  MeasurementRecord recordMeasurement(std::int64_t chartExportID, const std::string& measurementIdentity,
                                      const std::optional<std::string>& note);
  std::optional<MeasurementRecord> measurement(std::int64_t id);
  struct MeasuredExport {
    std::int64_t exportID = 0;
    // The condition the export was printed for, and the version it was printed with.
    std::string conditionCode;
    std::int64_t printedWithVersion = 0;
  };
  // Every export a file of this identity was measured against, oldest first.
  std::vector<MeasuredExport> exportsMeasuredFrom(const std::string& measurementIdentity);

  FooterLookup lookup(std::string_view printedCode);
  // Throws LedgerError conditionMismatch when the two codes differ.
  void requireChartMatches(std::string_view typedCode, std::string_view activeCondition);

 private:
  struct NewState;
  CurveStateRecord insertState(const NewState& state, const std::function<void(std::int64_t)>& alsoInTransaction);
  // These run inside a transaction their caller holds.
  CurveStateRecord insertStateInTransaction(const NewState& state,
                                            const std::function<void(std::int64_t)>& alsoInTransaction);
  ConditionRecord recordInTransaction(const PrintCondition& condition);
  MeasurementRecord recordMeasurementInTransaction(std::int64_t chartExportID, const std::string& measurementIdentity,
                                                   const std::optional<std::string>& note);
  CurveStateRecord refineInTransaction(std::int64_t measurementID, const CorrectionCurve& refinement,
                                       const Reduce& reduce, const std::optional<std::string>& presetUUID,
                                       const std::optional<std::string>& note, std::optional<double> rangeInLightness,
                                       bool replacingAnyPreviousSolution);
  CurveStateRecord startLineageInTransaction(const std::string& code, ProcessOrientation orientation,
                                             const std::optional<std::string>& note);

  void requireWritable() const;

  std::shared_ptr<shared::SorvaneDatabase> database_;
  Clock now_;
  std::optional<std::int64_t> newerSchemaVersion_;
};

}  // namespace tool
