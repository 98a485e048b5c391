#pragma once
#include "main/ledger/PrintCondition.hpp"

#include <string>

namespace tool {

// A row of lightroom_conditions, copied out.
struct ConditionRecord {
  std::string code;
  std::string identity;
  std::string name;
  double createdAt = 0;
  PrintCondition condition;
  friend bool operator==(const ConditionRecord&, const ConditionRecord&) = default;
};

}  // namespace tool
