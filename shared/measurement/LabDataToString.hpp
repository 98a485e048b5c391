#pragma once
#include "shared/measurement/CIELab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace shared {

// The tab-separated text of a Lab list that the scanned-target tool export
// reader reads back ("GRAY\tLab_L\tA\tB" header, one row per value).
class LabDataToString {
 public:
  std::vector<CIELab> measurements;
  std::optional<std::string> labString;

  // Compiles the text before returning.
  explicit LabDataToString(std::vector<CIELab> labToSave);

  void compileTextFile();
  static std::string labLine(const CIELab& lab);
};

// A double formatted with "%" + fragment + "f" ("0.3" gives "%0.3f").
std::string formatDouble(double value, const std::string& fragment);

}  // namespace shared
