/*
 * Builds the ledger's failures. Each factory composes the whole sentence first, because the
 * private constructor passes it straight to platform::Error, and then fills the typed fields so
 * that a caller can react without parsing the text. Which fields are filled depends on the kind;
 * the others keep the empty text or zero given in the class, so kind() has to be checked before
 * they are read.
 */
#include "main/ledger/LedgerError.hpp"

namespace tool {

LedgerError LedgerError::noSuchCondition(const std::string& code) {
  LedgerError error(Kind::noSuchCondition,
                    "no condition with code " + code +
                        " is on record. If a chart carries this code, it was printed by another machine or "
                        "from a library that has since been moved.");
  error.text_ = code;
  return error;
}

LedgerError LedgerError::noSuchCurveState(std::int64_t id) {
  LedgerError error(Kind::noSuchCurveState, "curve state " + std::to_string(id) + " is not on record");
  error.id_ = id;
  return error;
}

LedgerError LedgerError::noSuchChartExport(std::int64_t id) {
  LedgerError error(Kind::noSuchChartExport, "chart export " + std::to_string(id) + " is not on record");
  error.id_ = id;
  return error;
}

LedgerError LedgerError::noSuchMeasurement(std::int64_t id) {
  LedgerError error(Kind::noSuchMeasurement, "measurement " + std::to_string(id) + " is not on record");
  error.id_ = id;
  return error;
}

// Both numbers are plain 64-bit ids, so swapped arguments would compile. For measurement 7 and
// state 12 the text begins "measurement 7 has already been solved, producing curve state 12".
LedgerError LedgerError::alreadySolved(std::int64_t measurementID, std::int64_t existingStateID) {
  LedgerError error(Kind::alreadySolved,
                    "measurement " + std::to_string(measurementID) +
                        " has already been solved, producing curve state " + std::to_string(existingStateID) +
                        ". Solving it a second time would put two different corrections in the history claiming "
                        "the same parentage. Say so explicitly if that is what you want.");
  error.id_ = measurementID;
  error.otherID_ = existingStateID;
  return error;
}

// The order matters here too: the printed code is the one the user is told to reopen, the active
// code the one to print a fresh chart under.
LedgerError LedgerError::conditionMismatch(const std::string& printed, const std::string& active) {
  LedgerError error(Kind::conditionMismatch,
                    "this chart was printed under condition " + printed + ", and the session in front of you is " +
                        active + ". Measuring it would correct the wrong process. Either reopen the session for " +
                        printed + ", or print a fresh chart under " + active + ".");
  error.text_ = printed;
  error.otherText_ = active;
  return error;
}

LedgerError LedgerError::corruptRow(const std::string& table, std::int64_t id, const std::string& detail) {
  LedgerError error(Kind::corruptRow,
                    "row " + std::to_string(id) + " in " + table + " cannot be read: " + detail);
  error.text_ = table;
  error.otherText_ = detail;
  error.id_ = id;
  return error;
}

// Here id() and otherID() hold schema versions, not row ids. With version 5 and known 4 the
// sentence says "schema v5; this one knows up to v4".
LedgerError LedgerError::newerLedger(std::int64_t version, std::int64_t known, const std::string& subject) {
  LedgerError error(Kind::newerLedger, subject + " was written by a newer version of sorvane-lr (schema v" +
                                           std::to_string(version) + "; this one knows up to v" +
                                           std::to_string(known) + "). It can still be read, but this version " +
                                           "changes nothing in it: update sorvane-lr to record into it.");
  error.id_ = version;
  error.otherID_ = known;
  return error;
}

}  // namespace tool
