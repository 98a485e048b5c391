/*
 * Holds the tolerances per photographic process and finds the row for a process name by searching
 * it for known words. The rows are static and handed out by reference, so they are shared by all
 * callers.
 */
#include "main/curves/ProcessTolerance.hpp"

#include "platform/core/Numbers.hpp"
#include "platform/core/Text.hpp"

namespace tool {

// Row order matters twice: the named accessors below use fixed indexes, and forProcess takes the
// first match. The numbers are warn and fail limits for tone error, then for lost range.
const std::vector<ProcessTolerance>& ProcessTolerance::table() {
  static const std::vector<ProcessTolerance> rows = {
      {"Platinum / palladium", {"platinum", "palladium", "pt/pd", "ptpd", "pt pd", "ziatype"}, 1.5, 3.0, 3.0, 6.0},
      {"Cyanotype", {"cyanotype", "cyano"}, 2.5, 5.0, 4.0, 8.0},
      {"Salt, van dyke and other silver processes",
       {"salt", "salted", "van dyke", "vandyke", "kallitype", "argyrotype", "silver"},
       2.0, 4.0, 3.5, 7.0},
      {"Gum bichromate", {"gum", "bichromate", "dichromate"}, 4.0, 8.0, 6.0, 12.0},
      {"Carbon transfer", {"carbon", "carbro"}, 2.0, 4.0, 4.0, 8.0},
  };
  return rows;
}

const ProcessTolerance& ProcessTolerance::platinumPalladium() { return table()[0]; }
const ProcessTolerance& ProcessTolerance::cyanotype() { return table()[1]; }
const ProcessTolerance& ProcessTolerance::silver() { return table()[2]; }
const ProcessTolerance& ProcessTolerance::gum() { return table()[3]; }
const ProcessTolerance& ProcessTolerance::carbon() { return table()[4]; }

// Kept out of the table, so it serves as the fallback and never takes part in matching.
const ProcessTolerance& ProcessTolerance::unknown() {
  static const ProcessTolerance row{"Unrecognized process", {}, 2.5, 5.0, 4.0, 8.0};
  return row;
}

const ProcessTolerance& ProcessTolerance::forProcess(const std::optional<std::string>& processName) {
  if (!processName) return unknown();
  const std::string lowered = platform::lowercased(*processName);
  // Words match anywhere in the name, and the row's place decides, not the word's: "Gum over
  // platinum" gets the platinum row because that row is searched first.
  for (const ProcessTolerance& row : table())
    for (const std::string& word : row.matches)
      if (lowered.find(word) != std::string::npos) return row;
  return unknown();
}

// The closing caveat is fixed text that doesn't consult areFieldValidated, so the two have to be
// changed together.
std::string ProcessTolerance::summary() const {
  return platform::formatC(
      "%s: warn past %.1f L* of tone error, fail past %.1f; warn on losing %.1f L* of range, fail past %.1f. (%s)",
      name, warnAtLightness, failAtLightness, rangeWarnLightness, rangeFailLightness,
      "a starting point chosen by reasoning about the process, not yet confirmed by field data");
}

}  // namespace tool
