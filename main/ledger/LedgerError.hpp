#pragma once
#include "platform/core/Error.hpp"

#include <cstdint>
#include <string>

namespace tool {

// The curve ledger's own failures; what() is the sentence the user reads.
class LedgerError : public platform::Error {
 public:
  enum class Kind {
    noSuchCondition,
    noSuchCurveState,
    noSuchChartExport,
    noSuchMeasurement,
    alreadySolved,
    conditionMismatch,
    corruptRow,
    newerLedger
  };

  static LedgerError noSuchCondition(const std::string& code);
  static LedgerError noSuchCurveState(std::int64_t id);
  static LedgerError noSuchChartExport(std::int64_t id);
  static LedgerError noSuchMeasurement(std::int64_t id);
  static LedgerError alreadySolved(std::int64_t measurementID, std::int64_t existingStateID);
  static LedgerError conditionMismatch(const std::string& printed, const std::string& active);
  static LedgerError corruptRow(const std::string& table, std::int64_t id, const std::string& detail);
  // id: the ledger's schema version; otherID: the newest this tool knows. The
  // sentence begins with the subject ("the ledger at /path").
  static LedgerError newerLedger(std::int64_t version, std::int64_t known,
                                 const std::string& subject = "this ledger");

  Kind kind() const { return kind_; }
  // The code (noSuchCondition) or printed code (conditionMismatch), or the table.
  const std::string& text() const { return text_; }
  // The active code (conditionMismatch) or the detail (corruptRow).
  const std::string& otherText() const { return otherText_; }
  // The id; for alreadySolved the measurement's.
  std::int64_t id() const { return id_; }
  // alreadySolved: the state already solved from the measurement.
  std::int64_t otherID() const { return otherID_; }

 private:
  LedgerError(Kind kind, const std::string& message) : platform::Error(message), kind_(kind) {}
  Kind kind_;
  std::string text_;
  std::string otherText_;
  std::int64_t id_ = 0;
  std::int64_t otherID_ = 0;
};

}  // namespace tool
