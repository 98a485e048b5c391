#pragma once
#include "main/ledger/ConditionRecord.hpp"
#include "main/ledger/CurveStateRecord.hpp"

#include <optional>
#include <string>

namespace tool {

// The answer to a code typed from a chart's footer.
struct FooterLookup {
  enum class Kind { known, unknown, unreadable };
  Kind kind = Kind::unreadable;
  // known: the condition and its newest state, when it has one.
  std::optional<ConditionRecord> record;
  std::optional<CurveStateRecord> latest;
  // unknown: the canonical code that is not on record.
  std::string code;
};

}  // namespace tool
