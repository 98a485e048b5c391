#pragma once
// The file manager's order of names: the user's collation, case-blind, with
// numbers inside names compared by value ("Printer 2" before "Printer 10").

#include <string_view>

namespace app {

// Negative when a comes first, zero when they compare equal. Safe from any
// thread (one collator, used read-only).
int finderCompare(std::string_view a, std::string_view b);

inline bool finderLess(std::string_view a, std::string_view b) { return finderCompare(a, b) < 0; }

}  // namespace app
