#pragma once
#include "main/ledger/PrintCondition.hpp"

#include <ostream>

namespace tool {

// The condition's fields, one line each, user-declared ones marked "*"; the
// layout condition and history share.
void printConditionFields(std::ostream& out, const PrintCondition& condition);

}  // namespace tool
